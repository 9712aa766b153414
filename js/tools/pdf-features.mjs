#!/usr/bin/env node
// Development aid: runs the bundled feature script over PDFs without the C++ path. The words and
// boxes of each PDF's first pages come from `pdftotext -bbox-layout`, the whole text from
// `pdftotext`, in the form of the extracted-content JSON the PDF engine hands to the script.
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

export function foundDocument(file, maxPages) {
  const run = (argv) => execFileSync('pdftotext', argv, { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'], maxBuffer: 1 << 28 });
  const layout = run(['-bbox-layout', '-l', String(maxPages), file, '-']);
  const text = run([file, '-']);
  const meta = (name) => decode(layout.match(new RegExp(`<meta name="${name}" content="([^"]*)"`))?.[1] ?? '');
  const doc = { author: meta('Author'), creator: meta('Creator'), source: 'pdf', pages: [] };
  if (text.length) doc.text = text;
  const pageRe = /<page width="([\d.]+)" height="([\d.]+)">([\s\S]*?)<\/page>/g;
  let p;
  while ((p = pageRe.exec(layout)) && doc.pages.length < maxPages) {
    const items = [];
    const wordRe = /<word xMin="([\d.-]+)" yMin="([\d.-]+)" xMax="([\d.-]+)" yMax="([\d.-]+)">([^<]*)<\/word>/g;
    let w;
    while ((w = wordRe.exec(p[3]))) {
      const [x0, y0, x1, y1] = w.slice(1, 5).map(Number);
      const word = decode(w[5]);
      if (!word.trim() || x1 <= x0 || y1 <= y0) continue;
      items.push({ box: { x: x0, y: y0, w: x1 - x0, h: y1 - y0 }, text: word });
    }
    doc.pages.push({ size: { h: Number(p[2]), w: Number(p[1]) }, items });
  }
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
