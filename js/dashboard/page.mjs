// Builds the dashboard page: node page.mjs OUTFILE. The script is bundled for the browser and put
// into the page itself, so the page needs no other file and nothing from the network.
import { build } from 'esbuild';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const outfile = process.argv[2] ?? path.join(here, '..', 'dist', 'index.html');
const result = await build({
  entryPoints: [path.join(here, 'main.js')],
  bundle: true,
  format: 'iife',
  platform: 'browser',
  target: 'es2020',
  charset: 'utf8',
  legalComments: 'none',
  minify: true,
  write: false,
  logLevel: 'warning',
});
// "</script" inside the bundle would end the script element early.
const script = result.outputFiles[0].text.replaceAll('</script', '<\\/script');
const page = fs.readFileSync(path.join(here, 'index.html'), 'utf8').replace('/*BUNDLE*/', () => script);
fs.mkdirSync(path.dirname(outfile), { recursive: true });
fs.writeFileSync(outfile, page);
