// The invented names and words of sample libraries, per language ("en" for any other).
export const WORDS = {
  en: {
    companies: ['Northwind Supplies', 'Blue Harbor Energy', 'Greenleaf Office', 'Summit Telecom', 'Maple Print Shop',
      'Riverside Garage', 'Brightside Cleaning', 'Oak & Iron Hardware', 'Cloudline Hosting', 'Harbor Insurance',
      'Fresh Basket Market', 'Swift Courier', 'Pinecrest Consulting', 'Metro Rail', 'Silverline Software'],
    streets: ['Main Street', 'Harbor Road', 'Oak Avenue', 'Station Square', 'Mill Lane'],
    cities: ['Springfield', 'Riverton', 'Lakeside', 'Fairview', 'Greenville'],
    categories: ['Office', 'Travel', 'Telephone & Internet', 'Insurance', 'Car', 'Rent', 'Software', 'Marketing'],
    tags: ['paid', 'to check', 'tax office', 'recurring', 'project A'],
    items: ['Printer paper', 'Consulting hour', 'Monthly subscription', 'Train ticket', 'Fuel', 'Hosting package',
      'Office chair', 'Cleaning service', 'Insurance premium', 'Delivery', 'Toner cartridge', 'Workshop'],
    buyer: 'Sample Company Ltd.',
    invoice: 'Invoice',
  },
  de: {
    companies: ['Nordwind Bürobedarf', 'Stadtwerke Talheim', 'Grünblatt Papeterie', 'Gipfel Telekom', 'Druckerei Ahorn',
      'Autohaus am Fluss', 'Glanz Gebäudereinigung', 'Eisenwaren Eiche', 'Wolkenlinie Hosting', 'Hafen Versicherung',
      'Frischemarkt Korb', 'Blitz Kurier', 'Kiefer Beratung', 'Regionalbahn Süd', 'Silberlinie Software'],
    streets: ['Hauptstraße', 'Hafenweg', 'Eichenallee', 'Bahnhofsplatz', 'Mühlengasse'],
    cities: ['Talheim', 'Flussdorf', 'Seestadt', 'Schönau', 'Grünwald'],
    categories: ['Büro', 'Reisekosten', 'Telefon & Internet', 'Versicherung', 'Kfz', 'Miete', 'Software', 'Werbung'],
    tags: ['bezahlt', 'prüfen', 'Steuerberater', 'wiederkehrend', 'Projekt A'],
    items: ['Kopierpapier', 'Beratungsstunde', 'Monatsabo', 'Bahnfahrkarte', 'Kraftstoff', 'Hosting-Paket',
      'Bürostuhl', 'Reinigung', 'Versicherungsbeitrag', 'Lieferung', 'Tonerkartusche', 'Workshop'],
    buyer: 'Musterfirma GmbH',
    invoice: 'Rechnung',
  },
  fr: {
    companies: ['Fournitures Vent du Nord', 'Énergie Port Bleu', 'Papeterie Feuille Verte', 'Sommet Télécom', 'Imprimerie Érable',
      'Garage de la Rivière', 'Nettoyage Éclat', 'Quincaillerie du Chêne', 'Hébergement Nuage', 'Assurances du Port',
      'Marché Panier Frais', 'Coursier Rapide', 'Conseil Pin', 'Train Régional', 'Logiciels Ligne Argent'],
    streets: ['Grande Rue', 'Quai du Port', 'Avenue des Chênes', 'Place de la Gare', 'Rue du Moulin'],
    cities: ['Valbourg', 'Rivemont', 'Lacville', 'Beauvoir', 'Verville'],
    categories: ['Bureau', 'Déplacements', 'Téléphone & Internet', 'Assurance', 'Voiture', 'Loyer', 'Logiciels', 'Publicité'],
    tags: ['payé', 'à vérifier', 'comptable', 'récurrent', 'projet A'],
    items: ['Papier', 'Heure de conseil', 'Abonnement mensuel', 'Billet de train', 'Carburant', 'Hébergement',
      'Chaise de bureau', 'Nettoyage', "Prime d'assurance", 'Livraison', "Cartouche d'encre", 'Atelier'],
    buyer: 'Société Exemple SARL',
    invoice: 'Facture',
  },
};

export function wordsFor(language) {
  const code = typeof language === 'string' ? language.slice(0, 2).toLowerCase() : 'en';
  return WORDS[code] ?? WORDS.en;
}
