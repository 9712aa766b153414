// The rules of the feature script, as data. Patterns of the label tables are matched against the
// squashed form of a label (lower case, no spaces, hyphens, dots or colons; see normalize.js).
// When several patterns match a label, the one whose match ends nearest to the value wins; on a
// tie the earlier row wins, so the more specific rows come first. Within a row the alternatives
// are tried in their order at each position, so a longer alternative stands before its prefix.

// Letters as character-class ranges: Latin with its accents, Greek and Cyrillic. The rules use
// this class rather than Unicode property escapes, which the engine matches far more slowly.
export const LETTER = 'A-Za-zªµºÀ-ÖØ-öø-ɏͰ-ϿЀ-ӿ';
const L = LETTER;

// What an amount is, by the label before it (same line) or above it (column header).
// g gross, n net, t total tax, d amount due; 0 means the label says nothing for that field.
// A row with all zeros marks amounts that are none of these (discounts, prepayments, charges).
export const AMOUNT_LABELS = [
  // neither total nor tax
  { re: /anzahlung|vorauszahlung|vorkasse|prepaid|prepayment|downpayment|acompte|bereitsbezahlt|bereitsgezahlt|erhalten|received|gezahlt|paidamount|amountpaid|skonto|rabatt|nachlass|discount|remise|zuschl|abschl|allowance|(?<!reverse)charge|frais|versand|shipping|porto|fracht|freight|trinkgeld|rundung|rounding|gegeben|rückgeld|change|zahlungen|payments|offenezahlung|übertrag|carriedforward|broughtforward|fremdwährung|umrechnungskurs|wechselkurs|exchangerate|einzelpreis|stückpreis|nettopreis|listenpreis|unitprice|prixunitaire|menge|quantity|anzahl|qty/, w: { g: 0, n: 0, t: 0, d: 0 } },
  // net: before tax (ahead of the rows with tax included, as "without" holds "with")
  { re: new RegExp(`(ohne|exkl|excl|excluding|without|vor|before|hors|sans|senza|zonder|exclusief)[^${L}]{0,8}[${L}]{0,20}?(¤|tax(?!i)|steuer)|(sem|sin|bez|utan|uden)[^${L}]{0,3}¤`), w: { g: 0, n: 3, t: 0, d: 0 } },
  // gross with tax included; tax contained in a total; tax added to the net
  { re: new RegExp(`(inkl|incl|inklusive|including|einschl|einschließlich|with|mit|avec|inclusief|včetně|vcetne)[^${L}]{0,8}[${L}]{0,20}?(¤|tax(?!i)|steuer)|(com|con)[^${L}]{0,3}¤`), w: { g: 3, n: 0, t: 2, d: 0 } },
  { re: new RegExp(`(enthält|enthaltene?|contains|included|darin)[^${L}]{0,8}[${L}]{0,20}?(¤|tax(?!i)|steuer)`), w: { g: 0, n: 0, t: 3, d: 0 } },
  { re: new RegExp(`(zzgl|zuzüglich|plus|add)[^${L}]{0,8}[${L}]{0,20}?(¤|tax(?!i)|steuer)`), w: { g: 0, n: 0, t: 3, d: 0 } },
  // net (an insurance's premium, "Beitrag", before its insurance tax)
  { re: /(?<!rechnungs|zuzahlender|zahl)beitrag|nettosumme|nettobetrag|summenetto|gesamtnetto|nettogesamt|net(amount|total|value)?$|totalnet|netto|nettó|subtotaal|subtotal|zwischensumme|teilsumme|positionssumme|summepositionen|warenwert|nettowert|totalht|montantht|prixht|basisbetrag|steuerbasis|bemessungsgrundlage|taxable|base|imponibile|základ|zaklad/, w: { g: 0, n: 2, t: 0, d: 0 } },
  // amount due
  { re: /zuzahlenderbeitrag|forderungsbetrag|zahlbetrag|zuzahlen|duepayable|payable|due$|fälligerbetrag|zahlenbetrag|fälligerbetrag|offenerbetrag|restbetrag|amountdue|balancedue|balance$|totaldue|tebetalen|duetotal|amountpayable|topay|netàpayer|netapayer|àpayer|apayer|resteàpayer/, w: { g: 1.5, n: 0, t: 0, d: 3 } },
  // total tax
  { re: /steuerbetrag|¤betrag|summe¤|summesteuer|¤summe|steuersumme|gesamt¤|gesamtsteuer|total¤|¤total|totaltax|taxtotal|taxamount|¤amount|montant¤|totaltaxes|umsatzsteuer|mehrwertsteuer|¤|tax(?!i)|steuer/u, w: { g: 0, n: 0, t: 3, d: 0 } },
  // gross
  // the invoice's own total over the totals of a section or of a list ("Gesamtbetrag")
  { re: /rechnungsbeitrag|rechnungsbetrag|rechnungssumme|rechnungsgesamtbetrag|rechnungstotal|invoicetotal|totalinvoice|invoiceamount|totaldelafacture|montantdelafacture|totalfacture|factuurbedrag|totaalfactuur|totalefattura|totaledocumento|importototale|totalfactura|importetotal/, w: { g: 5.5, n: 0, t: 0, d: 1 } },
  { re: /gesamtforderung|fahrpreis|reisepreis|ticketpreis|bruttosumme|bruttobetrag|gesamtbrutto|bruttogesamt|summebrutto|brutto|bruttó|gesamtbetrag|gesamtsumme|endbetrag|endsumme|gesamtpreis|grandtotal|totalamount|amounttotal|totalttc|montantttc|ttc|gross|totaal|összesen|végösszeg|razem|celkem/, w: { g: 4, n: 0, t: 0, d: 1 } },
  { re: /summe|total|gesamt|betrag|amount|montant|sum$/, w: { g: 2, n: 0, t: 0, d: 1 } },
];

// What a date is, by the nearest label before it (same line, or the line above when the date
// starts its line). Positive weights mark the document date, negative ones other dates.
export const DATE_LABELS = [
  { re: /rechnungsdatum|invoicedate|dateofinvoice|datedefacture|datefacture|belegdatum|ausstellungsdatum|ausgestellt|ausstellungstag|issuedate|dateofissue|dateissued|issued|factuurdatum|datumfactuur|gutschriftsdatum|quittungsdatum|receiptdate|documentdate|dokumentdatum/, w: 5 },
  { re: /version|stand|gedruckt|printed|erstellt|generated|created|copyright/, w: -4 },
  // The date of another invoice this one refers to (a credit note's original invoice).
  { re: /associée|associee|référence|reference|referenz|bezug|ursprünglich|original|vorherig|previous|précédente?|precedente?|corrigée|corrigee|storniert|cancelled|related/, w: -4 },
  { re: /fällig|faellig|due|zahlbar|payable|zahlungsziel|échéance|echeance|skonto|frist|spätestens|zahlungbis|paybefore/, w: -4 },
  { re: /liefer|leistung|delivery|shipped|shipment|versand|livraison|zeitraum|period|période|periode|gültig|valid/, w: -3 },
  { re: /^(ab|bis|biszum|from|until|till|to|seit|since)$/, w: -3 },
  { re: /bestell|order|auftrag|angebot|quote|offer|commande|lieferschein|vertrag|contract|geburt|birth|kundeseit|mandat/, w: -3 },
  { re: /rechnung|invoice|gutschrift|creditnote|facture|avoir|quittung|receipt|beleg|bon$|bonnr/, w: 3 },
  { re: /datum|date/, w: 2.5 },
];

// A word before a label of the invoice date that makes it the date of another invoice
// ("Original invoice date", "Related invoice date").
export const DATE_OF_OTHER_INVOICE = { re: /^(original|related|associated|previous|preceding|referenced|corrected|cancelled|ursprünglichen?|vorherigen?|stornierten?)$/, w: -4 };

// A place before the date, as letters are dated: "Berlin, den 5. März 2018", "London, 5 March 2018".
export const DATE_PLACE = { re: new RegExp(`[${L}]{3,},\\s*(den\\s*)?$`), w: 2 };

// Words between a label and its date that say nothing themselves ("Rechnung vom 5. März").
export const DATE_CONNECTIVES = /^(vom|von|am|den|le|du|of|dated|on|de|:|-)$/;

export const MONTHS = {
  januar: 1, jänner: 1, jan: 1, january: 1, janvier: 1, janv: 1,
  februar: 2, feber: 2, feb: 2, february: 2, février: 2, févr: 2, fevrier: 2,
  märz: 3, maerz: 3, mär: 3, mrz: 3, mar: 3, march: 3, mars: 3,
  april: 4, apr: 4, avril: 4, avr: 4,
  mai: 5, may: 5,
  juni: 6, jun: 6, june: 6, juin: 6,
  juli: 7, jul: 7, july: 7, juillet: 7, juil: 7,
  august: 8, aug: 8, août: 8, aout: 8,
  september: 9, sep: 9, sept: 9, septembre: 9,
  oktober: 10, okt: 10, oct: 10, october: 10, octobre: 10,
  november: 11, nov: 11, novembre: 11,
  dezember: 12, dez: 12, dec: 12, december: 12, décembre: 12, decembre: 12,
  // Dutch
  januari: 1, februari: 2, maart: 3, mrt: 3, mei: 5, augustus: 8,
};

// Tax rates in use somewhere in Europe and beyond. A bare number (without %) is taken as a rate
// only when it is one of these or of the library's own rates; a percentage up to MAX_TAX_RATE is
// taken when base, rate and amount agree.
export const COMMON_TAX_RATES = [
  0, 2.1, 2.5, 2.6, 3, 3.7, 3.8, 4, 5, 5.5, 6, 7, 7.7, 8, 8.1, 9, 10, 12, 13, 14, 15, 16, 17, 18,
  19, 20, 21, 22, 23, 24, 25, 25.5, 27,
];

export const MAX_TAX_RATE = 30;

// Abbreviations of tax, as words of their own ("MwSt.", "USt.-Betrag", "VAT 20%"); the squashed
// form of a label writes them as ¤, so that "Leistungstag" or "August" never read as tax.
export const TAX_ABBREVIATIONS = new RegExp(`(?<![${L}\\d])(mwst|ust|vat|gst|hst|pst|igst|cgst|sgst|tva|btw|iva|moms|mva|áfa|afa|dph|ddv|pdv|kdv|alv)(?![${L}])`, 'gi');

// Words that mark a line as speaking of tax, in squashed form (used where a rate stands without a
// label of its own).
export const TAX_WORDS = /¤|tax(?!i)|steuer|moms/;

// Currency codes the script reports, and the signs and words that stand for them. Alternatives
// are tried longest first, so "us$" is never read as "$" and "euros" never as "euro".
export const CURRENCY_CODES = [
  'EUR', 'USD', 'GBP', 'CHF', 'JPY', 'CNY', 'CAD', 'AUD', 'NZD', 'SEK', 'NOK', 'DKK', 'ISK', 'PLN',
  'CZK', 'HUF', 'RON', 'BGN', 'HRK', 'RSD', 'TRY', 'RUB', 'UAH', 'INR', 'BRL', 'MXN', 'ZAR',
  'SGD', 'HKD', 'KRW', 'ILS', 'AED', 'SAR', 'THB',
];
export const CURRENCY_SIGNS = {
  '€': 'EUR', euro: 'EUR', euros: 'EUR', '£': 'GBP', 'us$': 'USD', '$': 'USD', 'usd$': 'USD',
  'c$': 'CAD', 'ca$': 'CAD', 'a$': 'AUD', 'au$': 'AUD', 'nz$': 'NZD', '¥': 'JPY', 'sfr': 'CHF',
  'zł': 'PLN', 'kč': 'CZK', '₺': 'TRY', '₽': 'RUB', '₹': 'INR',
  'r$': 'BRL', '₩': 'KRW', '₪': 'ILS', 'pound': 'GBP', 'pounds': 'GBP', 'dollar': 'USD',
  'dollars': 'USD', 'franken': 'CHF', 'ft': 'HUF', 'kr': 'SEK', 'rs': 'INR', 'lei': 'RON',
};
// Signs whose letters are ordinary words in lower case ("ft" for feet, "rs" in a name): they
// stand for a currency only as written here.
export const CASED_SIGNS = new Set(['Ft', 'Rs', 'kr', 'Kr', 'lei', 'Lei']);
// Signs that several currencies share; the library's currency or the IBAN's country tells which.
export const SHARED_SIGNS = {
  SEK: { codes: ['SEK', 'NOK', 'DKK', 'ISK'], countries: { SE: 'SEK', NO: 'NOK', DK: 'DKK', IS: 'ISK', FO: 'DKK', GL: 'DKK' } },
};
// A label that names the currency of the document outright.
export const CURRENCY_LABELS = new RegExp(`(rechnungswährung|währung|waehrung|currency|devise|monnaie|beträgein|amountsin|allebeträgein|montantsen|preisein|pricesin)[^${L}]*$`);

// IBAN lengths and the structure of the account part per country: F digit, A letter or digit,
// U capital letter.
export const IBAN_FORMATS = 'AD 24 F8 A12; AE 23 F19; AL 28 F8 A16; AT 20 F16; AZ 28 U4 A20; BA 20 F16; BE 16 F12; BG 22 U4 F6 A8; BH 22 U4 A14; BR 29 F23 U1 A1; CH 21 F5 A12; CR 21 F17; CY 28 F8 A16; CZ 24 F20; DE 22 F18; DK 18 F14; DO 28 U4 F20; EE 20 F16; ES 24 F20; FI 18 F14; FO 18 F14; FR 27 F10 A11 F2; GB 22 U4 F14; GE 22 U2 F16; GI 23 U4 A15; GL 18 F14; GR 27 F7 A16; GT 28 A24; HR 21 F17; HU 28 F24; IE 22 U4 F14; IL 23 F19; IS 26 F22; IT 27 U1 F10 A12; KW 30 U4 A22; KZ 20 F3 A13; LB 28 F4 A20; LC 32 U4 F24; LI 21 F5 A12; LT 20 F16; LU 20 F3 A13; LV 21 U4 A13; MC 27 F10 A11 F2; MD 24 U2 A18; ME 22 F18; MK 19 F3 A10 F2; MR 27 F23; MT 31 U4 F5 A18; MU 30 U4 F19 U3; NL 18 U4 F10; NO 15 F11; PK 24 U4 A16; PL 28 F24; PS 29 U4 A21; PT 25 F21; RO 24 U4 A16; RS 22 F18; SA 24 F2 A18; SE 24 F20; SI 19 F15; SK 24 F20; SM 27 U1 F10 A12; ST 25 F21; TL 23 F19; TN 24 F20; TR 26 F6 A16; VG 24 U4 F16; XK 20 F16; AO 25 F21; BF 27 F23; BI 16 F12; BJ 28 F24; CI 28 U1 F23; CM 27 F23; CV 25 F21; DZ 24 F20; IR 26 F22; JO 30 A4 F22; MG 27 F23; ML 28 U1 F23; MZ 25 F21; QA 29 U4 A21; SN 28 U1 F23; UA 29 F25';

// Labels of a document's own number, and the number that follows them (found values of the kind
// "identifier").
export const IDENTIFIER = new RegExp(String.raw`(?<![${L}])(?:[${L}]*(?:rechnungs?|gutschrift|beleg)(?: ?\(\d+\))?[ -]?(?:nr\.?|nummer|no\.?)|invoice ?(?:no\.?|number|#)|inv\.? ?no\.?|facture ?n[°o]\.?|receipt ?(?:no\.?|#))[\s:#]*(?<id>(?=[${L}\d\-\/.]*\d)[${L}\d](?:[${L}\d\-\/.]{0,30}[${L}\d])?)`, 'gi');

// Labels near an IBAN: the payee's account scores up, the customer's own account down.
export const IBAN_LABELS = [
  { re: /ihreiban|ihrkonto|ihremkonto|youraccount|youriban|kundeniban|käuferiban|zahlungspflichtig|lastschriftvon|debitedfrom|abgebucht|einzug|mandat/, w: -3 },
  { re: /empfänger|payee|beneficiary|verkäufer|seller|bankverbindung|bankdetails|überweisung|transfer|kontoinhaber|iban/, w: 2 },
];
