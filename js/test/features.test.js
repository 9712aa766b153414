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
  {
    name: 'Online shop invoice: combined date label, VAT table with header, total payable',
    pages: [
      `Invoice                                   Invoice date / Delivery date   12 March 2021
                                          Invoice #                      DE1ABC2
Total payable €23.99
Description          Qty   Unit price (excl. VAT)   VAT rate   Unit price (incl. VAT)   Item subtotal (incl. VAT)
USB cable            1     €20.16                   19%        €23.99                   €23.99
VAT rate      Item subtotal (excl. VAT)      VAT subtotal
19%           €20.16                         €3.83
Total         €20.16                         €3.83`,
    ],
    expected: { date: '2021-03-12', gross: 23.99, tax: 3.83, taxes: [[19, 3.83]], iban: null, currency: 'EUR' },
  },
  {
    name: 'Dutch invoice: factuurdatum, BTW, totaal',
    pages: [
      `Factuur 2021-044                         Factuurdatum: 12-03-2021
Omschrijving                  Bedrag
Advies                        € 100,00
Subtotaal                     € 100,00
BTW 21%                       € 21,00
Totaal                        € 121,00
IBAN NL91 ABNA 0417 1643 00`,
    ],
    expected: { date: '2021-03-12', gross: 121, tax: 21, taxes: [[21, 21]], iban: 'NL91ABNA0417164300', currency: 'EUR' },
  },
  {
    name: 'French invoice: Total HT, TVA, Total TTC, Net à payer',
    pages: [
      `FACTURE N° F2018-23
Date : 13/06/2018                    Échéance : 13/07/2018
Désignation                Quantité     Prix HT
Prestation                 3            300,00 €
                           Total HT           300,00 €
                           TVA 20 %            60,00 €
                           Total TTC          360,00 €
                           Net à payer        360,00 €`,
    ],
    expected: { date: '2018-06-13', gross: 360, tax: 60, taxes: [[20, 60]], iban: null, currency: 'EUR' },
  },
  {
    name: 'Totals as a table: labels in the header row, values in the row below',
    pages: [
      `Rechnung                                   Rechnungsdatum 03.04.2022
Netto          USt-Satz     USt          Brutto
100,00         19 %         19,00        119,00`,
    ],
    expected: { date: '2022-04-03', gross: 119, tax: 19, taxes: [[19, 19]], iban: null, currency: null },
  },
  {
    name: 'Discount before tax, reverse-charge style rate 0 elsewhere on the page ignored, tax "davon" in a receipt total',
    pages: [
      `Rechnung Nr. 88 vom 09.09.2020
Zwischensumme                 200,00 €
Rabatt 10 %                   -20,00 €
Nettobetrag                   180,00 €
MwSt. 19 %                     34,20 €
Gesamtbetrag                  214,20 €
davon MwSt. 19 %               34,20 €`,
    ],
    expected: { date: '2020-09-09', gross: 214.2, tax: 34.2, taxes: [[19, 34.2]], iban: null, currency: 'EUR' },
  },
  {
    name: 'Reverse charge: no tax charged',
    pages: [
      `Invoice INV-9                       Date: 2023-01-31
Services                            500.00 EUR
Net amount                          500.00 EUR
VAT 0% (reverse charge)               0.00 EUR
Total                               500.00 EUR`,
    ],
    expected: { date: '2023-01-31', gross: 500, tax: 0, taxes: [[0, 0]], iban: null, currency: 'EUR' },
  },
  {
    name: 'Hotel bill: a net, tax and gross table per rate with a sum row, paid by card',
    pages: [
      `Hotel Am See                                Rechnung 5512      Datum 14.07.2019
Übernachtung                                 100,00
Frühstück                                     20,00
MwSt-Satz      Netto       MwSt      Brutto
7 %            93,46       6,54      100,00
19 %           16,81       3,19       20,00
Summe         110,27       9,73      120,00
Bezahlt mit Karte                            120,00`,
    ],
    expected: { date: '2019-07-14', gross: 120, tax: 9.73, taxes: [[7, 6.54], [19, 3.19]], iban: null, currency: null },
  },
  {
    name: 'Tax table with bare rates under its header, the second row far from the head',
    pages: [
      `Rechnung 17/2020                                  Datum 02.11.2020
Art         Basis         Satz      Steuer
Umsatz      100,00         5         5,00
Umsatz      200,00        16        32,00
Summe       300,00                  37,00
Gesamtbetrag                       337,00`,
    ],
    expected: { date: '2020-11-02', gross: 337, tax: 37, taxes: [[5, 5], [16, 32]], iban: null, currency: null },
  },
  {
    name: 'Older layout: a totals table whose rows carry no label, one row per rate with the rate column right of the amounts',
    pages: [
      `Elektro Maier KG
Rechnung 4711                                   Datum 02.05.2019
Pos Artikel                 Menge   Preis        Gesamt
1   Kabel                   10      20,00        200,00
2   Buch                    1       50,00         50,00
Nettobetrag   MwSt-Betrag   MwSt-%   Endbetrag
200,00        38,00         19,0     238,00
50,00         3,50          7,0      53,50
250,00        41,50                  291,50 EUR`,
    ],
    expected: { date: '2019-05-02', gross: 291.5, tax: 41.5, taxes: [[7, 3.5], [19, 38]], iban: null, currency: 'EUR' },
  },
  {
    name: 'Rates only in a column of the line items, the tax total without a rate: the lines with tax included split it',
    pages: [
      `Shop GmbH
Rechnung 55  vom 03.04.2020
Pos  Artikel     MwSt   Betrag
1    Buch        7%     21,40 €
2    Stift       19%    11,90 €
Summe netto             30,00 €
Zuzügl. USt:             3,30 €
Gesamt                  33,30 €`,
    ],
    expected: { date: '2020-04-03', gross: 33.3, tax: 3.3, taxes: [[7, 1.4], [19, 1.9]], iban: null, currency: 'EUR' },
  },
  {
    name: 'One rate only on the line items: the tax total is at that rate',
    pages: [
      `Shop GmbH
Rechnung 56  vom 03.04.2020
Pos  Artikel     MwSt   Betrag
1    Buch        7%     20,00 €
2    Heft        7%     10,00 €
Nettobetrag             30,00 €
Zuzügl. USt:             2,10 €
Rechnungsbetrag         32,10 €`,
    ],
    expected: { date: '2020-04-03', gross: 32.1, tax: 2.1, taxes: [[7, 2.1]], iban: null, currency: 'EUR' },
  },
  {
    name: 'Insurance premium: the "Beitrag" is the net, the "Rechnungsbeitrag" the total',
    pages: [
      `Versicherung AG
Beitragsrechnung  01.02.2021
Gesamtbeitrag                 100,00 €
Versicherungsteuer 19 %        19,00 €
Rechnungsbeitrag              119,00 €`,
    ],
    expected: { date: '2021-02-01', gross: 119, tax: 19, taxes: [[19, 19]], iban: null, currency: 'EUR' },
  },
  {
    name: 'Utility bill: the claim after advance payments is due, the whole claim is the gross',
    pages: [
      `Stadtwerke
Rechnung vom 01.02.2021
Nettobetrag Strom             200,00 €
Umsatzsteuer 19 %              38,00 €
Gesamtforderung               238,00 €
Abschläge bereits gezahlt    -150,00 €
Forderungsbetrag               88,00 €`,
    ],
    expected: { date: '2021-02-01', gross: 238, tax: 38, taxes: [[19, 38]], iban: null, currency: 'EUR' },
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

test('the date the library counts as month first is read so, unless the document shows its order', () => {
  const text = 'Invoice date 03/05/2018\nTotal 10.00 USD';
  assert.equal(values(doc(text)).date, '2018-05-03');
  assert.equal(values(doc(text), { preferMDY: true }).date, '2018-03-05');
  const monthFirst = 'Invoice date 03/05/2018\nShipped 03/14/2018\nTotal 10.00 USD';
  assert.equal(values(doc(monthFirst)).date, '2018-03-05');
  const dayFirst = 'Invoice date 03/05/2018\nShipped 14/03/2018\nTotal 10.00 USD';
  assert.equal(values(doc(dayFirst), { preferMDY: true }).date, '2018-05-03');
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

test('on a recognised page a percent sign misread as a currency sign sets no currency', () => {
  const text = `Rechnungsdatum: 07.08.2023
Summe netto          50,00
MwSt. 19 $            9,50
Gesamtbetrag         59,50`;
  const recognised = (d) => {
    for (const item of d.pages[0].items) item.cf = 0.9;
    return d;
  };
  assert.equal(values(recognised(doc(text))).currency, null);
  assert.equal(values(recognised(doc(`${text}\nAlle Beträge in €`))).currency, 'EUR');
  // In a text layer the sign is what the sender wrote.
  assert.equal(values(doc(text)).currency, 'USD');
});

test('on a recognised page an amount split after its decimal mark is read as one', () => {
  const text = `Rechnungsdatum: 07.08.2023
Summe netto          50, 00 €
USt. 19 %             9, 50 €
Bruttosumme          59, 50 €`;
  const recognised = doc(text);
  for (const item of recognised.pages[0].items) item.cf = 0.9;
  assert.deepEqual(values(recognised), { date: '2023-08-07', gross: 59.5, tax: 9.5, taxes: [[19, 9.5]], iban: null, currency: 'EUR' });
  // A text layer says what it means: "50, 00" there is no amount.
  assert.notEqual(values(doc(text)).gross, 59.5);
});

test('a breakdown row whose tax is misread counts by its base and rate where the tax total takes the rest', () => {
  const page = (row7, total) => `Rechnung vom 05.06.2018
Steueraufschlüsselung:
Art              Basisbetrag      USt. %     Steuerbetrag
Umsatzsteuer        113,03           7        ${row7}
Umsatzsteuer         64,46          19         12,25
Rechnungssumme ohne USt.                       177,49
Steuerbetrag in EUR                            ${total}
Bruttosumme                                    197,65`;
  const cases = [
    // the tax read wrongly, or not as an amount at all
    { row7: '7,31', total: '20,16', taxes: [[7, 7.91], [19, 12.25]] },
    { row7: '7,3', total: '20,16', taxes: [[7, 7.91], [19, 12.25]] },
    { row7: 'Y', total: '20,16', taxes: [[7, 7.91], [19, 12.25]] },
    // the share does not make up the total: the row stays out
    { row7: '7,31', total: '20,15', taxes: [[19, 12.25]] },
  ];
  for (const { row7, total, taxes } of cases) {
    assert.deepEqual(values(doc(page(row7, total))).taxes, taxes, `${row7} / ${total}`);
  }
});

test('a line item of a misread rate that does not make up the tax total adds no row', () => {
  const text = `Rechnung vom 05.06.2018
Pos  Artikel        Preis     USt.      Betrag
1    Wasser       115,30      7 %       123,37
Steueraufschlüsselung:
Art              Basisbetrag      USt. %     Steuerbetrag
Umsatzsteuer        113,03           7         7,31
Umsatzsteuer         64,46          19        12,25
Steuerbetrag in EUR                           20,16
Bruttosumme                                  197,65`;
  // The item's base is the larger, but only the breakdown's row makes up the total.
  assert.deepEqual(values(doc(text)).taxes, [[7, 7.91], [19, 12.25]]);
});

test('a label whose value stands on the next line, right of it, labels that value', () => {
  const cases = [
    {
      name: 'tax label split from its currency and amount',
      text: `Rechnung vom 05.06.2018
                  Rechnungssumme ohne USt.       114,46
                  Steuerbetrag in
                                         EUR      20,01
                  Bruttosumme                    134,47`,
      tax: 20.01,
      gross: 134.47,
    },
    {
      name: 'tax and total labels each over their amount',
      text: `Rechnung vom 05.06.2018
                  Nettobetrag                    100,00
                  Umsatzsteuer 19 %
                                                  19,00
                  Gesamtbetrag
                                         EUR     119,00`,
      tax: 19,
      gross: 119,
    },
    {
      // The line above holds its own amount: it labels nothing below it.
      name: 'a label with its own amount',
      text: `Rechnung vom 05.06.2018
                  Nettobetrag                    100,00
                  Umsatzsteuer                    19,00
                                                   5,00
                  Gesamtbetrag                   119,00`,
      tax: 19,
      gross: 119,
    },
  ];
  for (const { name, text, tax, gross } of cases) {
    const found = values(doc(text));
    assert.equal(found.tax, tax, name);
    assert.equal(found.gross, gross, name);
  }
  // A line item's description labels its amount, not the line above it.
  const items = `Rechnung vom 05.06.2018
                  Nettobetrag                    20,00
Umsatzsteuerfrei nach § 19 UStG
   Paket Inland                                   4,90
                  Gesamtbetrag                   24,90`;
  assert.equal(values(doc(items)).tax, null);
});

test('on a recognised page a date whose slashes were lost still tells the order of the others', () => {
  const recognised = (d) => {
    for (const item of d.pages[0].items) item.cf = 0.9;
    return d;
  };
  const page = (other) => `ACME Inc.\nInvoice date 03/05/2018\n${other}\nTotal 10.00 USD`;
  const cases = [
    { other: 'Ship date 03142018', date: '2018-03-05' },
    { other: 'Ship date 03 14 2018', date: '2018-03-05' },
    { other: 'Ship date 03|14/2018', date: '2018-03-05' },
    { other: 'Ship date 14032018', date: '2018-05-03' },
    // a whole date outweighs a damaged one
    { other: 'Ship date 14/03/2018   Ref 03142018', date: '2018-05-03' },
    { other: 'Order 12345678', date: '2018-05-03' },
  ];
  for (const { other, date } of cases) assert.equal(values(recognised(doc(page(other)))).date, date, other);
  // In a text layer eight digits are a number of their own.
  assert.equal(values(doc(page('Ship date 03142018'))).date, '2018-05-03');
});

test('a label broken off after a word that needs the rest is read whole with the next line', () => {
  const cases = [
    // "USt." alone would make the net the tax
    { label: ['Rechnungssumme ohne', 'USt.'], tax: null },
    { label: ['Total excl.', 'VAT'], tax: null },
    // a finished label is no part of the next line's
    { label: ['Zwischensumme', 'USt.'], tax: 100 },
  ];
  for (const { label, tax } of cases) {
    const text = `Rechnung vom 05.06.2018
                  ${label[0]}
                  ${label[1].padEnd(29)}100,00
                  Gesamtbetrag                   119,00`;
    assert.equal(values(doc(text)).tax, tax, label.join(' / '));
  }
});

test('on a recognised page a misread rate of a breakdown row counts where its base and tax agree with a rate the document states', () => {
  const page = (rate, item) => `Rechnung vom 05.06.2018
Pos  Artikel             USt.       Betrag
1    ${item.padEnd(20)}           202,33
Steueraufschlüsselung:
Art              Basisbetrag      USt. %     Steuerbetrag
Umsatzsteuer        202,33          ${rate.padEnd(10)} 14,16
Umsatzsteuer         11,76          19          2,23
Steuerbetrag                                   16,39
Bruttosumme                                   230,48`;
  const recognised = (d) => {
    for (const item of d.pages[0].items) item.cf = 0.9;
    return d;
  };
  const cases = [
    // a digit misread, the rate stated on the item
    { rate: '2', item: 'Taxi 7 %', taxes: [[7, 14.16], [19, 2.23]] },
    // no rate stated that fits: the row stays out (the misread-tax rule needs a rate read as written)
    { rate: '2', item: 'Taxi', taxes: [[19, 2.23]] },
  ];
  for (const { rate, item, taxes } of cases) {
    assert.deepEqual(values(recognised(doc(page(rate, item)))).taxes, taxes, `${rate} / ${item}`);
  }
  // "1.9" read for 19 where 19 is the row's rate.
  const nineteen = `Rechnung vom 05.06.2018
Steueraufschlüsselung:
Art              Basisbetrag      USt. %     Steuerbetrag
Umsatzsteuer        275,00           7          19,25
Umsatzsteuer        198,00          1.9         37,62
Steuerbetrag                                    56,87
Bruttosumme                                    529,87`;
  assert.deepEqual(values(recognised(doc(nineteen))).taxes, [[7, 19.25], [19, 37.62]]);
  // In a text layer the figure is what the sender wrote.
  assert.deepEqual(values(doc(nineteen)).taxes, [[7, 19.25]]);
});

test("on a recognised page a breakdown row that lost one of its minus signs counts with the base's sign", () => {
  const text = `Avoir du 16.11.2017
Taxe                              Base          Montant
TVA collectée (vente) 20,0%     -20,48 €         4,10 €
TVA collectée (vente) 5,5%     -198,00 €       -10,89 €
                                        Total HT     -218,48 €
                                        Total taxes   -14,99 €
                                        Total TTC    -233,47 €`;
  const recognised = doc(text);
  for (const item of recognised.pages[0].items) item.cf = 0.9;
  assert.deepEqual(values(recognised).taxes, [[5.5, -10.89], [20, -4.1]]);
  // In a text layer the signs are what the sender wrote.
  assert.deepEqual(values(doc(text)).taxes.map(([rate]) => rate), [5.5]);
});
