import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { execFileSync } from 'node:child_process';
import { inflateSync } from 'node:zlib';
import { PDFDocument, StandardFonts, degrees, PDFName, PDFRawStream } from 'pdf-lib';
import fontkit from '@pdf-lib/fontkit';
import * as tk from '../../ui/pdftools/toolkit.js';

const FONT_PATH = '/usr/share/fonts/truetype/noto/NotoNaskhArabic-Regular.ttf';
const fontBytes = readFileSync(FONT_PATH);
beforeEach(() => tk.setFontLoader(() => fontBytes));

/** A document whose page i carries the text "Page i" (and optional sizes, rotations, info). */
async function makePdf(count, { rotations = [], size = [300, 400], title, author, subject, xmpTitle } = {}) {
  const doc = await PDFDocument.create();
  const font = await doc.embedFont(StandardFonts.Helvetica);
  for (let i = 1; i <= count; i++) {
    const page = doc.addPage(size);
    page.drawText(`Page ${i}`, { x: 20, y: 20, size: 12, font });
    if (rotations[i - 1]) page.setRotation(degrees(rotations[i - 1]));
  }
  if (title) doc.setTitle(title);
  if (author) doc.setAuthor(author);
  if (subject) doc.setSubject(subject);
  if (xmpTitle) {
    const xml = `<?xpacket begin="" id="W5M0MpCehiHzreSzNTczkc9d"?><x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#"><rdf:Description rdf:about="" xmlns:dc="http://purl.org/dc/elements/1.1/"><dc:title><rdf:Alt><rdf:li xml:lang="x-default">${xmpTitle}</rdf:li></rdf:Alt></dc:title></rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end="w"?>`;
    const stream = doc.context.flateStream(xml, { Type: 'Metadata', Subtype: 'XML' });
    doc.catalog.set(PDFName.of('Metadata'), doc.context.register(stream));
  }
  return doc.save();
}

/** The engine's legacy build: Node 20 lacks Promise.withResolvers, which it expects. */
async function openInNode(bytes) {
  if (!Promise.withResolvers) {
    Promise.withResolvers = function withResolvers() {
      let resolve;
      let reject;
      const promise = new this((a, b) => {
        resolve = a;
        reject = b;
      });
      return { promise, resolve, reject };
    };
  }
  const pdfjs = await import('pdfjs-dist/legacy/build/pdf.mjs');
  return pdfjs.getDocument({ data: new Uint8Array(bytes), disableFontFace: true, useSystemFonts: false, verbosity: 0 }).promise;
}

/** Page labels ("Page i" → i), rotations and text items read back with the engine. */
async function readBack(bytes) {
  const pdf = await openInNode(bytes);
  const pages = [];
  for (let n = 1; n <= pdf.numPages; n++) {
    const page = await pdf.getPage(n);
    const text = (await page.getTextContent()).items;
    const label = text.map((i) => i.str).join(' ').match(/Page (\d+)/);
    pages.push({ label: label ? Number(label[1]) : null, rotate: page.rotate, items: text });
  }
  const meta = await pdf.getMetadata();
  return { pages, info: meta.info, xmp: meta.metadata };
}

test('applyPageOps: listed pages in list order, repeats allowed, rotation added and normalised, info copied', async () => {
  const src = await makePdf(3, { rotations: [0, 270, 90], title: 'عنوان', author: 'A', subject: 'S' });
  const out = await tk.applyPageOps(src, [
    { src: 2, rotate: 90 }, { src: 1, rotate: 180 }, { src: 0, rotate: 0 }, { src: 2, rotate: -90 }, { src: 0, rotate: 270 },
  ]);
  const { pages, info } = await readBack(out);
  assert.deepEqual(pages.map((p) => [p.label, p.rotate]), [[3, 180], [2, 90], [1, 0], [3, 0], [1, 270]]);
  assert.equal(info.Title, 'عنوان');
  assert.equal(info.Author, 'A');
  assert.equal(info.Subject, 'S');
  // Saved without object streams: every object is visible at the top level.
  assert.doesNotMatch(Buffer.from(out).toString('latin1'), /\/ObjStm/);
});

test('applyPageOps and extractPages refuse pages that do not exist or an empty list', async () => {
  const src = await makePdf(2);
  await assert.rejects(tk.applyPageOps(src, [{ src: 2, rotate: 0 }]), /not in the document/);
  await assert.rejects(tk.applyPageOps(src, []), /no pages/);
  await assert.rejects(tk.extractPages(src, [0]), /not in the document/);
  await assert.rejects(tk.extractPages(new Uint8Array([1, 2, 3]), [1]));
});

test('encrypted input is refused with a clear error instead of writing unreadable pages', async () => {
  const dir = mkdtempSync(join(tmpdir(), 'ozm-enc-'));
  try {
    writeFileSync(join(dir, 'plain.pdf'), await makePdf(2));
    const variants = [
      ['256', '--'],
      ['128', '--use-aes=n', '--', '--object-streams=disable', '--allow-weak-crypto'],
    ];
    for (const [bits, ...opts] of variants) {
      execFileSync('qpdf', [join(dir, 'plain.pdf'), '--encrypt', '', 'owner', bits, ...opts, join(dir, 'enc.pdf')]);
      const enc = readFileSync(join(dir, 'enc.pdf'));
      for (const run of [
        () => tk.applyPageOps(enc, [{ src: 0, rotate: 0 }]),
        () => tk.extractPages(enc, [1]),
        () => tk.addWatermark(enc, { text: 'x' }),
        () => tk.setMetadata(enc, { Title: 't' }),
        () => tk.insertPdfs(enc, [], 0),
        () => tk.embedOcrLayer(enc, new Map()),
      ]) await assert.rejects(run(), { message: 'encrypted documents cannot be rewritten' }, bits);
    }
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});

test('extractPages: the numbered pages in the typed order', async () => {
  const src = await makePdf(8, { title: 'T' });
  const { pages, info } = await readBack(await tk.extractPages(src, [7, 1, 2, 3]));
  assert.deepEqual(pages.map((p) => p.label), [7, 1, 2, 3]);
  assert.equal(info.Title, 'T');
});

test('insertPdfs: position clamped, files keep their order, count of inserted pages', async () => {
  const target = await makePdf(3);
  const a = await makePdf(2, { size: [111, 400] });
  const b = await makePdf(1, { size: [222, 400] });
  const cases = [
    ['beyond the end appends', 99, [1, 2, 3, 'a1', 'a2', 'b1']],
    ['negative inserts at the start', -1, ['a1', 'a2', 'b1', 1, 2, 3]],
    ['after page 1', 1, [1, 'a1', 'a2', 'b1', 2, 3]],
  ];
  for (const [name, index, expected] of cases) {
    const { bytes, inserted } = await tk.insertPdfs(target, [a, b], index);
    assert.equal(inserted, 3, name);
    const doc = await PDFDocument.load(bytes);
    const seen = doc.getPages().map((p, i) => {
      const w = p.getWidth();
      return w === 111 ? 'a' : w === 222 ? 'b' : 'own';
    });
    const { pages } = await readBack(bytes);
    const labels = pages.map((p, i) => (seen[i] === 'own' ? p.label : `${seen[i]}${p.label}`));
    assert.deepEqual(labels, expected, name);
  }
});

test('rotateAll: negative and large amounts normalise into 0-359', async () => {
  const src = await makePdf(2, { rotations: [0, 90] });
  const cases = [[-90, [270, 0]], [450, [90, 180]], [0, [0, 90]]];
  for (const [amount, expected] of cases) {
    const { pages } = await readBack(await tk.rotateAll(src, amount));
    assert.deepEqual(pages.map((p) => p.rotate), expected, String(amount));
  }
});

test('setMetadata: present fields replace, absent ones stay, keywords split, date set, XMP title follows', async () => {
  const src = await makePdf(1, { title: 'Old', author: 'Keep', subject: 'Old subject', xmpTitle: 'XMP old' });
  const before = Date.now();
  const out = await tk.setMetadata(src, { Title: 'جديد <&>', Subject: '', Keywords: 'a, b، c; ;' });
  const { info, xmp } = await readBack(out);
  assert.equal(info.Title, 'جديد <&>');
  assert.equal(info.Author, 'Keep');
  assert.equal(info.Subject, '');
  assert.equal(info.Keywords, 'a b c');
  assert.equal(xmp.get('dc:title'), 'جديد <&>');
  const doc = await PDFDocument.load(out, { updateMetadata: false });
  assert.ok(doc.getModificationDate().getTime() >= before - 1000);

  const untouched = await readBack(await tk.setMetadata(src, { Author: 'B' }));
  assert.equal(untouched.info.Title, 'Old');
  assert.equal(untouched.xmp.get('dc:title'), 'XMP old');
  assert.equal(untouched.info.Author, 'B');
});

test('watermark and page numbers: sizes, which lines are drawn, labels from the format', async () => {
  const src = await makePdf(3, { size: [200, 300] });
  const sizeOf = (item) => Math.hypot(item.transform[0], item.transform[1]);
  const fmt = (n, c) => `${n} / ${c}`;
  const cases = [
    // [options, expected watermark size or null, expected number size or null]
    [{ text: 'سري', size: 150, opacity: 0.3 }, 100, null],
    [{ size: 12, numbers: true, numbersFormat: fmt }, null, 8],
    [{ text: 'OZM', size: 64, numbers: true, numbersPos: 'top-center', numbersFormat: fmt }, 64, 14],
  ];
  for (const [opts, wmSize, numSize] of cases) {
    const { pages } = await readBack(await tk.addWatermark(src, opts));
    pages.forEach((page, i) => {
      const own = (it) => /Page/.test(it.str);
      const drawn = page.items.filter((it) => it.str.trim() && !own(it));
      const rotated = drawn.filter((it) => Math.abs(it.transform[1]) > 0.01);
      const flat = drawn.filter((it) => Math.abs(it.transform[1]) <= 0.01);
      if (wmSize === null) assert.equal(rotated.length, 0);
      else {
        assert.ok(rotated.length > 0, 'watermark drawn');
        assert.ok(rotated.every((it) => Math.abs(sizeOf(it) - wmSize) < 0.01), 'watermark size');
        const angle = Math.atan2(rotated[0].transform[1], rotated[0].transform[0]);
        assert.ok(Math.abs(angle - Math.atan2(300, 200)) < 1e-3, 'along the diagonal');
      }
      if (numSize === null) assert.equal(flat.length, 0);
      else {
        assert.equal(flat.map((it) => it.str).join('').replace(/\s/g, ''), `${i + 1}/3`);
        assert.ok(flat.every((it) => Math.abs(sizeOf(it) - numSize) < 0.01), 'number size');
        const y = flat[0].transform[5];
        assert.equal(y, opts.numbersPos === 'top-center' ? 276 : 24);
      }
    });
  }
  assert.equal(tk.numberSize(12), 8);
  assert.equal(tk.numberSize(64), 14);
  assert.equal(tk.numberSize(30), 10);
});

test('page-number positions: left edge, right edge or centre at 24 points from the edge', async () => {
  const src = await makePdf(1, { size: [200, 300] });
  const cases = [
    ['bottom-left', (x, w) => x, 24, 24],
    ['bottom-right', (x, w) => x + w, 176, 24],
    ['bottom-center', (x, w) => x + w / 2, 100, 24],
    ['anything else', (x, w) => x + w / 2, 100, 24],
    ['top-center', (x, w) => x + w / 2, 100, 276],
  ];
  for (const [pos, anchor, x, y] of cases) {
    const { pages } = await readBack(await tk.addWatermark(src, { numbers: true, size: 30, numbersPos: pos, numbersFormat: () => 'ص ١٢' }));
    const items = pages[0].items.filter((it) => it.str.trim() && !/Page/.test(it.str));
    const left = Math.min(...items.map((it) => it.transform[4]));
    const right = Math.max(...items.map((it) => it.transform[4] + it.width));
    assert.ok(Math.abs(anchor(left, right - left) - x) < 0.5, `${pos}: ${left}..${right}`);
    assert.ok(items.every((it) => Math.abs(it.transform[5] - y) < 0.01), pos);
  }
});

/** Glyph ids of the font's nominal glyphs for each code point of a text. */
function glyphIds(text) {
  const face = fontkit.create(fontBytes);
  return Array.from(text, (c) => face.glyphForCodePoint(c.codePointAt(0)).id);
}

/** The glyph ids shown with the embedded Arabic font, from every content stream of the first page. */
async function shownGlyphIds(bytes) {
  const doc = await PDFDocument.load(bytes);
  const page = doc.getPage(0);
  const contents = page.node.Contents();
  const refs = contents.asArray ? contents.asArray() : [contents];
  const ids = [];
  for (const ref of refs) {
    const stream = doc.context.lookup(ref);
    if (!(stream instanceof PDFRawStream)) continue;
    const raw = Buffer.from(stream.contents);
    const text = (stream.dict.get(PDFName.of('Filter')) ? inflateSync(raw) : raw).toString('latin1');
    for (const m of text.matchAll(/\/NotoNaskhArabic\S* [\d.]+ Tf[^<]*<([0-9A-Fa-f]+)> Tj/g)) {
      const hex = m[1];
      const line = [];
      for (let i = 0; i < hex.length; i += 4) line.push(parseInt(hex.slice(i, i + 4), 16));
      ids.push(line);
    }
  }
  return ids;
}

test('the embedded font draws exactly the shaped glyphs in the visual order given', async () => {
  const src = await makePdf(1, { size: [600, 300] });
  const cases = ['بسم الله الرحمن الرحيم', 'لا إله إلا الله', 'مَرْحَبًا'];
  for (const text of cases) {
    const ids = await shownGlyphIds(await tk.addWatermark(src, { text, size: 20 }));
    assert.deepEqual(ids, [glyphIds(tk.toVisualOrder(text))], text);
  }
});

test('embedOcrLayer: invisible words extract in logical order; spaces, missing pages skipped; wide words shrunk', async () => {
  const src = await makePdf(2, { size: [595, 842] });
  const items = [
    { str: ' مرحبا ', transform: [20, 0, 0, 20, 400, 700], width: 200, height: 20 },
    { str: ' ', transform: [20, 0, 0, 20, 380, 700], width: 5, height: 20 },
    { str: 'بالعالم', transform: [0, 0, 0, 0, 250, 700], width: 10, height: 18 },
    { str: 'Hello', transform: [20, 0, 0, 20, 100, 600], width: 200, height: 20 },
  ];
  const out = await tk.embedOcrLayer(src, new Map([[2, items], [9, items]]));
  const { pages } = await readBack(out);
  assert.deepEqual(pages[0].items.map((i) => i.str).filter((s) => s.trim()), ['Page 1']);
  const words = pages[1].items.filter((i) => i.str.trim() && !/Page/.test(i.str));
  assert.deepEqual(words.map((w) => w.str), ['مرحبا', 'بالعالم', 'Hello']);
  const [first, second] = words;
  assert.equal(Math.round(first.transform[0]), 20, 'narrow enough: kept at the base size');
  assert.ok(second.transform[0] < 18 && second.transform[0] >= 1, 'shrunk into its box from the height');
  assert.ok(Math.abs(first.transform[5] - 704) < 0.01, 'baseline a fifth of the size above the box');
  // Drawn in rendering mode 3 (invisible) and back to 0 after the words.
  const doc = await PDFDocument.load(out);
  const streams = doc.getPage(1).node.Contents().asArray().map((r) => doc.context.lookup(r));
  const text = streams.map((s) => {
    const raw = Buffer.from(s.contents);
    return (s.dict.get(PDFName.of('Filter')) ? inflateSync(raw) : raw).toString('latin1');
  }).join('\n');
  assert.match(text, /3 Tr[\s\S]*Tj[\s\S]*0 Tr/);
});

test('font loading: requested once, a failure forgotten, a missing font fails the operation', async () => {
  const src = await makePdf(1);
  let calls = 0;
  tk.setFontLoader(async () => {
    calls++;
    return fontBytes;
  });
  await Promise.all([tk.addWatermark(src, { text: 'x', size: 20 }), tk.embedOcrLayer(src, new Map())]);
  await tk.addWatermark(src, { numbers: true, size: 20 });
  assert.equal(calls, 1);
  assert.equal(await tk.fontLoader(), fontBytes);

  let fail = true;
  tk.setFontLoader(async () => {
    if (fail) throw new Error('font not found: http://x/fonts/NotoNaskhArabic-Regular.ttf');
    return fontBytes;
  });
  await assert.rejects(tk.addWatermark(src, { text: 'x' }), /font not found: /);
  fail = false;
  await tk.addWatermark(src, { text: 'x' });

  // The default loader fetches beside the document and names the address it missed.
  tk.setFontLoader(null);
  const realFetch = globalThis.fetch;
  globalThis.fetch = async () => new Response('no', { status: 404 });
  globalThis.location = { href: 'http://localhost:9/app/index.html' };
  try {
    await assert.rejects(tk.embedOcrLayer(src, new Map()), { message: 'font not found: http://localhost:9/app/fonts/NotoNaskhArabic-Regular.ttf' });
  } finally {
    globalThis.fetch = realFetch;
    delete globalThis.location;
  }
  assert.equal(await tk.pdfLib(), await tk.pdfLib());
});
