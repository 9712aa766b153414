import { test } from 'node:test';
import assert from 'node:assert/strict';
import { parseFeatures } from '../features/features.js';
import { findDates } from '../features/dates.js';
import { findCurrencies } from '../features/currency.js';
import { findAmounts } from '../features/amounts.js';
import { findIbans, repairIban } from '../features/iban.js';
import { signed } from '../features/totals.js';
import { doc, config } from './docs.js';

function info(text, overrides = {}) {
  const { info: found } = parseFeatures(doc(text), { ...config, ...overrides });
  return found;
}

test('several tax rates: the rows of the breakdown add up to the gross, labelled or not', async (t) => {
  const cases = [
    {
      name: 'summary rows of rate, base, tax and gross without labels, and their sum row',
      text: `Muster AG                                       Rechnung 4711
                                                Datum 05.03.2013
Pos  Artikel            Menge   Einzelpreis   MwSt    Betrag
1    Kaffee             10      5,00          7 %     50,00
2    Tasse              5       20,00         19 %    100,00

                      7,00 %        50,00        3,50        53,50
                     19,00 %       100,00       19,00       119,00
                                   150,00       22,50       172,50`,
      gross: 172.5, tax: 22.5, taxes: [[7, 3.5], [19, 19]],
    },
    {
      name: 'a breakdown table under a header, the total labelled',
      text: `Rechnung Nr. 12                          Datum 05.03.2013
Artikel        Menge    Betrag
Buch           1        50,00
Lampe          1        100,00
Steuersatz   Warenwert   MwSt
7%           50,00       3,50
19%          100,00      19,00
Gesamtbetrag             172,50`,
      gross: 172.5, tax: 22.5, taxes: [[7, 3.5], [19, 19]],
    },
    {
      name: 'a 0 % class beside 19 %',
      text: `Invoice 7                                  Invoice date 05/03/2013
VAT 0 %      40.00       0.00
VAT 19 %    100.00      19.00
Total                  159.00 EUR`,
      gross: 159, tax: 19, taxes: [[0, 0], [19, 19]],
    },
  ];
  for (const c of cases) {
    await t.test(c.name, () => {
      const found = info(c.text);
      assert.deepEqual([found.gross, found.tax, found.taxes], [c.gross, c.tax, c.taxes]);
    });
  }
});

test('the gross is the invoice\'s own total where a document shows several sums', async (t) => {
  const cases = [
    {
      name: 'the invoice amount over a later "Gesamtbetrag" of an appendix',
      text: `Rechnung Nr. 12                          Datum 05.03.2013
Leistung 1                          100,00
Gesamtbetrag Abschnitt A            100,00
Leistung 2                          200,00
Gesamtbetrag Abschnitt B            200,00
Nettobetrag                         300,00
MwSt 19 %                            57,00
Rechnungsbetrag                     357,00
Anlage: Aufstellung offener Posten
Gesamtbetrag                      1.250,00`,
      gross: 357,
    },
    {
      name: 'the invoice amount over a larger "Gesamtbetrag" of a list further down, without net and tax',
      text: `Rechnung Nr. 12                          Datum 05.03.2013
Rechnungsbetrag                     357,00
Zahlbar bis 20.03.2013
Übersicht Ihrer Lieferungen 2013
Lieferung Januar                    400,00
Lieferung Februar                   850,00
Gesamtbetrag                      1.250,00`,
      gross: 357,
    },
    {
      name: 'TTC over the amount left to pay after a prepayment',
      text: `Facture n° 12                       Date de facture : 05/03/2013
Total HT                    100,00
TVA 20 %                     20,00
Total TTC                   120,00
Acompte                     -50,00
NET A PAYER                  70,00`,
      gross: 120,
    },
    {
      name: 'TTC as a column header above its amount, NET A PAYER labelled on its line',
      text: `Facture n° 12                       Date de facture : 05/03/2013
Total HT        TVA 20 %       Total TTC
100,00          20,00          120,00
Acompte versé                  -50,00
NET A PAYER                     70,00`,
      gross: 120,
    },
    {
      name: 'the sum that net and tax make over a subtotal of the items',
      text: `Invoice 12                       Invoice date: 05/03/2013
Item A                                 80.00
Item B                                 20.00
Subtotal                              100.00
Shipping                               10.00
Total before tax                      110.00
VAT 20%                                22.00
Total                                 132.00
Subtotal                              100.00`,
      gross: 132,
    },
  ];
  for (const c of cases) {
    await t.test(c.name, () => assert.equal(info(c.text).gross, c.gross));
  }
});

test('dates of several spellings, and the date of an earlier invoice is not the document\'s', () => {
  const cases = [
    ['August 3 , 2014', '2014-08-03'],
    ['August 3, 2014', '2014-08-03'],
    ['3 August , 2014', '2014-08-03'],
    ['29 maart 2014', '2014-03-29'],
    ['1 mei 2014', '2014-05-01'],
    ['12 mrt. 2014', '2014-03-12'],
    ['5 augustus 2014', '2014-08-05'],
    ['14 januari 2015', '2015-01-14'],
  ];
  for (const [text, iso] of cases) {
    const [d] = findDates(text);
    assert.ok(d, text);
    assert.equal(`${d.year}-${String(d.month).padStart(2, '0')}-${String(d.day).padStart(2, '0')}`, iso, text);
  }
  const credit = (label) => `Facture d'avoir n° 12
${label} : 01/02/2014
Date : 05/03/2014
Total TTC 120,00 €`;
  for (const label of ['Date de facture associée', 'Date de la facture de référence', 'Datum der Originalrechnung', 'Original invoice date']) {
    assert.equal(info(credit(label)).date, 20140305, label);
  }
  assert.equal(info('Factuur 12     Factuurdatum: 29 maart 2014\nTotaal 121,00').date, 20140329);
});

test('currencies by sign and word, and the amounts beside them', () => {
  const cases = [
    ['Total Rs 1,180', 'INR', 1180],
    ['Grand Total ₹ 1,180.00', 'INR', 1180],
    ['Total Rs. 1,00,000.00', 'INR', 100000],
    ['Razem brutto 123,00 zł', 'PLN', 123],
    ['Total 125,00 kr', 'SEK', 125],
    ['Total CHF 107.70', 'CHF', 107.7],
    ['Total £120.00', 'GBP', 120],
    ['Összesen 12 700 Ft', 'HUF', 12700],
  ];
  for (const [text, code, gross] of cases) {
    const found = info(`Invoice 1  Invoice date 05.03.2014\n${text}`, { currency: null });
    assert.deepEqual([found.currency, found.gross], [code, gross], text);
  }
  // Shared signs follow the library's currency, else the IBAN's country.
  assert.equal(info('Faktura 1 05.03.2014\nTotal 125,00 kr', { currency: 'NOK' }).currency, 'NOK');
  assert.equal(info('Faktura 1 05.03.2014\nTotal 125,00 kr\nIBAN DK50 0040 0440 1162 43', { currency: 'EUR' }).currency, 'DKK');
  // Signs that are also words count only as the sign is written.
  assert.deepEqual(findCurrencies('a cable of 12 ft, Mrs Rs'), [{ code: 'INR', start: 22, end: 24, sign: true, shared: false }]);
  assert.deepEqual(findAmounts('Rs 1,000').map((a) => a.value), [1000]);
  assert.deepEqual(findAmounts('10 ft').map((a) => a.value), []);
});

test('IBANs misread by text recognition are repaired where exactly one reading passes the check', () => {
  const cases = [
    ['DEO2120300000000202051', 'DE02120300000000202051'],
    ['DE0212O3OOOOOOOO2O2O51', 'DE02120300000000202051'],
    ['NLSOABNA0417164359', 'NL50ABNA0417164359'],
    ['GB82WESTI2345698765432', 'GB82WEST12345698765432'],
    ['DE89370400440532013000', 'DE89370400440532013000'],
    // A wrong digit is no confusion: nothing passes.
    ['DE89370400440532013001', null],
    ['XX89370400440532013000', null],
  ];
  for (const [text, iban] of cases) assert.equal(repairIban(text), iban, text);
  const pieces = 'IBAN: DEO2 1203 0000 0000 2020 51'.split(' ').map((text) => ({ text }));
  pieces.forEach((p, i) => (p.next = i + 1 < pieces.length ? [i + 1] : []));
  assert.deepEqual(findIbans(pieces).map((f) => f.iban), ['DE02120300000000202051']);
  assert.equal(info('Rechnung 1 05.03.2014\nGesamtbetrag 119,00 €\nIBAN: NLSO ABNA 0417 1643 59').iban, 'NL50ABNA0417164359');
});

test('a credit whose minus sign was read as another mark takes the sign its net and tax give', () => {
  const cases = [
    [[119, -19, -100], [-119, -19]],
    [[-119, 19, -100], [-119, -19]],
    [[119, 19, 100], [119, 19]],
    [[-119, -19, -100], [-119, -19]],
    [[119, null, -100], [119, null]],
  ];
  for (const [[gross, tax, net], expected] of cases) {
    const s = signed(gross, tax, net);
    assert.deepEqual([s.gross, s.tax], expected, `${gross} ${tax} ${net}`);
  }
  const found = info(`Gutschrift 12 Datum 05.03.2014
Nettobetrag   –100,00 €
MwSt 19 %       –19,00 €
Gesamtbetrag  ~119,00 €`);
  assert.deepEqual([found.gross, found.tax], [-119, -19]);
});

test('totals on the last page of a long document are read with its words', async (t) => {
  const first = `Ingenieurbüro Beispiel                       Rechnungsdatum: 2. Januar 2020
Leistung                                      Betrag`;
  const middle = 'Planung                                       1.000,00 €';
  const last = `Nettobetrag       MwSt. 19 %       Rechnungsbetrag
1.000,00 €        190,00 €         1.190,00 €`;
  for (const pages of [5, 9]) {
    await t.test(`${pages} pages`, () => {
      const texts = [first, ...Array(pages - 2).fill(middle), last];
      const handed = doc(...texts.slice(0, 3), last);
      // The text of the whole document, as a reader without columns gives it.
      handed.text = texts.map((p) => p.replace(/ {2,}/g, ' ')).join('\n');
      const { info: found } = parseFeatures(handed, { ...config, maxPages: 3 });
      assert.deepEqual([found.gross, found.tax, found.taxes], [1190, 190, [[19, 190]]]);
    });
  }
});

test('a page scanned askew is read along the slope of its lines', async (t) => {
  const text = `Muster GmbH                                        Rechnung Nr. 2024-117
Rechnungsdatum: 14.03.2024
Pos   Artikel                     Menge    MwSt.    Betrag
1     Kaffee                      2        7 %      20,00
2     Tasse                      10        19 %     100,00
Nettobetrag                                         120,00
MwSt. 7 % auf 20,00                                   1,40
MwSt. 19 % auf 100,00                                19,00
Gesamtbetrag                                        140,40
IBAN DE89 3704 0044 0532 0130 00`;
  const straight = parseFeatures(doc(text), config).info;
  for (const degrees of [-2, -0.8, 0.8, 2]) {
    await t.test(`${degrees}°`, () => {
      const askew = doc(text);
      const angle = (degrees * Math.PI) / 180;
      for (const item of askew.pages[0].items) {
        const { x, y } = item.box;
        item.box.x = x * Math.cos(angle) - y * Math.sin(angle) + 30;
        item.box.y = x * Math.sin(angle) + y * Math.cos(angle) + 30;
        item.cf = 0.9;
      }
      const found = parseFeatures(askew, config).info;
      assert.deepEqual([found.date, found.gross, found.tax, found.taxes, found.iban], [straight.date, straight.gross, straight.tax, straight.taxes, straight.iban]);
    });
  }
});
