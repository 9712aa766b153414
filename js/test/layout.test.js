import { test } from 'node:test';
import assert from 'node:assert/strict';
import { linesOfPage, linesOfText } from '../features/layout.js';
import { page } from './docs.js';

const cellsOf = (lines) => lines.map((line) => line.cells.map((c) => c.text));

test('words make lines from top to bottom and cells at wide gaps, in whatever order they come', () => {
  const p = page(`Rechnung Nr. 5            Datum: 05.03.2018
Gesamtbetrag              119,00 EUR`);
  const expected = [['Rechnung Nr. 5', 'Datum: 05.03.2018'], ['Gesamtbetrag', '119,00 EUR']];
  assert.deepEqual(cellsOf(linesOfPage(p, 0)), expected);
  const shuffled = { ...p, items: [...p.items].reverse() };
  assert.deepEqual(cellsOf(linesOfPage(shuffled, 0)), expected);
});

test('words of one line at slightly different heights stay on it; the next line does not join', () => {
  const items = [
    { text: 'Summe', box: { x: 40, y: 100, w: 40, h: 14 } },
    { text: '12,50', box: { x: 300, y: 102, w: 30, h: 10 } },
    { text: 'MwSt.', box: { x: 40, y: 113, w: 30, h: 12 } },
  ];
  assert.deepEqual(cellsOf(linesOfPage({ size: { w: 595, h: 842 }, items }, 0)), [['Summe', '12,50'], ['MwSt.']]);
});

test('an item that holds a whole line is split where it has wide blanks; broken items are left out', () => {
  const items = [
    { text: 'Total      12.50', box: { x: 40, y: 100, w: 96, h: 12 } },
    { text: 'x', box: { x: 40, y: 120, w: 5, h: 0 } },
    { text: 'y', box: { x: 'a', y: 120, w: 5, h: 10 } },
    { text: '   ', box: { x: 40, y: 140, w: 5, h: 10 } },
    null,
  ];
  assert.deepEqual(cellsOf(linesOfPage({ size: { w: 595, h: 842 }, items }, 0)), [['Total', '12.50']]);
});

test('text without boxes gives one line per text line, cells at runs of blanks', () => {
  assert.deepEqual(cellsOf(linesOfText('Netto   100,00\n\nUSt. 19 %  19,00\r\nSumme 119,00')), [
    ['Netto', '100,00'],
    ['USt. 19 %', '19,00'],
    ['Summe 119,00'],
  ]);
});

test('recognised words, whose boxes hug their glyphs, keep a phrase in one cell and split at a column gap', () => {
  // Boxes as recognition gives them on a 300 dpi scan: tight, with wider gaps than a text layer's.
  const word = (text, x, y, right, bottom) => ({ text, cf: 0.9, box: { x, y, w: right - x, h: bottom - y } });
  const items = [
    word('Handelsrechnung', 65.8, 53.3, 162.7, 65.5),
    word('(380)', 170.2, 53.0, 195.6, 65.3),
    word('Nr.', 209.3, 55.0, 222.7, 63.8),
    word('471102', 230.2, 54.7, 268.4, 64.1),
    word('vom', 282.7, 57.1, 303.1, 64.1),
    word('05.03.2018', 318.5, 53.8, 381.8, 63.1),
    word('Umsatzsteuer', 70.0, 92.0, 140.0, 101.5),
    word('19', 300.0, 92.5, 311.0, 101.0),
    word('12,25', 420.0, 92.5, 450.0, 102.0),
  ];
  const p = { size: { w: 595, h: 842 }, items };
  assert.deepEqual(cellsOf(linesOfPage(p, 0)), [
    ['Handelsrechnung (380) Nr. 471102 vom 05.03.2018'],
    ['Umsatzsteuer', '19', '12,25'],
  ]);
  // The same boxes from a text layer are read with its narrower gap, unless the text layer is a
  // scan's, which the host marks with the scan's resolution.
  const text = { ...p, items: items.map(({ cf, ...rest }) => rest) };
  assert.notEqual(cellsOf(linesOfPage(text, 0))[0].length, 1);
  assert.deepEqual(cellsOf(linesOfPage({ ...text, dpi: 300 }, 0)), cellsOf(linesOfPage(p, 0)));
});
