// Lines and cells from the words of a page. The engine gives words with top-left boxes in no
// promised order; the rules want what a reader sees: lines from top to bottom, words from left to
// right, and cells where a wide gap separates the columns of a table.

import { cleanText } from './normalize.js';

// A gap wider than this many line heights starts a new cell.
const CELL_GAP = 0.9;
// The same for recognised words: their boxes hug the glyphs (a line's words are about two thirds
// of the height of a text layer's boxes and narrower by their side bearings), so the gaps between
// the words of one phrase measure about twice as many of their heights.
const RECOGNISED_CELL_GAP = 1.7;

export function linesOfPage(page, pageIndex) {
  const words = [];
  const items = Array.isArray(page?.items) ? page.items : [];
  const cellGap = isRecognised(page) ? RECOGNISED_CELL_GAP : CELL_GAP;
  for (const item of items) {
    const box = item?.box;
    const text = cleanText(item?.text).trim();
    if (!text || !box) continue;
    const { x, y, w, h } = box;
    if (!(Number.isFinite(x) && Number.isFinite(y) && Number.isFinite(w) && Number.isFinite(h)) || h <= 0) continue;
    // Some producers hand over a line as one item; keep its words apart in cells of their own.
    const parts = text.includes('  ') ? text.split(/ {2,}/) : null;
    if (!parts) {
      words.push({ text, x, y, w: Math.max(w, 0), h, mid: y + h / 2 });
    } else {
      const unit = w / Math.max(text.length, 1);
      let offset = 0;
      for (const part of parts) {
        const at = text.indexOf(part, offset);
        words.push({ text: part, x: x + at * unit, y, w: part.length * unit, h, mid: y + h / 2 });
        offset = at + part.length;
      }
    }
  }
  // A page scanned askew has its lines at a slope: words are grouped along it, as if the page
  // were straight; their boxes stay where they stand.
  const slope = textSlope(words);
  if (slope !== 0) {
    for (const word of words) {
      word.standsAt = word.y;
      word.y -= slope * (word.x + word.w / 2);
      word.mid = word.y + word.h / 2;
    }
  }
  words.sort((a, b) => a.mid - b.mid || a.x - b.x);

  const lines = [];
  for (const word of words) {
    const mid = word.mid;
    // Join the line whose vertical band holds the word's middle; look back only a few lines.
    let line = null;
    for (let i = lines.length - 1; i >= 0 && i >= lines.length - 4; --i) {
      const candidate = lines[i];
      if (mid >= candidate.top && mid <= candidate.bottom) {
        const overlap = Math.min(candidate.bottom, word.y + word.h) - Math.max(candidate.top, word.y);
        if (overlap >= 0.5 * Math.min(word.h, candidate.bottom - candidate.top)) {
          line = candidate;
          break;
        }
      }
    }
    if (!line) {
      line = { page: pageIndex, top: word.y, bottom: word.y + word.h, words: [] };
      lines.push(line);
    }
    line.words.push(word);
  }
  for (const line of lines) finishLine(line, cellGap);
  if (slope !== 0) {
    for (const word of words) {
      word.y = word.standsAt;
      delete word.standsAt;
    }
  }
  lines.sort((a, b) => a.top - b.top);
  const height = page?.size?.h;
  for (const line of lines) line.pageHeight = Number.isFinite(height) && height > 0 ? height : null;
  return lines;
}

// Words the recogniser gave (with their confidence), or the text layer of a scanned page (whose
// resolution the host hands over).
export function isRecognised(page) {
  if (Number.isFinite(page?.dpi)) return true;
  return Array.isArray(page?.items) && page.items.some((item) => typeof item?.cf === 'number');
}

// Slopes below this (a tenth of a degree) are taken as none.
const LEAST_SLOPE = 0.0017;

// The slope of the text lines (dy / dx): the median over pairs of neighbouring words, each word
// with the nearest one on its right whose band overlaps its own. Zero without enough pairs.
export function textSlope(words) {
  const byMid = [...words].sort((a, b) => a.mid - b.mid);
  const slopes = [];
  for (let i = 0; i < byMid.length; ++i) {
    const a = byMid[i];
    let best = null;
    for (let k = i - 1; k >= 0 && a.mid - byMid[k].mid <= a.h; --k) best = nearer(a, byMid[k], best);
    for (let k = i + 1; k < byMid.length && byMid[k].mid - a.mid <= a.h; ++k) best = nearer(a, byMid[k], best);
    if (best) slopes.push((best.mid - a.mid) / (best.x + best.w / 2 - (a.x + a.w / 2)));
  }
  if (slopes.length < 8) return 0;
  slopes.sort((x, y) => x - y);
  const median = slopes[Math.floor(slopes.length / 2)];
  return Math.abs(median) >= LEAST_SLOPE && Math.abs(median) <= 0.2 ? median : 0;
}

function nearer(a, b, best) {
  const gap = b.x - (a.x + a.w);
  if (gap < 0 || gap > 3 * a.h || Math.abs(b.h - a.h) > 0.5 * a.h) return best;
  const overlap = Math.min(a.y + a.h, b.y + b.h) - Math.max(a.y, b.y);
  if (overlap < 0.5 * Math.min(a.h, b.h)) return best;
  return !best || b.x < best.x ? b : best;
}

function finishLine(line, cellGap) {
  line.words.sort((a, b) => a.x - b.x);
  const heights = line.words.map((w) => w.h).sort((a, b) => a - b);
  const height = heights[Math.floor(heights.length / 2)];
  line.cells = [];
  let cell = null;
  for (const word of line.words) {
    if (!cell || word.x - cell.right > cellGap * height) {
      cell = { words: [], left: word.x, right: word.x + word.w };
      line.cells.push(cell);
    }
    cell.words.push(word);
    cell.right = Math.max(cell.right, word.x + word.w);
  }
  for (const c of line.cells) c.text = c.words.map((w) => w.text).join(' ');
  line.text = line.cells.map((c) => c.text).join('   ');
}

// Lines of a text without boxes (a document whose pages carry no words): each text line becomes a
// line whose cells are its runs separated by two or more blanks, placed by character position.
export function linesOfText(text) {
  const lines = [];
  const rows = cleanText(text).split(/\r\n|\r|\n|\f/);
  rows.forEach((row, index) => {
    if (!row.trim()) return;
    const line = { page: 0, top: index * 10, bottom: index * 10 + 8, words: [], pageHeight: null };
    const re = /\S+/g;
    let m;
    while ((m = re.exec(row))) line.words.push({ text: m[0], x: m.index * 5, y: index * 10, w: m[0].length * 5, h: 8 });
    finishLineForText(line, row);
    lines.push(line);
  });
  return lines;
}

function finishLineForText(line, row) {
  line.cells = [];
  const re = /\S+(?: \S+)*/g;
  let m;
  while ((m = re.exec(row))) {
    const left = m.index * 5;
    const right = (m.index + m[0].length) * 5;
    line.cells.push({ text: m[0], left, right, words: line.words.filter((w) => w.x >= left && w.x < right) });
  }
  line.text = line.cells.map((c) => c.text).join('   ');
}

// All lines of the document in reading order, each with its index in that order. Of more pages
// than maxPages, the first ones and the last are read: the host hands the last page after the
// first ones, and an invoice's totals stand there.
export function documentLines(doc, maxPages) {
  const pages = Array.isArray(doc?.pages) ? doc.pages : [];
  const limit = Number.isInteger(maxPages) && maxPages > 0 ? Math.min(maxPages, pages.length) : pages.length;
  const read = [...Array(limit).keys()];
  if (limit < pages.length) read.push(pages.length - 1);
  let lines = [];
  for (const i of read) lines = lines.concat(linesOfPage(pages[i], i));
  const fromText = lines.length === 0 && typeof doc?.text === 'string';
  if (fromText) lines = linesOfText(doc.text);
  lines.forEach((line, index) => (line.index = index));
  lines.fromText = fromText;
  return lines;
}

// The cell of the line above that stands over the given horizontal range (a column header).
export function cellAbove(lines, line, left, right) {
  const above = lines[line.index - 1];
  if (!above || above.page !== line.page) return null;
  const height = line.bottom - line.top;
  if (line.top - above.bottom > 2.5 * height) return null;
  let best = null;
  let bestOverlap = 0;
  for (const cell of above.cells) {
    const overlap = Math.min(cell.right, right) - Math.max(cell.left, left);
    if (overlap > bestOverlap) {
      best = cell;
      bestOverlap = overlap;
    }
  }
  return best;
}
