// Makes small signed PDF files for the signature tests: a key and a self-signed certificate
// from openssl, a one-page document whose signature dictionary holds a /ByteRange
// placeholder, and a detached CMS signature over the two ranges written into /Contents.
import { execFileSync } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { mkdtempSync, writeFileSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

export const SIGNER_CN = 'هدى التجريبية';
const CONTENTS_BYTES = 8192;
const RANGE_PLACEHOLDER = '/ByteRange [0 0000000000 0000000000 0000000000]';

/** A signing identity in its own temporary folder; call dispose() when done. */
export function makeSigner(cn = SIGNER_CN) {
  const dir = mkdtempSync(join(tmpdir(), 'ozm-sig-'));
  const key = join(dir, 'key.pem');
  const cert = join(dir, 'cert.pem');
  execFileSync('openssl', ['req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-utf8', '-keyout', key, '-out', cert,
    '-days', '3650', '-subj', `/CN=${cn}/O=OZM tests`], { stdio: 'pipe' });
  let n = 0;
  return {
    dir,
    /** Detached CMS (DER) over the data. */
    sign(data, md = 'sha256') {
      const input = join(dir, `data-${n}`);
      const output = join(dir, `sig-${n++}.der`);
      writeFileSync(input, data);
      execFileSync('openssl', ['cms', '-sign', '-binary', '-outform', 'DER', '-in', input, '-signer', cert,
        '-inkey', key, '-md', md, '-nosmimecap', '-out', output], { stdio: 'pipe' });
      return readFileSync(output);
    },
    dispose() { rmSync(dir, { recursive: true, force: true }); },
  };
}

const latin1 = (text) => Buffer.from(text, 'latin1');

/**
 * Builds a signed one-page PDF.
 * @param {ReturnType<typeof makeSigner>} signer
 * @param {object} [o]
 * @param {string} [o.subFilter] name without slash
 * @param {string} [o.entries] extra raw dictionary entries (Name, M, Reason, Location…)
 * @param {boolean} [o.typeSig] write /Type /Sig (default true)
 * @param {boolean} [o.duplicateDict] a second dictionary with the same byte range
 * @param {string[]} [o.extraObjects] raw object bodies appended as further objects
 * @param {string} [o.contentsHex] written instead of the real signature (a broken container)
 * @param {string} [o.trailing] bytes after %%EOF (outside the signed range)
 * @param {number} [o.fillerBytes] size of an unused binary stream placed before the signature
 * @returns {Buffer}
 */
export function buildSignedPdf(signer, o = {}) {
  const subFilter = o.subFilter ?? 'adbe.pkcs7.detached';
  const stream = 'BT /F1 18 Tf 30 100 Td (Signed page) Tj ET';
  const sigDict = `<< ${o.typeSig === false ? '' : '/Type /Sig '}/Filter /Adobe.PPKLite /SubFilter /${subFilter} ${o.entries ?? ''}\n`
    + `${RANGE_PLACEHOLDER}\n/Contents <${'0'.repeat(CONTENTS_BYTES * 2)}> >>`;
  const filler = o.fillerBytes ? randomBytes(o.fillerBytes).toString('latin1') : '';
  const objects = [
    '<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [5 0 R] /SigFlags 3 >> >>',
    '<< /Type /Pages /Kids [3 0 R] /Count 1 >>',
    '<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 4 0 R '
      + '/Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >> /Annots [5 0 R] >>',
    `<< /Length ${stream.length} >>\nstream\n${stream}\nendstream`,
    '<< /Type /Annot /Subtype /Widget /FT /Sig /Rect [0 0 0 0] /F 132 /T (Signature1) /P 3 0 R /V 7 0 R >>',
    filler ? `<< /Length ${filler.length} >>\nstream\n${filler}\nendstream` : '<< >>',
    sigDict,
  ];
  if (o.duplicateDict) objects.push(sigDict.replace(/\/Contents <0+>/, '/Contents <00>'));
  objects.push(...(o.extraObjects ?? []));

  let text = '%PDF-1.7\n%\xe2\xe3\xcf\xd3\n';
  const offsets = [];
  objects.forEach((body, i) => {
    offsets.push(text.length);
    text += `${i + 1} 0 obj\n${body}\nendobj\n`;
  });
  const xref = text.length;
  text += `xref\n0 ${objects.length + 1}\n0000000000 65535 f \n`;
  for (const off of offsets) text += `${String(off).padStart(10, '0')} 00000 n \n`;
  text += `trailer\n<< /Size ${objects.length + 1} /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n`;

  const gapStart = text.indexOf('/Contents <') + '/Contents '.length;
  const gapEnd = text.indexOf('>', gapStart) + 1;
  const range = [0, gapStart, gapEnd, text.length - gapEnd];
  const filled = `/ByteRange [${range.map((n) => String(n).padStart(10, '0')).join(' ')}]`.replace('[0000000000', '[0');
  const pad = RANGE_PLACEHOLDER.length - filled.length;
  text = text.split(RANGE_PLACEHOLDER).join(filled + ' '.repeat(pad));

  const bytes = latin1(text);
  const hex = o.contentsHex ?? signer.sign(Buffer.concat([bytes.subarray(0, gapStart), bytes.subarray(gapEnd)]), o.md).toString('hex');
  if (hex.length > CONTENTS_BYTES * 2) throw new Error('signature larger than its placeholder');
  bytes.write(`<${hex.padEnd(CONTENTS_BYTES * 2, '0')}>`, gapStart, 'latin1');
  return o.trailing ? Buffer.concat([bytes, latin1(o.trailing)]) : bytes;
}

/** Appends an incremental update (a new document information dictionary) after the signature. */
export function appendUpdate(bytes) {
  const text = bytes.toString('latin1');
  const prev = Number(/startxref\s+(\d+)\s+%%EOF\s*$/.exec(text)[1]);
  const size = Number(/\/Size (\d+)/.exec(text)[1]);
  const objOffset = bytes.length;
  let update = `${size} 0 obj\n<< /Title (Updated after signing) >>\nendobj\n`;
  const xref = objOffset + update.length;
  update += `xref\n0 1\n0000000000 65535 f \n${size} 1\n${String(objOffset).padStart(10, '0')} 00000 n \n`
    + `trailer\n<< /Size ${size + 1} /Root 1 0 R /Info ${size} 0 R /Prev ${prev} >>\nstartxref\n${xref}\n%%EOF\n`;
  return Buffer.concat([bytes, latin1(update)]);
}

/** A copy with one byte of the page content changed (inside the first signed range). */
export function alterSignedByte(bytes) {
  const out = Buffer.from(bytes);
  const at = out.indexOf('Signed page');
  out[at] = 'Z'.charCodeAt(0);
  return out;
}
