// Browser mode: the information bar for a signed file and the dialog's integrity per case.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, writeFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startBrowser } from '../support/browser.mjs';
import { makeSigner, buildSignedPdf, appendUpdate, alterSignedByte } from '../support/sig_pdf.mjs';

let signer;
let dir;
let b;

before(async () => {
  signer = makeSigner();
  dir = mkdtempSync(join(tmpdir(), 'ozm-sig-fx-'));
  const intact = buildSignedPdf(signer, { entries: '/Name (Ahmad) /M (D:2023) /Reason (Approval)' });
  const files = {
    'intact.pdf': intact,
    'updated.pdf': appendUpdate(intact),
    'altered.pdf': alterSignedByte(intact),
    'sha1.pdf': buildSignedPdf(signer, { subFilter: 'adbe.pkcs7.sha1' }),
    'broken.pdf': buildSignedPdf(signer, { contentsHex: '3082ffff01' }),
    // Large enough to be scanned in a worker.
    'large.pdf': buildSignedPdf(signer, { fillerBytes: 40 * 1024 * 1024 }),
  };
  for (const [name, bytes] of Object.entries(files)) writeFileSync(join(dir, name), bytes);
  writeFileSync(join(dir, 'plain.pdf'), buildSignedPdf(signer).toString('latin1')
    .replace(/\/ByteRange \[/g, '/ByteRangX [').replace('/Type /Sig', '/Type /Xig').replace('/SubFilter', '/SubFiltex'), 'latin1');
  b = await startBrowser({ mounts: { '/fx/': dir } });
});

after(async () => {
  await b?.close();
  signer?.dispose();
  if (dir) rmSync(dir, { recursive: true, force: true });
});

async function openFixture(name, query = '') {
  const page = await b.newPage(`?file=/fx/${name}${query}`);
  await page.waitForFunction(() => document.querySelector('.viewerContainer .page'), null, { timeout: 20000 });
  return page;
}

async function bannerState(page, expectShown = true) {
  // The bar follows the count stored by the open sequence, 300 ms after loading.
  if (expectShown) await page.waitForFunction(() => !document.getElementById('sigBanner').hidden, null, { timeout: 15000 }).catch(() => {});
  else await page.waitForTimeout(1500);
  return page.evaluate(() => ({ hidden: document.getElementById('sigBanner').hidden, text: document.getElementById('sigBannerText').textContent }));
}

async function dialogCards(page) {
  await page.click('#sigBannerView');
  await page.waitForSelector('#modal[open] .sigs');
  return page.$$eval('#modal .sig-card', (cards) => cards.map((c) => ({
    cls: c.className,
    head: c.querySelector('.sig-head').textContent,
    rows: Object.fromEntries([...c.querySelectorAll('tr')].map((tr) => [tr.dataset.row, tr.querySelector('td').textContent])),
  })));
}

test('the bar appears for a signed file and the dialog shows each case', async () => {
  const cases = [
    ['intact.pdf', 'sig-card valid', 'Signature intact (signed content unchanged)', 'Covers the whole file'],
    ['updated.pdf', 'sig-card valid', 'Signature intact (signed content unchanged)', 'The file has updates after this signature (LTV data, other signatures, or edits)'],
    ['altered.pdf', 'sig-card invalid', 'Signature NOT intact — content changed after signing', 'Covers the whole file'],
    ['sha1.pdf', 'sig-card unknown', 'Could not verify (adbe.pkcs7.sha1)', 'Covers the whole file'],
    ['broken.pdf', 'sig-card unknown', 'Could not verify (bad ASN.1)', 'Covers the whole file'],
    ['large.pdf', 'sig-card valid', 'Signature intact (signed content unchanged)', 'Covers the whole file'],
  ];
  const page = await b.newPage();
  await page.evaluate(() => localStorage.setItem('ozm.settings', JSON.stringify({ version: 2, lang: 'en' })));
  await page.close();
  for (const [file, cls, integrity, coverage] of cases) {
    const p = await openFixture(file);
    const bar = await bannerState(p);
    assert.equal(bar.hidden, false, file);
    assert.equal(bar.text, 'This document contains 1 digital signature(s)', file);
    const cards = await dialogCards(p);
    assert.equal(cards.length, 1, file);
    assert.equal(cards[0].cls, cls, file);
    assert.equal(cards[0].rows.sigIntegrity, integrity, file);
    assert.equal(cards[0].rows.sigCoverage, coverage, file);
    if (file === 'intact.pdf') {
      assert.equal(cards[0].head, '#1 · adbe.pkcs7.detached');
      assert.deepEqual([cards[0].rows.sigSigner, cards[0].rows.sigDate, cards[0].rows.sigReason, cards[0].rows.sigLocation],
        ['Ahmad', '2023-01-01 00:00', 'Approval', '—']);
      assert.match(await p.textContent('#modal .sig-note'), /certificate chain/);
      // Dismissed, the bar stays away until the next activation.
      await p.click('#modal button[data-id="close"]');
      await p.click('#sigBannerClose');
      assert.equal(await p.evaluate(() => document.getElementById('sigBanner').hidden), true);
    }
    await p.close();
  }
  assert.deepEqual(b.errors, []);
});

test('Arabic-Indic digits: the count in the bar, and the waiting toast without a percentage', async () => {
  const setup = await b.newPage();
  await setup.evaluate(() => localStorage.setItem('ozm.settings', JSON.stringify({ version: 2, lang: 'ar', arabicDigits: true })));
  await setup.close();
  const p = await openFixture('intact.pdf');
  const bar = await bannerState(p);
  assert.equal(bar.text, 'يحتوي المستند على ١ توقيع رقمي');
  await p.evaluate(() => {
    window.__toasts = [];
    new MutationObserver(() => window.__toasts.push(document.getElementById('toastText').textContent))
      .observe(document.getElementById('toastText'), { childList: true, characterData: true, subtree: true });
  });
  await p.click('#sigBannerView');
  await p.waitForSelector('#modal[open] .sigs');
  assert.deepEqual(await p.evaluate(() => window.__toasts), ['جارٍ التحميل…']);
  assert.equal(await p.evaluate(() => document.getElementById('toast').hidden), true, 'the waiting toast is gone');
  await p.close();
});

test('no bar for an unsigned file', async () => {
  const p = await openFixture('plain.pdf');
  const bar = await bannerState(p, false);
  assert.equal(bar.hidden, true);
  await p.close();
});
