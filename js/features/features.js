// The feature script's two entry points, as plain functions over the parsed document.

import { documentLines, linesOfText, isRecognised } from './layout.js';
import { collectAmounts, taxBreakdown, taxPairs, mentionedRates, lineItemRates, splitByLineRates, chooseTotals, rateFits } from './totals.js';
import { chooseDocumentDate } from './documentDate.js';
import { chooseCurrency } from './currency.js';
import { findIbans, maskIban } from './iban.js';
import { findDates, dayNumber } from './dates.js';
import { IBAN_LABELS, IDENTIFIER } from './tables.js';
import { cleanText, squash } from './normalize.js';
import { log, LEVEL } from './log.js';

function numbers(list) {
  return Array.isArray(list) ? list.map(Number).filter(Number.isFinite) : [];
}

function readConfig(config) {
  const c = config && typeof config === 'object' ? config : {};
  return {
    taxRates: numbers(c.taxRates),
    currency: typeof c.currency === 'string' ? c.currency : null,
    preferMDY: c.preferMDY === true,
    maxPages: Number.isInteger(c.maxPages) && c.maxPages > 0 ? c.maxPages : null,
    debug: c.debug === true,
    now: c.now ? new Date(c.now) : new Date(),
  };
}

// The words of all lines as pieces an IBAN may run through: on along the line, or down to the
// word of the next line that starts below the cell.
function ibanPieces(lines) {
  const pieces = [];
  const firstOfLine = [];
  for (const line of lines) {
    firstOfLine.push(pieces.length);
    for (const cell of line.cells) for (const word of cell.words) pieces.push({ text: word.text, line, cell, word });
  }
  // Where a piece may go on is worked out only for the few pieces an IBAN runs through.
  const nextOf = (i) => {
    const p = pieces[i];
    if (p.next) return p.next;
    p.next = [];
    if (pieces[i + 1]?.line === p.line) p.next.push(i + 1);
    const below = lines[p.line.index + 1];
    if (below && below.page === p.line.page) {
      let best = -1;
      let bestDistance = Infinity;
      for (let k = firstOfLine[below.index]; k < pieces.length && pieces[k].line === below; ++k) {
        const distance = Math.abs(pieces[k].word.x - p.cell.left);
        if (distance < bestDistance) {
          best = k;
          bestDistance = distance;
        }
      }
      if (best >= 0 && bestDistance <= 2 * (p.line.bottom - p.line.top)) p.next.push(best);
    }
    return p.next;
  };
  return { pieces, nextOf };
}

function ibanWeight(lines, piece) {
  const line = piece.line;
  const text = squash(`${lines[line.index - 1]?.text ?? ''} ${line.text}`);
  let weight = 0;
  for (const row of IBAN_LABELS) if (row.re.test(text)) weight += row.w;
  return weight;
}

function chooseIban(lines) {
  const { pieces, nextOf } = ibanPieces(lines);
  let best = null;
  for (const found of findIbans(pieces, nextOf)) {
    const score = ibanWeight(lines, pieces[found.piece]);
    if (!best || score > best.score) best = { iban: found.iban, score };
  }
  return best?.iban ?? null;
}

function pagesHaveConfidence(doc) {
  const pages = Array.isArray(doc.pages) ? doc.pages : [];
  return pages.some(isRecognised);
}

function wordsCoverText(lines, text) {
  if (typeof text !== 'string') return true;
  // Words hold no white space; the text's letters are what is left of it without its blanks.
  const inText = text.length - (text.match(/\s/g)?.length ?? 0);
  let inWords = 0;
  for (const line of lines) for (const w of line.words) inWords += w.text.length;
  return inWords >= 0.9 * inText;
}

function readTotals(lines, c) {
  const amounts = collectAmounts(lines);
  const breakdown = taxBreakdown(lines, amounts, c.taxRates);
  const itemRates = lineItemRates(lines, amounts);
  const rates = [...new Set([...breakdown.map((r) => r.rate), ...mentionedRates(lines), ...itemRates.map((r) => r.rate), ...c.taxRates])];
  const pairs = taxPairs(lines, amounts, breakdown);
  const totals = chooseTotals(lines, amounts, breakdown, pairs, rates);
  return { amounts, breakdown, pairs, rates, itemRates, totals };
}

export function parseFeatures(doc, config) {
  const c = readConfig(config);
  const lines = documentLines(doc, c.maxPages);
  lines.ocr = pagesHaveConfidence(doc);
  let { amounts, breakdown, pairs, rates, itemRates, totals } = readTotals(lines, c);
  if (!lines.fromText && (totals.gross === null || !wordsCoverText(lines, doc.text))) {
    // The words cover only the first pages; the totals may stand on a later one.
    const whole = linesOfText(doc.text);
    whole.forEach((line, index) => (line.index = index));
    const again = readTotals(whole, c);
    // The text has no columns, so it wins only where the words found no total that adds up.
    const better = again.totals.agree && !totals.agree && again.totals.score > totals.score;
    if (again.totals.gross !== null && (totals.gross === null || better)) {
      ({ breakdown, pairs, rates, itemRates, totals } = again);
    }
  }
  const info = {};
  if (typeof doc.text === 'string') info.text = doc.text;
  else if (lines.length) info.text = lines.map((l) => l.text).join('\n');
  info.ocr = pagesHaveConfidence(doc);

  const date = chooseDocumentDate(lines, c);
  if (date) info.date = dayNumber(date.date);
  if (totals.gross !== null) info.gross = totals.gross;
  if (totals.tax !== null) info.tax = totals.tax;

  let taxes = [];
  if (breakdown.length) {
    taxes = breakdown.map((r) => [r.rate, r.tax]);
  } else if (totals.fromPairs) {
    taxes = pairs.map((r) => [r.rate, r.tax]);
  } else if (pairs.length === 1 && totals.tax !== null && pairs[0].tax === totals.tax) {
    taxes = [[pairs[0].rate, pairs[0].tax]];
  } else if (totals.tax !== null) {
    const rate = rateFits(totals.tax, totals.gross, totals.net, rates);
    if (rate !== null) taxes = [[rate, totals.tax]];
    else taxes = splitByLineRates(itemRates, totals.tax);
  }
  if (taxes.length) info.taxes = taxes;
  if (taxes.length === 1) info.taxRate = taxes[0][0];

  const iban = chooseIban(lines);
  if (iban) info.iban = iban;
  const amountLines = new Set(amounts.map((a) => a.line));
  const currency = chooseCurrency(lines, amountLines, { currency: c.currency, iban, ocr: info.ocr });
  if (currency) info.currency = currency;

  const keys = Object.keys(info).filter((k) => k !== 'text' && k !== 'ocr');
  log(LEVEL.info, `parseFeatures: ${lines.length} lines, ${amounts.length} amounts, found ${keys.join(', ') || 'nothing'}`);
  if (c.debug) {
    const shown = { ...info, text: undefined, iban: info.iban ? maskIban(info.iban) : undefined };
    log(LEVEL.debug, `parseFeatures values: ${JSON.stringify(shown)}`);
  }
  return { success: true, info };
}

// Boxes of the words that a match in a cell's text covers.
function boxOf(cell, start, end, line) {
  let offset = 0;
  let box = null;
  for (const word of cell.words) {
    const from = offset;
    const to = offset + word.text.length;
    offset = to + 1;
    if (to <= start || from >= end) continue;
    const right = word.x + word.w;
    const bottom = word.y + word.h;
    if (!box) box = { x: word.x, y: word.y, right, bottom };
    else {
      box.x = Math.min(box.x, word.x);
      box.y = Math.min(box.y, word.y);
      box.right = Math.max(box.right, right);
      box.bottom = Math.max(box.bottom, bottom);
    }
  }
  if (!box) return null;
  return { page: line.page, x: box.x, y: box.y, w: box.right - box.x, h: box.bottom - box.y };
}

export function parseFound(doc, config) {
  const c = readConfig(config);
  const lines = documentLines(doc, null);
  const found = [];
  for (const a of collectAmounts(lines)) {
    const box = boxOf(a.line.cells[a.cellIndex], a.start, a.end, a.line);
    if (box) found.push({ type: 'amount', box, value: a.value });
  }
  for (const line of lines) {
    for (const cell of line.cells) {
      for (const d of findDates(cell.text, c)) {
        const box = boxOf(cell, d.start, d.end, line);
        if (box) found.push({ type: 'day', box, value: dayNumber(d) });
      }
    }
  }
  for (const line of lines) {
    for (const cell of line.cells) {
      const text = cleanText(cell.text);
      IDENTIFIER.lastIndex = 0;
      let m;
      while ((m = IDENTIFIER.exec(text))) {
        const start = m.index + m[0].length - m.groups.id.length;
        const box = boxOf(cell, start, start + m.groups.id.length, line);
        if (box) found.push({ type: 'identifier', box, value: m.groups.id });
      }
    }
  }
  const { pieces, nextOf } = ibanPieces(lines);
  for (const f of findIbans(pieces, nextOf)) {
    const p = pieces[f.piece];
    found.push({ type: 'iban', box: { page: p.line.page, x: p.word.x, y: p.word.y, w: p.word.w, h: p.word.h }, value: f.iban });
  }
  log(LEVEL.info, `parseFound: ${found.length} values`);
  return { success: true, info: { found } };
}
