// XML from outside, read safely: no document type (so no entity declarations, nothing expanded
// or fetched), a well-formed declaration, a size cap, then a tree of plain objects whose element
// names have lost their namespace prefixes.
import { InputError, decodeLatin1, decodeUtf8 } from './bytes.js';

export const MAX_XML_BYTES = 16 * 1024 * 1024;

const DECLARATION =
  /^<\?xml\s+version\s*=\s*(["'])1\.[0-9]+\1(?:\s+encoding\s*=\s*(["'])([A-Za-z][A-Za-z0-9._-]*)\2)?(?:\s+standalone\s*=\s*(["'])(?:yes|no)\4)?\s*\?>/;

function declaredEncoding(bytes) {
  let head = String.fromCharCode.apply(null, bytes.subarray(0, 200));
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

// XML names: letters, '_' and the other name characters of XML 1.0, an optional prefix.
const NAME_START =
  'A-Za-z_\\u00C0-\\u00D6\\u00D8-\\u00F6\\u00F8-\\u02FF\\u0370-\\u037D\\u037F-\\u1FFF\\u200C-\\u200D\\u2070-\\u218F\\u2C00-\\u2FEF\\u3001-\\uD7FF\\uF900-\\uFDCF\\uFDF0-\\uFFFD';
const NAME_CHAR = `${NAME_START}\\-.0-9\\u00B7\\u0300-\\u036F\\u203F-\\u2040`;
const QNAME = `[${NAME_START}][${NAME_CHAR}]*(?::[${NAME_START}][${NAME_CHAR}]*)?`;
const BLANKS = '[ \\t\\r\\n]';
// A start tag from its name to its '>' and an end tag from its '/', each tried at one place only
// (sticky). Every part is bounded by what follows it, so a match that fails gives up after one
// pass over the tag.
const ATTRIBUTE_SOURCE = `${BLANKS}+(${QNAME})${BLANKS}*=${BLANKS}*(?:"([^"<]*)"|'([^'<]*)')`;
const START_TAG = new RegExp(`(${QNAME})((?:${ATTRIBUTE_SOURCE.replace(/\((?!\?)/g, '(?:')})*)${BLANKS}*(/?)>`, 'y');
const ATTRIBUTE = new RegExp(ATTRIBUTE_SOURCE, 'y');
const END_TAG = new RegExp(`/(${QNAME})${BLANKS}*>`, 'y');
const NOT_BLANK = /[^ \t\r\n]/;
const REFERENCE = /&(?:#x([0-9A-Fa-f]{1,8})|#([0-9]{1,10})|([A-Za-z_][\w.-]*));|&/g;
const PREDEFINED = new Map([
  ['lt', '<'],
  ['gt', '>'],
  ['amp', '&'],
  ['quot', '"'],
  ['apos', "'"],
]);

const localName = (qualified) => {
  const colon = qualified.indexOf(':');
  return colon < 0 ? qualified : qualified.slice(colon + 1);
};

const isXmlChar = (c) => c === 0x9 || c === 0xa || c === 0xd || (c >= 0x20 && c <= 0xd7ff) || (c >= 0xe000 && c <= 0xfffd) || (c >= 0x10000 && c <= 0x10ffff);

class NotWellFormed extends Error {
  constructor(message, at) {
    super(message);
    this.at = at;
  }
}

// The text with its entity and character references replaced: only the five predefined entities
// exist without a document type, and a character reference must name a character XML allows.
function resolveReferences(raw, at) {
  if (raw.indexOf('&') < 0) return raw;
  return raw.replace(REFERENCE, (match, hex, decimal, name) => {
    if (name !== undefined) {
      const value = PREDEFINED.get(name);
      if (value === undefined) throw new NotWellFormed(`Entity '${name.slice(0, 40)}' is not defined`, at);
      return value;
    }
    if (hex === undefined && decimal === undefined) throw new NotWellFormed("A '&' does not start a reference", at);
    const code = hex !== undefined ? parseInt(hex, 16) : Number(decimal);
    if (!isXmlChar(code)) throw new NotWellFormed('A character reference names no XML character', at);
    return String.fromCodePoint(code);
  });
}

// An element being read: its local name as written, its children by local name, its attributes
// ("@" and the local name), its text.
function element(qualified, attributes, at) {
  const node = Object.create(null);
  let any = false;
  if (attributes) {
    ATTRIBUTE.lastIndex = 0;
    const seen = new Set();
    let match;
    while (ATTRIBUTE.lastIndex < attributes.length && (match = ATTRIBUTE.exec(attributes))) {
      const name = match[1];
      if (seen.has(name)) throw new NotWellFormed(`Attribute '${name.slice(0, 40)}' is repeated`, at);
      seen.add(name);
      if (name === 'xmlns' || name.startsWith('xmlns:')) continue;
      node[`@${localName(name)}`] = resolveReferences(match[2] ?? match[3], at);
      any = true;
    }
  }
  return { qualified, node, any, text: '' };
}

// The element's value in the tree: its text alone when it has neither attributes nor children.
function valueOf(open) {
  const text = open.text.trim();
  if (!open.any) return text;
  if (text) open.node['#text'] = text;
  return open.node;
}

function addChild(parent, name, value) {
  const list = parent.node[name];
  if (list) list.push(value);
  else parent.node[name] = [value];
  parent.any = true;
}

// The document as a tree of plain objects: each element's children by local name in arrays, its
// attributes under "@" and their local names (namespace declarations left out), its trimmed text
// under "#text", or the text alone for an element with neither; references resolved, comments
// and processing instructions left out, CDATA taken as text. Anything not well-formed throws a
// NotWellFormed with the place of the fault. One pass: text is found with indexOf and each tag
// by a sticky expression that cannot backtrack past its tag.
function readTree(text) {
  const length = text.length;
  const top = { node: Object.create(null), any: false, text: '' };
  const open = [top];
  let roots = 0;
  let at = 0;
  while (at < length) {
    const lt = text.indexOf('<', at);
    const end = lt < 0 ? length : lt;
    if (end > at) {
      const raw = text.slice(at, end);
      if (open.length === 1) {
        const found = raw.search(NOT_BLANK);
        if (found >= 0) throw new NotWellFormed('Text is outside the root element', at + found);
      } else {
        open[open.length - 1].text += resolveReferences(raw, at);
      }
    }
    if (lt < 0) break;
    const next = text.charCodeAt(lt + 1);
    if (next === 0x2f /* / */) {
      END_TAG.lastIndex = lt + 1;
      const match = END_TAG.exec(text);
      if (!match) throw new NotWellFormed('An end tag is not well-formed', lt);
      if (open.length === 1) throw new NotWellFormed(`Closing tag '${match[1].slice(0, 40)}' has no start tag`, lt);
      const closed = open.pop();
      if (closed.qualified !== match[1])
        throw new NotWellFormed(`Expected closing tag '${closed.qualified.slice(0, 40)}' instead of '${match[1].slice(0, 40)}'`, lt);
      addChild(open[open.length - 1], localName(closed.qualified), valueOf(closed));
      at = END_TAG.lastIndex;
    } else if (next === 0x21 /* ! */) {
      if (text.startsWith('<!--', lt)) {
        const close = text.indexOf('-->', lt + 4);
        if (close < 0) throw new NotWellFormed('A comment is not closed', lt);
        at = close + 3;
      } else if (text.startsWith('<![CDATA[', lt)) {
        if (open.length === 1) throw new NotWellFormed('CDATA is outside the root element', lt);
        const close = text.indexOf(']]>', lt + 9);
        if (close < 0) throw new NotWellFormed('A CDATA section is not closed', lt);
        open[open.length - 1].text += text.slice(lt + 9, close);
        at = close + 3;
      } else {
        throw new NotWellFormed("A '<!' starts no comment or CDATA section", lt);
      }
    } else if (next === 0x3f /* ? */) {
      const close = text.indexOf('?>', lt + 2);
      if (close < 0) throw new NotWellFormed('A processing instruction is not closed', lt);
      if (lt > 0 && /^xml(?:[ \t\r\n]|$)/i.test(text.slice(lt + 2, Math.min(close, lt + 6))))
        throw new NotWellFormed('The XML declaration is allowed only at the start', lt);
      at = close + 2;
    } else {
      START_TAG.lastIndex = lt + 1;
      const match = START_TAG.exec(text);
      if (!match) throw new NotWellFormed('A start tag is not well-formed', lt);
      if (open.length === 1 && roots++ > 0) throw new NotWellFormed('There is more than one root element', lt);
      const opened = element(match[1], match[2], lt);
      at = START_TAG.lastIndex;
      if (match[3]) addChild(open[open.length - 1], localName(match[1]), valueOf(opened));
      else open.push(opened);
    }
  }
  if (open.length > 1) throw new NotWellFormed(`Unclosed tag '${open[open.length - 1].qualified.slice(0, 40)}'`, length);
  if (!roots) throw new NotWellFormed('There is no root element', length);
  return top.node;
}

function lineAt(text, at) {
  let line = 1;
  for (let i = text.indexOf('\n'); i >= 0 && i < at; i = text.indexOf('\n', i + 1)) line++;
  return line;
}

// The root element: {name, node, namespace}.
export function parseXml(text) {
  if (/<!DOCTYPE/i.test(text) || /<!ENTITY/i.test(text)) throw new InputError('XML with a document type or entity declarations is refused');
  let tree;
  try {
    tree = readTree(text);
  } catch (error) {
    if (!(error instanceof NotWellFormed)) throw error;
    throw new InputError(`The XML is not well-formed: ${error.message} (line ${lineAt(text, error.at)})`);
  }
  const root = rootStartTag(text);
  const node = tree[root.name]?.[0];
  if (node === undefined) throw new InputError('The XML has no root element');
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
