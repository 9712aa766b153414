import { test } from 'node:test';
import assert from 'node:assert/strict';
import { dateLabelWeight } from '../features/documentDate.js';
import { nearestRow } from '../features/labels.js';
import { AMOUNT_LABELS, IDENTIFIER } from '../features/tables.js';
import { findCurrencies } from '../features/currency.js';

test('labels before a date say whether it is the document date', () => {
  const documentDate = ['Rechnungsdatum:', 'Invoice date', 'Datum', 'Date:', 'Handelsrechnung (380) Nr. 471102 vom', 'Invoice 103767', 'Date de facture', 'Ausgestellt am', 'Rechnung Nr. 17 vom', 'Berlin, den', 'London,'];
  const otherDate = ['Lieferdatum', 'Liefer- und Leistungsdatum:', 'Due Date', 'Fällig am', 'Zahlbar bis', 'Rechnung gemäß Bestellung Nr. 2018-471331 vom', 'Rechnungszeitraum:', 'ZUGFeRD-Version : 2.1 vom', 'Date d\'échéance', 'Ausstehende Forderung am Ausstellungstag (Stand', 'Order date', 'Delivery date:'];
  for (const label of documentDate) assert.ok(dateLabelWeight(label) > 0, label);
  for (const label of otherDate) assert.ok(dateLabelWeight(label) < 0, label);
  assert.equal(dateLabelWeight('vom'), null);
});

test('labels before an amount say which total it is', () => {
  const kind = (label) => {
    const w = nearestRow(AMOUNT_LABELS, label)?.w;
    if (!w) return null;
    const best = Object.entries(w).sort((a, b) => b[1] - a[1])[0];
    return best[1] > 0 ? best[0] : 'other';
  };
  const cases = [
    ['Gesamtbetrag', 'g'], ['Rechnungsbetrag', 'g'], ['Br uttosumme', 'g'], ['Summe', 'g'], ['Total', 'g'],
    ['Grand total', 'g'], ['Total TTC', 'g'], ['Total € Incl. VAT', 'g'], ['Rechnungsbetrag inkl. MwSt.', 'g'],
    ['Rechnungssumme ohne USt.', 'n'], ['Subtotal', 'n'], ['Nettobetrag', 'n'], ['Total HT', 'n'], ['Total excl. VAT', 'n'],
    ['Steuerbetrag', 't'], ['MwSt. 19 %', 't'], ['USt.-Betrag', 't'], ['Total taxes', 't'], ['VAT 20%', 't'],
    ['zzgl. 19 % MwSt.', 't'], ['enthaltene MwSt. 7 %', 't'], ['Sales Tax (8.25%)', 't'], ['GST 10%', 't'], ['Total incl. GST', 'g'], ['Total amount with VAT', 'g'], ['Total amount without VAT', 'n'],
    ['Total VAT amount', 't'], ['Amount due for payment', 'd'], ['Sum of Invoice line net amount', 'n'], ['Gesamtsumme ohne Umsatzsteuer', 'n'],
    ['Summe Umsatzsteuer', 't'], ['Gesamtbetrag mit Umsatzsteuer', 'g'], ['Fälliger Betrag', 'd'], ['Sum of allowances on document level', 'other'],
    ['Zahlbetrag', 'd'], ['Amount due', 'd'], ['Due payable:', 'd'], ['Net total:', 'n'], ['VAT total:', 't'], ['Balance Due', 'd'], ['Zu zahlen', 'd'],
    ['Gesamtbetrag der Zuschläge', 'other'], ['Erhaltene Anzahlungen', 'other'], ['Skonto', 'other'], ['Rückgeld', 'other'],
    ['Imponibile', 'n'], ['Totale imponibile', 'n'], ['Totale documento', 'g'], ['Totale fattura', 'g'], ['Base imponible', 'n'],
    ['Total sem IVA', 'n'], ['Total sin IVA', 'n'], ['Totale senza IVA', 'n'], ['Totaal exclusief BTW', 'n'], ['Summa utan moms', 'n'],
    ['Total uden moms', 'n'], ['Celkem bez DPH', 'n'], ['Základ daně', 'n'], ['Total com IVA', 'g'], ['Totale con IVA', 'g'],
    ['Totaal inclusief BTW', 'g'], ['Celkem včetně DPH', 'g'], ['Razem netto', 'n'], ['Razem brutto', 'g'], ['DPH 21 %', 't'], ['Income tax', 't'], ['Business tax', 't'],
    ['Kaffee', null], ['Taxi', null], ['Leistungstag', null], ['August', null], ['in diesem Beitrag enthaltene Versicherungsteuer', 't'],
  ];
  for (const [label, expected] of cases) assert.equal(kind(label), expected, label);
});

test('currency signs and words are matched longest first', () => {
  const codes = (text) => findCurrencies(text).map((c) => c.code);
  assert.deepEqual(codes('12 us$'), ['USD']);
  assert.deepEqual(codes('12 euros'), ['EUR']);
  assert.deepEqual(codes('12 € und 3 EUR'), ['EUR', 'EUR']);
  assert.deepEqual(codes('CHF 12.50'), ['CHF']);
  assert.deepEqual(codes('£12'), ['GBP']);
  assert.deepEqual(codes('Europa EURO-Zone Heuro'), []);
  assert.deepEqual(codes('Mo.-Fr. 8 Uhr'), []);
});

test('the document number after its label', () => {
  const id = (text) => {
    IDENTIFIER.lastIndex = 0;
    return IDENTIFIER.exec(text)?.groups.id ?? null;
  };
  const cases = [
    ['Rechnung Nr. 5 vom 05.03.2018', '5'],
    ['Handelsrechnung (380) Nr. 471102 vom', '471102'],
    ['Rechnungsnummer: RE-2018/117.', 'RE-2018/117'],
    ['Invoice # INV-0042', 'INV-0042'],
    ['Facture N° F2018-23', 'F2018-23'],
    ['Rechnungsnr.: ABC', null],
    ['Rechnung gemäß Bestellung', null],
  ];
  for (const [text, expected] of cases) assert.equal(id(text), expected, text);
});
