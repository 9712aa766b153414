// Money amounts in a text: 1.234,56 / 1,234.56 / 1 234,56 / 1'234.56 / 1234,56, with a sign
// before or a minus after, and whole amounts only where a currency stands beside them (12 €,
// EUR 12, 12,- €).

import { cleanText } from './normalize.js';

const GROUPED = String.raw`\d{1,3}(?:(?<sep>[.,' ])\d{3})(?:\k<sep>\d{3})*`;
// Indian grouping: lakh and crore, 1,00,000.00.
const LAKH = String.raw`\d{1,2}(?:,\d{2})+,\d{3}`;
const DECIMAL = new RegExp(
  String.raw`(?<![\d.,'])(?<sign>[-+] ?)?(?<int>${LAKH}|${GROUPED}|\d+)(?<dec>[.,])(?<frac>\d{2})(?![\d]|[.,/]\d| ?%)(?<trail>-(?![\d]))?`,
  'g',
);
// Signs and codes a whole amount may stand beside; the letters of a sign after the amount end there.
const PRE = String.raw`€|\$|£|₹|Rs\.?|EUR|USD|GBP|CHF|INR|PLN|SEK|NOK|DKK|HUF|CZK`;
const POST = String.raw`€|₹|EUR|USD|GBP|CHF|INR|PLN|SEK|NOK|DKK|HUF|CZK|zł|kr|Kč|Ft|Lei|lei`;
const WHOLE_WITH_CURRENCY = new RegExp(
  String.raw`(?<![\d.,'])(?:(?<pre>${PRE}) ?(?<sign>-)?(?<int>\d{1,3}(?:[.,' ]\d{3})+|\d+)(?:,-|\.-)?(?![\d.,]\d)|(?<sign2>-)?(?<int2>\d{1,3}(?:[.,' ]\d{3})+|\d+)(?:,-|\.-)? ?(?<post>${POST})(?![A-Za-zÀ-ɏ]))`,
  'g',
);

const CURRENCY_HINT = new RegExp(`${PRE}|${POST}`);
// A recogniser may split an amount after its decimal mark ("12, 50"): on a recognised page such a
// pair within one cell is read back as one amount.
const SPLIT_DECIMAL = new RegExp(
  String.raw`(?<![\d.,'])(?<sign>- ?)?(?<int>${GROUPED}|\d+)(?<dec>[.,]) (?<frac>\d{2})(?![\d]|[.,]\d| ?%)`,
  'g',
);

function groupsOk(intPart, dec) {
  const seps = intPart.match(/[.,' ]/g);
  return !seps || !seps.includes(dec);
}

// [{ value, start, end, text }] in text order; value is a number rounded to cents. `ocr`: the text
// was recognised, so amounts split after their decimal mark are read too.
export function findAmounts(input, { ocr = false } = {}) {
  const text = cleanText(input);
  const found = [];
  if (!/\d/.test(text)) return found;
  DECIMAL.lastIndex = 0;
  let m;
  while ((m = DECIMAL.exec(text))) {
    const { sign, int, dec, frac, trail } = m.groups;
    if (!groupsOk(int, dec)) continue;
    const whole = int.replace(/[.,' ]/g, '');
    let value = Number(`${whole}.${frac}`);
    if ((sign && sign.trim() === '-') || trail) value = -value;
    found.push({ value: round2(value), start: m.index, end: m.index + m[0].length, text: m[0] });
  }
  if (ocr) {
    SPLIT_DECIMAL.lastIndex = 0;
    while ((m = SPLIT_DECIMAL.exec(text))) {
      const { sign, int, dec, frac } = m.groups;
      const start = m.index;
      const end = m.index + m[0].length;
      if (!groupsOk(int, dec) || found.some((a) => a.start < end && start < a.end)) continue;
      const value = Number(`${int.replace(/[.,' ]/g, '')}.${frac}`);
      found.push({ value: round2(sign ? -value : value), start, end, text: m[0] });
    }
  }
  WHOLE_WITH_CURRENCY.lastIndex = 0;
  while (CURRENCY_HINT.test(text) && (m = WHOLE_WITH_CURRENCY.exec(text))) {
    const start = m.index;
    const end = m.index + m[0].length;
    if (found.some((a) => a.start < end && start < a.end)) continue;
    const int = m.groups.int ?? m.groups.int2;
    const negative = Boolean(m.groups.sign ?? m.groups.sign2);
    const value = Number(int.replace(/[.,' ]/g, ''));
    found.push({ value: negative ? -value : value, start, end, text: m[0], whole: true });
  }
  return found.sort((a, b) => a.start - b.start);
}

export function round2(value) {
  return Math.round((value + Math.sign(value) * 1e-9) * 100) / 100;
}

export function sameAmount(a, b, tolerance = 0.005) {
  return Math.abs(a - b) <= tolerance + 1e-9;
}

// Percentages: "19 %", "19%", "7,0 %", "5.5%", "20,0%".
const PERCENT = /(?<![\d.,])(?<num>\d{1,2}(?:[.,]\d{1,3})?) ?%/g;

export function findPercents(input) {
  const text = cleanText(input);
  const out = [];
  if (!text.includes('%')) return out;
  PERCENT.lastIndex = 0;
  let m;
  while ((m = PERCENT.exec(text))) {
    out.push({ value: Number(m.groups.num.replace(',', '.')), start: m.index, end: m.index + m[0].length });
  }
  return out;
}
