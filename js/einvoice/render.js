// An invoice drawn as a paginated A4 PDF: heading, seller and buyer, the lines, the tax
// breakdown, the totals and the payment details, in the words of the language asked for.
import { labelsFor } from './labels.js';
import { FONTS, LATIN, PdfWriter, textUnits, textWidth, winAnsiCode } from './pdf.js';

const WIDTH = 595.28;
const HEIGHT = 841.89;
const MARGIN = 50;
const BOTTOM = 60;
const GREY = { red: 0.4, green: 0.4, blue: 0.4 };
const RULE = { red: 0.75, green: 0.75, blue: 0.75 };

class Writer {
  constructor(pdf) {
    this.pdf = pdf;
    this.regular = FONTS.regular;
    this.bold = FONTS.bold;
    this.pages = [];
    this.newPage();
  }

  newPage() {
    this.page = this.pdf.addPage(WIDTH, HEIGHT);
    this.pages.push(this.page);
    this.y = HEIGHT - MARGIN;
  }

  // Characters the standard fonts cannot show become '?', so no text stops the rendering.
  clean(text) {
    const spaced = String(text ?? '').replace(/[\r\n\t]+/g, ' ');
    if (LATIN.test(spaced)) return spaced;
    let out = '';
    for (let i = 0; i < spaced.length; i++) {
      const code = spaced.charCodeAt(i);
      if (winAnsiCode(code) !== undefined) {
        out += spaced[i];
        continue;
      }
      out += '?';
      // A character beyond the basic plane is one '?', not one for each of its halves.
      const next = spaced.charCodeAt(i + 1);
      if (code >= 0xd800 && code <= 0xdbff && next >= 0xdc00 && next <= 0xdfff) i++;
    }
    return out;
  }

  width(text, size, bold = false) {
    return textWidth(bold ? this.bold : this.regular, this.clean(text), size);
  }

  room(height) {
    if (this.y - height < BOTTOM) this.newPage();
  }

  text(text, x, size = 9, { bold = false, color, right = false } = {}) {
    const clean = this.clean(text);
    if (!clean) return;
    const font = bold ? this.bold : this.regular;
    const at = right ? x - textWidth(font, clean, size) : x;
    this.page.drawText(clean, { x: at, y: this.y, size, font, color });
  }

  // The words of `text` in lines no wider than `width`. Widths add up (no kerning), so each word
  // is measured once.
  wrap(text, width, size, bold = false) {
    const font = bold ? this.bold : this.regular;
    const space = textUnits(font, ' ');
    const lines = [];
    let line = '';
    let units = 0;
    for (const word of this.clean(text).split(' ')) {
      if (!word) continue;
      const wordUnits = textUnits(font, word);
      if (!line) {
        line = word;
        units = wordUnits;
      } else if (((units + space + wordUnits) * size) / 1000 <= width) {
        line += ` ${word}`;
        units += space + wordUnits;
      } else {
        lines.push(line);
        line = word;
        units = wordUnits;
      }
    }
    if (line) lines.push(line);
    return lines.length ? lines : [''];
  }

  rule() {
    this.page.drawLine({ start: { x: MARGIN, y: this.y }, end: { x: WIDTH - MARGIN, y: this.y }, thickness: 0.5, color: RULE });
  }
}

function partyLines(party, words) {
  if (!party) return [];
  const lines = [party.name, ...(party.address ?? [])];
  if (party.vatId) lines.push(`${words.vatId} ${party.vatId}`);
  if (party.email) lines.push(party.email);
  return lines.filter(Boolean);
}

export async function renderInvoice(invoice, language) {
  const labels = labelsFor(language);
  const w = labels.words;
  const money = (v) => (v === undefined ? '' : [labels.number(v), invoice.currency].filter(Boolean).join(' '));
  const pdf = new PdfWriter({ title: `${w.invoice} ${invoice.number ?? ''}`.trim(), creator: 'Papyrant', producer: 'Papyrant' });
  const out = new Writer(pdf);
  const right = WIDTH - MARGIN;
  const credit = invoice.typeCode === '381' || /credit/i.test(invoice.syntax ?? '');

  // The seller's letterhead: its name, VAT ID and account head the page, as on a printed
  // invoice, so that the page's first lines tell whose invoice it is (the library files
  // documents by their first lines, and every rendered invoice shares the lines below).
  const sellerName = out.wrap(invoice.seller?.name ?? '', right - MARGIN, 14, true).filter(Boolean);
  for (const part of sellerName) {
    out.text(part, MARGIN, 14, { bold: true });
    out.y -= 17;
  }
  const stated = [
    invoice.seller?.vatId && `${w.vatId} ${invoice.seller.vatId}`,
    invoice.payment?.iban && `${w.iban} ${invoice.payment.iban}`,
  ].filter(Boolean);
  if (stated.length) {
    out.text(stated.join('   '), MARGIN, 9, { color: GREY });
    out.y -= 12;
  }
  if (sellerName.length || stated.length) out.y -= 16;

  // Heading.
  out.text(credit ? w.creditNote : w.invoice, MARGIN, 20, { bold: true });
  out.y -= 28;
  for (const [label, value] of [
    [w.number, invoice.number],
    [w.date, labels.date(invoice.issueDate)],
    [w.due, labels.date(invoice.dueDate)],
  ]) {
    if (!value) continue;
    out.text(label, MARGIN, 9, { color: GREY });
    out.text(value, MARGIN + 110, 9);
    out.y -= 13;
  }
  out.y -= 10;

  // Seller and buyer side by side.
  const seller = partyLines(invoice.seller, w);
  const buyer = partyLines(invoice.buyer, w);
  out.text(w.seller, MARGIN, 9, { bold: true });
  out.text(w.buyer, WIDTH / 2, 9, { bold: true });
  out.y -= 13;
  const sellerWrapped = seller.flatMap((l) => out.wrap(l, WIDTH / 2 - MARGIN - 10, 9));
  const buyerWrapped = buyer.flatMap((l) => out.wrap(l, WIDTH / 2 - MARGIN, 9));
  for (let i = 0; i < Math.max(sellerWrapped.length, buyerWrapped.length); i++) {
    out.room(12);
    if (sellerWrapped[i]) out.text(sellerWrapped[i], MARGIN, 9);
    if (buyerWrapped[i]) out.text(buyerWrapped[i], WIDTH / 2, 9);
    out.y -= 12;
  }
  out.y -= 14;

  // The lines.
  const cols = { pos: MARGIN, desc: MARGIN + 30, qty: 330, price: 410, rate: 450, net: right };
  const header = () => {
    out.room(30);
    out.text(w.pos, cols.pos, 8, { bold: true });
    out.text(w.description, cols.desc, 8, { bold: true });
    out.text(w.quantity, cols.qty, 8, { bold: true, right: true });
    out.text(w.price, cols.price, 8, { bold: true, right: true });
    out.text(w.rate, cols.rate + 30, 8, { bold: true, right: true });
    out.text(w.net, cols.net, 8, { bold: true, right: true });
    out.y -= 5;
    out.rule();
    out.y -= 11;
  };
  header();
  invoice.lines.forEach((line, index) => {
    const wrapped = out.wrap(line.name, cols.qty - cols.desc - 50, 8);
    if (out.y - wrapped.length * 10 < BOTTOM) {
      out.newPage();
      header();
    }
    out.text(line.id ?? String(index + 1), cols.pos, 8);
    out.text(`${labels.number(line.quantity, 0)} ${line.unit ?? ''}`.trim(), cols.qty, 8, { right: true });
    out.text(labels.number(line.price), cols.price, 8, { right: true });
    out.text(line.rate !== undefined ? `${labels.number(line.rate, 0)} %` : '', cols.rate + 30, 8, { right: true });
    out.text(labels.number(line.net), cols.net, 8, { right: true });
    for (const part of wrapped) {
      out.text(part, cols.desc, 8);
      out.y -= 10;
    }
    out.y -= 2;
  });
  out.rule();
  out.y -= 20;

  // Tax breakdown.
  if (invoice.taxes.length) {
    out.room(30 + invoice.taxes.length * 12);
    out.text(w.taxes, MARGIN, 9, { bold: true });
    out.y -= 13;
    for (const tax of invoice.taxes) {
      out.room(12);
      out.text(`${labels.number(tax.rate ?? '0', 0)} %${tax.category ? ` (${tax.category})` : ''}`, MARGIN, 9);
      out.text(`${w.base} ${money(tax.base)}`, 330, 9, { right: true });
      out.text(`${w.taxAmount} ${money(tax.amount)}`, right, 9, { right: true });
      out.y -= 12;
    }
    out.y -= 12;
  }

  // Totals.
  const t = invoice.totals;
  const totals = [
    [w.lineNet, t.lineNet],
    [w.netTotal, t.net],
    [w.taxTotal, t.tax],
    [w.gross, t.gross, true],
    [w.prepaid, t.prepaid !== undefined && Number(t.prepaid) !== 0 ? t.prepaid : undefined],
    [w.payable, t.due, true],
  ].filter(([, value]) => value !== undefined);
  out.room(totals.length * 14 + 10);
  for (const [label, value, strong] of totals) {
    out.text(label, 330, 9, { bold: strong });
    out.text(money(value), right, 9, { bold: strong, right: true });
    out.y -= 14;
  }
  out.y -= 14;

  // Payment details and notes.
  const p = invoice.payment ?? {};
  const payment = [
    [w.holder, p.holder],
    [w.iban, p.iban],
    [w.bic, p.bic],
    [w.reference, p.reference],
    [w.terms, p.terms],
  ].filter(([, value]) => value);
  if (payment.length) {
    out.room(16);
    out.text(w.payment, MARGIN, 9, { bold: true });
    out.y -= 13;
    for (const [label, value] of payment) {
      const wrapped = out.wrap(value, right - MARGIN - 120, 9);
      out.room(12 * wrapped.length);
      out.text(label, MARGIN, 9, { color: GREY });
      for (const part of wrapped) {
        out.text(part, MARGIN + 120, 9);
        out.y -= 12;
      }
    }
    out.y -= 12;
  }
  const notes = (invoice.notes ?? []).slice(0, 20);
  if (notes.length) {
    out.room(16);
    out.text(w.notes, MARGIN, 9, { bold: true });
    out.y -= 13;
    for (const note of notes)
      for (const part of out.wrap(note, right - MARGIN, 8)) {
        out.room(11);
        out.text(part, MARGIN, 8);
        out.y -= 11;
      }
  }

  // Page numbers, once the count is known.
  out.pages.forEach((page, index) => {
    const label = `${w.page} ${index + 1} ${w.of} ${out.pages.length}`;
    page.drawText(out.clean(label), { x: right - out.width(label, 8), y: 30, size: 8, font: out.regular, color: GREY });
  });
  return pdf.save();
}
