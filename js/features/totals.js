// Gross, net and tax of a document. Each amount is read with its label; the breakdown of tax by
// rate comes from rows where a base, a rate and an amount agree (base × rate = amount); then the
// gross, tax and net that agree with each other (net + tax = gross, tax = rate share of gross or
// net) and with their labels win, the later and larger of equal candidates first.

import { AMOUNT_LABELS, COMMON_TAX_RATES, MAX_TAX_RATE, TAX_WORDS } from './tables.js';
import { findAmounts, findPercents, round2, sameAmount } from './amounts.js';
import { nearestRow, labelsOf } from './labels.js';
import { squash } from './normalize.js';

const NONE = { g: 0, n: 0, t: 0, d: 0 };
// A misread breakdown row is looked for among this many rows per rate, for this many rates.
const MISREAD_CHOICES = 4;
const MISREAD_RATES = 3;

export function collectAmounts(lines) {
  const amounts = [];
  for (const line of lines) {
    line.cells.forEach((cell, cellIndex) => {
      for (const found of findAmounts(cell.text, { ocr: lines.ocr === true })) {
        let label = { text: '', above: false };
        let row = null;
        for (const candidate of labelsOf(lines, line, cellIndex, found.start)) {
          row = nearestRow(AMOUNT_LABELS, candidate.text);
          label = candidate;
          if (row) break;
        }
        const scale = label.above ? 0.5 : 1;
        const w = row ? { g: row.w.g * scale, n: row.w.n * scale, t: row.w.t * scale, d: row.w.d * scale } : NONE;
        amounts.push({ ...found, line, cellIndex, label: label.text, labelled: Boolean(row), above: label.above, w, x: cell.left });
      }
    });
  }
  return amounts;
}

// Numbers of a line that may be a tax rate: percentages anywhere, bare numbers in a cell or word
// of their own when they are a known rate. On a recognised page a bare number alone in its cell
// that is no known rate may be a misread one ("1.9" for 19, "2" for 7): it stands for the known
// rate its digits make, and for each rate the document states elsewhere (`statedRates`); the
// breakdown takes only those whose base and tax agree.
function ratesOfLine(line, knownRates, statedRates = null) {
  const rates = [];
  line.cells.forEach((cell, cellIndex) => {
    for (const p of findPercents(cell.text)) rates.push({ value: p.value, cellIndex, pos: p.start, percent: true });
    cell.text.split(' ').forEach((word, i, words) => {
      if (!/^\d{1,2}(?:[.,]\d{1,2})?$/.test(word)) return;
      if (words[i + 1]?.startsWith('%')) return;
      const value = Number(word.replace(',', '.'));
      const alone = words.length === 1;
      const pos = words.slice(0, i).join(' ').length;
      if (knownRates.has(value)) rates.push({ value, cellIndex, pos, percent: false, alone });
      else if (statedRates && alone) {
        const joined = Number(word.replace(/[.,]/, ''));
        const readings = new Set([...(knownRates.has(joined) ? [joined] : []), ...statedRates]);
        for (const reading of readings) rates.push({ value: reading, cellIndex, pos, percent: false, alone, misread: true });
      }
    });
  });
  return rates;
}

// The rates that percentages anywhere in the document state.
function statedRatesOf(lines) {
  const out = new Set();
  for (const line of lines) for (const cell of line.cells) for (const p of findPercents(cell.text)) if (p.value > 0 && p.value <= MAX_TAX_RATE) out.add(p.value);
  return out;
}

function order(cellIndex, pos) {
  return cellIndex * 100000 + pos;
}

// The line, or the head of the table it stands in (a few lines above), speaks of tax.
function speaksOfTax(lines, line) {
  for (let i = line.index; i >= 0 && i >= line.index - 5; --i) {
    const l = lines[i];
    if (l.page !== line.page) break;
    if (TAX_WORDS.test(squash(l.text))) return true;
  }
  return false;
}

// Rows of a tax breakdown: [{ rate, base, tax, line }], one per rate.
export function taxBreakdown(lines, amounts, configRates) {
  const knownRates = new Set([...COMMON_TAX_RATES, ...configRates]);
  const byLine = new Map();
  for (const a of amounts) {
    if (!byLine.has(a.line)) byLine.set(a.line, []);
    byLine.get(a.line).push(a);
  }
  const rows = [];
  const loose = [];
  const statedRates = lines.ocr === true ? new Set([...statedRatesOf(lines), ...configRates.filter((r) => r > 0)]) : null;
  for (const [line, list] of byLine) {
    const rates = ratesOfLine(line, knownRates, statedRates);
    if (rates.length === 0) continue;
    const taxish = speaksOfTax(lines, line);
    if (taxish) loose.push(...sharesOfLine(line, list, rates));
    if (list.length < 2) continue;
    for (let i = 0; i < list.length; ++i) {
      for (let j = i + 1; j < list.length; ++j) {
        const base = list[i];
        const tax = list[j];
        if (base.whole || tax.whole || base.value === 0) continue;
        for (const rate of rates) {
          if (!(rate.percent || rate.misread ? rate.value <= MAX_TAX_RATE : knownRates.has(rate.value))) continue;
          if (rate.value === 0 ? !(taxish && tax.value === 0) : tax.value === 0) continue;
          if (!rate.percent && !taxish) continue;
          // A bare rate stands between its base and its amount, or in a column of its own right of
          // both (a rate column after the amounts); a count or a quantity stands before them.
          const at = order(rate.cellIndex, rate.pos);
          const between = at > order(base.cellIndex, base.start) && at < order(tax.cellIndex, tax.start);
          const after = rate.alone && at > order(tax.cellIndex, tax.start);
          if (!rate.percent && !between && !after) continue;
          const share = round2((base.value * rate.value) / 100);
          if (Math.abs(share - tax.value) <= 0.011) {
            rows.push({ rate: rate.value, base: base.value, tax: tax.value, line });
          } else if (lines.ocr === true && Math.abs(share + tax.value) <= 0.011) {
            // Recognition lost one of the two minus signs (or read a mark as one): the tax of a
            // credited base is credited too.
            rows.push({ rate: rate.value, base: base.value, tax: share, line });
          }
        }
      }
    }
  }
  const breakdown = perRate(rows);
  return [...breakdown, ...misreadRows(breakdown, loose, amounts)].sort((a, b) => a.rate - b.rate);
}

// The rows a line of a tax table may be whatever its tax reads: a base and a rate right of it
// (a percentage, or a bare rate in a cell of its own), with the base's share as the tax.
function sharesOfLine(line, list, rates) {
  const shares = [];
  for (const base of list) {
    if (base.whole || base.value === 0) continue;
    for (const rate of rates) {
      // A share stands in for a misread tax: its rate must be one read as written.
      if (rate.misread || rate.value <= 0 || rate.value > MAX_TAX_RATE || !(rate.percent || rate.alone)) continue;
      if (order(rate.cellIndex, rate.pos) <= order(base.cellIndex, base.start)) continue;
      const tax = round2((base.value * rate.value) / 100);
      if (tax !== 0) shares.push({ rate: rate.value, base: base.value, tax, line });
    }
  }
  return shares;
}

// One row per rate: the one with the largest base (a summary row over the per-item rows).
function perRate(rows) {
  const best = new Map();
  for (const row of rows) {
    const have = best.get(row.rate);
    if (!have || Math.abs(row.base) > Math.abs(have.base)) best.set(row.rate, row);
  }
  return [...best.values()];
}

// Rows of a breakdown whose tax was misread ("113,03  7  7,3" for 7,91): a base and a rate of a
// line that speaks of tax, whose share (base × rate) is the rest of a labelled tax total once the
// rows that agree are taken off it. [{ rate, base, tax, line }] with the share as the tax.
function misreadRows(breakdown, shares, amounts) {
  const rates = new Set(breakdown.map((r) => r.rate));
  const lines = new Set(breakdown.map((r) => r.line));
  // Per missing rate, the rows of the largest bases (a summary row over the items' rows).
  const byRate = new Map();
  for (const row of shares) {
    if (rates.has(row.rate) || lines.has(row.line)) continue;
    if (!byRate.has(row.rate)) byRate.set(row.rate, []);
    byRate.get(row.rate).push(row);
  }
  const choices = [...byRate.values()]
    .map((rows) => rows.sort((a, b) => Math.abs(b.base) - Math.abs(a.base)).slice(0, MISREAD_CHOICES))
    .slice(0, MISREAD_RATES);
  if (choices.length === 0) return [];
  const agreed = breakdown.reduce((s, r) => s + r.tax, 0);
  const totals = amounts.filter((a) => a.w.t > 0 && !a.whole && !shares.some((r) => r.line === a.line));
  // Every choice of at most one row per rate, the fewer rows first.
  let sets = [[]];
  for (const rows of choices) sets = sets.flatMap((set) => [set, ...rows.map((row) => [...set, row])]);
  sets = sets.filter((set) => set.length > 0).sort((a, b) => a.length - b.length);
  for (const set of sets) {
    const sum = round2(agreed + set.reduce((s, r) => s + r.tax, 0));
    // To the cent: the share stands in for a figure the page does not show readably.
    if (totals.some((a) => Math.abs(a.value - sum) < 0.005)) return set;
  }
  return [];
}

// Lines that name one rate and its tax without the base ("MwSt. 7 %: 1,40", "VAT 20% 300.00"):
// [{ rate, tax }], one per rate, the later line winning.
export function taxPairs(lines, amounts, breakdown) {
  const rowLines = new Set(breakdown.map((r) => r.line));
  const last = new Map();
  for (const a of amounts) if (!a.whole) last.set(a.line, a);
  const perRate = new Map();
  for (const [line, amount] of last) {
    if (rowLines.has(line) || !TAX_WORDS.test(squash(line.text)) || amount.w.t <= 0) continue;
    const percents = line.cells.flatMap((c) => findPercents(c.text)).filter((p) => p.value <= MAX_TAX_RATE);
    const distinct = [...new Set(percents.map((p) => p.value))];
    if (distinct.length !== 1) continue;
    perRate.set(distinct[0], { rate: distinct[0], tax: amount.value, line });
  }
  return [...perRate.values()].sort((a, b) => a.rate - b.rate);
}

// Rates that percentages on lines speaking of tax name; they count where the tax agrees with them.
export function mentionedRates(lines) {
  const out = new Set();
  for (const line of lines) {
    if (!TAX_WORDS.test(squash(line.text))) continue;
    for (const cell of line.cells) for (const p of findPercents(cell.text)) if (p.value <= MAX_TAX_RATE) out.add(p.value);
  }
  return [...out];
}

// Rates that stand only in a column of the line items ("Buch  7 %  21,40"): lines that name one
// rate and end in an amount, under a table head that speaks of tax (or continuing such lines).
// [{ rate, sum }], the sum of the lines' last amounts per rate.
export function lineItemRates(lines, amounts) {
  const last = new Map();
  for (const a of amounts) if (!a.whole) last.set(a.line, a);
  const sums = new Map();
  let previous = null;
  for (const line of lines) {
    const amount = last.get(line);
    const percents = line.cells.flatMap((c) => findPercents(c.text)).filter((p) => p.value > 0 && p.value <= MAX_TAX_RATE);
    const rates = [...new Set(percents.map((p) => p.value))];
    // An amount labelled on its own line is a total, not an item; a column head above is fine.
    const item = amount && rates.length === 1 && !(amount.labelled && !amount.above) && !TAX_WORDS.test(squash(line.text));
    if (!item) {
      previous = null;
      continue;
    }
    const inTable = (previous && previous.page === line.page && previous.index >= line.index - 3) || speaksOfTax(lines, line);
    previous = line;
    if (!inTable) continue;
    sums.set(rates[0], round2((sums.get(rates[0]) ?? 0) + amount.value));
  }
  return [...sums].map(([rate, sum]) => ({ rate, sum })).sort((a, b) => a.rate - b.rate);
}

// The tax of each line-item rate, where the lines' amounts (net, or with tax included) add up to
// the tax total: [[rate, tax]], or none.
export function splitByLineRates(itemRates, tax) {
  if (tax === null || itemRates.length < 2) return [];
  const tolerance = 0.011 * itemRates.length;
  for (const share of [(sum, r) => (sum * r) / 100, (sum, r) => (sum * r) / (100 + r)]) {
    const split = itemRates.map(({ rate, sum }) => [rate, round2(share(sum, rate))]);
    if (Math.abs(split.reduce((s, [, t]) => s + t, 0) - tax) <= tolerance) return split;
  }
  return [];
}

// The rate whose share of the gross (tax included) or of the net is the tax, if any.
export function rateFits(tax, gross, net, rates) {
  if (tax === null || tax === 0) return null;
  for (const r of rates) {
    if (r <= 0) continue;
    if (gross !== null && Math.abs(round2((gross * r) / (100 + r)) - tax) <= 0.011) return r;
    if (net !== null && Math.abs(round2((net * r) / 100) - tax) <= 0.011) return r;
  }
  return null;
}

// The candidates that weigh most, later ones first among equals; the choice below tries every
// combination of them, so their number is bounded.
const MAX_CANDIDATES = 16;

function strongest(list, weight, order) {
  return list
    .map((a) => ({ a, w: weight(a), o: order(a) }))
    .sort((x, y) => y.w - x.w || y.o - x.o)
    .slice(0, MAX_CANDIDATES)
    .map((x) => x.a);
}

export function chooseTotals(lines, amounts, breakdown, pairs, rates) {
  const count = Math.max(lines.length, 1);
  let grossCands = strongest(amounts.filter((a) => a.w.g > 0), (a) => a.w.g, (a) => a.line.index);
  if (grossCands.length === 0) {
    // Nothing labelled as a total: the amounts without any label, the larger and later first.
    const unlabelled = amounts.filter((a) => !a.labelled && a.value > 0).map((a) => ({ ...a, w: { ...a.w, g: 0.2 } }));
    grossCands = strongest(unlabelled, (a) => a.value, (a) => a.line.index);
  }
  if (breakdown.length) {
    // The amount that the rows of the breakdown add up to is the gross, labelled or not (a summary
    // row of base, tax and gross without a label of its own).
    const sum = round2(breakdown.reduce((s, r) => s + r.base + r.tax, 0));
    for (const a of amounts) {
      const other = a.labelled && a.w.g === 0 && a.w.n === 0 && a.w.t === 0 && a.w.d === 0;
      if (a.whole || other || !sameAmount(a.value, sum, 0.011) || grossCands.some((c) => c.line === a.line && c.start === a.start)) continue;
      grossCands.push({ ...a, w: { ...a.w, g: Math.max(a.w.g, 3) } });
    }
  }
  const taxCands = strongest(amounts.filter((a) => a.w.t > 0), (a) => a.w.t, (a) => a.line.index).map((a) => ({ value: a.value, w: a.w.t, source: a }));
  const netCands = strongest(amounts.filter((a) => a.w.n > 0), (a) => a.w.n, (a) => a.line.index).map((a) => ({ value: a.value, w: a.w.n, source: a }));
  if (breakdown.length) {
    taxCands.push({ value: round2(breakdown.reduce((s, r) => s + r.tax, 0)), w: 3, breakdown: true });
    netCands.push({ value: round2(breakdown.reduce((s, r) => s + r.base, 0)), w: 1.5, breakdown: true });
  } else if (pairs.length > 1) {
    taxCands.push({ value: round2(pairs.reduce((s, r) => s + r.tax, 0)), w: 2.5, pairs: true });
  }
  taxCands.push({ value: null, w: 0 });
  netCands.push({ value: null, w: 0 });
  const largest = grossCands.reduce((m, a) => Math.max(m, Math.abs(a.value)), 0);

  let best = null;
  for (const g of grossCands) {
    const position = g.line.index / count + (Math.abs(g.value) === largest ? 0.3 : 0);
    for (const t of taxCands) {
      for (const n of netCands) {
        let score = g.w.g + t.w + n.w + position;
        const { gross, tax } = signed(g.value, t.value, n.value);
        const adds = tax !== null && n.value !== null && sameAmount(n.value + tax, gross, 0.011);
        const fits = rateFits(tax, gross, n.value, rates) !== null;
        if (adds) score += 6;
        else if (n.value !== null && t.value === null && sameAmount(n.value, g.value)) score += 0.5;
        if (t.value !== null && t.breakdown) score += 1;
        if (fits) score += 3;
        // A tax as large as the gross is no tax of it.
        if (t.value !== null && Math.abs(t.value) >= Math.abs(g.value) && g.value !== 0) score -= 6;
        if (!best || score > best.score + 1e-9) best = { score, gross: g, tax: t, net: n, grossValue: gross, taxValue: tax, agree: adds || fits };
      }
    }
  }
  if (!best) {
    // No total labelled as such: net and tax that are both labelled make it.
    const t = taxCands.find((c) => c.value !== null);
    const n = netCands.find((c) => c.value !== null);
    if (t && n) return { gross: round2(n.value + t.value), tax: t.value, net: n.value, score: t.w + n.w };
    return { gross: null, tax: t ? t.value : null, net: n ? n.value : null, score: 0 };
  }
  return { gross: best.grossValue, tax: best.taxValue, net: best.net.value, score: best.score, agree: best.agree, fromPairs: Boolean(best.tax.pairs) };
}

// A credit's minus sign may be lost where a recogniser reads it as another mark: when the net is
// negative and the gross or the tax adds up with it only with a minus, that one takes the minus.
export function signed(gross, tax, net) {
  if (tax === null || net === null || net >= 0) return { gross, tax };
  if (gross > 0 && sameAmount(net + tax, -gross, 0.011)) return { gross: -gross, tax };
  if (tax > 0 && gross < 0 && sameAmount(net - tax, gross, 0.011)) return { gross, tax: -tax };
  return { gross, tax };
}

