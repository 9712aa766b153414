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
    f = { length: Number(length), re: new RegExp(`^${body}$`), body: runs.map((run) => [run[0], Number(run.slice(1))]) };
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

// Letters and digits a recogniser confuses. A country code wants letters, check digits and digit
// runs of the account want digits; where the account takes either, both readings are tried.
const AS_DIGIT = { O: '0', S: '5', I: '1', B: '8' };
const AS_LETTER = { 0: 'O', 5: 'S', 1: 'I', 8: 'B' };
const CONFUSED = new Set(['O', 'S', 'I', 'B', '0', '5', '1', '8']);
const MAX_OPEN = 6;

function classesOf(f) {
  return f.body.flatMap(([cls, count]) => Array(count).fill(cls));
}

// The one IBAN that a text becomes when the usual confusions (O/0, S/5, I/1, B/8) are undone,
// or null when none or several readings pass the check.
export function repairIban(text) {
  if (typeof text !== 'string') return null;
  const raw = text.replace(/[^A-Za-z0-9]/g, '').toUpperCase();
  const country = raw.slice(0, 2).replace(/[0-9]/g, (c) => AS_LETTER[c] ?? c);
  const f = format(country);
  if (!f || raw.length !== f.length) return null;
  const classes = ['U', 'U', 'F', 'F', ...classesOf(f)];
  const choices = [];
  let open = 0;
  for (let i = 0; i < raw.length; ++i) {
    const c = i < 2 ? country[i] : raw[i];
    const cls = classes[i];
    if (cls === 'F') choices.push([/[0-9]/.test(c) ? c : AS_DIGIT[c] ?? c]);
    else if (cls === 'U') choices.push([/[A-Z]/.test(c) ? c : AS_LETTER[c] ?? c]);
    else if (CONFUSED.has(c)) {
      choices.push(/[0-9]/.test(c) ? [c, AS_LETTER[c]] : [c, AS_DIGIT[c]]);
      ++open;
    } else choices.push([c]);
  }
  if (open > MAX_OPEN) return null;
  let readings = [''];
  for (const options of choices) readings = readings.flatMap((r) => options.map((o) => r + o));
  const valid = [...new Set(readings.filter(isValidIban))];
  return valid.length === 1 ? valid[0] : null;
}

function checkedIban(text) {
  return isValidIban(text) ? text : repairIban(text);
}

// Valid IBANs in a sequence of text pieces (the words of the lines, with their breaks): each start
// of a country code and check digits is extended piece by piece up to the country's length.
// pieces: [{ text }]; nextOf(index): the indices of the pieces that may continue piece index.
const START = /[A-Za-z]{2}[\dOSIB]{2}/i;

export function findIbans(pieces, nextOf = (i) => pieces[i].next) {
  const found = [];
  pieces.forEach((piece, index) => {
    if (!START.test(piece.text)) return;
    const text = piece.text.toUpperCase();
    // Check digits may be misread as letters (DEO2); a match that is none is refused below.
    const re = /[A-Z]{2}[0-9OSIB]{2}/g;
    let m;
    while ((m = re.exec(text))) {
      const length = ibanLength(m[0].slice(0, 2));
      if (!length) continue;
      // The piece's own run of letters, digits and hyphens from here; "IBAN:DE89…,BIC:…" ends at
      // the comma, and a number glued to what follows is read up to its country's length.
      const head = text.slice(m.index).match(/^[A-Z0-9-]+/)[0].replace(/-/g, '');
      const own = head.length >= length ? head.slice(0, length) : null;
      const iban = own ? checkedIban(own) : extend(pieces, nextOf, index, head, length, 0);
      if (iban) found.push({ iban, piece: index });
    }
  });
  return found;
}

function extend(pieces, nextOf, index, sofar, length, depth) {
  if (sofar.length >= length) {
    // A following word that runs past the length belongs to something else.
    return sofar.length === length ? checkedIban(sofar) : null;
  }
  if (depth > 10) return null;
  for (const next of nextOf(index)) {
    const text = pieces[next].text.toUpperCase().replace(/[^A-Z0-9]/g, '');
    if (!text || !/^[A-Z0-9]+$/.test(text)) continue;
    const iban = extend(pieces, nextOf, next, sofar + text, length, depth + 1);
    if (iban) return iban;
  }
  return null;
}

// The IBAN shown with its last four characters only, for logs.
export function maskIban(iban) {
  return iban.length > 6 ? `${iban.slice(0, 2)}…${iban.slice(-4)}` : '…';
}
