// The JSON form of an invoice (as the sample-data script writes it) turned into the invoice
// model, every value checked for its type, so that the renderer only sees what it can draw.
import { InputError } from './bytes.js';
import { amount, checked } from './invoice.js';

const MAX_LINES = 5000;

function textOf(value, max = 500) {
  if (value === undefined || value === null) return undefined;
  if (typeof value !== 'string' && typeof value !== 'number') throw new InputError('A text of the invoice has the wrong type');
  return String(value).slice(0, max);
}

function money(value, what) {
  if (value === undefined || value === null) return undefined;
  if (typeof value !== 'string' && typeof value !== 'number') throw new InputError(`${what} has the wrong type`);
  return amount(typeof value === 'number' ? value.toFixed(Math.max(2, (String(value).split('.')[1] ?? '').length)) : value, what);
}

function date(value, what) {
  const s = textOf(value);
  if (s === undefined) return undefined;
  if (!/^\d{4}-\d{2}-\d{2}$/.test(s)) throw new InputError(`${what} is not a date (YYYY-MM-DD)`);
  return s;
}

function party(value) {
  if (!value || typeof value !== 'object') return undefined;
  return {
    name: textOf(value.name),
    address: Array.isArray(value.address) ? value.address.slice(0, 10).map((l) => textOf(l)).filter(Boolean) : [],
    vatId: textOf(value.vatId),
    email: textOf(value.email),
  };
}

export function invoiceFromJson(json) {
  if (!json || typeof json !== 'object' || Array.isArray(json)) throw new InputError('The invoice JSON is not an object');
  const lines = Array.isArray(json.lines) ? json.lines : [];
  if (lines.length > MAX_LINES) throw new InputError('The invoice has too many lines');
  const totals = json.totals && typeof json.totals === 'object' ? json.totals : {};
  const payment = json.payment && typeof json.payment === 'object' ? json.payment : {};
  return checked({
    syntax: 'JSON',
    typeCode: textOf(json.typeCode) ?? '380',
    number: textOf(json.number),
    issueDate: date(json.date, 'The issue date'),
    dueDate: date(json.dueDate, 'The due date'),
    currency: textOf(json.currency),
    seller: party(json.seller),
    buyer: party(json.buyer),
    lines: lines.map((line, i) => ({
      id: textOf(line?.id) ?? String(i + 1),
      name: textOf(line?.name) ?? '',
      quantity: money(line?.quantity, 'A line quantity'),
      unit: textOf(line?.unit, 10),
      price: money(line?.price, 'A line price'),
      net: money(line?.net, 'A line amount'),
      rate: money(line?.rate, 'A line tax rate'),
    })),
    taxes: (Array.isArray(json.taxes) ? json.taxes : []).slice(0, 50).map((tax) => ({
      rate: money(tax?.rate, 'A tax rate'),
      base: money(tax?.base, 'A taxable amount'),
      amount: money(tax?.amount, 'A tax amount'),
      category: textOf(tax?.category, 10),
    })),
    totals: {
      lineNet: money(totals.lineNet, 'The sum of the lines'),
      net: money(totals.net, 'The net total'),
      tax: money(totals.tax, 'The tax total'),
      gross: money(totals.gross, 'The grand total'),
      prepaid: money(totals.prepaid, 'The prepaid amount'),
      due: money(totals.due, 'The amount due'),
    },
    payment: {
      iban: textOf(payment.iban, 40),
      bic: textOf(payment.bic, 20),
      holder: textOf(payment.holder),
      terms: textOf(payment.terms),
      reference: textOf(payment.reference),
    },
    notes: Array.isArray(json.notes) ? json.notes.slice(0, 20).map((n) => textOf(n)).filter(Boolean) : [],
  });
}
