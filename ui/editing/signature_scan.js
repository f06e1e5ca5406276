// Finds signature dictionaries in the raw file by pattern matching, without the PDF engine.
// The file is read as text with one character per byte (codes 0-255), so offsets and
// character positions are equal. The byte ranges are located directly in the bytes and only
// the dictionaries around them are turned into text: building a text of the whole file costs
// far more than the search and gives the same answers.
//
// All of the scanner lives in one self-contained function, so that a worker can run the very
// same code from its source text (see signature_scan_worker.js).

/**
 * @typedef {object} SignatureRecord
 * @property {number} index position in the list, from 1
 * @property {string} name
 * @property {string} date
 * @property {string} reason
 * @property {string} location
 * @property {string} subFilter
 * @property {number[]} byteRange start 1, length 1, start 2, length 2
 * @property {boolean} coversWholeFile
 */

/** Builds the scanner's operations; references nothing outside itself. */
export function createSignatureScanner() {
  /** PDF white-space characters: NUL, tab, line feed, form feed, carriage return, space. */
  const WS = '\\x00\\t\\n\\x0c\\r ';
  const isWhiteByte = (b) => b === 0x20 || b === 0x0a || b === 0x0d || b === 0x09 || b === 0x0c || b === 0x00;
  const isDigitByte = (b) => b >= 0x30 && b <= 0x39;

  const BYTE_RANGE = asciiBytes('/ByteRange');
  const OBJ = asciiBytes(' obj');
  const ENDOBJ = asciiBytes('endobj');
  /** How far a dictionary without "endobj" is taken to reach after its byte range. */
  const DICT_REACH = 20000;
  /** One conversion never receives more values than this. */
  const SLICE = 32768;

  const SIG_TYPE = new RegExp(`/Type[${WS}]*/Sig\\b`);
  const STRING_VALUE = `[${WS}]*(\\((?:\\\\[\\s\\S]|[^)\\\\])*\\)|<[0-9A-Fa-f${WS}]*>)`;
  const NAME_VALUE = `[${WS}]*/([^${WS}/<>\\[\\]()]+)`;

  function asciiBytes(text) {
    return Uint8Array.from(text, (c) => c.charCodeAt(0));
  }

  /**
   * The bytes from start to end as text, one character per byte.
   * @param {Uint8Array} bytes @param {number} [start] @param {number} [end]
   */
  function bytesToText(bytes, start = 0, end = bytes.length) {
    start = Math.max(0, start);
    end = Math.min(bytes.length, end);
    if (end <= start) return '';
    if (end - start <= SLICE) return String.fromCharCode.apply(null, bytes.subarray(start, end));
    const parts = [];
    for (let i = start; i < end; i += SLICE) {
      parts.push(String.fromCharCode.apply(null, bytes.subarray(i, Math.min(end, i + SLICE))));
    }
    return parts.join('');
  }

  /** First position at or after `from` where needle starts (Horspool), or -1. */
  function indexOfBytes(bytes, needle, from = 0) {
    const n = needle.length;
    const last = n - 1;
    const skip = new Int32Array(256).fill(n);
    for (let i = 0; i < last; i++) skip[needle[i]] = last - i;
    const lastByte = needle[last];
    let pos = Math.max(0, from);
    const stop = bytes.length - n;
    while (pos <= stop) {
      const b = bytes[pos + last];
      if (b === lastByte) {
        let j = last - 1;
        while (j >= 0 && bytes[pos + j] === needle[j]) j--;
        if (j < 0) return pos;
      }
      pos += skip[b];
    }
    return -1;
  }

  /** Last position at or before `from` where needle starts, or -1. */
  function lastIndexOfBytes(bytes, needle, from) {
    const n = needle.length;
    for (let pos = Math.min(from, bytes.length - n); pos >= 0; pos--) {
      if (bytes[pos] !== needle[0]) continue;
      let j = 1;
      while (j < n && bytes[pos + j] === needle[j]) j++;
      if (j === n) return pos;
    }
    return -1;
  }

  /**
   * Reads "[n n n n]" after a "/ByteRange" key ending at `pos`: optional white space, the
   * bracket, four unsigned decimal numbers separated by white space, the closing bracket.
   * @returns {{numbers: number[], end: number} | null}
   */
  function readByteRangeArray(bytes, pos) {
    const len = bytes.length;
    while (pos < len && isWhiteByte(bytes[pos])) pos++;
    if (bytes[pos] !== 0x5b) return null;
    pos++;
    const numbers = [];
    for (let k = 0; k < 4; k++) {
      const spaceStart = pos;
      while (pos < len && isWhiteByte(bytes[pos])) pos++;
      if (k > 0 && pos === spaceStart) return null;
      let value = 0;
      const digitStart = pos;
      while (pos < len && isDigitByte(bytes[pos])) value = value * 10 + (bytes[pos++] - 0x30);
      if (pos === digitStart) return null;
      numbers.push(value);
    }
    while (pos < len && isWhiteByte(bytes[pos])) pos++;
    if (bytes[pos] !== 0x5d) return null;
    return { numbers, end: pos + 1 };
  }

  /** The first string value of entry K in the dictionary text, decoded; '' when there is none. */
  function readStringEntry(dictText, key) {
    const m = new RegExp(`/${key}${STRING_VALUE}`).exec(dictText);
    return m ? decodePdfString(m[1]) : '';
  }

  /** The name value of entry K without its slash; '' when there is none. */
  function readNameEntry(dictText, key) {
    const m = new RegExp(`/${key}${NAME_VALUE}`).exec(dictText);
    return m ? m[1] : '';
  }

  /** True when the ranges start at the file's start and only white space follows their end. */
  function coversWhole(bytes, [start1, , start2, length2]) {
    if (start1 !== 0) return false;
    const end = start2 + length2;
    // A range that claims bytes past the end of the file does not cover it: the file was cut.
    if (end > bytes.length) return false;
    for (let i = end; i < bytes.length; i++) if (!isWhiteByte(bytes[i])) return false;
    return true;
  }

  /**
   * Every signature dictionary in the file, in order of appearance. Synchronous.
   * @param {Uint8Array} bytes @returns {SignatureRecord[]}
   */
  function scanSignatures(bytes) {
    /** @type {SignatureRecord[]} */
    const records = [];
    const seen = new Set();
    let pos = 0;
    for (;;) {
      const at = indexOfBytes(bytes, BYTE_RANGE, pos);
      if (at < 0) break;
      pos = at + BYTE_RANGE.length;
      const range = readByteRangeArray(bytes, pos);
      if (!range) continue;
      const key = range.numbers.join(' ');
      if (seen.has(key)) continue;
      seen.add(key);

      const objAt = lastIndexOfBytes(bytes, OBJ, at);
      const dictStart = objAt < 0 ? 0 : objAt;
      const endAt = indexOfBytes(bytes, ENDOBJ, range.end);
      const dictEnd = endAt < 0 ? Math.min(bytes.length, range.end + DICT_REACH) : endAt;
      const dict = bytesToText(bytes, dictStart, dictEnd);
      if (!SIG_TYPE.test(dict) && !dict.includes('/SubFilter')) continue;

      const rawDate = readStringEntry(dict, 'M');
      records.push({
        index: records.length + 1,
        name: readStringEntry(dict, 'Name'),
        date: rawDate ? formatPdfDate(rawDate) : '',
        reason: readStringEntry(dict, 'Reason'),
        location: readStringEntry(dict, 'Location'),
        subFilter: readNameEntry(dict, 'SubFilter'),
        byteRange: range.numbers,
        coversWholeFile: coversWhole(bytes, range.numbers),
      });
    }
    return records;
  }

  const ESCAPES = { n: 10, r: 13, t: 9, b: 8, f: 12 };

  /** The bytes of a literal string's body (without its outer parentheses). */
  function literalBytes(body) {
    const out = [];
    for (let i = 0; i < body.length; i++) {
      const c = body.charCodeAt(i);
      if (c !== 0x5c) {
        out.push(c & 0xff);
        continue;
      }
      if (i + 1 >= body.length) break; // a backslash at the very end gives nothing
      const next = body[i + 1];
      if (next in ESCAPES) {
        out.push(ESCAPES[next]);
        i++;
      } else if (next >= '0' && next <= '7') {
        let value = 0;
        let j = i + 1;
        while (j < body.length && j < i + 4 && body[j] >= '0' && body[j] <= '7') value = value * 8 + (body.charCodeAt(j++) - 48);
        out.push(value & 0xff);
        i = j - 1;
      } else if (next === '\n') {
        i++;
      } else {
        out.push(body.charCodeAt(i + 1) & 0xff);
        i++;
      }
    }
    return out;
  }

  /** The bytes of a hex string: digits read in pairs, anything else dropped, an odd digit ignored. */
  function hexBytes(text) {
    const digits = text.replace(/[^0-9A-Fa-f]/g, '');
    const out = new Array(digits.length >> 1);
    for (let i = 0; i < out.length; i++) out[i] = parseInt(digits.substr(i * 2, 2), 16);
    return out;
  }

  /** @param {number[]} codes */
  function codesToText(codes) {
    let text = '';
    for (let i = 0; i < codes.length; i += SLICE) text += String.fromCharCode.apply(null, codes.slice(i, i + SLICE));
    return text;
  }

  /**
   * Decodes the text of a PDF string object, delimiters included: hex or literal, then
   * UTF-16BE after FE FF, UTF-8 after EF BB BF, else one character per byte.
   * @param {string} text @returns {string}
   */
  function decodePdfString(text) {
    const s = String(text ?? '');
    const bytes = s.startsWith('<') ? hexBytes(s) : literalBytes(s.replace(/^\(/, '').replace(/\)$/, ''));
    if (bytes[0] === 0xfe && bytes[1] === 0xff) {
      const units = [];
      for (let i = 2; i + 1 < bytes.length; i += 2) units.push((bytes[i] << 8) | bytes[i + 1]);
      return codesToText(units);
    }
    if (bytes[0] === 0xef && bytes[1] === 0xbb && bytes[2] === 0xbf) {
      try {
        return new TextDecoder('utf-8', { fatal: true, ignoreBOM: true }).decode(Uint8Array.from(bytes.slice(3)));
      } catch {
        // not UTF-8 after all: fall through to one character per byte
      }
    }
    return codesToText(bytes);
  }

  /**
   * "D:YYYYMMDDHHmmSS…" as "YYYY-MM-DD HH:mm", missing parts filled, seconds and zone dropped;
   * a text without "D:" and four digits is returned unchanged.
   * @param {string} text
   */
  function formatPdfDate(text) {
    const m = /D:(\d{4})(\d{2})?(\d{2})?(\d{2})?(\d{2})?(\d{2})?/.exec(text);
    if (!m) return text;
    const [, year, month = '01', day = '01', hour = '00', minute = '00'] = m;
    return `${year}-${month}-${day} ${hour}:${minute}`;
  }

  return { scanSignatures, decodePdfString, formatPdfDate, bytesToText, readStringEntry, readNameEntry };
}

const scanner = createSignatureScanner();

/**
 * Every signature dictionary in the file, in order of appearance. Synchronous.
 * @type {(bytes: Uint8Array) => SignatureRecord[]}
 */
export const scanSignatures = scanner.scanSignatures;
/** @type {(text: string) => string} */
export const decodePdfString = scanner.decodePdfString;
/** @type {(text: string) => string} */
export const formatPdfDate = scanner.formatPdfDate;
/** @type {(bytes: Uint8Array, start?: number, end?: number) => string} */
export const bytesToText = scanner.bytesToText;
/** @type {(dictText: string, key: string) => string} */
export const readStringEntry = scanner.readStringEntry;
/** @type {(dictText: string, key: string) => string} */
export const readNameEntry = scanner.readNameEntry;
