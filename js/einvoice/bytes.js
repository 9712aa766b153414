// Bytes as the host lends them (base64 chunks) and as the host takes them back (base64 text),
// and text decoding: the script engine has no base64 or text codecs of its own.

const ALPHABET = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';
const DECODE = new Int16Array(256).fill(-1);
for (let i = 0; i < ALPHABET.length; i++) DECODE[ALPHABET.charCodeAt(i)] = i;

export class InputError extends Error {}

export function base64Decode(text) {
  let length = text.length;
  while (length > 0 && text.charCodeAt(length - 1) === 61 /* = */) length--;
  const out = new Uint8Array(Math.floor((length * 3) / 4));
  let bits = 0;
  let count = 0;
  let at = 0;
  for (let i = 0; i < length; i++) {
    const value = DECODE[text.charCodeAt(i) & 0xff];
    if (value < 0 || text.charCodeAt(i) > 0xff) throw new InputError('The data is not valid base64');
    bits = (bits << 6) | value;
    count += 6;
    if (count >= 8) {
      count -= 8;
      out[at++] = (bits >> count) & 0xff;
    }
  }
  return at === out.length ? out : out.subarray(0, at);
}

export function base64Encode(bytes) {
  const parts = [];
  const step = 3 * 4096;
  for (let start = 0; start < bytes.length; start += step) {
    const end = Math.min(start + step, bytes.length);
    let chunk = '';
    for (let i = start; i < end; i += 3) {
      const a = bytes[i];
      const b = i + 1 < end ? bytes[i + 1] : 0;
      const c = i + 2 < end ? bytes[i + 2] : 0;
      const n = (a << 16) | (b << 8) | c;
      chunk += ALPHABET[(n >> 18) & 63] + ALPHABET[(n >> 12) & 63];
      chunk += i + 1 < end ? ALPHABET[(n >> 6) & 63] : '=';
      chunk += i + 2 < end ? ALPHABET[n & 63] : '=';
    }
    parts.push(chunk);
  }
  return parts.join('');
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

// Strict UTF-8: a malformed sequence is an error, not a replacement character.
export function decodeUtf8(bytes) {
  const codes = new Uint16Array(bytes.length);
  let n = 0;
  let i = bytes[0] === 0xef && bytes[1] === 0xbb && bytes[2] === 0xbf ? 3 : 0;
  const bad = () => {
    throw new InputError('The XML is not valid UTF-8');
  };
  const length = bytes.length;
  while (i < length) {
    const a = bytes[i];
    if (a < 0x80) {
      // A run of ASCII is found first and copied in one go.
      const start = i;
      while (i < length && bytes[i] < 0x80) i++;
      codes.set(bytes.subarray(start, i), n);
      n += i - start;
      continue;
    }
    let cp;
    let need;
    if (a >= 0xc2 && a <= 0xdf) [cp, need] = [a & 0x1f, 1];
    else if (a >= 0xe0 && a <= 0xef) [cp, need] = [a & 0x0f, 2];
    else if (a >= 0xf0 && a <= 0xf4) [cp, need] = [a & 0x07, 3];
    else bad();
    for (let k = 1; k <= need; k++) {
      const c = bytes[i + k];
      if (c === undefined || (c & 0xc0) !== 0x80) bad();
      cp = (cp << 6) | (c & 0x3f);
    }
    if ((need === 2 && cp < 0x800) || (need === 3 && (cp < 0x10000 || cp > 0x10ffff)) || (cp >= 0xd800 && cp <= 0xdfff)) bad();
    if (cp >= 0x10000) {
      cp -= 0x10000;
      codes[n++] = 0xd800 + (cp >> 10);
      codes[n++] = 0xdc00 + (cp & 0x3ff);
    } else {
      codes[n++] = cp;
    }
    i += need + 1;
  }
  return fromCodes(codes, n);
}

export function decodeLatin1(bytes) {
  return fromCodes(Uint16Array.from(bytes), bytes.length);
}
