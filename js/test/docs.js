// Documents for the tests in the form the PDF engine hands them to the script: words with
// top-left boxes. A page is written as text lines; each character is 6 points wide and each line
// 14 points high, so the columns of the text stand where a reader sees them.

const CHAR = 6;
const LINE = 14;

export function page(text, { width = 595, height = 842 } = {}) {
  const items = [];
  text.split('\n').forEach((row, index) => {
    const re = /\S+/g;
    let m;
    while ((m = re.exec(row))) {
      items.push({ box: { x: 40 + m.index * CHAR, y: 40 + index * LINE, w: m[0].length * CHAR, h: 12 }, text: m[0] });
    }
  });
  return { size: { h: height, w: width }, items };
}

export function doc(...pages) {
  const texts = pages.map((p) => (typeof p === 'string' ? p : p.text));
  return {
    author: '',
    creator: '',
    source: 'pdf',
    text: texts.join('\n'),
    pages: pages.map((p) => (typeof p === 'string' ? page(p) : page(p.text, p))),
  };
}

export const config = { taxRates: [], currency: 'EUR', preferMDY: false, maxPages: null, debug: false, now: '2026-06-01' };
