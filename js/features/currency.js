// The currency of the amounts: a label that names it ("Währung: GBP", "Currency USD") wins;
// otherwise the code or sign that stands most often beside the amounts, then anywhere.

import { CURRENCY_CODES, CURRENCY_SIGNS, CURRENCY_LABELS } from './tables.js';
import { cleanText } from './normalize.js';

const CODES = new Set(CURRENCY_CODES);
// Signs and words longest first, so that "us$" wins over "$" and "euros" over "euro".
const SIGNS = Object.keys(CURRENCY_SIGNS).sort((a, b) => b.length - a.length);
const escape = (s) => s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
const TOKEN = new RegExp(
  `(?<![\\p{L}])(?:${[...CODES].join('|')})(?![\\p{L}])|${SIGNS.map((s) => (/^\p{L}/u.test(s) ? `(?<![\\p{L}])${escape(s)}(?![\\p{L}]|-\\p{L})` : escape(s))).join('|')}`,
  'giu',
);

function codeOf(token) {
  const upper = token.toUpperCase();
  if (CODES.has(upper) && token === upper) return upper;
  return CURRENCY_SIGNS[token.toLowerCase()] ?? null;
}

// [{ code, start, end }] of one text.
export function findCurrencies(input) {
  const text = cleanText(input);
  const out = [];
  TOKEN.lastIndex = 0;
  let m;
  while ((m = TOKEN.exec(text))) {
    const code = codeOf(m[0]);
    if (code) out.push({ code, start: m.index, end: m.index + m[0].length, sign: !CODES.has(m[0]) });
  }
  return out;
}

export function chooseCurrency(lines, amountLines) {
  const votes = new Map();
  const vote = (code, weight) => votes.set(code, (votes.get(code) ?? 0) + weight);
  for (const line of lines) {
    line.cells.forEach((cell, i) => {
      const found = findCurrencies(cell.text);
      for (const f of found) {
        const before = cell.text.slice(0, f.start) || (i > 0 ? line.cells[i - 1].text : '');
        if (CURRENCY_LABELS.test(cleanText(before).toLowerCase().replace(/[\s.:]/g, ''))) vote(f.code, 100);
        // A code names its currency outright; a sign such as $ stands for several.
        else vote(f.code, (amountLines.has(line) ? 3 : 1) * (f.sign ? 1 : 2));
      }
    });
  }
  let best = null;
  for (const [code, weight] of votes) if (!best || weight > best.weight) best = { code, weight };
  return best?.code ?? null;
}
