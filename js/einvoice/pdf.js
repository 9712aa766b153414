// A small PDF writer for the rendered invoices: pages of text in the standard fonts Helvetica and
// Helvetica-Bold (WinAnsi encoding, nothing embedded) and straight lines, with a title.
//
// A general PDF library builds an object for every operator and number of a page and serialises
// them one by one; in a script engine that interprets, that was most of an invoice's rendering.
// Here a page is a list of content lines and the file is written in one pass.
import { HELVETICA_BOLD_WIDTHS, HELVETICA_WIDTHS, WIN_ANSI_SPECIAL } from './fonts.js';

export const FONTS = {
  regular: { resource: 'F1', baseFont: 'Helvetica', widths: HELVETICA_WIDTHS },
  bold: { resource: 'F2', baseFont: 'Helvetica-Bold', widths: HELVETICA_BOLD_WIDTHS },
};

// The page of an invoice of a few lines is two or three kilobytes of content, which the script
// engine (an interpreter here) takes longer to compress than to draw: a stream up to this size is
// written as it is. A fuller page is compressed, with the fastest level (the text repeats) and a
// 4 KB window, enough for a page; the compressor is loaded only then.
const PLAIN_STREAM_BYTES = 8 * 1024;
const DEFLATE = { level: 1, memLevel: 4, windowBits: 12 };
let pako;

// The WinAnsi code of a character, or undefined when the encoding has none.
export function winAnsiCode(codePoint) {
  if ((codePoint >= 32 && codePoint <= 126) || (codePoint >= 160 && codePoint <= 255)) return codePoint;
  return WIN_ANSI_SPECIAL.get(codePoint);
}

// The width of `text` in thousandths of the font size; characters the encoding does not hold
// count for nothing. (The loops over characters here index the text: an iterator per text costs
// more in the engine.)
export function textUnits(font, text) {
  const widths = font.widths;
  let units = 0;
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if ((c >= 32 && c <= 126) || (c >= 160 && c <= 255)) units += widths[c - 32];
    else {
      const code = WIN_ANSI_SPECIAL.get(c);
      if (code !== undefined) units += widths[code - 32];
    }
  }
  return units;
}

// The width of `text` at `size`.
export function textWidth(font, text, size) {
  return (textUnits(font, text) * size) / 1000;
}

// A number as PDF writes it: no exponent, at most three decimals.
function num(value) {
  const rounded = Math.round(Number(value) * 1000) / 1000;
  return Number.isFinite(rounded) && Math.abs(rounded) < 1e9 ? String(rounded === 0 ? 0 : rounded) : '0';
}

function colour(color, operator) {
  const { red = 0, green = 0, blue = 0 } = color ?? {};
  return `${num(red)} ${num(green)} ${num(blue)} ${operator}`;
}

// Text whose every character is its own WinAnsi code.
export const LATIN = /^[\x20-\x7e\xa0-\xff]*$/;

// The text as a literal string of WinAnsi codes (one character a byte, written out by ascii());
// characters without one are left out.
function winAnsiString(text) {
  let codes = text;
  if (!LATIN.test(text)) {
    codes = '';
    for (let i = 0; i < text.length; i++) {
      const code = winAnsiCode(text.charCodeAt(i));
      if (code !== undefined) codes += String.fromCharCode(code);
    }
  }
  return `(${codes.replace(/[()\\]/g, '\\$&')})`;
}

// A text string of the document's information: UTF-16BE with its byte order mark.
function textString(text) {
  let out = '<FEFF';
  for (let i = 0; i < text.length; i++) out += text.charCodeAt(i).toString(16).padStart(4, '0').toUpperCase();
  return `${out}>`;
}

function ascii(text) {
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
  return bytes;
}

function binary(bytes) {
  let text = '';
  for (let i = 0; i < bytes.length; i += 8192) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
  return text;
}

export class PdfPage {
  constructor(width, height) {
    this.width = width;
    this.height = height;
    this.content = [];
    // The font and fill colour the content has set: both are graphics state and outlive a text
    // object, so a text sets only what differs from the text before it.
    this.font = '';
    this.fill = '';
  }

  // `text` at (x, y), its baseline's start, in a font of FONTS, with an optional {red, green, blue}.
  drawText(text, { x, y, size, font, color }) {
    let line = 'BT';
    const fontNow = `/${font.resource} ${num(size)} Tf`;
    if (fontNow !== this.font) line += ` ${(this.font = fontNow)}`;
    const fill = colour(color, 'rg');
    if (fill !== this.fill) line += ` ${(this.fill = fill)}`;
    this.content.push(`${line} ${num(x)} ${num(y)} Td ${winAnsiString(text)} Tj ET`);
  }

  drawLine({ start, end, thickness, color }) {
    this.content.push(`q ${colour(color, 'RG')} ${num(thickness)} w ${num(start.x)} ${num(start.y)} m ${num(end.x)} ${num(end.y)} l S Q`);
  }
}

export class PdfWriter {
  constructor({ title, creator, producer }) {
    this.info = { Title: title, Creator: creator, Producer: producer };
    this.pages = [];
  }

  addPage(width, height) {
    const page = new PdfPage(width, height);
    this.pages.push(page);
    return page;
  }

  // The whole file. Objects: 1 catalogue, 2 page tree, 3 and 4 the fonts, 5 the information,
  // then each page and its content stream.
  async save() {
    // The file is built as text of one character a byte (every string here holds codes below
    // 256), so its offsets are the text's lengths, and turned into bytes once.
    const parts = [];
    const offsets = [];
    let length = 0;
    const write = (text) => {
      parts.push(text);
      length += text.length;
    };
    const object = (number, body, stream) => {
      offsets[number] = length;
      write(stream === undefined ? `${number} 0 obj\n${body}\nendobj\n` : `${number} 0 obj\n${body}\n${stream}\nendstream\nendobj\n`);
    };
    const contents = this.pages.map((page) => page.content.join('\n'));
    if (!pako && contents.some((content) => content.length > PLAIN_STREAM_BYTES)) pako = (await import('pako')).default;
    write('%PDF-1.7\n%\xE2\xE3\xCF\xD3\n');
    const pageNumber = (index) => 6 + index * 2;
    object(1, '<< /Type /Catalog /Pages 2 0 R >>');
    object(2, `<< /Type /Pages /Kids [${this.pages.map((_, i) => `${pageNumber(i)} 0 R`).join(' ')}] /Count ${this.pages.length} >>`);
    object(3, `<< /Type /Font /Subtype /Type1 /BaseFont /${FONTS.regular.baseFont} /Encoding /WinAnsiEncoding >>`);
    object(4, `<< /Type /Font /Subtype /Type1 /BaseFont /${FONTS.bold.baseFont} /Encoding /WinAnsiEncoding >>`);
    const info = Object.entries(this.info)
      .filter(([, value]) => value)
      .map(([key, value]) => `/${key} ${textString(String(value))}`)
      .join(' ');
    object(5, `<< ${info} >>`);
    this.pages.forEach((page, index) => {
      const number = pageNumber(index);
      object(
        number,
        `<< /Type /Page /Parent 2 0 R /MediaBox [0 0 ${num(page.width)} ${num(page.height)}] ` +
          `/Resources << /Font << /F1 3 0 R /F2 4 0 R >> >> /Contents ${number + 1} 0 R >>`,
      );
      const content = contents[index];
      if (content.length <= PLAIN_STREAM_BYTES) {
        object(number + 1, `<< /Length ${content.length} >>\nstream`, content);
        return;
      }
      const stream = binary(pako.deflate(ascii(content), DEFLATE));
      object(number + 1, `<< /Length ${stream.length} /Filter /FlateDecode >>\nstream`, stream);
    });
    const count = pageNumber(this.pages.length);
    const xref = length;
    let table = `xref\n0 ${count}\n0000000000 65535 f \n`;
    for (let i = 1; i < count; i++) table += `${String(offsets[i]).padStart(10, '0')} 00000 n \n`;
    write(`${table}trailer\n<< /Size ${count} /Root 1 0 R /Info 5 0 R >>\nstartxref\n${xref}\n%%EOF\n`);
    return ascii(parts.join(''));
  }
}
