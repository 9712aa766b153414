// Bytes as the host lends them (base64 chunks) and as the host takes them back (base64 text),
// and text decoding: the script engine has no base64 or text codecs of its own.

const ALPHABET = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';
const DECODE = new Int16Array(256).fill(-1);
const ENCODE = new Uint8Array(64);
for (let i = 0; i < ALPHABET.length; i++) {
  DECODE[ALPHABET.charCodeAt(i)] = i;
  ENCODE[i] = ALPHABET.charCodeAt(i);
}

export class InputError extends Error {}

const BASE64 = /^[A-Za-z0-9+/]*$/;

// The engine's own base64 codec where it has one; else the loops below, which work four
// characters at a time: in an engine that interprets, every step per character counts.
const NATIVE_BASE64 = typeof Uint8Array.fromBase64 === 'function' && typeof Uint8Array.prototype.toBase64 === 'function';

// Standard base64, the padding optional; anything else (blanks too) is refused.
export function base64Decode(text) {
  let length = text.length;
  while (length > 0 && text.charCodeAt(length - 1) === 61 /* = */) length--;
  if (length % 4 === 1 || !BASE64.test(length === text.length ? text : text.slice(0, length)))
    throw new InputError('The data is not valid base64');
  if (NATIVE_BASE64) return Uint8Array.fromBase64(length === text.length ? text : text.slice(0, length));
  const out = new Uint8Array(Math.floor((length * 3) / 4));
  const whole = length - (length % 4);
  let at = 0;
  for (let i = 0; i < whole; i += 4) {
    const n =
      (DECODE[text.charCodeAt(i)] << 18) |
      (DECODE[text.charCodeAt(i + 1)] << 12) |
      (DECODE[text.charCodeAt(i + 2)] << 6) |
      DECODE[text.charCodeAt(i + 3)];
    out[at] = n >> 16;
    out[at + 1] = n >> 8;
    out[at + 2] = n;
    at += 3;
  }
  // Two or three characters left give one or two bytes.
  if (length - whole >= 2) {
    const n = (DECODE[text.charCodeAt(whole)] << 18) | (DECODE[text.charCodeAt(whole + 1)] << 12) | (length - whole === 3 ? DECODE[text.charCodeAt(whole + 2)] << 6 : 0);
    out[at++] = n >> 16;
    if (length - whole === 3) out[at++] = n >> 8;
  }
  return at === out.length ? out : out.subarray(0, at);
}

export function base64Encode(bytes) {
  if (NATIVE_BASE64) return bytes.toBase64();
  const codes = new Uint8Array(Math.ceil(bytes.length / 3) * 4);
  const whole = bytes.length - (bytes.length % 3);
  let at = 0;
  for (let i = 0; i < whole; i += 3) {
    const n = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    codes[at] = ENCODE[n >> 18];
    codes[at + 1] = ENCODE[(n >> 12) & 63];
    codes[at + 2] = ENCODE[(n >> 6) & 63];
    codes[at + 3] = ENCODE[n & 63];
    at += 4;
  }
  if (whole < bytes.length) {
    const two = whole + 1 < bytes.length;
    const n = (bytes[whole] << 16) | (two ? bytes[whole + 1] << 8 : 0);
    codes[at] = ENCODE[n >> 18];
    codes[at + 1] = ENCODE[(n >> 12) & 63];
    codes[at + 2] = two ? ENCODE[(n >> 6) & 63] : 61; /* = */
    codes[at + 3] = 61;
  }
  return fromCodes(codes, codes.length);
}

// The parts, `total` bytes in all, in one array.
export function joinBytes(parts, total) {
  const out = new Uint8Array(total);
  let at = 0;
  for (const part of parts) {
    out.set(part, at);
    at += part.length;
  }
  return out;
}

const CHUNK = 1 << 20;

// All bytes of a lent data object ({size, getChunk(offset, length)}), refused above `limit`.
export function readLent(dataObject, limit, what) {
  if (!dataObject || typeof dataObject.getChunk !== 'function') throw new InputError(`No ${what} data was given`);
  const size = Number(dataObject.size);
  if (!Number.isSafeInteger(size) || size <= 0) throw new InputError(`The ${what} is empty`);
  if (size > limit) throw new InputError(`The ${what} is too large (${size} bytes, at most ${limit})`);
  const out = new Uint8Array(size);
  let offset = 0;
  while (offset < size) {
    const chunk = dataObject.getChunk(offset, Math.min(CHUNK, size - offset));
    if (!chunk || typeof chunk.data !== 'string') throw new InputError(`The ${what} could not be read`);
    const bytes = base64Decode(chunk.data);
    if (bytes.length === 0 || offset + bytes.length > size) throw new InputError(`The ${what} could not be read`);
    out.set(bytes, offset);
    offset += bytes.length;
  }
  return out;
}

function fromCodes(codes, length) {
  let text = '';
  for (let i = 0; i < length; i += 8192) text += String.fromCharCode.apply(null, codes.subarray(i, Math.min(i + 8192, length)));
  return text;
}

const NON_ASCII = /[^\x00-\x7f]/;

// Strict UTF-8: a malformed sequence (also an overlong form, a surrogate, a code point beyond
// U+10FFFF, a sequence cut off) is an error, not a replacement character. The bytes are taken as
// Latin-1 text first, which is the answer when they are all ASCII; otherwise the engine's own
// URI decoding, which is strict UTF-8, reads the escaped bytes (both run natively).
export function decodeUtf8(bytes) {
  const start = bytes[0] === 0xef && bytes[1] === 0xbb && bytes[2] === 0xbf ? 3 : 0;
  const latin1 = fromCodes(start ? bytes.subarray(start) : bytes, bytes.length - start);
  if (!NON_ASCII.test(latin1)) return latin1;
  try {
    return decodeURIComponent(escape(latin1));
  } catch {
    throw new InputError('The XML is not valid UTF-8');
  }
}

export function decodeLatin1(bytes) {
  return fromCodes(bytes, bytes.length);
}
