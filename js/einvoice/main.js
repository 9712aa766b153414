// Entry of the e-invoice script: the three promise-style global functions the host calls with
// resolve and reject first. A failure is a rejection with a reason the host logs; an answer
// always carries an invoice.
import { InputError, base64Encode, readLent } from './bytes.js';
import { embeddedInvoice, MAX_PDF_BYTES } from './embedded.js';
import { invoiceInfo, readInvoiceXml } from './invoice.js';
import { invoiceFromJson } from './json.js';
import { renderInvoice } from './render.js';
import { MAX_XML_BYTES, xmlText } from './xml.js';

const LEVEL = { error: 1, warning: 2, info: 4, debug: 16 };

function log(level, message) {
  if (typeof globalThis.nativeLogInfo === 'function') globalThis.nativeLogInfo(level, 'einvoice', message);
}

// What an invoice was read with in spite of a fault (an invalid currency code).
function logWarnings(invoice) {
  for (const warning of invoice.warnings ?? []) log(LEVEL.warning, warning);
  return invoice;
}

function settle(name, resolve, reject, work) {
  work().then(
    (answer) => resolve(answer),
    (error) => {
      const reason = error instanceof InputError ? error.message : `${name} failed: ${error?.message ?? error}`;
      log(LEVEL.warning, reason);
      reject(reason);
    },
  );
}

globalThis.hostAsyncPdfFromXmlBin = (resolve, reject, data, language) =>
  settle('hostAsyncPdfFromXmlBin', resolve, reject, async () => {
    const invoice = logWarnings(readInvoiceXml(xmlText(readLent(data, MAX_XML_BYTES, 'XML'))));
    const pdf = await renderInvoice(invoice, language);
    return { success: true, pdfData: base64Encode(pdf), info: invoiceInfo(invoice) };
  });

globalThis.hostAsyncPdfFromJson = (resolve, reject, json, language) =>
  settle('hostAsyncPdfFromJson', resolve, reject, async () => {
    const pdf = await renderInvoice(invoiceFromJson(json), language);
    return { success: true, pdfData: base64Encode(pdf) };
  });

globalThis.hostAsyncParseZugferdPdfBin = (resolve, reject, data) =>
  settle('hostAsyncParseZugferdPdfBin', resolve, reject, async () => {
    const attachment = await embeddedInvoice(readLent(data, MAX_PDF_BYTES, 'PDF'));
    const invoice = logWarnings(readInvoiceXml(xmlText(attachment.bytes)));
    return { success: true, attachment: attachment.name, info: invoiceInfo(invoice) };
  });
