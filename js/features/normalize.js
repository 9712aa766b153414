// Text forms the rules compare against. Documents come precomposed or decomposed, with
// non-breaking and thin spaces and typographic minus signs; the tables are written in NFC
// with plain spaces and hyphens.

import { TAX_ABBREVIATIONS, LETTER } from './tables.js';

const SPACES = /[\u00a0\u2000-\u200b\u202f\u205f\u3000\t]/g;
const MINUS = /[\u2012\u2013\u2014\u2212\ufe63\uff0d]/g;

const PLAIN = /^[\x20-\x7e]*$/;
// Normalising is costly in the engine; text without combining marks is in NFC already, and text
// without compatibility characters (ligatures, full-width forms, superscripts) needs no NFKC.
const COMBINING = /[\u0300-\u036f\u1ab0-\u1aff\u1dc0-\u1dff\u20d0-\u20ff\ufe20-\ufe2f]/;
const COMPATIBILITY = /[\u00aa\u00b2\u00b3\u00b5\u00b9\u00ba\u00bc-\u00be\u0132\u0133\u013f\u0140\u0149\u017f\u01c4-\u01cc\u2024-\u2026\u2070-\u209f\u2100-\u218f\u2460-\u24ff\u3000\ufb00-\ufb4f\uff01-\uffee]/;

export function cleanText(text) {
  const s = String(text ?? '');
  if (PLAIN.test(s)) return s;
  return (COMBINING.test(s) ? s.normalize('NFC') : s).replace(SPACES, ' ').replace(MINUS, '-');
}

// Lower case without spaces, hyphens, dots and colons: "Br uttosumme", "Rechnungs-Betrag:" and
// "USt.-Betrag" become "bruttosumme", "rechnungsbetrag" and "¤betrag" (¤ for a tax abbreviation),
// so that labels match also when a renderer splits words into pieces.
// Compatibility forms count as their plain letters here (the ligature "ﬁ" as "fi").
export function squash(text) {
  const clean = cleanText(text);
  return (COMPATIBILITY.test(clean) ? clean.normalize('NFKC') : clean)
    .replace(TAX_ABBREVIATIONS, '¤')
    .toLowerCase()
    .replace(/[\s\-.:_*'’`]/g, '');
}

const TWO_LETTERS = new RegExp(`[${LETTER}]{2,}`);

export function hasLetters(text) {
  return TWO_LETTERS.test(text);
}
