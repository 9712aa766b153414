// The e-invoice script on the sample invoices and on hostile input.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import { execFileSync } from 'node:child_process';
import { deflateSync } from 'node:zlib';
import path from 'node:path';
import { call, cases, host, lend, samples } from './einvoiceHost.js';

const cents = (x) => (x === null || x === undefined ? null : Math.round(Number(x) * 100));
const germanAmount = (text) => {
  const [whole, fraction = ''] = String(text).replace(/^\+/, '').split('.');
  return `${whole.replace(/\B(?=(\d{3})+(?!\d))/g, '.')},${fraction.padEnd(2, '0')}`;
};
const day = (iso) => Number(iso.replaceAll('-', ''));

// The six scored fields of a sample against the values the script read.
function misses(expected, info, unscored = {}) {
  const found = [];
  const check = (field, ok) => !(field in unscored) && !ok && found.push(field);
  check('date', info.date === day(expected.date));
  check('gross', cents(info.gross) === cents(expected.gross));
  check('tax', cents(info.tax) === cents(expected.tax));
  check('iban', (info.iban ?? null) === (expected.iban?.replace(/\s+/g, '') ?? null));
  check('currency', info.currency === expected.currency);
  const rates = (list) => [...new Set(list.map(Number))].sort((a, b) => a - b).join(',');
  check('taxRates', rates(info.taxRates ?? []) === rates(expected.taxRates));
  return found;
}

test('every XML sample is read with its values and rendered as a PDF', async () => {
  const { context } = await host();
  const failures = [];
  const folder = mkdtempSync(path.join(os.tmpdir(), 'einvoice-'));
  for (const c of cases('einvoice-xml')) {
    const { answer, rejected } = await call(context, 'hostAsyncPdfFromXmlBin', lend(readFileSync(path.join(samples, c.file))), 'de');
    if (rejected) {
      failures.push(`${c.file}: ${rejected}`);
      continue;
    }
    const wrong = misses(c.expected, answer.info, c.unscored ?? {});
    if (wrong.length) failures.push(`${c.file}: ${wrong.join(', ')}`);
    const file = path.join(folder, 'invoice.pdf');
    writeFileSync(file, Buffer.from(answer.pdfData, 'base64'));
    try {
      execFileSync('qpdf', ['--check', file], { stdio: 'pipe' });
    } catch {
      failures.push(`${c.file}: qpdf --check fails`);
    }
    if (!execFileSync('pdftotext', [file, '-']).toString().includes(germanAmount(c.expected.gross)))
      failures.push(`${c.file}: gross ${c.expected.gross} not in the text`);
  }
  rmSync(folder, { recursive: true, force: true });
  assert.deepEqual(failures, []);
});

test('every PDF with an embedded invoice is read with the values of its XML', async () => {
  const { context } = await host();
  const failures = [];
  for (const c of cases('einvoice-pdf')) {
    const { answer, rejected } = await call(context, 'hostAsyncParseZugferdPdfBin', lend(readFileSync(path.join(samples, c.file))));
    if (rejected) failures.push(`${c.file}: ${rejected}`);
    else if (misses(c.expected, answer.info, c.unscored ?? {}).length) failures.push(`${c.file}: ${misses(c.expected, answer.info).join(', ')}`);
  }
  assert.deepEqual(failures, []);
});

test('broken and non-invoice samples are refused with a reason', async () => {
  const { context } = await host();
  for (const c of cases('einvoice-bad')) {
    const bytes = readFileSync(path.join(samples, c.file));
    const name = c.file.endsWith('.pdf') ? 'hostAsyncParseZugferdPdfBin' : 'hostAsyncPdfFromXmlBin';
    const { answer, rejected } = await call(context, name, lend(bytes), 'en');
    assert.equal(answer, undefined, c.file);
    assert.match(rejected, /\w{4,}/, c.file);
  }
});

const cii = (body) => `<?xml version="1.0" encoding="UTF-8"?>
<rsm:CrossIndustryInvoice xmlns:rsm="urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100"
  xmlns:ram="urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:100"
  xmlns:udt="urn:un:unece:uncefact:data:standard:UnqualifiedDataType:100">${body}</rsm:CrossIndustryInvoice>`;

const minimal = cii(`<rsm:ExchangedDocument><ram:ID>R-1</ram:ID><ram:TypeCode>380</ram:TypeCode>
  <ram:IssueDateTime><udt:DateTimeString format="102">20240131</udt:DateTimeString></ram:IssueDateTime></rsm:ExchangedDocument>
  <rsm:SupplyChainTradeTransaction><ram:ApplicableHeaderTradeAgreement><ram:SellerTradeParty><ram:Name>Müller &amp; Söhne</ram:Name></ram:SellerTradeParty></ram:ApplicableHeaderTradeAgreement>
  <ram:ApplicableHeaderTradeSettlement><ram:InvoiceCurrencyCode>EUR</ram:InvoiceCurrencyCode>
  <ram:SpecifiedTradeSettlementHeaderMonetarySummation><ram:TaxTotalAmount currencyID="EUR">19.00</ram:TaxTotalAmount>
  <ram:GrandTotalAmount>119.00</ram:GrandTotalAmount></ram:SpecifiedTradeSettlementHeaderMonetarySummation>
  </ram:ApplicableHeaderTradeSettlement></rsm:SupplyChainTradeTransaction>`);

test('hostile or empty XML is refused before anything is expanded or read', async () => {
  const { context } = await host();
  const laughs = `<?xml version="1.0"?><!DOCTYPE lolz [<!ENTITY lol "lol"><!ENTITY lol2 "&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;">
<!ENTITY lol3 "&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;"><!ENTITY lol9 "&lol3;&lol3;&lol3;&lol3;&lol3;">]><lolz>&lol9;</lolz>`;
  const external = minimal.replace('<rsm:Cross', '<!DOCTYPE x SYSTEM "file:///etc/passwd"><rsm:Cross');
  const big = Buffer.alloc(50 * 1024 * 1024, 0x20);
  Buffer.from(minimal).copy(big);
  let asked = 0;
  const counted = { ...lend(big), getChunk: () => (asked++, null) };
  const rows = [
    // input                                      reason
    [lend(Buffer.from(laughs)), /document type/],
    [lend(Buffer.from(external)), /document type/],
    [counted, /too large/],
    [lend(Buffer.from('<Order xmlns="urn:x"><ID>1</ID></Order>')), /not an invoice/],
    [lend(Buffer.from('<rsm:CrossIndustryInvoice>')), /not well-formed/],
    [lend(Buffer.from('<?xml version="1.0" encoding="UTF-8-W/O-BOM"?><a/>')), /declaration/],
    [lend(Buffer.from(minimal.replace('20240131', ''))), /issue date/],
    [lend(Buffer.from(minimal.replace('119.00', 'lots'))), /not a number/],
    [lend(Buffer.from([0x3c, 0x61, 0x3e, 0xc3, 0x28, 0x3c, 0x2f, 0x61, 0x3e])), /UTF-8/],
    // Overlong, a surrogate, beyond U+10FFFF, cut off at the end: each after a run of ASCII.
    ...[[0xc0, 0xbc], [0xed, 0xa0, 0x80], [0xf4, 0x90, 0x80, 0x80], [0xe2, 0x82]].map((bad) => [
      lend(Buffer.concat([Buffer.from('<a>text '), Buffer.from(bad)])),
      /UTF-8/,
    ]),
    [lend(Buffer.alloc(0)), /empty/],
    [undefined, /No XML/],
  ];
  for (const [input, reason] of rows) {
    const { answer, rejected } = await call(context, 'hostAsyncPdfFromXmlBin', input, 'en');
    assert.equal(answer, undefined);
    assert.match(rejected, reason);
  }
  assert.equal(asked, 0, 'the oversized XML was not read');
});

test('an invoice without a valid currency code keeps its values: the currency its amounts state, else none', async () => {
  const { context } = await host();
  const code = '<ram:InvoiceCurrencyCode>EUR</ram:InvoiceCurrencyCode>';
  const rows = [
    // written code                                          currency   tax
    [code.replace('EUR', ''), 'EUR', 19],
    [code.replace('EUR', 'euro'), 'EUR', 19],
    [code.replace('EUR', ' chf '), 'CHF', 19],
    ['', 'EUR', 19],
  ];
  for (const [written, currency, tax] of rows) {
    const { answer } = await call(context, 'hostAsyncPdfFromXmlBin', lend(Buffer.from(minimal.replace(code, written))), 'en');
    assert.deepEqual([answer?.info.currency, answer?.info.gross, answer?.info.tax], [currency, 119, tax], written);
  }
  const stated = minimal.replace(code, '').replace(' currencyID="EUR"', '');
  const { answer } = await call(context, 'hostAsyncPdfFromXmlBin', lend(Buffer.from(stated)), 'en');
  assert.equal(answer.info.currency, undefined);
  assert.deepEqual([answer.info.gross, answer.info.date], [119, 20240131]);
});

test('the payee account is the first payment means with a valid IBAN, in document order', async () => {
  const { context } = await host();
  const valid = 'DE89370400440532013000';
  const shaped = 'DE00123456781234567890'; // an IBAN's shape, a failing check sum: a proprietary id
  const ciiMeans = (ids) =>
    ids.map((id) => `<ram:SpecifiedTradeSettlementPaymentMeans><ram:TypeCode>58</ram:TypeCode><ram:PayeePartyCreditorFinancialAccount><ram:IBANID>${id}</ram:IBANID></ram:PayeePartyCreditorFinancialAccount></ram:SpecifiedTradeSettlementPaymentMeans>`).join('');
  const ubl = (ids) => `<?xml version="1.0" encoding="UTF-8"?>
<Invoice xmlns="urn:oasis:names:specification:ubl:schema:xsd:Invoice-2" xmlns:cac="urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2" xmlns:cbc="urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2">
<cbc:ID>U-1</cbc:ID><cbc:IssueDate>2024-01-31</cbc:IssueDate><cbc:DocumentCurrencyCode>EUR</cbc:DocumentCurrencyCode>
${ids.map((id) => `<cac:PaymentMeans><cbc:PaymentMeansCode>30</cbc:PaymentMeansCode><cac:PayeeFinancialAccount><cbc:ID>${id}</cbc:ID></cac:PayeeFinancialAccount></cac:PaymentMeans>`).join('')}
<cac:TaxTotal><cbc:TaxAmount currencyID="EUR">19.00</cbc:TaxAmount></cac:TaxTotal>
<cac:LegalMonetaryTotal><cbc:TaxExclusiveAmount currencyID="EUR">100.00</cbc:TaxExclusiveAmount><cbc:TaxInclusiveAmount currencyID="EUR">119.00</cbc:TaxInclusiveAmount><cbc:PayableAmount currencyID="EUR">119.00</cbc:PayableAmount></cac:LegalMonetaryTotal>
</Invoice>`;
  const settlement = '<ram:ApplicableHeaderTradeSettlement><ram:InvoiceCurrencyCode>EUR</ram:InvoiceCurrencyCode>';
  const rows = [
    // means in document order     payee IBAN
    [[shaped, valid], valid],
    [[valid, shaped], valid],
    [[shaped], shaped], // the only account is taken as written
  ];
  for (const [ids, iban] of rows) {
    for (const xml of [minimal.replace(settlement, settlement + ciiMeans(ids)), ubl(ids)]) {
      const { answer, rejected } = await call(context, 'hostAsyncPdfFromXmlBin', lend(Buffer.from(xml)), 'en');
      assert.equal(rejected, undefined);
      assert.equal(answer.info.iban, iban, `${xml.slice(40, 60)} ${ids}`);
    }
  }
});

// Shapes of valid XML the root element was once missed in, and hostile shapes that once made the
// parser backtrack for minutes: each is read in one pass (the test's own limit only guards
// against a hang).
test('the root element is found in one pass whatever the prolog and the start tag hold', { timeout: 60000 }, async () => {
  const { context } = await host();
  const rootTag = '<rsm:CrossIndustryInvoice xmlns:rsm="urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100"';
  const withRoot = (replacement) => minimal.replace(rootTag, replacement);
  const withAfterDeclaration = (prolog) => minimal.replace('?>\n', `?>\n${prolog}`);
  const rows = [
    // XML                                                                          why
    [withRoot(`${rootTag} `), 'a blank before the end of the root tag'],
    [minimal.replace('DataType:100">', 'DataType:100"\n\t >'), 'blanks and a line break before >'],
    [withRoot(`${rootTag}${' '.repeat(20000)}`), 'many blanks between the attributes'],
    [withAfterDeclaration('<!-- a comment with <tags> and > -->\n'.repeat(5000)), 'many comments before the root'],
    [withAfterDeclaration('<?pi x?>\n'.repeat(2000)), 'processing instructions before the root'],
    [withRoot(`${rootTag} note="${' '.repeat(512 * 1024)}"`), 'half a megabyte of blanks in a root attribute'],
    [minimal.replace('<ram:ID>R-1</ram:ID>', `<ram:ID><![CDATA[${'<?'.repeat(256 * 1024)}]]></ram:ID>`), 'half a megabyte of <? inside CDATA'],
  ];
  for (const [xml, why] of rows) {
    const { answer, rejected } = await call(context, 'hostAsyncPdfFromXmlBin', lend(Buffer.from(xml)), 'en');
    assert.equal(rejected, undefined, why);
    assert.equal(answer.info.gross, 119, why);
  }
});

// A small PDF whose catalogue lists one embedded file with the given name and bytes.
function pdfWithAttachment(name, bytes, { flate = true } = {}) {
  const stream = flate ? deflateSync(bytes) : Buffer.from(bytes);
  const objects = [
    `<< /Type /Catalog /Pages 2 0 R /Names << /EmbeddedFiles << /Names [(${name}) 4 0 R] >> >> /AF [4 0 R] >>`,
    '<< /Type /Pages /Kids [3 0 R] /Count 1 >>',
    '<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>',
    `<< /Type /Filespec /F (${name}) /UF (${name}) /AFRelationship /Alternative /EF << /F 5 0 R >> >>`,
  ];
  const parts = [Buffer.from('%PDF-1.7\n')];
  const offsets = [];
  let at = parts[0].length;
  const add = (buffer) => {
    parts.push(buffer);
    at += buffer.length;
  };
  objects.forEach((body, i) => {
    offsets.push(at);
    add(Buffer.from(`${i + 1} 0 obj\n${body}\nendobj\n`));
  });
  offsets.push(at);
  add(Buffer.from(`5 0 obj\n<< /Type /EmbeddedFile ${flate ? '/Filter /FlateDecode ' : ''}/Length ${stream.length} >>\nstream\n`));
  add(stream);
  add(Buffer.from('\nendstream\nendobj\n'));
  const xref = at;
  add(Buffer.from(`xref\n0 6\n0000000000 65535 f \n${offsets.map((o) => `${String(o).padStart(10, '0')} 00000 n \n`).join('')}`));
  add(Buffer.from(`trailer\n<< /Size 6 /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n`));
  return Buffer.concat(parts);
}

test('the embedded invoice of a PDF is found and hostile attachments are refused', async () => {
  const { context } = await host();
  const good = await call(context, 'hostAsyncParseZugferdPdfBin', lend(pdfWithAttachment('factur-x.xml', Buffer.from(minimal))));
  assert.equal(good.answer?.info.gross, 119);
  assert.equal(good.answer.info.contact.name, 'Müller & Söhne');
  const rows = [
    // PDF                                                                     reason
    [pdfWithAttachment('factur-x.xml', Buffer.from('\x89PNG\r\n\x1a\n not xml at all')), /not well-formed|no root/],
    [pdfWithAttachment('photo.png', Buffer.from('\x89PNG')), /no embedded invoice XML/],
    [pdfWithAttachment('factur-x.xml', Buffer.alloc(40 * 1024 * 1024, 0x20)), /too large/],
    [pdfWithAttachment('factur-x.xml', Buffer.from(minimal), { flate: false }).toString().replace('/Type /EmbeddedFile', '/Type /EmbeddedFile /Filter /LZWDecode'), /filter/],
    [Buffer.from('%PDF-1.4\n1 0 obj << /Type /Catalog >> endobj\ntrailer << /Root 1 0 R >>\n%%EOF'), /no embedded invoice|could not be read/],
    [Buffer.from('not a pdf'), /could not be read|no embedded/],
  ];
  for (const [pdf, reason] of rows) {
    const { answer, rejected } = await call(context, 'hostAsyncParseZugferdPdfBin', lend(Buffer.from(pdf)));
    assert.equal(answer, undefined);
    assert.match(rejected, reason);
  }
});

test('a rendered invoice is a valid PDF that shows its values in the language asked for', async () => {
  const { context } = await host();
  const invoice = {
    number: 'S-42', date: '2024-05-02', dueDate: '2024-05-16', currency: 'EUR',
    seller: { name: 'Bäckerei Körner', address: ['Hauptstraße 1', '10115 Berlin'] },
    buyer: { name: 'Kunde GmbH' },
    lines: Array.from({ length: 120 }, (_, i) => ({ name: `Brötchen Sorte ${i + 1}`, quantity: 1, price: '10.00', net: '10.00', rate: 7 })),
    taxes: [{ rate: 7, base: '1200.00', amount: '84.00' }],
    totals: { net: '1200.00', tax: '84.00', gross: '1284.00', due: '1284.00' },
    payment: { iban: 'DE89370400440532013000', bic: 'COBADEFFXXX' },
  };
  const { answer } = await call(context, 'hostAsyncPdfFromJson', invoice, 'de');
  const { answer: english } = await call(context, 'hostAsyncPdfFromJson', invoice, 'xx');
  const { rejected } = await call(context, 'hostAsyncPdfFromJson', { ...invoice, date: 'yesterday' }, 'de');
  assert.match(rejected, /issue date/);
  const textOf = (b64) => execFileSync('pdftotext', ['-layout', '-', '-'], { input: Buffer.from(b64, 'base64') }).toString();
  // Full pages are compressed (small ones are not), so the text below is read through both.
  assert.match(Buffer.from(answer.pdfData, 'base64').toString('latin1'), /\/FlateDecode/);
  const german = textOf(answer.pdfData);
  assert.match(german, /Gesamtbetrag brutto\s+1\.284,00 EUR/);
  assert.match(german, /Bäckerei Körner/);
  assert.match(german, /Seite 3 von 3/);
  assert.match(textOf(english.pdfData), /Total with VAT\s+1,284.00 EUR/);
  const folder = mkdtempSync(path.join(os.tmpdir(), 'einvoice-'));
  try {
    writeFileSync(path.join(folder, 'invoice.pdf'), Buffer.from(answer.pdfData, 'base64'));
    execFileSync('qpdf', ['--check', path.join(folder, 'invoice.pdf')]);
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});

test('a rendered invoice shows the characters of its encoding and marks each other one with a single ?', async () => {
  const { context } = await host();
  const invoice = {
    number: 'Ré-7', date: '2024-05-02', currency: 'EUR',
    seller: { name: 'Œuvre „Müller“ – 5 € ™ 😀 Ω' },
    buyer: { name: 'Kunde GmbH' },
    lines: [{ name: 'Beratung', quantity: 1, price: '100.00', net: '100.00', rate: 19 }],
    taxes: [{ rate: 19, base: '100.00', amount: '19.00' }],
    totals: { net: '100.00', tax: '19.00', gross: '119.00', due: '119.00' },
  };
  const { answer } = await call(context, 'hostAsyncPdfFromJson', invoice, 'de');
  const pdf = Buffer.from(answer.pdfData, 'base64');
  const text = execFileSync('pdftotext', ['-', '-'], { input: pdf }).toString();
  assert.equal(text.split('\n')[0].trim(), 'Œuvre „Müller“ – 5 € ™ ? ?');
  assert.match(execFileSync('pdfinfo', ['-'], { input: pdf }).toString(), /^Title:\s+Rechnung Ré-7$/m);
});

test('a rendered invoice opens with its seller, VAT ID and account: its first lines tell whose it is', async () => {
  const { context } = await host();
  const invoice = (name, vatId, iban) => ({
    number: 'S-1', date: '2024-05-02', currency: 'EUR',
    seller: { name, vatId, address: ['Hauptstraße 1', '10115 Berlin'] },
    buyer: { name: 'Kunde GmbH' },
    lines: [{ name: 'Beratung', quantity: 1, price: '100.00', net: '100.00', rate: 19 }],
    taxes: [{ rate: 19, base: '100.00', amount: '19.00' }],
    totals: { net: '100.00', tax: '19.00', gross: '119.00', due: '119.00' },
    payment: { iban },
  });
  const firstLines = async (data) => {
    const { answer } = await call(context, 'hostAsyncPdfFromJson', data, 'de');
    const text = execFileSync('pdftotext', ['-', '-'], { input: Buffer.from(answer.pdfData, 'base64') }).toString();
    return text.split('\n').map((l) => l.trim()).filter(Boolean).slice(0, 2);
  };
  const [name, stated] = await firstLines(invoice('Bäckerei Körner', 'DE123456789', 'DE89370400440532013000'));
  assert.equal(name, 'Bäckerei Körner');
  assert.match(stated, /^USt-IdNr\. DE123456789\s+IBAN DE89370400440532013000$/);
  const [other] = await firstLines(invoice('Gerüstbau Schmidt KG', undefined, undefined));
  assert.equal(other, 'Gerüstbau Schmidt KG');
});

