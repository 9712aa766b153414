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

// The root element: {name, node, namespaces: {prefix or '': uri}}.
export function parseXml(text) {
  if (/<!DOCTYPE/i.test(text) || /<!ENTITY/i.test(text)) throw new InputError('XML with a document type or entity declarations is refused');
  const valid = XMLValidator.validate(text);
  if (valid !== true) {
    const err = valid.err ?? {};
    throw new InputError(`The XML is not well-formed: ${err.msg ?? 'unknown error'} (line ${err.line ?? '?'})`);
  }
  const rootTag = /<([A-Za-z_][\w.-]*:)?([A-Za-z_][\w.-]*)((?:\s+[^>]*?)?)\s*\/?>/.exec(text.replace(/<\?[\s\S]*?\?>|<!--[\s\S]*?-->/g, ''));
  if (!rootTag) throw new InputError('The XML has no root element');
  const namespaces = {};
  for (const m of rootTag[3].matchAll(/xmlns(?::([\w.-]+))?\s*=\s*(["'])(.*?)\2/g)) namespaces[m[1] ?? ''] = m[3];
  const prefix = rootTag[1] ? rootTag[1].slice(0, -1) : '';
  const tree = parser.parse(text);
  const name = rootTag[2];
  const node = tree[name]?.[0];
  if (!node) throw new InputError('The XML has no root element');
  return { name, node, namespace: namespaces[prefix] ?? '' };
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
