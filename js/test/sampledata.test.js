// The sample-data script, and its invoices through the e-invoice script as a sample library
// renders them.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createFakeContent } from '../sampledata/main.js';
import { call, host } from './einvoiceHost.js';

const ID = /^[0-9a-hjkmnp-rt-z]{26}$/;

test('sample content: valid records, one invoice per document, in the library currency and rates', () => {
  const { items, pdf } = createFakeContent(250, 'de', [7, 19], 'CHF');
  const docs = items.filter((r) => r._type === 'doc');
  assert.equal(docs.length, 250);
  assert.equal(pdf.length, 250);
  const ids = new Set(items.map((r) => r._id));
  assert.equal(ids.size, items.length, 'identifiers are unique');
  for (const record of items) assert.match(record._id, ID);
  for (const doc of docs) {
    assert.equal(doc.currency, 'CHF');
    assert.ok(ids.has(doc.contact) && ids.has(doc.category));
    for (const rate of Object.keys(doc.taxDetails ?? {})) assert.ok(['7', '19'].includes(rate));
    assert.ok(doc.date > 20230000 && doc.date < 20260200);
  }
  assert.deepEqual(new Set(pdf.map((p) => p.id)), new Set(docs.map((d) => d._id)));
  assert.ok(items.some((r) => r._type === 'contact' && r.title === 'Nordwind Bürobedarf'));
  assert.deepEqual(createFakeContent(250, 'de', [7, 19], 'CHF'), { items, pdf }, 'the same arguments give the same content');
});

test('sample content edge cases: no rates, unknown language, a count out of range', () => {
  const bare = createFakeContent(3, 'xx', [], 'EUR');
  assert.ok(bare.items.some((r) => r.title === 'Northwind Supplies'));
  assert.ok(bare.items.filter((r) => r._type === 'doc').every((d) => d.tax === undefined));
  assert.equal(createFakeContent(-5, 'en', [19], 'EUR').pdf.length, 0);
  assert.equal(createFakeContent('many', 'en', [19], 'EUR').pdf.length, 0);
});

test('the invoices of a sample library render as PDFs', async () => {
  const { context } = await host();
  const { pdf } = createFakeContent(5, 'en', [20], 'GBP');
  for (const invoice of pdf) {
    const { answer, rejected } = await call(context, 'hostAsyncPdfFromJson', invoice, 'en');
    assert.equal(rejected, undefined);
    assert.ok(Buffer.from(answer.pdfData, 'base64').subarray(0, 5).equals(Buffer.from('%PDF-')));
  }
});
