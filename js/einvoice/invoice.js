// One invoice read from its XML by the EN 16931 business terms, whatever the syntax: the
// cross-industry invoice (CII, also in its 1.0 form) and UBL Invoice and CreditNote. The model is
// also what the JSON form describes and what the renderer draws.
import { InputError } from './bytes.js';
import { all, attr, first, parseXml, text, textAt } from './xml.js';
import { isValidIban } from '../features/iban.js';

const CII_NS = 'urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100';
const ZF1_NS = 'urn:ferd:CrossIndustryDocument:invoice:1p0';
const UBL_INVOICE_NS = 'urn:oasis:names:specification:ubl:schema:xsd:Invoice-2';
const UBL_CREDIT_NS = 'urn:oasis:names:specification:ubl:schema:xsd:CreditNote-2';

const AMOUNT = /^[+-]?(\d+(\.\d*)?|\.\d+)$/;

export function amount(value, what) {
  if (value === undefined || value === null || value === '') return undefined;
  const s = String(value).trim();
  if (!AMOUNT.test(s)) throw new InputError(`${what} is not a number: ${s.slice(0, 40)}`);
  return s;
}

function isoDate(value, format, what) {
  if (value === undefined) return undefined;
  const s = String(value).trim();
  let m;
  if ((format === undefined || format === '102') && (m = /^(\d{4})(\d{2})(\d{2})$/.exec(s))) return check(m, what, s);
  if ((m = /^(\d{4})-(\d{2})-(\d{2})(?:$|[TZ+\-\s])/.exec(s))) return check(m, what, s);
  throw new InputError(`${what} is not a date: ${s.slice(0, 40)}`);
}

function check(m, what, s) {
  const [y, mo, d] = [Number(m[1]), Number(m[2]), Number(m[3])];
  const date = new Date(Date.UTC(y, mo - 1, d));
  if (date.getUTCFullYear() !== y || date.getUTCMonth() !== mo - 1 || date.getUTCDate() !== d) throw new InputError(`${what} is not a date: ${s}`);
  return `${m[1]}-${m[2]}-${m[3]}`;
}

function joined(...parts) {
  return parts.filter((p) => p !== undefined && p !== '').join(' ');
}

const CURRENCY_CODE = /^[A-Z]{3}$/;

// The invoice currency: the code the invoice writes, else the one its amounts state most often
// (currencyID), else none, and the library's own applies; either fallback is said in a warning.
function invoiceCurrency(written, amounts, warnings) {
  const code = written?.trim().toUpperCase();
  if (code && CURRENCY_CODE.test(code)) return code;
  const counts = new Map();
  for (const node of amounts) {
    const stated = attr(node, 'currencyID')?.trim().toUpperCase();
    if (stated && CURRENCY_CODE.test(stated)) counts.set(stated, (counts.get(stated) ?? 0) + 1);
  }
  const [best] = [...counts].sort((a, b) => b[1] - a[1]);
  const what = code ? `The invoice currency code "${code.slice(0, 10)}" is not valid` : 'The invoice has no currency code';
  if (best) warnings.push(`${what}; its amounts state ${best[0]}`);
  else warnings.push(`${what}; the library's currency applies`);
  return best?.[0];
}

// The node whose currencyID is the invoice currency, else the one without, else the first.
function inCurrency(nodes, currency, valueOf = (n) => n) {
  return (
    nodes.find((n) => attr(valueOf(n), 'currencyID') === currency) ??
    nodes.find((n) => attr(valueOf(n), 'currencyID') === undefined) ??
    nodes[0]
  );
}

function ciiParty(party) {
  if (!party) return undefined;
  const address = first(party, 'PostalTradeAddress');
  return {
    name: textAt(party, 'Name'),
    address: [
      textAt(address, 'LineOne'),
      textAt(address, 'LineTwo'),
      textAt(address, 'LineThree'),
      joined(textAt(address, 'PostcodeCode'), textAt(address, 'CityName')),
      textAt(address, 'CountryID'),
    ].filter(Boolean),
    vatId: all(party, 'SpecifiedTaxRegistration', 'ID').map(text).find(Boolean),
    email: textAt(party, 'URIUniversalCommunication', 'URIID') ?? textAt(party, 'DefinedTradeContact', 'EmailURIUniversalCommunication', 'URIID'),
  };
}

function readCii(root, v1) {
  const header = first(root, v1 ? 'HeaderExchangedDocument' : 'ExchangedDocument');
  const trade = first(root, v1 ? 'SpecifiedSupplyChainTradeTransaction' : 'SupplyChainTradeTransaction');
  const agreement = first(trade, v1 ? 'ApplicableSupplyChainTradeAgreement' : 'ApplicableHeaderTradeAgreement');
  const settlement = first(trade, v1 ? 'ApplicableSupplyChainTradeSettlement' : 'ApplicableHeaderTradeSettlement');
  const sums = first(settlement, v1 ? 'SpecifiedTradeSettlementMonetarySummation' : 'SpecifiedTradeSettlementHeaderMonetarySummation');
  const warnings = [];
  const currency = invoiceCurrency(
    textAt(settlement, 'InvoiceCurrencyCode'),
    ['TaxTotalAmount', 'GrandTotalAmount', 'DuePayableAmount', 'TaxBasisTotalAmount'].flatMap((name) => all(sums, name)),
    warnings,
  );
  const dateNode = first(header, 'IssueDateTime', 'DateTimeString');
  const dueNode = first(settlement, 'SpecifiedTradePaymentTerms', 'DueDateDateTime', 'DateTimeString');
  const means = all(settlement, 'SpecifiedTradeSettlementPaymentMeans');
  const account = payeeAccount(means.map((m) => first(m, 'PayeePartyCreditorFinancialAccount')), 'IBANID');
  const lineItems = all(trade, 'IncludedSupplyChainTradeLineItem').map((item) => {
    const product = first(item, 'SpecifiedTradeProduct');
    const lineAgreement = first(item, v1 ? 'SpecifiedSupplyChainTradeAgreement' : 'SpecifiedLineTradeAgreement');
    const delivery = first(item, v1 ? 'SpecifiedSupplyChainTradeDelivery' : 'SpecifiedLineTradeDelivery');
    const lineSettlement = first(item, v1 ? 'SpecifiedSupplyChainTradeSettlement' : 'SpecifiedLineTradeSettlement');
    const quantity = first(delivery, v1 ? 'BilledQuantity' : 'BilledQuantity');
    return {
      id: textAt(item, 'AssociatedDocumentLineDocument', 'LineID'),
      name: joined(textAt(product, 'Name')) || textAt(product, 'Description') || '',
      quantity: amount(text(quantity), 'A line quantity'),
      unit: attr(quantity, 'unitCode'),
      price: amount(textAt(lineAgreement, 'NetPriceProductTradePrice', 'ChargeAmount'), 'A line price'),
      net: amount(
        textAt(lineSettlement, v1 ? 'SpecifiedTradeSettlementMonetarySummation' : 'SpecifiedTradeSettlementLineMonetarySummation', 'LineTotalAmount'),
        'A line amount',
      ),
      rate: amount(textAt(lineSettlement, 'ApplicableTradeTax', v1 ? 'ApplicablePercent' : 'RateApplicablePercent') ?? textAt(lineSettlement, 'ApplicableTradeTax', 'ApplicablePercent'), 'A line tax rate'),
    };
  });
  return {
    syntax: v1 ? 'ZUGFeRD 1.0' : 'CII',
    typeCode: textAt(header, 'TypeCode'),
    number: textAt(header, 'ID'),
    issueDate: isoDate(text(dateNode), attr(dateNode, 'format'), 'The issue date'),
    dueDate: isoDate(text(dueNode), attr(dueNode, 'format'), 'The due date'),
    currency,
    seller: ciiParty(first(agreement, 'SellerTradeParty')),
    buyer: ciiParty(first(agreement, 'BuyerTradeParty')),
    lines: lineItems,
    taxes: all(settlement, 'ApplicableTradeTax').map((tax) => ({
      rate: amount(textAt(tax, 'RateApplicablePercent') ?? textAt(tax, 'ApplicablePercent'), 'A tax rate'),
      base: amount(textAt(tax, 'BasisAmount'), 'A taxable amount'),
      amount: amount(textAt(tax, 'CalculatedAmount'), 'A tax amount'),
      category: textAt(tax, 'CategoryCode'),
    })),
    totals: {
      lineNet: amount(textAt(sums, 'LineTotalAmount'), 'The sum of the lines'),
      net: amount(textAt(sums, 'TaxBasisTotalAmount'), 'The net total'),
      tax: amount(text(inCurrency(all(sums, 'TaxTotalAmount'), currency)), 'The tax total'),
      gross: amount(textAt(sums, 'GrandTotalAmount'), 'The grand total'),
      prepaid: amount(textAt(sums, 'TotalPrepaidAmount'), 'The prepaid amount'),
      due: amount(textAt(sums, 'DuePayableAmount'), 'The amount due'),
    },
    payment: {
      iban: textAt(account, 'IBANID'),
      holder: textAt(account, 'AccountName'),
      bic: means.map((m) => textAt(m, 'PayeeSpecifiedCreditorFinancialInstitution', 'BICID')).find(Boolean),
      terms: textAt(settlement, 'SpecifiedTradePaymentTerms', 'Description'),
      reference: textAt(settlement, 'PaymentReference'),
    },
    notes: all(header, 'IncludedNote').map((n) => textAt(n, 'Content')).filter(Boolean),
    warnings,
  };
}

// The payee's account among the payment means, in document order: the first whose number is a
// valid IBAN (an earlier means may carry a proprietary id of the same shape), else the first
// that has a number at all.
function payeeAccount(accounts, idName) {
  const numbered = accounts.filter((a) => textAt(a, idName));
  return numbered.find((a) => isValidIban(textAt(a, idName))) ?? numbered[0];
}

function ublParty(party) {
  const p = first(party, 'Party');
  if (!p) return undefined;
  const address = first(p, 'PostalAddress');
  return {
    name: textAt(p, 'PartyLegalEntity', 'RegistrationName') ?? textAt(p, 'PartyName', 'Name'),
    address: [
      textAt(address, 'StreetName'),
      textAt(address, 'AdditionalStreetName'),
      joined(textAt(address, 'PostalZone'), textAt(address, 'CityName')),
      textAt(address, 'Country', 'IdentificationCode'),
    ].filter(Boolean),
    vatId: textAt(p, 'PartyTaxScheme', 'CompanyID'),
    email: textAt(p, 'Contact', 'ElectronicMail') ?? textAt(p, 'EndpointID'),
  };
}

function readUbl(root, credit) {
  const sums = first(root, 'LegalMonetaryTotal');
  const warnings = [];
  const currency = invoiceCurrency(
    textAt(root, 'DocumentCurrencyCode'),
    [
      ...all(root, 'TaxTotal', 'TaxAmount'),
      ...['TaxInclusiveAmount', 'PayableAmount', 'TaxExclusiveAmount', 'LineExtensionAmount'].flatMap((name) => all(sums, name)),
    ],
    warnings,
  );
  const taxTotal = inCurrency(all(root, 'TaxTotal'), currency, (t) => first(t, 'TaxAmount'));
  const means = all(root, 'PaymentMeans');
  const account = payeeAccount(means.map((m) => first(m, 'PayeeFinancialAccount')), 'ID');
  const lineName = credit ? 'CreditNoteLine' : 'InvoiceLine';
  return {
    syntax: credit ? 'UBL CreditNote' : 'UBL Invoice',
    typeCode: textAt(root, credit ? 'CreditNoteTypeCode' : 'InvoiceTypeCode'),
    number: textAt(root, 'ID'),
    issueDate: isoDate(textAt(root, 'IssueDate'), 'iso', 'The issue date'),
    dueDate: isoDate(textAt(root, 'DueDate') ?? means.map((m) => textAt(m, 'PaymentDueDate')).find(Boolean), 'iso', 'The due date'),
    currency,
    seller: ublParty(first(root, 'AccountingSupplierParty')),
    buyer: ublParty(first(root, 'AccountingCustomerParty')),
    lines: all(root, lineName).map((line) => {
      const quantity = first(line, credit ? 'CreditedQuantity' : 'InvoicedQuantity');
      return {
        id: textAt(line, 'ID'),
        name: textAt(line, 'Item', 'Name') ?? textAt(line, 'Item', 'Description') ?? '',
        quantity: amount(text(quantity), 'A line quantity'),
        unit: attr(quantity, 'unitCode'),
        price: amount(textAt(line, 'Price', 'PriceAmount'), 'A line price'),
        net: amount(textAt(line, 'LineExtensionAmount'), 'A line amount'),
        rate: amount(textAt(line, 'Item', 'ClassifiedTaxCategory', 'Percent'), 'A line tax rate'),
      };
    }),
    taxes: all(taxTotal, 'TaxSubtotal').map((sub) => ({
      rate: amount(textAt(sub, 'TaxCategory', 'Percent') ?? textAt(sub, 'Percent'), 'A tax rate'),
      base: amount(textAt(sub, 'TaxableAmount'), 'A taxable amount'),
      amount: amount(textAt(sub, 'TaxAmount'), 'A tax amount'),
      category: textAt(sub, 'TaxCategory', 'ID'),
    })),
    totals: {
      lineNet: amount(textAt(sums, 'LineExtensionAmount'), 'The sum of the lines'),
      net: amount(textAt(sums, 'TaxExclusiveAmount'), 'The net total'),
      tax: amount(text(first(taxTotal, 'TaxAmount')), 'The tax total'),
      gross: amount(textAt(sums, 'TaxInclusiveAmount'), 'The grand total'),
      prepaid: amount(textAt(sums, 'PrepaidAmount'), 'The prepaid amount'),
      due: amount(textAt(sums, 'PayableAmount'), 'The amount due'),
    },
    payment: {
      iban: textAt(account, 'ID'),
      holder: textAt(account, 'Name'),
      bic: textAt(account, 'FinancialInstitutionBranch', 'ID'),
      terms: textAt(root, 'PaymentTerms', 'Note'),
      reference: means.map((m) => textAt(m, 'PaymentID')).find(Boolean),
    },
    notes: all(root, 'Note').map(text).filter(Boolean),
    warnings,
  };
}

// The invoice in the XML text, or an InputError that says why there is none.
export function readInvoiceXml(xml) {
  const root = parseXml(xml);
  let invoice;
  if (root.name === 'CrossIndustryInvoice' && root.namespace === CII_NS) invoice = readCii(root.node, false);
  else if (root.name === 'CrossIndustryDocument' && root.namespace === ZF1_NS) invoice = readCii(root.node, true);
  else if (root.name === 'Invoice' && root.namespace === UBL_INVOICE_NS) invoice = readUbl(root.node, false);
  else if (root.name === 'CreditNote' && root.namespace === UBL_CREDIT_NS) invoice = readUbl(root.node, true);
  else throw new InputError(`The XML is not an invoice (root element ${root.name}${root.namespace ? ` in ${root.namespace}` : ''})`);
  return checked(invoice);
}

// Values an invoice cannot go without: an invoice lacking one is refused rather than guessed. A
// missing currency code is none of them: the amounts are still the invoice's (see invoiceCurrency).
export function checked(invoice) {
  if (!invoice.issueDate) throw new InputError('The invoice has no issue date');
  if (invoice.totals.gross === undefined) throw new InputError('The invoice has no grand total');
  return invoice;
}

function num(s) {
  return s === undefined ? undefined : Number(s);
}

// The values the host applies to the document ("info").
export function invoiceInfo(invoice) {
  const taxes = invoice.taxes.filter((t) => t.rate !== undefined);
  const rates = [...new Set(taxes.map((t) => Number(t.rate)))];
  const info = {
    date: Number(invoice.issueDate.replaceAll('-', '')),
    gross: num(invoice.totals.gross),
    taxes: taxes.map((t) => [Number(t.rate), num(t.amount) ?? 0]),
    taxRates: rates,
    ocr: false,
    text: invoiceText(invoice),
  };
  if (invoice.currency) info.currency = invoice.currency;
  if (invoice.totals.tax !== undefined) info.tax = num(invoice.totals.tax);
  else if (taxes.length) info.tax = Math.round(taxes.reduce((s, t) => s + (num(t.amount) ?? 0), 0) * 100) / 100;
  if (rates.length === 1) info.taxRate = rates[0];
  // BT-84 may hold a domestic account number; only an IBAN goes on as one.
  const account = invoice.payment.iban?.replace(/\s+/g, '').toUpperCase();
  if (account && isIban(account)) info.iban = account;
  if (invoice.number) info.invoiceNumber = invoice.number;
  if (invoice.dueDate) info.dueDate = Number(invoice.dueDate.replaceAll('-', ''));
  if (invoice.totals.due !== undefined) info.due = num(invoice.totals.due);
  if (invoice.seller?.name) info.contact = { name: invoice.seller.name, vatId: invoice.seller.vatId, email: invoice.seller.email };
  if (invoice.typeCode) info.typeCode = invoice.typeCode;
  info.syntax = invoice.syntax;
  return info;
}

// A plain text of the invoice for the document's search text.
export function invoiceText(invoice) {
  const lines = [invoice.seller?.name, ...(invoice.seller?.address ?? []), invoice.number, invoice.issueDate, invoice.buyer?.name];
  for (const line of invoice.lines) lines.push(joined(line.name, line.quantity, line.net));
  lines.push(joined(invoice.totals.gross, invoice.currency), invoice.payment.iban);
  return lines.filter(Boolean).join('\n');
}

// The form of an IBAN (country, check digits, account). The XML is taken as written: a wrong
// check sum is the sender's, and a value of another form is a domestic account number.
export function isIban(text) {
  return /^[A-Z]{2}[0-9]{2}[A-Z0-9]{11,30}$/.test(text);
}
