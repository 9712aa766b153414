// What the dashboard page shows of a summary, as plain data: the page's DOM is built from it, and
// the node tests read it without a browser.

// Lines of a tax text ("12,00 EUR<br>-8,00 USD<br>"); the text is never put into the page as HTML.
export function taxLines(text) {
  return String(text ?? '')
    .split('<br>')
    .map((line) => line.trim())
    .filter((line) => line.length > 0);
}

// The line that says how many receipts a sum leaves out for want of an exchange rate; none when
// it leaves out none.
export function withoutRateLines(strings, count) {
  const n = Number(count) || 0;
  if (n <= 0) return [];
  return [String(strings.WithoutRate ?? 'Not in the sums (no exchange rate): %@').replace('%@', String(n))];
}

export function cards(summary) {
  const s = summary.strings ?? {};
  const side = (key) => summary[key] ?? {};
  const range = [summary.minDate, summary.maxDate].filter((d) => d).join(' – ');
  return [
    { id: 'info', title: s.Info ?? 'Info', value: String(summary.count ?? 0), lines: [range, summary.currency ?? ''].filter((l) => l) },
    { id: 'credit', title: s.Credit ?? 'Credit', value: side('credit').gross ?? '', lines: [`${s.Net ?? 'Net'} ${side('credit').net ?? ''}`, ...taxLines(side('credit').tax).map((l) => `${s.Tax ?? 'Tax'} ${l}`), ...withoutRateLines(s, side('credit').withoutRate)], count: side('credit').count ?? 0 },
    { id: 'debit', title: s.Debit ?? 'Debit', value: side('debit').gross ?? '', lines: [`${s.Net ?? 'Net'} ${side('debit').net ?? ''}`, ...taxLines(side('debit').tax).map((l) => `${s.Tax ?? 'Tax'} ${l}`), ...withoutRateLines(s, side('debit').withoutRate)], count: side('debit').count ?? 0 },
    { id: 'total', title: s.Combined ?? 'Combined', value: summary.gross ?? '', lines: [`${s.Net ?? 'Net'} ${summary.net ?? ''}`, ...taxLines(summary.tax).map((l) => `${s.Tax ?? 'Tax'} ${l}`), ...withoutRateLines(s, summary.withoutRate)] },
  ];
}

// A group list with each entry's share of the largest, for the bars behind the rows. Entries that
// "Others" holds ("next") are not shown one by one.
export function groupRows(entries) {
  const list = Array.isArray(entries) ? entries.filter((e) => e.mode !== 'next') : [];
  const largest = Math.max(0, ...list.map((e) => Math.abs(Number(e.value) || 0)));
  return list.map((e) => ({
    title: e.title ?? '',
    sum: e.sum ?? '',
    share: largest > 0 ? Math.abs(Number(e.value) || 0) / largest : 0,
    mode: e.mode ?? '',
    withoutRate: Number(e.withoutRate) || 0,
  }));
}

export function groups(summary) {
  const s = summary.strings ?? {};
  return [
    { id: 'categories-credit', title: s['Categories (Credit)'] ?? '', rows: groupRows(summary.credit?.category), side: 'credit' },
    { id: 'categories-debit', title: s['Categories (Debit)'] ?? '', rows: groupRows(summary.debit?.category), side: 'debit' },
    { id: 'contacts-credit', title: s['Contacts (Credit)'] ?? '', rows: groupRows(summary.credit?.contact), side: 'credit' },
    { id: 'contacts-debit', title: s['Contacts (Debit)'] ?? '', rows: groupRows(summary.debit?.contact), side: 'debit' },
  ];
}

export function chartData(summary) {
  const chart = summary.barChart ?? {};
  const items = Array.isArray(chart.items) ? chart.items : [];
  return {
    title: chart.title ?? '',
    labels: (chart.labels ?? []).map((l) => String(l)),
    credit: items.map((i) => Number(i.creditValue) || 0),
    debit: items.map((i) => Number(i.debitValue) || 0),
    revenue: items.map((i) => Number(i.revenueValue) || 0),
    tips: items.map((i) => ({ credit: i.creditSum ?? '', debit: i.debitSum ?? '', revenue: i.revenueTitle ?? '', withoutRate: withoutRateLines(summary.strings ?? {}, i.withoutRate)[0] ?? '' })),
  };
}

export function tagRows(summary) {
  return (Array.isArray(summary.tags) ? summary.tags : []).map((t) => ({
    title: t.title ?? '',
    credit: t.creditSum ?? '',
    debit: t.debitSum ?? '',
    sum: t.sum ?? '',
    withoutRate: Number(t.withoutRate) || 0,
  }));
}
