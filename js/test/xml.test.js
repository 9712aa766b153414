// The XML reader of the e-invoice script: the tree it gives, what it refuses, and its byte codecs.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { XMLParser } from 'fast-xml-parser';
import { base64Decode, base64Encode, decodeUtf8 } from '../einvoice/bytes.js';
import { parseXml, xmlText } from '../einvoice/xml.js';
import { cases, samples } from './einvoiceHost.js';

// The same tree, keys in any order.
const canonical = (tree) =>
  JSON.stringify(tree, (key, value) =>
    value && typeof value === 'object' && !Array.isArray(value) ? Object.fromEntries(Object.keys(value).sort().map((k) => [k, value[k]])) : value,
  );

test('every XML sample is read into the tree a general XML parser gives', () => {
  const general = new XMLParser({
    ignoreAttributes: false,
    attributeNamePrefix: '@',
    removeNSPrefix: true,
    parseTagValue: false,
    parseAttributeValue: false,
    trimValues: true,
    processEntities: true,
    isArray: (name, jpath, isLeafNode, isAttribute) => !isAttribute,
  });
  const differing = [];
  for (const c of cases('einvoice-xml')) {
    const text = xmlText(new Uint8Array(readFileSync(path.join(samples, c.file))));
    const root = parseXml(text);
    if (canonical(root.node) !== canonical(general.parse(text)[root.name][0])) differing.push(c.file);
  }
  assert.deepEqual(differing, []);
});

test('references, CDATA, quotes and prefixes are read as XML means them', () => {
  const { name, node, namespace } = parseXml(`<?xml version="1.0"?>
<!-- before --><?pi here?>
<p:Root xmlns:p="urn:p" xmlns="urn:d" p:kind='a &amp; b' plain="x">
  <p:Name>Gr&#xFC;&#223;e &lt;&quot;&apos;&gt; &#x1F600;</p:Name>
  <Note><![CDATA[<not a tag> & more]]></Note>
  <Note/>
  <Empty></Empty>
  <Amount currencyID="EUR">12.50</Amount>
  <__proto__>kept</__proto__>
  <constructor><hasOwnProperty>1</hasOwnProperty></constructor>
</p:Root>`);
  assert.equal(name, 'Root');
  assert.equal(namespace, 'urn:p');
  assert.equal(node['@kind'], 'a & b');
  assert.equal(node['@plain'], 'x');
  assert.equal(node['@xmlns'], undefined);
  assert.deepEqual(node.Name, ['Grüße <"\'> 😀']);
  assert.deepEqual(node.Note, ['<not a tag> & more', '']);
  assert.deepEqual(node.Empty, ['']);
  assert.deepEqual({ ...node.Amount[0] }, { '@currencyID': 'EUR', '#text': '12.50' });
  // Element names are data: none reaches a prototype.
  assert.deepEqual(node.__proto__, ['kept']);
  assert.deepEqual(node.constructor[0].hasOwnProperty, ['1']);
  assert.equal({}.kept, undefined);
});

test('XML that is not well-formed is refused with the line of the fault', () => {
  const rows = [
    // XML                                              fault
    ['<a>\n<b></a>', /Expected closing tag 'b' instead of 'a' \(line 2\)/],
    ['<a><b></b>', /Unclosed tag 'a'/],
    ['<a/><b/>', /more than one root/],
    ['<a/>\ntext', /Text is outside the root element \(line 2\)/],
    ['</a>', /has no start tag/],
    ['<a x="1" x="2"/>', /Attribute 'x' is repeated/],
    ['<a x=1/>', /start tag is not well-formed/],
    ['<a x="<"/>', /start tag is not well-formed/],
    ['<a b/>', /start tag is not well-formed/],
    ['<1a/>', /start tag is not well-formed/],
    ['<a>fish & chips</a>', /'&' does not start a reference/],
    ['<a>&nbsp;</a>', /Entity 'nbsp' is not defined/],
    ['<a>&constructor;</a>', /Entity 'constructor' is not defined/],
    ['<a>&#0;</a>', /names no XML character/],
    ['<a>&#xD800;</a>', /names no XML character/],
    ['<a x="&bad;"/>', /Entity 'bad' is not defined/],
    ['<a><!-- open </a>', /comment is not closed/],
    ['<a><![CDATA[ open </a>', /CDATA section is not closed/],
    ['<a><? open </a>', /processing instruction is not closed/],
    ['<a><!ELEMENT x></a>', /starts no comment or CDATA/],
    ['<a/>\n<?xml version="1.0"?>', /declaration is allowed only at the start/],
    ['<a></a  b>', /end tag is not well-formed/],
    ['  ', /There is no root element/],
  ];
  for (const [xml, fault] of rows) assert.throws(() => parseXml(xml), (error) => /^The XML is not well-formed: /.test(error.message) && fault.test(error.message), xml);
});

test('a start tag that never ends is refused after one pass, however long its attributes run', () => {
  const rows = [
    `<a${' x="1"'.repeat(200000)}`,
    `<a x="${' '.repeat(1 << 20)}`,
    `<a>${'<b '.repeat(100000)}</a>`,
    `<a>${'&amp'.repeat(200000)}</a>`,
  ];
  for (const xml of rows) assert.throws(() => parseXml(xml), /not well-formed/);
});

test('base64 is read with or without its padding and refused when it is anything else', () => {
  for (let length = 0; length < 8; length++) {
    const bytes = Uint8Array.from({ length }, (_, i) => (i * 97 + 200) & 0xff);
    const text = Buffer.from(bytes).toString('base64');
    assert.equal(base64Encode(bytes), text);
    assert.deepEqual(base64Decode(text), bytes);
    assert.deepEqual(base64Decode(text.replace(/=+$/, '')), bytes);
  }
  for (const bad of ['A', 'AAAAA', 'AA AA', 'AA=A', 'AA\nAA', '*AAA', 'AAé=']) assert.throws(() => base64Decode(bad), /not valid base64/, bad);
});

test('UTF-8 is read strictly, with or without a byte order mark', () => {
  const text = 'Grüße € 😀 <a>';
  assert.equal(decodeUtf8(new Uint8Array(Buffer.from(`\ufeff${text}`))), text);
  assert.equal(decodeUtf8(new Uint8Array(Buffer.from('plain % text'))), 'plain % text');
  assert.equal(decodeUtf8(new Uint8Array(0)), '');
});
