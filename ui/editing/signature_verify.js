// Checks one signature's CMS container against the bytes it signs, with PKI.js over asn1js.
// The library is loaded on first use; digests go through the web crypto interface. The
// certificate chain and the issuer's trust are not examined.
import { scanSignatures, bytesToText } from './signature_scan.js';

/**
 * @typedef {object} VerificationResult
 * @property {'valid'|'invalid'|'unknown'} integrity
 * @property {string} integrityDetail why the result is unknown; '' otherwise
 * @property {string} certSubject common name of the first certificate's subject, or ''
 */
/** @typedef {import('./signature_scan.js').SignatureRecord & VerificationResult} InspectedSignature */

const COMMON_NAME = '2.5.4.3';
const DETAIL_LIMIT = 120;

/** @type {Promise<{asn1js: any, pkijs: any}> | null} */
let libraryLoad = null;

function loadLibrary() {
  libraryLoad ??= Promise.all([import('asn1js'), import('pkijs')])
    .then(([asn1js, pkijs]) => ({ asn1js, pkijs }))
    .catch((e) => {
      libraryLoad = null; // a failed load may be retried by the next signature
      throw e;
    });
  return libraryLoad;
}

/** The container bytes of /Contents in the gap between the ranges, or null. */
function containerBytes(bytes, [start1, length1, start2]) {
  const gap = bytesToText(bytes, start1 + length1, start2);
  const m = /<[0-9A-Fa-f\x00\t\n\x0c\r ]*>/.exec(gap);
  if (!m) return null;
  const digits = m[0].replace(/[^0-9A-Fa-f]/g, '');
  const out = new Uint8Array(digits.length >> 1);
  for (let i = 0; i < out.length; i++) out[i] = parseInt(digits.substr(i * 2, 2), 16);
  return out;
}

/** The file's bytes of both ranges, one after the other, as their own buffer. */
function signedBytes(bytes, [start1, length1, start2, length2]) {
  const first = bytes.subarray(start1, start1 + length1);
  const second = bytes.subarray(start2, start2 + length2);
  const out = new Uint8Array(first.length + second.length);
  out.set(first, 0);
  out.set(second, first.length);
  return out;
}

function commonName(signedData) {
  try {
    const cert = signedData.certificates?.[0];
    const attr = cert?.subject?.typesAndValues?.find((tv) => tv.type === COMMON_NAME);
    const value = attr?.value?.valueBlock?.value;
    return typeof value === 'string' ? value : '';
  } catch {
    return '';
  }
}

/**
 * The library reports a changed document by failing with "Message digest doesn't match"
 * rather than answering false; that is a broken signature, not an unverifiable one.
 */
function isContentMismatch(e) {
  return e?.signatureVerified === false || /message digest doesn't match/i.test(String(e?.message ?? ''));
}

const unknown = (detail, certSubject = '') => ({ integrity: 'unknown', integrityDetail: detail, certSubject });

/**
 * Verifies the first signer of one signature over its signed ranges.
 * @param {Uint8Array} bytes the whole file
 * @param {import('./signature_scan.js').SignatureRecord} record
 * @returns {Promise<VerificationResult>}
 */
export async function verifySignature(bytes, record) {
  const container = containerBytes(bytes, record.byteRange);
  if (!container) return unknown('no /Contents');
  let certSubject = '';
  try {
    const { asn1js, pkijs } = await loadLibrary();
    const asn1 = asn1js.fromBER(container.buffer);
    if (asn1.offset === -1) return unknown('bad ASN.1');
    const contentInfo = new pkijs.ContentInfo({ schema: asn1.result });
    const signedData = new pkijs.SignedData({ schema: contentInfo.content });
    const data = signedBytes(bytes, record.byteRange);
    certSubject = commonName(signedData);
    if (record.subFilter === 'adbe.pkcs7.sha1') return unknown('adbe.pkcs7.sha1', certSubject);
    try {
      const ok = await signedData.verify({ signer: 0, data: data.buffer, checkChain: false, extendedMode: false });
      return { integrity: ok ? 'valid' : 'invalid', integrityDetail: '', certSubject };
    } catch (e) {
      if (isContentMismatch(e)) return { integrity: 'invalid', integrityDetail: '', certSubject };
      throw e;
    }
  } catch (e) {
    const message = String(e?.message ?? e);
    return unknown(message.slice(0, DETAIL_LIMIT), certSubject);
  }
}

/**
 * Scans the file, verifies each signature one after another and merges the results.
 * @param {Uint8Array} bytes @returns {Promise<InspectedSignature[]>}
 */
export async function inspectSignatures(bytes) {
  const records = scanSignatures(bytes);
  const out = [];
  for (const record of records) {
    const result = await verifySignature(bytes, record);
    out.push({ ...record, ...result, name: record.name || result.certSubject || '' });
  }
  return out;
}
