// Text forms the rules compare against. Documents come precomposed or decomposed, with
// non-breaking and thin spaces and typographic minus signs; the tables are written in NFC
// with plain spaces and hyphens.

import { TAX_ABBREVIATIONS, LETTER } from './tables.js';

const SPACES = /[\u00a0\u2000-\u200b\u202f\u205f\u3000\t]/g;
const MINUS = /[\u2012\u2013\u2014\u2212\ufe63\uff0d]/g;

const PLAIN = /^[\x20-\x7e]*$/;

export function cleanText(text) {
  const s = String(text ?? '');
  if (PLAIN.test(s)) return s;
  return s.normalize('NFC').replace(SPACES, ' ').replace(MINUS, '-');
}

// Lower case without spaces, hyphens, dots and colons: "Br uttosumme", "Rechnungs-Betrag:" and
// "USt.-Betrag" become "bruttosumme", "rechnungsbetrag" and "¤betrag" (¤ for a tax abbreviation),
// so that labels match also when a renderer splits words into pieces.
// Compatibility forms count as their plain letters here (the ligature "ﬁ" as "fi").
export function squash(text) {
  const clean = cleanText(text);
  return (PLAIN.test(clean) ? clean : clean.normalize('NFKC'))
    .replace(TAX_ABBREVIATIONS, '¤')
    .toLowerCase()
    .replace(/[\s\-.:_*'’`]/g, '');
}

const TWO_LETTERS = new RegExp(`[${LETTER}]{2,}`);

export function hasLetters(text) {
  return TWO_LETTERS.test(text);
}
