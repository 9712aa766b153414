import { test } from 'node:test';
import assert from 'node:assert/strict';
import { parseFeatures } from '../features/features.js';
import { doc, config } from './docs.js';

// What the host reads of an answer, in the form of the expectations below.
function values(document, overrides = {}) {
  const { info } = parseFeatures(document, { ...config, ...overrides });
  const day = info.date;
  return {
    date: day ? `${String(day).slice(0, 4)}-${String(day).slice(4, 6)}-${String(day).slice(6, 8)}` : null,
    gross: info.gross ?? null,
    tax: info.tax ?? null,
    taxes: info.taxes ?? [],
    iban: info.iban ?? null,
    currency: info.currency ?? null,
  };
}

const invoices = [
  {
    name: 'German invoice: labels on the same line, two rates in a breakdown, amount due after a prepayment',
    pages: [
      `Muster GmbH · Hauptstraße 1 · 12345 Berlin
Rechnung Nr. 2024-117                                    Datum: 14.03.2024
Lieferdatum: 11.03.2024
Pos   Artikel            Menge    MwSt.    Betrag
1     Kaffee             2        7 %      20,00
2     Tasse             10        19 %     100,00
                                Nettobetrag           120,00
                                MwSt. 7 % auf 20,00     1,40
                                MwSt. 19 % auf 100,00  19,00
                                Gesamtbetrag          140,40
                                Anzahlung             -40,00
                                Zu zahlen             100,40
Zahlbar bis 28.03.2024 ohne Abzug.
Bankverbindung: IBAN DE89 3704 0044 0532 0130 00`,
    ],
    expected: { date: '2024-03-14', gross: 140.4, tax: 20.4, taxes: [[7, 1.4], [19, 19]], iban: 'DE89370400440532013000', currency: null },
  },
  {
    name: 'English invoice: header row above the values, month names, currency by its code',
    pages: [
      `ACME Ltd
Invoice                          Invoice date          Due date
INV-0042                         March 5, 2018         April 4, 2018
Description                      Qty     Unit price     Amount
Consulting                       10      120.00         1,200.00
Travel                           1       300.00         300.00
                                         Subtotal       1,500.00
                                         VAT 20%        300.00
                                         Total          1,800.00
                                         Amount due     GBP 1,800.00
IBAN GB82 WEST 1234 5698 7654 32`,
    ],
    expected: { date: '2018-03-05', gross: 1800, tax: 300, taxes: [[20, 300]], iban: 'GB82WEST12345698765432', currency: 'GBP' },
  },
  {
    name: 'Receipt with tax included in the total, amounts in the form 1 234,56',
    pages: [
      `Bäckerei Korn
Quittung  5. März 2018  08:12
Brot                    1 234,50 €
Brötchen                    2,50 €
Summe                   1 237,00 €
Gegeben                 1 240,00 €
Rückgeld                    3,00 €
enthaltene MwSt. 7 %       80,93 €`,
    ],
    expected: { date: '2018-03-05', gross: 1237, tax: 80.93, taxes: [[7, 80.93]], iban: null, currency: 'EUR' },
  },
  {
    name: 'The grand total near the end wins over the first and over larger unlabelled numbers',
    pages: [
      `Invoice 77                                   2018-03-05
Order total carried over                     5.00
Item A                                       10.00 USD
Item B                                       15.00 USD
Net amount                                   25.00
Tax 19%                                      4.75
Grand total                                  29.75 USD
Share capital 25,000.00`,
    ],
    expected: { date: '2018-03-05', gross: 29.75, tax: 4.75, taxes: [[19, 4.75]], iban: null, currency: 'USD' },
  },
  {
    name: 'Label just above its amount, a labelled currency beside others, the customer IBAN before the payee one',
    pages: [
      `Rechnungsdatum
08.07.2019
Währung: CHF
Betrag in EUR zur Information: 90,00 EUR
Wir buchen von Ihrem Konto DE89 3704 0044 0532 0130 00 ab.
Rechnungsbetrag
107,70
darin MwSt. 7,7 %
7,70
Empfänger: Muster AG, IBAN CH93 0076 2011 6238 5295 7`,
    ],
    expected: { date: '2019-07-08', gross: 107.7, tax: 7.7, taxes: [[7.7, 7.7]], iban: 'CH9300762011623852957', currency: 'CHF' },
  },
  {
    name: 'An IBAN that runs on into the next line, and a tax-free invoice',
    pages: [
      `Invoice 103                          February 17, 2026
                                      Due Date
                                      March 3, 2026
Total excl. VAT                       573.00
VAT 0%                                0.00
Total € Incl. VAT                     573.00
Bank             IBAN
Weltbank         DE89 3704 0044 0532        999-888
                 0130 00`,
    ],
    expected: { date: '2026-02-17', gross: 573, tax: 0, taxes: [[0, 0]], iban: 'DE89370400440532013000', currency: 'EUR' },
  },
  {
    name: 'US invoice: sales tax at a rate of its own, balance due, dollar amounts',
    pages: [
      `Northwind Traders                                   INVOICE
Date: 2019-11-04                                     Invoice # 1187
Bill To: Contoso Inc.
Description                    Qty        Rate          Amount
Widgets                        40         $25.00        $1,000.00
                                          Subtotal      $1,000.00
                                          Sales Tax (8.25%)  $82.50
                                          Total         $1,082.50
                                          Paid          -$1,000.00
                                          Balance Due   $82.50`,
    ],
    expected: { date: '2019-11-04', gross: 1082.5, tax: 82.5, taxes: [[8.25, 82.5]], iban: null, currency: 'USD' },
  },
  {
    name: 'Till receipt: tax table by rate letter, cash given and change, date at the foot',
    pages: [
      `MARKT 123 GmbH
Milch                    1,19 B
Brot                     2,49 B
Wein                     5,99 A
SUMME EUR                9,67
Geg. BAR EUR            10,00
Rückgeld EUR             0,33
Steuer  %      Netto    Steuer    Brutto
A= 19,0%        5,03      0,96      5,99
B=  7,0%        3,44      0,24      3,68
Gesamtbetrag    8,47      1,20      9,67
Datum: 05.03.2018   Uhrzeit: 12:01`,
    ],
    expected: { date: '2018-03-05', gross: 9.67, tax: 1.2, taxes: [[7, 0.24], [19, 0.96]], iban: null, currency: 'EUR' },
  },
  {
    name: 'Tax added with zzgl., totals on a later page than the words cover',
    maxPages: 1,
    pages: [
      `Ingenieurbüro Beispiel                       Rechnungsdatum: 2. Januar 2020
Leistung                                      Betrag
Planung                                       1.000,00 €`,
      `Übertrag                                      1.000,00 €
Summe netto                                   1.000,00 €
zzgl. 19 % MwSt.                                190,00 €
Rechnungsbetrag                               1.190,00 €`,
    ],
    expected: { date: '2020-01-02', gross: 1190, tax: 190, taxes: [[19, 190]], iban: null, currency: 'EUR' },
  },
  {
    name: 'Two rates each with its tax but without base, the label further left than the nearest words',
    pages: [
      `Rechnung 2021-7   vom 1.2.2021
Summe netto                                      220,00 EUR
MwSt. 7 %                 auf Lebensmittel          7,00 EUR
MwSt. 19 %                auf Getränke             22,80 EUR
Gesamt                    2 Positionen            249,80 EUR`,
    ],
    expected: { date: '2021-02-01', gross: 249.8, tax: 29.8, taxes: [[7, 7], [19, 22.8]], iban: null, currency: 'EUR' },
  },
];

test('whole documents', async (t) => {
  for (const invoice of invoices) {
    await t.test(invoice.name, () => {
      assert.deepEqual(values(doc(...invoice.pages), { maxPages: invoice.maxPages ?? null }), invoice.expected);
    });
  }
});

test('a document without words on its pages is read from its text', () => {
  const text = 'Rechnung vom 02.01.2020\nNetto   100,00 €\nUSt. 19 %   19,00 €\nGesamtbetrag   119,00 €';
  const found = values({ source: 'pdf', text, pages: [{ size: { h: 842, w: 595 }, items: [] }] });
  assert.deepEqual(found, { date: '2020-01-02', gross: 119, tax: 19, taxes: [[19, 19]], iban: null, currency: 'EUR' });
});

test('an empty document gives a successful answer without values', () => {
  const answer = parseFeatures({ source: 'pdf', pages: [] }, config);
  assert.equal(answer.success, true);
  assert.deepEqual(Object.keys(answer.info).sort(), ['ocr']);
});

test('the date the library counts as month first is read so', () => {
  const text = 'Invoice date 03/05/2018\nTotal 10.00 USD';
  assert.equal(values(doc(text)).date, '2018-05-03');
  assert.equal(values(doc(text), { preferMDY: true }).date, '2018-03-05');
});

test('a recognised page in image pixels, with confidences and split label words, is read alike', () => {
  const text = `Rechnungsdatum: 07.08.2023
Summe netto          50,00 €
USt. 19 %             9,50 €
Br utto summe        59,50 €`;
  const scaled = doc(text);
  for (const item of scaled.pages[0].items) {
    for (const key of ['x', 'y', 'w', 'h']) item.box[key] *= 300 / 72;
    item.cf = 0.9;
  }
  scaled.pages[0].size = { h: 3508, w: 2480 };
  const answer = parseFeatures(scaled, config);
  assert.equal(answer.info.ocr, true);
  assert.deepEqual(values(scaled), { date: '2023-08-07', gross: 59.5, tax: 9.5, taxes: [[19, 9.5]], iban: null, currency: 'EUR' });
});
