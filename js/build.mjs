// Bundles one of the scripts for the host into a plain script (no modules, no Node or browser
// interfaces): node build.mjs [ENTRY OUTFILE]. The build compresses the result into dump0N.bin.
import { build } from 'esbuild';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { bundleOptions } from './bundle.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const entry = process.argv[2] ?? path.join(here, 'features', 'main.js');
const outfile = process.argv[3] ?? path.join(here, 'dist', 'dump02.js');
await build({ ...bundleOptions(entry), outfile });
