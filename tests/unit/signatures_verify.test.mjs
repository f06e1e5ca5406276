import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { inspectSignatures, verifySignature } from '../../ui/editing/signature_verify.js';
import { scanSignatures } from '../../ui/editing/signature_scan.js';
import { makeSigner, buildSignedPdf, appendUpdate, alterSignedByte, SIGNER_CN } from '../support/sig_pdf.mjs';

let signer;
before(() => { signer = makeSigner(); });
after(() => signer?.dispose());

const u8 = (buf) => new Uint8Array(buf.buffer, buf.byteOffset, buf.length);
const ENTRIES = "/Name (Jos\\351 N\\372\\361ez) /M (D:20240305091500+02'00') /Reason <FEFF064506480627064106420629> /Location (Riyadh)";

test('signed files: integrity and coverage of each case', async () => {
  const intact = buildSignedPdf(signer, { entries: ENTRIES });
  const cases = [
    { label: 'intact', file: intact, integrity: 'valid', detail: '', whole: true },
    { label: 'intact with trailing white space', file: buildSignedPdf(signer, { trailing: '\r\n  \n' }), integrity: 'valid', detail: '', whole: true },
    { label: 'incremental update after signing', file: appendUpdate(intact), integrity: 'valid', detail: '', whole: false },
    { label: 'one signed byte altered', file: alterSignedByte(intact), integrity: 'invalid', detail: '', whole: true },
    { label: 'sha384 digest', file: buildSignedPdf(signer, { md: 'sha384' }), integrity: 'valid', detail: '', whole: true },
    { label: 'adbe.pkcs7.sha1', file: buildSignedPdf(signer, { subFilter: 'adbe.pkcs7.sha1' }), integrity: 'unknown', detail: 'adbe.pkcs7.sha1', whole: true },
    { label: 'broken container', file: buildSignedPdf(signer, { contentsHex: '3082ffff0102' }), integrity: 'unknown', detail: 'bad ASN.1', whole: true },
  ];
  for (const c of cases) {
    const list = await inspectSignatures(u8(c.file));
    assert.equal(list.length, 1, c.label);
    const [sig] = list;
    assert.equal(sig.integrity, c.integrity, `${c.label}: ${sig.integrityDetail}`);
    assert.equal(sig.integrityDetail, c.detail, c.label);
    assert.equal(sig.coversWholeFile, c.whole, c.label);
    if (c.integrity !== 'unknown' || c.detail === 'adbe.pkcs7.sha1') assert.equal(sig.certSubject, SIGNER_CN, c.label);
  }
  const [first] = await inspectSignatures(u8(intact));
  assert.equal(first.name, 'José Núñez');
  assert.equal(first.reason, 'موافقة');
  assert.equal(first.location, 'Riyadh');
  assert.equal(first.date, '2024-03-05 09:15');
  assert.equal(first.subFilter, 'adbe.pkcs7.detached');
});

test('without a Name entry the certificate subject names the signer', async () => {
  const [sig] = await inspectSignatures(u8(buildSignedPdf(signer)));
  assert.equal(sig.name, SIGNER_CN);
});

test('a repeated byte range counts once; a range outside a signature dictionary is ignored', async () => {
  const file = buildSignedPdf(signer, {
    duplicateDict: true,
    extraObjects: ['<< /Kind /NotASignature /ByteRange [0 10 20 30] >>', '<< /Type /Sig /ByteRange [1 1 9 9] >>'],
  });
  const list = await inspectSignatures(u8(file));
  assert.deepEqual(list.map((s) => s.index), [1, 2]);
  assert.equal(list[0].integrity, 'valid');
  // A broken second signature does not stop or spoil the first.
  assert.deepEqual(list[1].byteRange, [1, 1, 9, 9]);
  assert.equal(list[1].integrity, 'unknown');
});

test('verifySignature: no /Contents in the gap and unparsable structures', async () => {
  const file = u8(buildSignedPdf(signer));
  const [record] = scanSignatures(file);
  const [s1, l1, s2, l2] = record.byteRange;
  assert.deepEqual(await verifySignature(file, { ...record, byteRange: [s1, l1 + 1, s2 - 1, l2] }),
    { integrity: 'unknown', integrityDetail: 'no /Contents', certSubject: '' });
  // A well-formed DER value that is no content-information structure.
  const notCms = u8(buildSignedPdf(signer, { contentsHex: '020101' }));
  const r = await verifySignature(notCms, scanSignatures(notCms)[0]);
  assert.equal(r.integrity, 'unknown');
  assert.ok(r.integrityDetail.length > 0 && r.integrityDetail.length <= 120, r.integrityDetail);
});
