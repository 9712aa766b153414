import { test } from 'node:test';
import assert from 'node:assert/strict';
import { findDates, isoDate, fullYear } from '../features/dates.js';

const now = new Date('2026-06-01T12:00:00');
const iso = (text, options = {}) => findDates(text, { now, ...options }).map(isoDate);

test('date forms', () => {
  const cases = [
    ['05.03.2018', '2018-03-05'],
    ['5.3.2018', '2018-03-05'],
    ['5.3.18', '2018-03-05'],
    ['2018-03-05', '2018-03-05'],
    ['2018/03/05', '2018-03-05'],
    ['05/03/2018', '2018-03-05'],
    ['03/25/2018', '2018-03-25'],
    ['5. März 2018', '2018-03-05'],
    ['5. Ma\u0308rz 2018', '2018-03-05'],
    ['5 March 2018', '2018-03-05'],
    ['March 5, 2018', '2018-03-05'],
    ['Mar. 5 2018', '2018-03-05'],
    ['5. Dezember 2018', '2018-12-05'],
    ['16 novembre 2017', '2017-11-16'],
    ['5th March 2018', '2018-03-05'],
    ['05-Mar-18', '2018-03-05'],
    ['05-MAR-2018', '2018-03-05'],
    ['Rechnung vom 31.10.2018:', '2018-10-31'],
  ];
  for (const [text, expected] of cases) assert.deepEqual(iso(text), [expected], text);
});

test('month first only when preferred or when the day cannot be the month', () => {
  assert.deepEqual(iso('03/05/2018'), ['2018-05-03']);
  assert.deepEqual(iso('03/05/2018', { preferMDY: true }), ['2018-03-05']);
  assert.deepEqual(iso('25/03/2018', { preferMDY: true }), ['2018-03-25']);
  // Dotted dates are day first whatever is preferred.
  assert.deepEqual(iso('03.05.2018', { preferMDY: true }), ['2018-05-03']);
});

test('days that their month does not have are no dates', () => {
  for (const text of ['31.02.2024', '29.02.2023', '31.04.2018', '00.01.2018', '12.13.2018', '2018-02-30', '30. Februar 2020']) {
    assert.deepEqual(iso(text), [], text);
  }
  assert.deepEqual(iso('29.02.2024'), ['2024-02-29']);
});

test('two-digit years fall into a window around the current year', () => {
  const at = (year) => new Date(`${year}-06-01T12:00:00`);
  const cases = [
    [2026, 26, 2026],
    [2026, 46, 2046],
    [2026, 47, 1947],
    [2026, 99, 1999],
    [2099, 99, 2099],
    [2099, 5, 2105],
    [2099, 19, 2119],
    [2099, 20, 2020],
    [2000, 0, 2000],
  ];
  for (const [current, yy, expected] of cases) assert.equal(fullYear(yy, at(current)), expected, `${yy} in ${current}`);
});

test('version numbers, amounts and times are no dates', () => {
  for (const text of ['2.1', '1.12244', '15:39', '12,50', '1.2.3.4', '00.123.456.7-2018-1']) assert.deepEqual(iso(text), [], text);
});
