// The payment QR code for the host: generateHostQR({text}) gives {url}, an SVG image of the code
// as a data URL. The host makes the text (the payment code's fields, checked there) and hands it
// over as data; this script only encodes it: byte mode, UTF-8, error correction level M.
import qrcode from 'qrcode-generator';

// UTF-8 bytes of a text; the bare script context has no TextEncoder.
export function utf8Bytes(text) {
  const bytes = [];
  for (const ch of text) {
    const code = ch.codePointAt(0);
    if (code < 0x80) {
      bytes.push(code);
    } else if (code < 0x800) {
      bytes.push(0xc0 | (code >> 6), 0x80 | (code & 0x3f));
    } else if (code < 0x10000) {
      bytes.push(0xe0 | (code >> 12), 0x80 | ((code >> 6) & 0x3f), 0x80 | (code & 0x3f));
    } else {
      bytes.push(0xf0 | (code >> 18), 0x80 | ((code >> 12) & 0x3f), 0x80 | ((code >> 6) & 0x3f), 0x80 | (code & 0x3f));
    }
  }
  return bytes;
}

// The dark modules of the code for the text, row by row.
export function qrMatrix(text) {
  qrcode.stringToBytes = utf8Bytes;
  const code = qrcode(0, 'M');
  code.addData(text, 'Byte');
  code.make();
  const size = code.getModuleCount();
  const rows = [];
  for (let row = 0; row < size; row += 1) {
    const cells = [];
    for (let col = 0; col < size; col += 1) cells.push(code.isDark(row, col));
    rows.push(cells);
  }
  return rows;
}

// One path of unit squares with a quiet zone of four modules.
export function qrSvg(rows) {
  const margin = 4;
  const size = rows.length + 2 * margin;
  let path = '';
  rows.forEach((cells, row) => {
    cells.forEach((dark, col) => {
      if (dark) path += `M${col + margin} ${row + margin}h1v1h-1z`;
    });
  });
  return `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 ${size} ${size}" width="${size * 8}" height="${size * 8}" shape-rendering="crispEdges"><rect width="${size}" height="${size}" fill="#fff"/><path d="${path}" fill="#000"/></svg>`;
}

export function generateHostQR(input) {
  const text = input && typeof input.text === 'string' ? input.text : '';
  if (text.length === 0) return { url: '' };
  return { url: `data:image/svg+xml;utf8,${encodeURIComponent(qrSvg(qrMatrix(text)))}` };
}

globalThis.generateHostQR = generateHostQR;
