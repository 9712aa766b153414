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
