// Dates in a text: 05.03.2018, 5.3.18, 05/03/2018 (03/05/2018 when month first is preferred or
// the only reading), 2018-03-05, 5. März 2018, 5th March 2018, 05-Mar-18, March 5, 2018, Mar. 5 2018.
// A day that its month does not have is no date; two-digit years fall into the window of 80
// years back and 20 ahead of the current year.

import { MONTHS, LETTER } from './tables.js';
import { cleanText } from './normalize.js';

// Month names are read as a run of letters and looked up in the table, which is much cheaper than
// matching every name of the table at every place.
const WORD = `[${LETTER}]{3,10}`;

const PATTERNS = [
  { kind: 'ymd', re: /(?<![\d.\/-])(?<y>\d{4})(?<s>[-.\/])(?<m>\d{1,2})\k<s>(?<d>\d{1,2})(?![\d])/g },
  { kind: 'numeric', re: /(?<![\d.\/-])(?<a>\d{1,2})(?<s>[.\/-])(?<b>\d{1,2})\k<s>(?<y>\d{4}|\d{2})(?![\d]|[.,]\d)/g },
  {
    kind: 'dmonth',
    re: new RegExp(String.raw`(?<![${LETTER}\d])(?<d>\d{1,2})(?:st|nd|rd|th)?\.? ?(?<mon>${WORD})\.? ?,? ?(?<y>\d{4})(?!\d)`, 'g'),
  },
  {
    kind: 'dmonth',
    re: new RegExp(String.raw`(?<![${LETTER}\d])(?<d>\d{1,2})-(?<mon>${WORD})-(?<y>\d{4}|\d{2})(?!\d)`, 'g'),
  },
  {
    kind: 'monthd',
    re: new RegExp(String.raw`(?<![${LETTER}\d])(?<mon>${WORD})\.? ?(?<d>\d{1,2})(?:st|nd|rd|th)? ?,? ?(?<y>\d{4})(?!\d)`, 'g'),
  },
];

export function daysInMonth(year, month) {
  return new Date(Date.UTC(year, month, 0)).getUTCDate();
}

export function fullYear(twoDigits, now = new Date()) {
  const current = now.getUTCFullYear();
  let year = Math.floor(current / 100) * 100 + twoDigits;
  if (year > current + 20) year -= 100;
  else if (year <= current - 80) year += 100;
  return year;
}

function make(year, month, day) {
  if (!(month >= 1 && month <= 12 && day >= 1 && year >= 1900 && year <= 2199)) return null;
  if (day > daysInMonth(year, month)) return null;
  return { year, month, day };
}

// [{ year, month, day, start, end, text }] in text order.
export function findDates(input, { preferMDY = false, now = new Date() } = {}) {
  const text = cleanText(input);
  const found = [];
  if (!/\d/.test(text)) return found;
  for (const { kind, re } of PATTERNS) {
    re.lastIndex = 0;
    let m;
    while ((m = re.exec(text))) {
      const g = m.groups;
      let date = null;
      if (kind === 'ymd') {
        date = make(Number(g.y), Number(g.m), Number(g.d));
      } else if (kind === 'numeric') {
        const year = g.y.length === 2 ? fullYear(Number(g.y), now) : Number(g.y);
        const a = Number(g.a);
        const b = Number(g.b);
        // Dotted dates are always day first; with slashes or hyphens the order is ambiguous.
        const monthFirst = g.s !== '.' && (b > 12 || (preferMDY && a <= 12));
        date = monthFirst ? make(year, a, b) : make(year, b, a);
      } else {
        const month = MONTHS[g.mon.toLowerCase()];
        if (!month) {
          // Not a month: look again from the next character, a date may start inside.
          re.lastIndex = m.index + 1;
          continue;
        }
        const year = g.y.length === 2 ? fullYear(Number(g.y), now) : Number(g.y);
        date = make(year, month, Number(g.d));
      }
      if (!date) continue;
      const start = m.index;
      const end = m.index + m[0].length;
      if (found.some((f) => f.start < end && start < f.end)) continue;
      found.push({ ...date, start, end, text: m[0] });
    }
  }
  return found.sort((a, b) => a.start - b.start);
}

export function isoDate({ year, month, day }) {
  return `${String(year).padStart(4, '0')}-${String(month).padStart(2, '0')}-${String(day).padStart(2, '0')}`;
}

// The day number the host turns back into a date: year * 10000 + month * 100 + day.
export function dayNumber({ year, month, day }) {
  return year * 10000 + month * 100 + day;
}
