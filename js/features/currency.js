// The currency of the amounts: a label that names it ("Währung: GBP", "Currency USD") wins;
// otherwise the code or sign that stands most often beside the amounts, then anywhere.

import { CURRENCY_CODES, CURRENCY_SIGNS, CURRENCY_LABELS, CASED_SIGNS, SHARED_SIGNS, LETTER, MAX_TAX_RATE, TAX_WORDS } from './tables.js';
import { cleanText, squash } from './normalize.js';

const CODES = new Set(CURRENCY_CODES);
const SIGN_CHARS = '$€£¥₺₽₹₩₪';
// A token is a run of letters with a sign after it, or a sign on its own; reading whole tokens
// means "us$" is never read as "$" nor "euros" as "euro", whatever the order of the table.
const TOKEN = new RegExp(`[${LETTER}]+[${SIGN_CHARS}]?|[${SIGN_CHARS}]`, 'g');
const ONE_LETTER = new RegExp(`[${LETTER}]`);
// A rate-shaped number just before a sign ("19 $"): a recogniser's reading of "19 %".
const RATE_BEFORE = /(?<![\d.,])(\d{1,2}(?:[.,]\d)?) ?$/;

// On a recognised page, a sign right after a rate on a line that speaks of tax is a misread
// percent sign, not a currency of the document.
function misreadPercent(before, line, f, ocr) {
  if (!ocr || !f.sign) return false;
  const m = RATE_BEFORE.exec(before);
  return Boolean(m) && Number(m[1].replace(',', '.')) <= MAX_TAX_RATE && TAX_WORDS.test(squash(line.text));
}

// Signs that are words too ("ft" for feet) count only as the table of cased signs writes them.
const CASED = new Set([...CASED_SIGNS].map((s) => s.toLowerCase()));

function codeOf(token) {
  if (CODES.has(token)) return token;
  const lower = token.toLowerCase();
  if (CASED.has(lower) && !CASED_SIGNS.has(token)) return null;
  return CURRENCY_SIGNS[lower] ?? null;
}

// [{ code, start, end, sign }] of one text; sign is false for a currency code.
export function findCurrencies(input) {
  const text = cleanText(input);
  const out = [];
  TOKEN.lastIndex = 0;
  let m;
  while ((m = TOKEN.exec(text))) {
    const end = m.index + m[0].length;
    // A word joined to the next by a hyphen ("Euro-Zone") names no amount.
    if (text[end] === '-' && ONE_LETTER.test(text[end + 1] ?? '')) continue;
    const code = codeOf(m[0]);
    if (code) out.push({ code, start: m.index, end, sign: !CODES.has(m[0]), shared: Boolean(SHARED_SIGNS[code]) && !CODES.has(m[0]) });
  }
  return out;
}

// The currency a shared sign ("kr") stands for: the library's own when it is one of them, else the
// one of the IBAN's country, else the first of the family.
function resolveShared(code, hint) {
  const shared = SHARED_SIGNS[code];
  if (!shared) return code;
  if (hint?.currency && shared.codes.includes(hint.currency)) return hint.currency;
  const country = hint?.iban?.slice(0, 2);
  return shared.countries[country] ?? code;
}

export function chooseCurrency(lines, amountLines, hint = {}) {
  const votes = new Map();
  const vote = (code, weight) => votes.set(code, (votes.get(code) ?? 0) + weight);
  for (const line of lines) {
    line.cells.forEach((cell, i) => {
      const found = findCurrencies(cell.text);
      for (const f of found) {
        if (f.shared) f.code = resolveShared(f.code, hint);
        const before = cell.text.slice(0, f.start) || (i > 0 ? line.cells[i - 1].text : '');
        if (misreadPercent(cleanText(cell.text).slice(0, f.start), line, f, hint.ocr)) continue;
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
