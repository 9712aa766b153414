import { test } from 'node:test';
import assert from 'node:assert/strict';
import { cards, groupRows, tagRows } from '../dashboard/view.js';

test('a sum that leaves receipts without an exchange rate out says how many', () => {
  const strings = { WithoutRate: 'Not in the sums (no exchange rate): %@', Net: 'Net', Tax: 'Tax' };
  const summary = {
    strings,
    count: 3,
    gross: '119.00',
    net: '100.00',
    withoutRate: 1,
    credit: { gross: '238.00', net: '200.00', withoutRate: 0 },
    debit: { gross: '119.00', net: '100.00', withoutRate: 1 },
    tags: [{ title: 'Office', sum: '-119.00', withoutRate: 1 }],
  };
  const lines = Object.fromEntries(cards(summary).map((card) => [card.id, card.lines]));
  assert.ok(lines.total.includes('Not in the sums (no exchange rate): 1'));
  assert.ok(lines.debit.includes('Not in the sums (no exchange rate): 1'));
  assert.ok(!lines.credit.some((line) => line.startsWith('Not in the sums')), 'nothing said where nothing is left out');
  assert.equal(groupRows([{ title: 'IKEA', value: 119, sum: '119.00', withoutRate: 2 }])[0].withoutRate, 2);
  assert.equal(tagRows(summary)[0].withoutRate, 1);
});
