// The invoice XML embedded in a PDF: an attachment under one of the names the hybrid invoice
// formats use, or one the catalogue's associated files point to. The PDF and the attachment's
// stream are read with caps, so a huge file or a compression bomb is refused, not unpacked.
import { InputError, joinBytes } from './bytes.js';
import { MAX_XML_BYTES } from './xml.js';

export const MAX_PDF_BYTES = 64 * 1024 * 1024;
const MAX_NAME_TREE_NODES = 10000;
// The PDF library and the decompressor are loaded on first use: a fresh context that renders an
// invoice never needs them, and setting them up is most of what evaluating the whole script costs.
let lib;
let pako;
async function pdfLibraries() {
  lib ??= await import('pdf-lib');
  pako ??= (await import('pako')).default;
}

const INVOICE_NAMES = ['factur-x.xml', 'zugferd-invoice.xml', 'xrechnung.xml']; // compared in lower case

function textOf(value) {
  if (value instanceof lib.PDFString || value instanceof lib.PDFHexString) return value.decodeText();
  return undefined;
}

function fileName(fileEntry) {
  return textOf(fileEntry.lookup(lib.PDFName.of('UF'))) ?? textOf(fileEntry.lookup(lib.PDFName.of('F'))) ?? '';
}

// Every file entry of the embedded-files name tree, with the tree's own names.
function namedFiles(catalog) {
  const names = catalog.lookupMaybe(lib.PDFName.of('Names'), lib.PDFDict);
  const root = names?.lookupMaybe(lib.PDFName.of('EmbeddedFiles'), lib.PDFDict);
  const found = [];
  const seen = new Set();
  const pending = root ? [root] : [];
  while (pending.length) {
    const node = pending.pop();
    if (seen.has(node) || seen.size > MAX_NAME_TREE_NODES) continue;
    seen.add(node);
    const kids = node.lookupMaybe(lib.PDFName.of('Kids'), lib.PDFArray);
    for (let i = 0; kids && i < kids.size(); i++) {
      const kid = kids.lookup(i);
      if (kid instanceof lib.PDFDict) pending.push(kid);
    }
    const pairs = node.lookupMaybe(lib.PDFName.of('Names'), lib.PDFArray);
    for (let i = 0; pairs && i + 1 < pairs.size(); i += 2) {
      const fileEntry = pairs.lookup(i + 1);
      if (fileEntry instanceof lib.PDFDict) found.push({ fileEntry, name: fileName(fileEntry) || textOf(pairs.lookup(i)) || '' });
    }
  }
  return found;
}

function associatedFiles(catalog) {
  const af = catalog.lookupMaybe(lib.PDFName.of('AF'), lib.PDFArray);
  const found = [];
  for (let i = 0; af && i < af.size(); i++) {
    const fileEntry = af.lookup(i);
    if (fileEntry instanceof lib.PDFDict) found.push({ fileEntry, name: fileName(fileEntry), associated: true });
  }
  return found;
}

function inflate(bytes, limit) {
  const inflater = new pako.Inflate();
  const parts = [];
  let total = 0;
  inflater.onData = (chunk) => {
    total += chunk.length;
    if (total > limit) throw new InputError(`The embedded invoice is too large (more than ${limit} bytes)`);
    parts.push(chunk);
  };
  inflater.push(bytes, true);
  if (inflater.err) throw new InputError(`The embedded invoice could not be unpacked: ${inflater.msg}`);
  return joinBytes(parts, total);
}

function fileBytes(fileEntry) {
  const ef = fileEntry.lookupMaybe(lib.PDFName.of('EF'), lib.PDFDict);
  const stream = ef?.lookup(lib.PDFName.of('UF')) ?? ef?.lookup(lib.PDFName.of('F'));
  if (!(stream instanceof lib.PDFRawStream)) throw new InputError('The attachment has no embedded file');
  let filters = stream.dict.lookup(lib.PDFName.of('Filter'));
  filters = filters instanceof lib.PDFArray ? filters.asArray().map((f) => stream.dict.context.lookup(f)) : filters ? [filters] : [];
  let bytes = stream.contents;
  for (const filter of filters) {
    const name = filter instanceof lib.PDFName ? filter.decodeText() : String(filter);
    if (name === 'FlateDecode' || name === 'Fl') bytes = inflate(bytes, MAX_XML_BYTES);
    else throw new InputError(`The attachment uses the unsupported filter ${name}`);
  }
  if (bytes.length > MAX_XML_BYTES) throw new InputError('The embedded invoice is too large');
  return bytes;
}

// {name, bytes} of the embedded invoice XML, or an InputError saying why there is none.
export async function embeddedInvoice(pdfBytes) {
  if (pdfBytes.length > MAX_PDF_BYTES) throw new InputError(`The PDF is too large (${pdfBytes.length} bytes)`);
  let pdf;
  await pdfLibraries();
  try {
    pdf = await lib.PDFDocument.load(pdfBytes, { ignoreEncryption: true, parseSpeed: Infinity, updateMetadata: false, throwOnInvalidObject: false });
  } catch (error) {
    throw new InputError(`The PDF could not be read: ${error?.message ?? error}`);
  }
  const files = [...namedFiles(pdf.catalog), ...associatedFiles(pdf.catalog)];
  if (!files.length) throw new InputError('The PDF has no embedded invoice (no attachments)');
  const known = files.find((f) => INVOICE_NAMES.includes(f.name.toLowerCase()));
  const associatedXml = files.find((f) => f.associated && f.name.toLowerCase().endsWith('.xml'));
  const anyXml = files.find((f) => f.name.toLowerCase().endsWith('.xml'));
  const chosen = known ?? associatedXml ?? anyXml;
  if (!chosen) throw new InputError(`The PDF has no embedded invoice XML (attachments: ${files.map((f) => f.name).join(', ').slice(0, 200)})`);
  return { name: chosen.name, bytes: fileBytes(chosen.fileEntry) };
}
