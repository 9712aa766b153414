// Entry of the sample-data script: hostSyncCreateFakeContent(count, language, taxRates, currency)
// answers {items, pdf}: change records of contacts, categories, tags and documents for a sample
// library's first transaction, and for every document the JSON form of its invoice, which the
// e-invoice script renders as the document's PDF. The same arguments give the same content.
import { wordsFor } from './words.js';

const MAX_COUNT = 100000;
const ID_ALPHABET = '0123456789abcdefghjkmnpqrtuvwxyz'; // the letters of the library's identifiers

// A small seeded generator (mulberry32), so that a library can be made again exactly.
function generator(seed) {
  let state = seed >>> 0;
  const next = () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  return {
    next,
    int: (low, high) => low + Math.floor(next() * (high - low + 1)),
    pick: (list) => list[Math.floor(next() * list.length)],
    id: () => Array.from({ length: 26 }, () => ID_ALPHABET[Math.floor(next() * 32)]).join(''),
  };
}

const cents = (value) => Math.round(value * 100);
const money = (centValue) => (centValue / 100).toFixed(2);

function dayNumber(date) {
  return date.getUTCFullYear() * 10000 + (date.getUTCMonth() + 1) * 100 + date.getUTCDate();
}

function iso(date) {
  return date.toISOString().slice(0, 10);
}

// A German-form IBAN with a right check sum, from the generator.
function iban(random) {
  const account = Array.from({ length: 18 }, () => random.int(0, 9)).join('');
  let rest = 0;
  for (const digit of `${account}131400`) rest = (rest * 10 + Number(digit)) % 97;
  return `DE${String(98 - rest).padStart(2, '0')}${account}`;
}

export function createFakeContent(count, language, taxRates, currency) {
  const total = Math.max(0, Math.min(MAX_COUNT, Math.floor(Number(count) || 0)));
  const code = typeof currency === 'string' && /^[A-Z]{3}$/.test(currency) ? currency : 'EUR';
  const rates = (Array.isArray(taxRates) ? taxRates : []).map(Number).filter((r) => Number.isFinite(r) && r >= 0 && r < 100);
  const words = wordsFor(language);
  const random = generator(0x5eed ^ total);
  const items = [];

  const contacts = words.companies.map((title, i) => ({
    _id: random.id(),
    _type: 'contact',
    title,
    ...(i % 3 === 0 ? {} : { iban: iban(random) }),
  }));
  const categories = words.categories.map((title) => ({ _id: random.id(), _type: 'category', title }));
  const tags = words.tags.map((title) => ({ _id: random.id(), _type: 'tag', title }));
  items.push(...contacts, ...categories, ...tags);

  const pdf = [];
  const today = Date.UTC(2026, 0, 1);
  for (let i = 0; i < total; i++) {
    const contact = random.pick(contacts);
    const rate = rates.length ? random.pick(rates) : 0;
    const date = new Date(today - random.int(0, 730) * 86400000);
    const lines = Array.from({ length: random.int(1, 4) }, () => {
      const quantity = random.int(1, 5);
      const price = random.int(100, 25000);
      return { name: random.pick(words.items), quantity, price, net: quantity * price };
    });
    const net = lines.reduce((sum, line) => sum + line.net, 0);
    const tax = Math.round((net * rate) / 100);
    const gross = net + tax;
    const number = `${date.getUTCFullYear()}-${String(i + 1).padStart(5, '0')}`;
    const id = random.id();
    const doc = {
      _id: id,
      _type: 'doc',
      title: `${words.invoice} ${number} ${contact.title}`,
      date: dayNumber(date),
      gross: Number(money(gross)),
      currency: code,
      contact: contact._id,
      category: random.pick(categories)._id,
      tags: random.next() < 0.4 ? { [random.pick(tags)._id]: true } : {},
      created: Math.floor(date.getTime() / 1000),
    };
    if (tax) {
      doc.tax = Number(money(tax));
      doc.taxDetails = { [String(rate)]: Number(money(tax)) };
    }
    if (contact.iban) doc.iban = contact.iban;
    items.push(doc);
    pdf.push({
      id,
      number,
      date: iso(date),
      dueDate: iso(new Date(date.getTime() + 14 * 86400000)),
      currency: code,
      seller: { name: contact.title, address: [`${random.pick(words.streets)} ${random.int(1, 99)}`, `${random.int(10000, 99999)} ${random.pick(words.cities)}`] },
      buyer: { name: words.buyer },
      lines: lines.map((line) => ({ name: line.name, quantity: String(line.quantity), price: money(line.price), net: money(line.net), rate: String(rate) })),
      taxes: [{ rate: String(rate), base: money(net), amount: money(tax) }],
      totals: { net: money(net), tax: money(tax), gross: money(gross), due: money(gross) },
      payment: contact.iban ? { iban: contact.iban } : {},
    });
  }
  return { items, pdf };
}

globalThis.hostSyncCreateFakeContent = (count, language, taxRates, currency) => {
  try {
    return createFakeContent(count, language, taxRates, currency);
  } catch (error) {
    if (typeof globalThis.nativeLogInfo === 'function') globalThis.nativeLogInfo(2, 'sampledata', `hostSyncCreateFakeContent failed: ${error?.message ?? error}`);
    return null;
  }
};
