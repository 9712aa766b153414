// The bundled script as the host runs it: one plain script evaluated in a context that has no
// Node or browser interfaces, only nativeLogInfo. Reads the built dump02.bin when the build says
// where it is (PAPYRANT_SCRIPTS_DIR), and bundles the sources itself otherwise.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { gunzipSync } from 'node:zlib';
import path from 'node:path';
import vm from 'node:vm';
import { fileURLToPath } from 'node:url';
import { doc, config } from './docs.js';

const here = path.dirname(fileURLToPath(import.meta.url));

async function scriptText() {
  const dir = process.env.PAPYRANT_SCRIPTS_DIR;
  if (dir) return gunzipSync(readFileSync(path.join(dir, 'dump02.bin'))).toString('utf8');
  const { build } = await import('esbuild');
  const result = await build({
    entryPoints: [path.join(here, '..', 'features', 'main.js')],
    bundle: true,
    format: 'iife',
    platform: 'neutral',
    target: 'es2020',
    minify: true,
    write: false,
  });
  return result.outputFiles[0].text;
}

async function host() {
  const lines = [];
  const context = vm.createContext({ nativeLogInfo: (level, source, message) => lines.push({ level, source, message }) });
  vm.runInContext(await scriptText(), context);
  return { context, lines };
}

const invoice = doc(`Rechnung Nr. 5 vom 05.03.2018
Nettobetrag        100,00 €
MwSt. 19 %          19,00 €
Gesamtbetrag       119,00 €
IBAN DE89 3704 0044 0532 0130 00`);

test('the bundle defines both entry functions and answers plain objects', async () => {
  const { context } = await host();
  assert.equal(typeof context.hostParseFeatures, 'function');
  assert.equal(typeof context.hostParseFound, 'function');
  const answer = JSON.parse(JSON.stringify(context.hostParseFeatures(JSON.stringify(invoice), config)));
  assert.equal(answer.success, true);
  assert.equal(answer.info.date, 20180305);
  assert.equal(answer.info.gross, 119);
  assert.equal(answer.info.tax, 19);
  assert.equal(answer.info.taxRate, 19);
  assert.deepEqual(answer.info.taxes, [[19, 19]]);
  assert.equal(answer.info.iban, 'DE89370400440532013000');
  assert.equal(answer.info.currency, 'EUR');
  assert.equal(answer.info.ocr, false);
  assert.equal(answer.info.text, invoice.text);
});

test('found values carry their type, box and value', async () => {
  const { context } = await host();
  const answer = JSON.parse(JSON.stringify(context.hostParseFound(JSON.stringify(invoice), { preferMDY: false, debug: false })));
  assert.equal(answer.success, true);
  const byType = (type) => answer.info.found.filter((f) => f.type === type).map((f) => f.value);
  assert.deepEqual(byType('day'), [20180305]);
  assert.deepEqual(byType('amount'), [100, 19, 119]);
  assert.deepEqual(byType('iban'), ['DE89370400440532013000']);
  assert.deepEqual(byType('identifier'), ['5']);
  const gross = answer.info.found.find((f) => f.type === 'amount' && f.value === 119);
  assert.deepEqual(Object.keys(gross.box).sort(), ['h', 'page', 'w', 'x', 'y']);
  assert.equal(gross.box.page, 0);
  assert.ok(gross.box.w > 0 && gross.box.h > 0);
});

test('input that is no document gives success false, not an exception', async () => {
  const { context } = await host();
  for (const input of ['', 'not json', '[1', 'null', '42']) {
    assert.equal(context.hostParseFeatures(input, config).success, false, input);
    assert.equal(context.hostParseFound(input, {}).success, false, input);
  }
  assert.equal(context.hostParseFeatures(JSON.stringify({ pages: 'x' }), undefined).success, true);
});

test('info lines name what was found, never the values; debug lines mask the IBAN', async () => {
  const { context, lines } = await host();
  context.hostParseFeatures(JSON.stringify(invoice), { ...config, debug: true });
  const info = lines.filter((l) => l.level === 4).map((l) => l.message).join('\n');
  assert.match(info, /gross/);
  for (const secret of ['119', 'DE89', '3000', 'Rechnung']) assert.ok(!info.includes(secret), secret);
  const debug = lines.filter((l) => l.level === 16).map((l) => l.message).join('\n');
  assert.match(debug, /119/);
  assert.ok(!debug.includes('DE89370400440532013000'));
  assert.match(debug, /DE…3000/);
});
