// Reading labels: what the text before a value (same line) or above it (column header) says, or
// a label left of it on the line above when the value's own line holds no label.

import { squash, hasLetters } from './normalize.js';
import { cellAbove } from './layout.js';
import { CURRENCY_CODES, CURRENCY_SIGNS, LETTER } from './tables.js';

const escaped = (word) => word.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
const CURRENCY_WORDS = new RegExp(`(?<![${LETTER}])(?:${[...CURRENCY_CODES, ...Object.keys(CURRENCY_SIGNS)].map(escaped).join('|')})(?![${LETTER}])`, 'gi');
const AMOUNT_LIKE = /\d[.,]\d{2}(?!\d)/;
// Words a label does not end with: the rest of it follows.
const UNFINISHED = new RegExp(
  `(?<![${LETTER}])(?:ohne|exkl|excl|excluding|without|vor|before|hors|sans|inkl|incl|including|zzgl|zuzügl|zuzüglich|plus|in|en|der|des|de|du|of|und|and|et|für|for|pour)\\.?:?\\s*$`,
  'i',
);

// The row of `table` whose match ends nearest to the end of `label`; on a tie the earlier row.
const globalForms = new WeakMap();

function globalForm(re) {
  let g = globalForms.get(re);
  if (!g) {
    g = new RegExp(re.source, re.flags.includes('g') ? re.flags : `${re.flags}g`);
    globalForms.set(re, g);
  }
  g.lastIndex = 0;
  return g;
}

// Labels repeat (a column header, a cell with several amounts): their rows are kept per table.
const remembered = new WeakMap();

export function nearestRow(table, label) {
  let known = remembered.get(table);
  if (!known || known.size > 2000) {
    known = new Map();
    remembered.set(table, known);
  }
  if (known.has(label)) return known.get(label);
  const row = findNearestRow(table, label);
  known.set(label, row);
  return row;
}

function findNearestRow(table, label) {
  const text = squash(label);
  let best = null;
  let bestEnd = -1;
  for (const row of table) {
    const re = globalForm(row.re);
    let m;
    let end = -1;
    while ((m = re.exec(text))) {
      end = Math.max(end, m.index + m[0].length);
      re.lastIndex = m.index + 1;
    }
    if (end > bestEnd) {
      best = row;
      bestEnd = end;
    }
  }
  return best;
}

// What may label the value at position `start` of cell `cellIndex`, nearest first: the cell's
// own text before it, the two nearest cells to the left that hold words, the column header above.
export function labelsOf(lines, line, cellIndex, start) {
  const out = [];
  const cell = line.cells[cellIndex];
  const own = cell.text.slice(0, start);
  if (hasLetters(own)) out.push({ text: own, above: false });
  for (let i = cellIndex - 1; i >= 0 && out.length < 2; --i) {
    if (hasLetters(line.cells[i].text)) out.push({ text: line.cells[i].text, above: false });
  }
  const split = labelLeftAbove(lines, line, cell);
  // A label broken off after a word that needs the rest ("Rechnungssumme ohne" over "USt. 177,49")
  // is read whole.
  if (split && out.length > 0 && UNFINISHED.test(split.text)) out[0] = { text: `${split.text} ${out[0].text}`, above: false };
  const header = cellAbove(lines, line, cell.left, cell.right);
  if (header && hasLetters(header.text)) out.push({ text: header.text, above: true });
  if (split && !out.some((label) => hasLetters(withoutCurrency(label.text)))) out.push({ text: split.text, above: false });
  return out;
}

function withoutCurrency(text) {
  return text.replace(CURRENCY_WORDS, ' ');
}

// A label whose value went onto the next line ("Steuerbetrag in" over "EUR 20,16", a row split
// by a skewed scan or a wrapped label): the last cell of the line just above, when it ends left of
// the value's cell and holds no amount, and nothing but a currency stands before the value.
function labelLeftAbove(lines, line, cell) {
  const above = lines[line.index - 1];
  if (!above || above.page !== line.page || above.cells.length === 0) return null;
  if (line.top - above.bottom > line.bottom - line.top) return null;
  const last = above.cells[above.cells.length - 1];
  if (last.right > cell.left || !hasLetters(last.text) || AMOUNT_LIKE.test(last.text)) return null;
  return last;
}
