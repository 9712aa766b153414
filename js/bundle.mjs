// The esbuild options of a script for the host: one plain script (no modules, no Node or browser
// interfaces), minified. Shared by build.mjs and the tests that bundle the sources themselves.
import { readFile } from 'node:fs/promises';
import { inflateSync } from 'node:zlib';

// Every document gets a fresh context that evaluates the whole script, so what a module does when
// it loads, and what a renderer does on first use, is paid for each document again.
//
// pdf-lib's standard fonts ship their metrics and encodings deflated in base64 and inflate them in
// script, a byte at a time; the encodings are read whenever pdf-lib loads (the e-invoice script
// loads it to read a PDF's attachments, and draws its own PDFs without it). The build inflates the
// encodings once; the font metrics stay as they are, and the font module takes either form (base64
// never starts with "{").
const INFLATED = new Set(['all-encodings']);

const standardFonts = {
  name: 'standard-fonts-inflated',
  setup(build) {
    build.onLoad({ filter: /[\\/]@pdf-lib[\\/]standard-fonts[\\/]es[\\/][^\\/]+\.compressed\.json$/ }, async (args) => {
      const name = args.path.replace(/^.*[\\/]/, '').replace(/\.compressed\.json$/, '');
      const compressed = JSON.parse(await readFile(args.path, 'utf8'));
      const text = INFLATED.has(name) ? inflateSync(Buffer.from(compressed, 'base64')).toString('latin1') : compressed;
      return { contents: `export default ${JSON.stringify(text)};`, loader: 'js' };
    });
    build.onLoad({ filter: /[\\/]@pdf-lib[\\/]standard-fonts[\\/]es[\\/]utils\.js$/ }, async (args) => {
      const source = await readFile(args.path, 'utf8');
      const from = 'export var decompressJson = function (compressedJson) {';
      if (!source.includes(from)) throw new Error(`${args.path}: decompressJson not found`);
      const to = `${from}\n    if (compressedJson.charCodeAt(0) === 123) return compressedJson;`;
      return { contents: source.replace(from, to), loader: 'js' };
    });
  },
};

// pdf-lib brings a PNG decoder whose tables are built when the script loads; the scripts embed no
// PNG images, so it is left out and a PNG embedded would fail with this reason.
const noPng = {
  name: 'no-png',
  setup(build) {
    build.onResolve({ filter: /^@pdf-lib\/upng$/ }, () => ({ path: 'upng', namespace: 'no-png' }));
    build.onLoad({ filter: /.*/, namespace: 'no-png' }, () => ({
      contents:
        "const refused = () => { throw new Error('PNG images are not supported here'); };\n" +
        'export default { decode: refused, toRGBA8: refused };',
      loader: 'js',
    }));
  },
};

// A package a script loads with import() is bundled on its own into the body of one function,
// which the engine compiles and runs only when the script loads it. Bundled as a lazy module of
// the script, its top-level functions and variables would still be declared whenever the script
// is evaluated (the bundler hoists them out of the module): for the PDF library that was most of
// what evaluating the e-invoice script cost in a fresh context that renders an invoice.
const lazyPackages = {
  name: 'lazy-packages',
  setup(build) {
    build.onResolve({ filter: /^[^./]/ }, (args) =>
      args.kind === 'dynamic-import' ? { path: args.path, namespace: 'lazy-package', pluginData: args.resolveDir } : undefined,
    );
    build.onLoad({ filter: /.*/, namespace: 'lazy-package' }, async (args) => {
      const { build: bundle } = await import('esbuild');
      const result = await bundle({
        ...commonOptions(),
        stdin: { contents: `module.exports = require(${JSON.stringify(args.path)});`, resolveDir: args.pluginData, loader: 'js' },
        globalName: 'lazyPackage',
        write: false,
      });
      return { contents: `module.exports = (() => {\n${result.outputFiles[0].text}\nreturn lazyPackage;\n})();\n`, loader: 'js' };
    });
  },
};

function commonOptions() {
  return {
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
    logLevel: 'warning',
    plugins: [standardFonts, noPng, lazyPackages],
  };
}

export function bundleOptions(entry) {
  return { ...commonOptions(), entryPoints: [entry] };
}
