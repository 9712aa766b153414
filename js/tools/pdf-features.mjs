#!/usr/bin/env node
// Development aid: runs the bundled feature script over PDFs without the C++ path. The words and
// boxes of each PDF's first pages and the whole text come from `pdftotext -bbox-layout`, in the
// form of the extracted-content JSON the PDF engine hands to the script.
// Prints one JSON line per file with the values the script found, as the sample scorer reads them.
//
//   node tools/pdf-features.mjs [--bundle dist/dump02.js] [--json] [--pages N] FILE.pdf...

import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import vm from 'node:vm';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const args = process.argv.slice(2);
let bundle = path.join(here, '..', 'dist', 'dump02.js');
let pages = 3;
let dumpJson = false;
const files = [];
for (let i = 0; i < args.length; ++i) {
  if (args[i] === '--bundle') bundle = args[++i];
  else if (args[i] === '--pages') pages = Number(args[++i]);
  else if (args[i] === '--json') dumpJson = true;
  else files.push(args[i]);
}

const ENTITIES = { amp: '&', lt: '<', gt: '>', quot: '"', apos: "'" };
function decode(text) {
  return text.replace(/&(#x[0-9a-f]+|#\d+|\w+);/gi, (all, e) => {
    if (e[0] === '#') return String.fromCodePoint(e[1] === 'x' || e[1] === 'X' ? parseInt(e.slice(2), 16) : Number(e.slice(1)));
    return ENTITIES[e] ?? all;
  });
}

// Poppler separates words without a blank between them where the font changes; the engine's page
// text writes them together, so they make one word there. A gap this small (in line heights)
// counts as no blank.
const GLUED = 0.1;

// The document as the engine gives it: the words of the first pages, each with the union box of
// its pieces, and the whole text as the engine writes it (lines of words, pages one after another).
export function foundDocument(file, maxPages) {
  const layout = execFileSync('pdftotext', ['-bbox-layout', file, '-'], {
    encoding: 'utf8',
    stdio: ['ignore', 'pipe', 'ignore'],
    maxBuffer: 1 << 28,
  });
  const meta = (name) => decode(layout.match(new RegExp(`<meta name="${name}" content="([^"]*)"`))?.[1] ?? '');
  const doc = { author: meta('Author'), creator: meta('Creator'), source: 'pdf', pages: [] };
  const pageTexts = [];
  const pageRe = /<page width="([\d.]+)" height="([\d.]+)">([\s\S]*?)<\/page>/g;
  let p;
  while ((p = pageRe.exec(layout))) {
    const items = [];
    const lines = [];
    for (const l of p[3].matchAll(/<line [^>]*>([\s\S]*?)<\/line>/g)) {
      const words = [];
      for (const w of l[1].matchAll(/<word xMin="([\d.-]+)" yMin="([\d.-]+)" xMax="([\d.-]+)" yMax="([\d.-]+)">([^<]*)<\/word>/g)) {
        const [x0, y0, x1, y1] = w.slice(1, 5).map(Number);
        const text = decode(w[5]);
        const last = words[words.length - 1];
        if (last && x0 - last.x1 < GLUED * (y1 - y0)) {
          last.text += text;
          last.x1 = Math.max(last.x1, x1);
          last.y0 = Math.min(last.y0, y0);
          last.y1 = Math.max(last.y1, y1);
        } else {
          words.push({ text, x0, y0, x1, y1 });
        }
      }
      lines.push(words.map((w) => w.text).join(' '));
      for (const w of words) {
        if (!w.text.trim() || w.x1 <= w.x0 || w.y1 <= w.y0) continue;
        items.push({ box: { x: w.x0, y: w.y0, w: w.x1 - w.x0, h: w.y1 - w.y0 }, text: w.text });
      }
    }
    pageTexts.push(lines.join('\n'));
    if (doc.pages.length < maxPages) doc.pages.push({ size: { h: Number(p[2]), w: Number(p[1]) }, items });
  }
  if (pageTexts.some((t) => t.length)) doc.text = pageTexts.join('\n');
  return doc;
}

// The bundle runs in a bare context, as in the host: no Node or browser interfaces.
function loadScript(file) {
  const context = vm.createContext({ nativeLogInfo: () => {} });
  vm.runInContext(readFileSync(file, 'utf8'), context, { filename: file });
  return context;
}

function iso(day) {
  if (!Number.isInteger(day)) return null;
  const s = String(day).padStart(8, '0');
  return `${s.slice(0, 4)}-${s.slice(4, 6)}-${s.slice(6, 8)}`;
}

if (files.length) {
  const script = loadScript(bundle);
  const config = { taxRates: [], currency: 'EUR', preferMDY: false, maxPages: null, debug: false };
  for (const file of files) {
    const doc = foundDocument(file, pages);
    if (dumpJson) {
      console.log(JSON.stringify(doc));
      continue;
    }
    const answer = JSON.parse(JSON.stringify(script.hostParseFeatures(JSON.stringify(doc), config)));
    const info = answer?.info ?? {};
    const taxes = Array.isArray(info.taxes) ? info.taxes : [];
    console.log(
      JSON.stringify({
        file,
        date: iso(info.date),
        gross: info.gross ?? null,
        tax: info.tax ?? null,
        taxRates: taxes.map((t) => t[0]),
        iban: info.iban ?? null,
        currency: info.currency ?? null,
        success: answer?.success === true,
      }),
    );
  }
}
