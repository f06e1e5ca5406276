import { test } from 'node:test';
import assert from 'node:assert/strict';
import { scanSignatures, decodePdfString, formatPdfDate } from '../../ui/editing/signature_scan.js';

const bytes = (text) => Uint8Array.from(text, (c) => c.charCodeAt(0) & 0xff);

test('decodePdfString', () => {
  const cases = [
    ['(plain)', 'plain'],
    ['()', ''],
    ['(a\\nb\\rc\\td\\be\\ff)', 'a\nb\rc\td\be\ff'],
    ['(\\(x\\) \\\\ \\q)', '(x) \\ q'],
    ['(Jos\\351)', 'José'],
    ['(\\101\\0102)', 'A\b2'],
    ['(\\777)', '\xff'],
    ['(a\\\nb)', 'ab'],
    ['(end\\))', 'end)'],
    ['(trail\\', 'trail'],
    ['<48 65 6C6c6F>', 'Hello'],
    ['<414>', 'A'],
    ['<zz41>', 'A'],
    ['<FEFF0623062D0645062F>', 'أحمد'],
    ['<FEFF00410042FF>', 'AB'],
    ['(\\376\\377\\000A\\000B)', 'AB'],
    ['<EFBBBFD8A3D8AD>', 'أح'],
    ['<EFBBBFFF41>', '\xef\xbb\xbf\xffA'],
  ];
  for (const [input, expected] of cases) assert.equal(decodePdfString(input), expected, input);
});

test('formatPdfDate', () => {
  const cases = [
    ['D:2023', '2023-01-01 00:00'],
    ["D:20230102153045+03'00'", '2023-01-02 15:30'],
    ['D:202301', '2023-01-01 00:00'],
    ['D:2023010215', '2023-01-02 15:00'],
    ['signed D:19991231235959Z', '1999-12-31 23:59'],
    ['yesterday', 'yesterday'],
    ['D:23', 'D:23'],
  ];
  for (const [input, expected] of cases) assert.equal(formatPdfDate(input), expected, input);
});

const sigObj = (n, body) => `${n} 0 obj\n<< ${body} >>\nendobj\n`;

test('scanSignatures reads the entries of each signature dictionary', () => {
  const file = '%PDF-1.7\n'
    + sigObj(1, '/Type /Sig /SubFilter /adbe.pkcs7.detached /Name <FEFF0623062D0645062F> /M (D:20230102153045Z) '
      + '/Reason (Appro\\166al \\(final\\)) /Location (Cairo) /ByteRange [ 0 10\n20 5 ] /Contents <00>')
    + sigObj(2, '/Type/Sig/SubFilter/ETSI.CAdES.detached/ByteRange[0 11 21 6]')
    + sigObj(3, '/Type /Sig /ByteRange [0 10 20 5] /Name (dup)')
    + sigObj(4, '/Type /SigRef /ByteRange [1 2 3 4]')
    + sigObj(5, '/Annots [] /ByteRange [5 6 7 8]')
    + sigObj(6, '/Filter /X /SubFilter /adbe.x509.rsa_sha1 /M (when) /ByteRange [9 9 9 9]');
  const list = scanSignatures(bytes(file));
  assert.deepEqual(list.map((s) => s.byteRange), [[0, 10, 20, 5], [0, 11, 21, 6], [9, 9, 9, 9]]);
  assert.deepEqual(list.map((s) => s.index), [1, 2, 3]);
  assert.deepEqual(list[0], {
    index: 1, name: 'أحمد', date: '2023-01-02 15:30', reason: 'Approval (final)', location: 'Cairo',
    subFilter: 'adbe.pkcs7.detached', byteRange: [0, 10, 20, 5], coversWholeFile: false,
  });
  assert.equal(list[1].subFilter, 'ETSI.CAdES.detached');
  assert.equal(list[1].name, '');
  assert.equal(list[2].date, 'when');
});

test('scanSignatures: dictionary bounds, malformed ranges and coverage', () => {
  // No "endobj": the dictionary reaches 20,000 characters past the range.
  const open = 'x 0 obj << /ByteRange [0 1 2 3] ' + ' '.repeat(19980) + '/Type /Sig >>';
  assert.equal(scanSignatures(bytes(open)).length, 1);
  const far = 'x 0 obj << /ByteRange [0 1 2 3] ' + ' '.repeat(20010) + '/Type /Sig >>';
  assert.equal(scanSignatures(bytes(far)).length, 0);
  // The entry of the next object is not read into this dictionary.
  const next = sigObj(1, '/ByteRange [0 1 2 3]') + sigObj(2, '/Type /Sig');
  assert.equal(scanSignatures(bytes(next)).length, 0);
  for (const bad of ['/ByteRange [0 1 2]', '/ByteRange [0 1 2 -3]', '/ByteRange [0 1 2 3', '/ByteRange(0 1 2 3)', '/ByteRange [01 2 3]']) {
    assert.equal(scanSignatures(bytes(`1 0 obj << /Type /Sig ${bad} >> endobj`)).length, 0, bad);
  }
  // Trailing white space after the last signed byte still covers the whole file.
  const head = '1 0 obj << /Type /Sig /ByteRange [0 5 10 RANGE] >> endobj';
  const whole = (tail) => {
    const len = head.length + tail.length;
    const text = head.replace('RANGE', String(len - 10).padStart(5, '0')) + tail;
    return scanSignatures(bytes(text))[0].coversWholeFile;
  };
  assert.equal(whole(''), true);
  const withTail = (extra) => {
    const text = head.replace('RANGE', String(head.length - 10).padStart(5, '0')) + extra;
    return scanSignatures(bytes(text))[0].coversWholeFile;
  };
  assert.equal(withTail(' \r\n\t\f\0'), true);
  assert.equal(withTail('\n%%EOF\n'), false);
  assert.equal(scanSignatures(bytes('1 0 obj << /Type /Sig /ByteRange [0 5 10 99999] >> endobj'))[0].coversWholeFile, false);
  assert.equal(scanSignatures(bytes('1 0 obj << /Type /Sig /ByteRange [3 5 10 47] >> endobj'))[0].coversWholeFile, false);
  assert.deepEqual(scanSignatures(new Uint8Array(0)), []);
});
