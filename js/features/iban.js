// IBANs: country code, check digits and the account part of the country's length and structure
// (ISO 13616), with MOD 97-10 check digits (ISO 7064). Printed IBANs come in groups of four,
// sometimes run on into the next line.

import { IBAN_FORMATS } from './tables.js';

const CLASSES = { F: '[0-9]', A: '[0-9A-Z]', U: '[A-Z]' };

const formats = new Map();

// Country → { length, re }, read from the table on first use of the country; null for a country
// the table does not name.
function format(country) {
  if (formats.has(country)) return formats.get(country);
  let f = null;
  const at = /^[A-Z]{2}$/.test(country) ? IBAN_FORMATS.indexOf(`${country} `) : -1;
  if (at >= 0 && (at === 0 || IBAN_FORMATS[at - 2] === ';')) {
    const end = IBAN_FORMATS.indexOf(';', at);
    const [, length, ...runs] = IBAN_FORMATS.slice(at, end < 0 ? undefined : end).trim().split(/\s+/);
    const body = runs.map((run) => `${CLASSES[run[0]]}{${run.slice(1)}}`).join('');
    f = { length: Number(length), re: new RegExp(`^${body}$`) };
  }
  formats.set(country, f);
  return f;
}

export function ibanLength(country) {
  return format(country)?.length ?? 0;
}

function mod97(digits) {
  let rest = 0;
  for (let i = 0; i < digits.length; i += 7) rest = Number(String(rest) + digits.slice(i, i + 7)) % 97;
  return rest;
}

export function isValidIban(text) {
  if (typeof text !== 'string') return false;
  const iban = text.replace(/[^A-Za-z0-9]/g, '').toUpperCase();
  const f = format(iban.slice(0, 2));
  if (!f || iban.length !== f.length || !/^\d{2}$/.test(iban.slice(2, 4))) return false;
  if (!f.re.test(iban.slice(4))) return false;
  const moved = iban.slice(4) + iban.slice(0, 4);
  const digits = moved.replace(/[A-Z]/g, (c) => String(c.charCodeAt(0) - 55));
  return mod97(digits) === 1;
}

// Valid IBANs in a sequence of text pieces (the words of the lines, with their breaks): each start
// of a country code and check digits is extended piece by piece up to the country's length.
// pieces: [{ text, next: [indices of the pieces that may continue it] }]
export function findIbans(pieces) {
  const found = [];
  pieces.forEach((piece, index) => {
    const text = piece.text.toUpperCase();
    const re = /[A-Z]{2}\d{2}/g;
    let m;
    while ((m = re.exec(text))) {
      const length = ibanLength(m[0].slice(0, 2));
      if (!length) continue;
      const head = text.slice(m.index).replace(/[^A-Z0-9]/g, '');
      const iban = extend(pieces, index, head, length, 0);
      if (iban) found.push({ iban, piece: index });
    }
  });
  return found;
}

function extend(pieces, index, sofar, length, depth) {
  if (sofar.length >= length) {
    const iban = sofar.slice(0, length);
    // Characters run on past the length only when the next one is not alphanumeric.
    return sofar.length === length && isValidIban(iban) ? iban : null;
  }
  if (depth > 10) return null;
  for (const next of pieces[index].next) {
    const text = pieces[next].text.toUpperCase().replace(/[^A-Z0-9]/g, '');
    if (!text || !/^[A-Z0-9]+$/.test(text)) continue;
    const iban = extend(pieces, next, sofar + text, length, depth + 1);
    if (iban) return iban;
  }
  return null;
}

// The IBAN shown with its last four characters only, for logs.
export function maskIban(iban) {
  return iban.length > 6 ? `${iban.slice(0, 2)}…${iban.slice(-4)}` : '…';
}
