// Reading labels: what the text before a value (same line) or above it (column header) says.

import { squash, hasLetters } from './normalize.js';
import { cellAbove } from './layout.js';

// The row of `table` whose match ends nearest to the end of `label`; on a tie the earlier row.
export function nearestRow(table, label) {
  const text = squash(label);
  let best = null;
  let bestEnd = -1;
  for (const row of table) {
    const re = new RegExp(row.re.source, row.re.flags.includes('g') ? row.re.flags : `${row.re.flags}g`);
    let m;
    let end = -1;
    while ((m = re.exec(text))) {
      end = m.index + m[0].length;
      if (m[0].length === 0) re.lastIndex += 1;
    }
    if (end > bestEnd) {
      best = row;
      bestEnd = end;
    }
  }
  return best;
}

// The text left of position `start` of cell `cellIndex`: that cell's own text before it, or the
// nearest cell to the left that holds words. `above` says the label came from the column header.
export function labelOf(lines, line, cellIndex, start) {
  const cell = line.cells[cellIndex];
  const own = cell.text.slice(0, start);
  if (hasLetters(own)) return { text: own, above: false };
  for (let i = cellIndex - 1; i >= 0; --i) {
    if (hasLetters(line.cells[i].text)) return { text: line.cells[i].text, above: false };
  }
  const header = cellAbove(lines, line, cell.left, cell.right);
  if (header && hasLetters(header.text)) return { text: header.text, above: true };
  return { text: '', above: false };
}
