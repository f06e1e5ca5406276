// The Debian package: built from the current build/ui/ without test seams, unpacked into a
// throw-away root, and checked the way a desktop uses it.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, mkdirSync, readFileSync, existsSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { repoRoot, startReader, startPlain, stopDisplay, waitFor } from '../support/host.mjs';
import { makePdf } from '../support/documents_fixtures.mjs';

const work = mkdtempSync(join(tmpdir(), 'ozm-package-'));
const root = join(work, 'root');
const desktopFile = join(root, 'usr/share/applications/com.ozm.reader.desktop');
const installed = join(root, 'usr/bin/ozm-reader');
let deb;

function pngSize(path) {
  const b = readFileSync(path);
  assert.equal(b.subarray(1, 4).toString(), 'PNG', path);
  return [b.readUInt32BE(16), b.readUInt32BE(20)];
}

before(async () => {
  deb = execFileSync('bash', [join(repoRoot, 'scripts/package.sh')], { encoding: 'utf8', timeout: 45 * 60000 }).trim().split('\n').at(-1);
  deb = join(repoRoot, deb);
  mkdirSync(root);
  execFileSync('dpkg-deb', ['-x', deb, root]);
  writeFileSync(join(work, 'first.pdf'), await makePdf({ pages: 1, label: 'first' }));
  writeFileSync(join(work, 'second.pdf'), await makePdf({ pages: 1, label: 'second' }));
});

after(() => {
  stopDisplay();
  rmSync(work, { recursive: true, force: true });
});

test('the package installs the program, desktop entry, six icons and metainfo', () => {
  assert.ok(existsSync(installed));
  for (const size of [16, 24, 32, 48, 128, 256]) {
    assert.deepEqual(pngSize(join(root, `usr/share/icons/hicolor/${size}x${size}/apps/com.ozm.reader.png`)), [size, size]);
  }
  assert.ok(existsSync(join(root, 'usr/share/icons/hicolor/scalable/apps/com.ozm.reader.svg')));
  assert.ok(existsSync(join(root, 'usr/share/metainfo/com.ozm.reader.metainfo.xml')));
  const entry = readFileSync(desktopFile, 'utf8');
  assert.match(entry, /^Name=OZM Reader$/m);
  assert.match(entry, /^Exec=ozm-reader %F$/m);
  assert.match(entry, /^MimeType=application\/pdf;$/m);
  execFileSync('desktop-file-validate', [desktopFile]);
  execFileSync('appstreamcli', ['validate', '--no-net', join(root, 'usr/share/metainfo/com.ozm.reader.metainfo.xml')]);
});

test('the package depends on the libraries it links and on nothing of the build', () => {
  const depends = execFileSync('dpkg-deb', ['-f', deb, 'Depends'], { encoding: 'utf8' });
  for (const lib of ['libwebkit2gtk-4.1-0', 'libgtk-3-0', 'libbrotli1', 'libglib2.0-0']) {
    assert.match(depends, new RegExp(`\\b${lib.replace(/[.+]/g, '\\$&')}\\b`), depends);
  }
  assert.doesNotMatch(depends, /-dev\b|cmake|googletest|nodejs|npm/, depends);
});

test('the release executable has no test seams: WebDriver cannot drive it', async () => {
  await assert.rejects(startReader({ binary: installed, waitFor: 'shell' }), /could not start the reader/);
});

test('the installed executable starts under Xvfb and opens a PDF given as argument', async () => {
  const run = await startPlain({ binary: installed, args: [join(work, 'first.pdf')] });
  try {
    await waitFor(() => (run.title() ?? '').includes('first.pdf'), { timeout: 60000, what: `a window titled with the document (${run.stderr().slice(-500)})` });
  } finally {
    await run.stop();
  }
});

test('launching the desktop entry with two files hands both to the running copy in one open-files', async () => {
  const reader = await startReader({ waitFor: 'shell' });
  try {
    const received = reader.events('open-files');
    await received();  // the listener is in place before the synchronous launch below
    const env = { ...reader.env, PATH: `${join(root, 'usr/bin')}:${process.env.PATH}` };
    const launch = spawnSync('gio', ['launch', desktopFile, join(work, 'first.pdf'), join(work, 'second.pdf')], { env, encoding: 'utf8', timeout: 30000 });
    assert.equal(launch.status, 0, launch.stderr);
    const events = await waitFor(async () => { const e = await received(); return e.length && e; }, { timeout: 30000, what: 'open-files' });
    assert.deepEqual(events, [[join(work, 'first.pdf'), join(work, 'second.pdf')]]);
  } finally {
    await reader.quit();
  }
});

test('it can be made the default for PDF files', () => {
  const env = {
    ...process.env,
    XDG_CONFIG_HOME: join(work, 'config'),
    XDG_DATA_HOME: join(work, 'data'),
    XDG_DATA_DIRS: `${join(root, 'usr/share')}:/usr/share`,
    XDG_CURRENT_DESKTOP: 'X-Generic',
  };
  mkdirSync(env.XDG_CONFIG_HOME, { recursive: true });
  execFileSync('xdg-mime', ['default', 'com.ozm.reader.desktop', 'application/pdf'], { env });
  assert.equal(execFileSync('xdg-mime', ['query', 'default', 'application/pdf'], { env, encoding: 'utf8' }).trim(), 'com.ozm.reader.desktop');
});
