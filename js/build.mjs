// Bundles one of the scripts for the host into a plain script (no modules, no Node or browser
// interfaces): node build.mjs [ENTRY OUTFILE]. The build compresses the result into dump0N.bin.
import { build } from 'esbuild';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const entry = process.argv[2] ?? path.join(here, 'features', 'main.js');
const outfile = process.argv[3] ?? path.join(here, 'dist', 'dump02.js');
await build({
  entryPoints: [entry],
  bundle: true,
  format: 'iife',
  platform: 'neutral',
  // The neutral platform reads no package entry fields by default; npm packages name theirs here.
  mainFields: ['module', 'main'],
  target: 'es2020',
  charset: 'utf8',
  legalComments: 'none',
  // A fresh script context parses the whole script for every document; shorter is faster.
  minify: true,
  outfile,
  logLevel: 'warning',
});
