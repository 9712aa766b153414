import { test } from 'node:test';
import assert from 'node:assert/strict';
import { isValidIban, maskIban, findIbans } from '../features/iban.js';

test('IBAN check: country, length, structure and check digits', () => {
  const cases = [
    ['DE89370400440532013000', true],
    ['DE89 3704 0044 0532 0130 00', true],
    ['de89370400440532013000', true],
    ['DE89370400440532013001', false],
    ['DE8937040044053201300', false],
    ['DE893704004405320130000', false],
    ['GB82WEST12345698765432', true],
    ['GB821EST12345698765432', false],
    ['FR1420041010050500013M02606', true],
    ['CH9300762011623852957', true],
    ['NL91ABNA0417164300', true],
    ['US12345678901234567890', false],
    ['', false],
  ];
  for (const [text, expected] of cases) assert.equal(isValidIban(text), expected, text);
  assert.equal(isValidIban(null), false);
  assert.equal(isValidIban(12), false);
});

test('a masked IBAN keeps the country and the last four characters only', () => {
  assert.equal(maskIban('DE89370400440532013000'), 'DE…3000');
});

test('IBANs in the words of a page: grouped, glued to other text, run on into the next line', () => {
  const cases = [
    ['IBAN DE89 3704 0044 0532 0130 00 BIC COBADEFFXXX', 'DE89370400440532013000'],
    ['IBAN:DE89370400440532013000,BIC:COBADEFFXXX', 'DE89370400440532013000'],
    ['IBAN DE89-3704-0044-0532-0130-00', 'DE89370400440532013000'],
    ['Konto DE89370400440532013000BIC', 'DE89370400440532013000'],
    ['de89 3704 0044 0532 0130 00', 'DE89370400440532013000'],
    ['IBAN DE89 3704 0044 0532 0130 01', null],
    ['USt-IdNr. DE123456789 Steuernr. 12/345/67890', null],
  ];
  const piecesOf = (text) => {
    const words = text.split(' ');
    return words.map((w, i) => ({ text: w, next: i + 1 < words.length ? [i + 1] : [] }));
  };
  for (const [text, expected] of cases) {
    assert.deepEqual(findIbans(piecesOf(text)).map((f) => f.iban), expected ? [expected] : [], text);
  }
});
