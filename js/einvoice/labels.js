// The words of the rendered invoice and the form of its numbers and dates, per language.
const WORDS = {
  en: {
    invoice: 'Invoice', creditNote: 'Credit note', number: 'Invoice number', date: 'Invoice date', due: 'Due date',
    seller: 'Seller', buyer: 'Buyer', vatId: 'VAT ID', pos: 'No.', description: 'Description', quantity: 'Quantity',
    price: 'Unit price', net: 'Net amount', rate: 'VAT', taxes: 'Tax breakdown', base: 'Taxable amount',
    taxAmount: 'Tax amount', lineNet: 'Sum of lines', netTotal: 'Total without VAT', taxTotal: 'Total VAT',
    gross: 'Total with VAT', prepaid: 'Paid in advance', payable: 'Amount due', payment: 'Payment details',
    iban: 'IBAN', bic: 'BIC', holder: 'Account holder', reference: 'Payment reference', terms: 'Payment terms',
    notes: 'Notes', page: 'Page', of: 'of',
  },
  de: {
    invoice: 'Rechnung', creditNote: 'Gutschrift', number: 'Rechnungsnummer', date: 'Rechnungsdatum', due: 'Fällig am',
    seller: 'Verkäufer', buyer: 'Käufer', vatId: 'USt-IdNr.', pos: 'Pos.', description: 'Bezeichnung', quantity: 'Menge',
    price: 'Einzelpreis', net: 'Nettobetrag', rate: 'USt.', taxes: 'Umsatzsteuer', base: 'Bemessungsgrundlage',
    taxAmount: 'Steuerbetrag', lineNet: 'Summe der Positionen', netTotal: 'Gesamtbetrag netto', taxTotal: 'Umsatzsteuer gesamt',
    gross: 'Gesamtbetrag brutto', prepaid: 'Bereits gezahlt', payable: 'Zahlbetrag', payment: 'Zahlungsangaben',
    iban: 'IBAN', bic: 'BIC', holder: 'Kontoinhaber', reference: 'Verwendungszweck', terms: 'Zahlungsbedingungen',
    notes: 'Hinweise', page: 'Seite', of: 'von',
  },
  fr: {
    invoice: 'Facture', creditNote: 'Avoir', number: 'Numéro de facture', date: 'Date de facture', due: "Date d'échéance",
    seller: 'Vendeur', buyer: 'Acheteur', vatId: 'N° TVA', pos: 'N°', description: 'Désignation', quantity: 'Quantité',
    price: 'Prix unitaire', net: 'Montant HT', rate: 'TVA', taxes: 'Détail de la TVA', base: 'Base HT',
    taxAmount: 'Montant TVA', lineNet: 'Total des lignes', netTotal: 'Total HT', taxTotal: 'Total TVA',
    gross: 'Total TTC', prepaid: 'Acompte versé', payable: 'Net à payer', payment: 'Règlement',
    iban: 'IBAN', bic: 'BIC', holder: 'Titulaire du compte', reference: 'Référence de paiement', terms: 'Conditions de paiement',
    notes: 'Remarques', page: 'Page', of: 'sur',
  },
};

const FORMS = { en: [',', '.'], de: ['.', ','], fr: [' ', ','] };

export function labelsFor(language) {
  const code = typeof language === 'string' ? language.slice(0, 2).toLowerCase() : 'en';
  const key = WORDS[code] ? code : 'en';
  const [group, decimal] = FORMS[key];
  return {
    words: WORDS[key],
    // A decimal text in the language's form, at least `places` places, nothing lost.
    number(value, places = 2) {
      if (value === undefined || value === null || value === '') return '';
      let s = String(value).trim();
      const negative = s.startsWith('-');
      s = s.replace(/^[+-]/, '');
      let [whole, fraction = ''] = s.split('.');
      whole = whole.replace(/^0+(?=\d)/, '') || '0';
      while (fraction.length < places) fraction += '0';
      const grouped = whole.replace(/\B(?=(\d{3})+(?!\d))/g, group);
      return (negative ? '-' : '') + grouped + (fraction ? decimal + fraction : '');
    },
    date(iso) {
      if (!iso) return '';
      const [y, m, d] = iso.split('-');
      return key === 'en' ? `${y}-${m}-${d}` : `${d}.${m}.${y}`.replace(/\./g, key === 'fr' ? '/' : '.');
    },
  };
}
