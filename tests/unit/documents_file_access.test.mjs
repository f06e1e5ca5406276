// File access through a stand-in desktop bridge: command names, headers, and the rule that
// modification-time and existence questions never fail their callers.
import { test } from 'node:test';
import assert from 'node:assert/strict';

const calls = [];
const answers = new Map();
globalThis.window = {
  ozmShell: {
    async invoke(cmd, args) {
      calls.push({ cmd, args });
      const a = answers.get(cmd);
      if (a instanceof Error) throw a;
      return typeof a === 'function' ? a(args) : a;
    },
    async invokeRaw(cmd, body, headers) {
      calls.push({ cmd, body, headers });
      const a = answers.get(cmd);
      if (a instanceof Error) throw a;
      return null;
    },
    listen: () => () => {},
  },
};

const fa = await import('../../ui/documents/file_access.js');

test('reads and writes go to the pdf commands with the path percent-encoded in x-path', async () => {
  answers.set('read_pdf', new Uint8Array([37, 80, 68, 70]));
  const bytes = await fa.readPdf('/home/ع/ملف 1.pdf');
  assert.deepEqual([...bytes], [37, 80, 68, 70]);
  assert.deepEqual(calls.at(-1), { cmd: 'read_pdf', args: { path: '/home/ع/ملف 1.pdf' } });
  answers.set('read_pdf', [1, 2, 3]);
  assert.deepEqual([...(await fa.readPdf('/x.pdf'))], [1, 2, 3], 'a plain array answer becomes bytes');

  await fa.writePdf('/home/ع/a b.pdf', new Uint8Array([1]));
  assert.equal(calls.at(-1).cmd, 'write_pdf');
  assert.equal(calls.at(-1).headers['x-path'], encodeURIComponent('/home/ع/a b.pdf'));
  await fa.writeExport('/tmp/t.txt', new Uint8Array([2]));
  assert.equal(calls.at(-1).cmd, 'write_file');
  await fa.writePdf('content://doc/7', new Uint8Array([3]));
  assert.equal(calls.at(-1).cmd, 'fs_write_file', 'content URIs go through the file service');
});

test('fileMtime and fileExists never fail: failures read as 0 and as existing', async () => {
  answers.set('file_mtime', 1700000000123);
  assert.equal(await fa.fileMtime('/a.pdf'), 1700000000123);
  answers.set('file_mtime', new Error('stat failed'));
  assert.equal(await fa.fileMtime('/a.pdf'), 0);
  answers.set('file_mtime', 'garbage');
  assert.equal(await fa.fileMtime('/a.pdf'), 0);
  assert.equal(await fa.fileMtime('content://x/1'), 0, 'no modification time for content URIs');

  answers.set('file_exists', false);
  assert.equal(await fa.fileExists('/gone.pdf'), false);
  answers.set('file_exists', new Error('denied'));
  assert.equal(await fa.fileExists('/a.pdf'), true);
  answers.set('fs_exists', false);
  assert.equal(await fa.fileExists('content://x/1'), false);
});

test('saveExport: dialog filter per kind, extension rule, cancel, write command per kind', async () => {
  const cases = [
    ['pdf', '/out/report', '/out/report.pdf', 'write_pdf', 'PDF'],
    ['txt', '/out/report.TXT', '/out/report.TXT', 'write_file', 'TXT'],
    ['png', '/out/p1', '/out/p1.png', 'write_file', 'PNG'],
    ['jpg', 'content://media/9', 'content://media/9', 'fs_write_file', 'JPG'],
  ];
  for (const [kind, chosen, want, cmd, filter] of cases) {
    answers.set('dialog_save', chosen);
    const path = await fa.saveExport(`suggest.${kind}`, new Uint8Array([1]), kind);
    assert.equal(path, want);
    const dialog = calls.findLast((c) => c.cmd === 'dialog_save');
    assert.deepEqual(dialog.args, { defaultPath: `suggest.${kind}`, filters: [{ name: filter, extensions: [kind] }] });
    assert.equal(calls.at(-1).cmd, cmd);
  }
  answers.set('dialog_save', null);
  const before = calls.length;
  assert.equal(await fa.saveExport('x.txt', new Uint8Array([1]), 'txt'), undefined);
  assert.equal(calls.length, before + 1, 'nothing written after a cancel');
  answers.set('dialog_save', '/ro/x');
  answers.set('write_file', new Error('Permission denied'));
  await assert.rejects(fa.saveExport('x.txt', new Uint8Array([1]), 'txt'), /Permission denied/);
});
