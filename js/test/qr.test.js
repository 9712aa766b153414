import { test } from 'node:test';
import assert from 'node:assert/strict';
import { generateHostQR, qrMatrix, qrSvg, utf8Bytes } from '../qr/main.js';

test('texts become their UTF-8 bytes', () => {
  assert.deepEqual(utf8Bytes('BCD'), [0x42, 0x43, 0x44]);
  assert.deepEqual(utf8Bytes('ü'), [0xc3, 0xbc]);
  assert.deepEqual(utf8Bytes('€'), [0xe2, 0x82, 0xac]);
  assert.deepEqual(utf8Bytes('𝄞'), [0xf0, 0x9d, 0x84, 0x9e]);
});

test('a payment code grows with its text and has its finder patterns', () => {
  const payload = 'BCD\n002\n1\nSCT\n\nAcme GmbH\nDE89370400440532013000\nEUR99.90\n\n\nInvoice 17';
  const rows = qrMatrix(payload);
  // 74 bytes at level M need version 5: 37 modules a side.
  assert.equal(rows.length, 37);
  const finder = [
    [1, 1, 1, 1, 1, 1, 1],
    [1, 0, 0, 0, 0, 0, 1],
    [1, 0, 1, 1, 1, 0, 1],
    [1, 0, 1, 1, 1, 0, 1],
    [1, 0, 1, 1, 1, 0, 1],
    [1, 0, 0, 0, 0, 0, 1],
    [1, 1, 1, 1, 1, 1, 1],
  ];
  for (let r = 0; r < 7; r += 1) {
    assert.deepEqual(rows[r].slice(0, 7).map(Number), finder[r]);
    assert.deepEqual(rows[r].slice(30, 37).map(Number), finder[r]);
  }
  assert.ok(qrMatrix('x'.repeat(331)).length > rows.length);
});

test('the host gets an SVG data URL, and nothing for no text', () => {
  const { url } = generateHostQR({ text: 'BCD\n002' });
  assert.match(url, /^data:image\/svg\+xml;utf8,/);
  const svg = decodeURIComponent(url.slice(url.indexOf(',') + 1));
  assert.match(svg, /^<svg xmlns="http:\/\/www.w3.org\/2000\/svg" viewBox="0 0 29 29"/);
  assert.equal(qrSvg([[true]]), qrSvg([[true]]));
  assert.deepEqual(generateHostQR({}), { url: '' });
  assert.deepEqual(generateHostQR({ text: 42 }), { url: '' });
});
