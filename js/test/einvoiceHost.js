// The e-invoice bundle run as the host runs it: one plain script in a context without Node or
// browser interfaces, bytes lent through a data object of base64 chunks, promise-style calls
// with resolve and reject first. Reads the built dump01.bin when the build says where it is.
import { readFileSync } from 'node:fs';
import { gunzipSync } from 'node:zlib';
import path from 'node:path';
import vm from 'node:vm';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
export const samples = path.join(here, '..', '..', 'tests', 'data', 'invoices');

let text;
async function scriptText() {
  if (text) return text;
  const dir = process.env.PAPYRANT_SCRIPTS_DIR;
  if (dir) return (text = gunzipSync(readFileSync(path.join(dir, 'dump01.bin'))).toString('utf8'));
  const { build } = await import('esbuild');
  const { bundleOptions } = await import('../bundle.mjs');
  const result = await build({ ...bundleOptions(path.join(here, '..', 'einvoice', 'main.js')), write: false });
  return (text = result.outputFiles[0].text);
}

export async function host() {
  const lines = [];
  const context = vm.createContext({ nativeLogInfo: (level, source, message) => lines.push({ level, source, message }) });
  vm.runInContext(await scriptText(), context);
  return { context, lines };
}

export function lend(bytes) {
  const data = Buffer.from(bytes);
  return {
    id: 'test',
    size: data.length,
    getChunk(offset, length) {
      if (offset < 0 || offset >= data.length || length < 0) return null;
      const end = Math.min(data.length, offset + length);
      return { data: data.subarray(offset, end).toString('base64'), offset, actualLength: end - offset };
    },
    cleanup() {},
  };
}

// The settled call: {answer} or {rejected: reason}.
export function call(context, name, ...args) {
  return new Promise((done) => {
    context[name](
      (answer) => done({ answer: JSON.parse(JSON.stringify(answer)) }),
      (reason) => done({ rejected: String(reason) }),
      ...args,
    );
  });
}

export function cases(kind) {
  return readFileSync(path.join(samples, 'cases.jsonl'), 'utf8')
    .split('\n')
    .filter(Boolean)
    .map((line) => JSON.parse(line))
    .filter((c) => c.kind === kind);
}
