import { test } from 'node:test';
import assert from 'node:assert/strict';
import { findAmounts, findPercents } from '../features/amounts.js';

test('amount forms are read as the same number', () => {
  const cases = [
    ['1.234,56', [1234.56]],
    ['1,234.56', [1234.56]],
    ['1 234,56', [1234.56]],
    ["1'234.56", [1234.56]],
    ['1\u00a0234,56 €', [1234.56]],
    ['1234,56', [1234.56]],
    ['12.345.678,90', [12345678.9]],
    ['-8,79', [-8.79]],
    ['\u22128,79', [-8.79]],
    ['100,00-', [-100]],
    ['(35,13 €)', [35.13]],
    ['EUR 12', [12]],
    ['12,- €', [12]],
    ['Summe 12,50 und 7,00', [12.5, 7]],
  ];
  for (const [text, expected] of cases) {
    assert.deepEqual(findAmounts(text).map((a) => a.value), expected, text);
  }
});

test('numbers that are no amounts are left alone', () => {
  for (const text of ['05.03.2018', '2018-03-05', '3,3333', '1.234.56', '1,234', '163,16183,14', 'DE89 3704 0044', '12 Stk', '1.12244', '19,00 %', '7.00%']) {
    assert.deepEqual(findAmounts(text), [], text);
  }
});

test('percentages with and without decimals', () => {
  assert.deepEqual(findPercents('19 % und 7% sowie 5,5 % oder 20,0%').map((p) => p.value), [19, 7, 5.5, 20]);
  assert.deepEqual(findPercents('100 %').map((p) => p.value), []);
});
