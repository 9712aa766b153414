// XML from outside, read safely: no document type (so no entity declarations, nothing expanded
// or fetched), a well-formed declaration, a size cap, then a tree of plain objects whose element
// names have lost their namespace prefixes.
import { XMLParser, XMLValidator } from 'fast-xml-parser';
import { InputError, decodeLatin1, decodeUtf8 } from './bytes.js';

export const MAX_XML_BYTES = 16 * 1024 * 1024;

const DECLARATION =
  /^<\?xml\s+version\s*=\s*(["'])1\.[0-9]+\1(?:\s+encoding\s*=\s*(["'])([A-Za-z][A-Za-z0-9._-]*)\2)?(?:\s+standalone\s*=\s*(["'])(?:yes|no)\4)?\s*\?>/;

function declaredEncoding(bytes) {
  let head = '';
  for (let i = 0; i < Math.min(bytes.length, 200); i++) head += String.fromCharCode(bytes[i]);
  head = head.replace(/^\xef\xbb\xbf/, '');
  if (!head.startsWith('<?xml')) return 'utf-8';
  const match = DECLARATION.exec(head);
  if (!match) throw new InputError('The XML declaration is not well-formed');
  return (match[3] ?? 'utf-8').toLowerCase();
}

export function xmlText(bytes) {
  if (bytes.length > MAX_XML_BYTES) throw new InputError(`The XML is too large (${bytes.length} bytes, at most ${MAX_XML_BYTES})`);
  if (bytes[0] === 0xfe || bytes[0] === 0xff) throw new InputError('XML in UTF-16 is not supported');
  const encoding = declaredEncoding(bytes);
  if (encoding === 'utf-8' || encoding === 'utf8') return decodeUtf8(bytes);
  if (['iso-8859-1', 'latin1', 'iso-8859-15', 'windows-1252', 'us-ascii'].includes(encoding)) return decodeLatin1(bytes);
  throw new InputError(`The XML encoding ${encoding} is not supported`);
}

const parser = new XMLParser({
  ignoreAttributes: false,
  attributeNamePrefix: '@',
  removeNSPrefix: true,
  parseTagValue: false,
  parseAttributeValue: false,
  trimValues: true,
  processEntities: true, // only the five predefined ones and character references: a DTD is refused before
  isArray: (name, jpath, isLeafNode, isAttribute) => !isAttribute,
});

const isBlank = (c) => c === 0x20 || c === 0x09 || c === 0x0a || c === 0x0d;

// The root element's start tag, found by one pass over the prolog (declaration, processing
// instructions, comments, blanks) and the tag itself: {prefix, name, namespaces}. No regular
// expression runs over the document, so no input makes this slower than its length.
function rootStartTag(text) {
  const length = text.length;
  let at = 0;
  const skipBlanks = () => {
    while (at < length && isBlank(text.charCodeAt(at))) at++;
  };
  const skipPast = (end) => {
    const found = text.indexOf(end, at);
    if (found < 0) throw new InputError('The XML is not well-formed: an unclosed declaration or comment before the root element');
    at = found + end.length;
  };
  for (;;) {
    skipBlanks();
    if (text.startsWith('<?', at)) skipPast('?>');
    else if (text.startsWith('<!--', at)) skipPast('-->');
    else break;
  }
  if (text.charCodeAt(at) !== 0x3c /* < */) throw new InputError('The XML has no root element');
  const nameStart = ++at;
  while (at < length) {
    const c = text.charCodeAt(at);
    if (isBlank(c) || c === 0x3e /* > */ || c === 0x2f /* / */) break;
    at++;
  }
  const qualified = text.slice(nameStart, at);
  const colon = qualified.indexOf(':');
  const prefix = colon < 0 ? '' : qualified.slice(0, colon);
  const name = colon < 0 ? qualified : qualified.slice(colon + 1);
  if (!NAME.test(name) || (prefix && !NAME.test(prefix))) throw new InputError('The XML has no root element');
  const namespaces = {};
  for (;;) {
    skipBlanks();
    if (at >= length) throw new InputError('The XML has no root element');
    const c = text.charCodeAt(at);
    if (c === 0x3e || (c === 0x2f && text.charCodeAt(at + 1) === 0x3e)) break;
    const attributeStart = at;
    while (at < length && !isBlank(text.charCodeAt(at)) && text.charCodeAt(at) !== 0x3d /* = */) at++;
    const attribute = text.slice(attributeStart, at);
    skipBlanks();
    if (text.charCodeAt(at) !== 0x3d) throw new InputError('The XML is not well-formed: an attribute of the root element has no value');
    at++;
    skipBlanks();
    const quote = text[at];
    if (quote !== '"' && quote !== "'") throw new InputError('The XML is not well-formed: an attribute value of the root element is not quoted');
    const valueEnd = text.indexOf(quote, at + 1);
    if (valueEnd < 0) throw new InputError('The XML is not well-formed: an attribute value of the root element is not closed');
    if (attribute === 'xmlns') namespaces[''] = text.slice(at + 1, valueEnd);
    else if (attribute.startsWith('xmlns:')) namespaces[attribute.slice(6)] = text.slice(at + 1, valueEnd);
    at = valueEnd + 1;
  }
  return { prefix, name, namespaces };
}

// Names are short: this runs on a name alone, never on the document.
const NAME = /^[A-Za-z_][\w.-]*$/;

// The root element: {name, node, namespace}.
export function parseXml(text) {
  if (/<!DOCTYPE/i.test(text) || /<!ENTITY/i.test(text)) throw new InputError('XML with a document type or entity declarations is refused');
  const valid = XMLValidator.validate(text);
  if (valid !== true) {
    const err = valid.err ?? {};
    throw new InputError(`The XML is not well-formed: ${err.msg ?? 'unknown error'} (line ${err.line ?? '?'})`);
  }
  const root = rootStartTag(text);
  const tree = parser.parse(text);
  const node = tree[root.name]?.[0];
  if (!node) throw new InputError('The XML has no root element');
  return { name: root.name, node, namespace: root.namespaces[root.prefix] ?? '' };
}

// Navigation over the tree: child elements by local name, their text.
export function all(node, ...path) {
  let nodes = node ? [node] : [];
  for (const step of path) {
    const next = [];
    for (const n of nodes) if (n && typeof n === 'object' && Array.isArray(n[step])) next.push(...n[step]);
    nodes = next;
  }
  return nodes;
}

export function first(node, ...path) {
  return all(node, ...path)[0];
}

export function text(node) {
  if (node === undefined || node === null) return undefined;
  if (typeof node === 'string') return node;
  if (typeof node === 'object' && typeof node['#text'] === 'string') return node['#text'];
  if (typeof node === 'object' && typeof node['#text'] === 'number') return String(node['#text']);
  return undefined;
}

export function attr(node, name) {
  return node && typeof node === 'object' ? node[`@${name}`] : undefined;
}

export function textAt(node, ...path) {
  for (const n of all(node, ...path)) {
    const t = text(n);
    if (t !== undefined && t !== '') return t;
  }
  return undefined;
}
