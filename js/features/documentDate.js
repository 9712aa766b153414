// The document date: of all dates on the pages, the one whose label says it is the date of the
// invoice; dates labelled as delivery, due, order or period dates lose; near the top of the first
// page wins over further down.

import { DATE_LABELS, DATE_CONNECTIVES, DATE_PLACE, DATE_OF_OTHER_INVOICE } from './tables.js';
import { findDates } from './dates.js';
import { squash, hasLetters } from './normalize.js';
import { cellAbove } from './layout.js';

const [specific, ...rest] = DATE_LABELS;
const negative = rest.filter((r) => r.w < 0);
const positive = rest.filter((r) => r.w > 0);

// Weight of the label words before a date: the nearest two words that hold letters, read
// together ("Due Date", "Invoice date", "Liefer- und Leistungsdatum"). A label that names the
// invoice date itself wins; any word of another kind of date makes it that kind.
export function dateLabelWeight(before) {
  const words = before.split(/\s+/).filter(Boolean);
  while (words.length && DATE_CONNECTIVES.test(words[words.length - 1].toLowerCase())) words.pop();
  const lettered = words.filter((w) => hasLetters(w));
  if (lettered.length === 0) return null;
  const last = squash(lettered[lettered.length - 1]);
  const pair = squash(lettered.slice(-2).join(''));
  const trailing = squash(words.slice(-1).join(''));
  for (const row of negative) if (row.re.test(last) || row.re.test(trailing)) return row.w;
  if (specific.re.test(pair)) {
    // The word just before the label may say that it is another invoice's date.
    const at = words.lastIndexOf(lettered[Math.max(lettered.length - 2, 0)]);
    const previous = at > 0 ? squash(words[at - 1]) : '';
    return DATE_OF_OTHER_INVOICE.re.test(previous) ? DATE_OF_OTHER_INVOICE.w : specific.w;
  }
  for (const row of negative) if (row.re.test(pair)) return row.w;
  for (const row of positive) if (row.re.test(pair)) return row.w;
  if (DATE_PLACE.re.test(before.trim())) return DATE_PLACE.w;
  return 0;
}

function contextBefore(lines, line, cellIndex, start) {
  const cell = line.cells[cellIndex];
  const parts = [cell.text.slice(0, start)];
  for (let i = cellIndex - 1; i >= 0 && !hasLetters(stripConnectives(parts.join(' '))); --i) parts.unshift(line.cells[i].text);
  const text = parts.join(' ');
  if (hasLetters(stripConnectives(text))) return text;
  // Nothing on the line before the date: the header above it, or the line above.
  const header = cellAbove(lines, line, cell.left, cell.right);
  if (header) return `${header.text} ${text}`;
  const above = lines[line.index - 1];
  if (above && above.page === line.page && line.top - above.bottom < 2 * (line.bottom - line.top)) {
    return `${above.text} ${text}`;
  }
  return text;
}

function stripConnectives(text) {
  const words = text.split(/\s+/).filter(Boolean);
  while (words.length && DATE_CONNECTIVES.test(words[words.length - 1].toLowerCase())) words.pop();
  return words.join(' ');
}

// Slash or hyphen dates whose first or second number cannot be a month say in which order the
// document writes them all; without such a date the library's setting decides.
const SLASHED = /(?<![\d.\/-])(\d{1,2})([\/-])(\d{1,2})\2(?:\d{4}|\d{2})(?![\d])/g;
// The same dates as recognition may give them, their slashes lost or read as a bar, a blank or a
// letter ("03142018", "03 14 2018", "03|14/2018"): two digits each for month and day, then a year
// of this or the last century.
const DAMAGED = /(?<![\d.,\/-])(\d{2})[\/|Il ]?(\d{2})[\/|Il ]?((?:19|20)\d{2})(?![\d]|[.,]\d)/g;

function orderOf(lines, re, skip) {
  let mdy = 0;
  let dmy = 0;
  for (const line of lines) {
    if (skip(line.text)) continue;
    re.lastIndex = 0;
    let m;
    while ((m = re.exec(line.text))) {
      const a = Number(m[1]);
      const b = Number(m[re === SLASHED ? 3 : 2]);
      if (a >= 1 && a <= 12 && b > 12 && b <= 31) ++mdy;
      else if (a > 12 && a <= 31 && b >= 1 && b <= 12) ++dmy;
    }
  }
  if (mdy > 0 && dmy === 0) return true;
  if (dmy > 0 && mdy === 0) return false;
  return mdy > 0 ? null : undefined;
}

function monthFirst(lines, preferMDY) {
  const slashed = orderOf(lines, SLASHED, (text) => !text.includes('/') && !text.includes('-'));
  if (typeof slashed === 'boolean') return slashed;
  // Only where no whole date tells the order, and only on recognised pages: in a text layer eight
  // digits are an order or customer number.
  if (slashed === undefined && lines.ocr === true) {
    const damaged = orderOf(lines, DAMAGED, (text) => !/\d{2}[\/|Il ]?\d{2}[\/|Il ]?(?:19|20)\d{2}/.test(text));
    if (typeof damaged === 'boolean') return damaged;
  }
  return preferMDY;
}

export function chooseDocumentDate(lines, { preferMDY: preferred = false, now = new Date() } = {}) {
  const candidates = [];
  const preferMDY = monthFirst(lines, preferred);
  const nextYear = now.getUTCFullYear() + 1;
  for (const line of lines) {
    line.cells.forEach((cell, cellIndex) => {
      for (const date of findDates(cell.text, { preferMDY, now })) {
        const before = contextBefore(lines, line, cellIndex, date.start);
        const label = dateLabelWeight(before) ?? 0;
        // Higher on the first page is likelier the document's own date.
        const top = line.page === 0 && line.pageHeight ? 1 - line.top / line.pageHeight : 0;
        const future = date.year > nextYear ? -2 : 0;
        candidates.push({ date, score: label + top + future, line, cellIndex });
      }
    });
  }
  let best = null;
  for (const c of candidates) if (!best || c.score > best.score) best = c;
  return best;
}
