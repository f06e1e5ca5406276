// Small PDFs for the documents tests, made on the spot with pdf-lib (and qpdf for encryption).
import { PDFDocument, PDFName, PDFString, PDFNumber, StandardFonts, rgb } from 'pdf-lib';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, writeFileSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

/**
 * A document of `pages` pages, each saying "Page N" in large type.
 * @param {{pages?: number, size?: [number, number], firstSize?: [number, number], label?: string}} [o]
 */
export async function makePdf({ pages = 3, size = [300, 400], firstSize, label = 'Page' } = {}) {
  const doc = await PDFDocument.create();
  const font = await doc.embedFont(StandardFonts.Helvetica);
  for (let i = 1; i <= pages; i++) {
    const page = doc.addPage(i === 1 && firstSize ? firstSize : size);
    page.drawText(`${label} ${i}`, { x: 30, y: page.getHeight() - 60, size: 24, font, color: rgb(0, 0, 0) });
  }
  return doc.save({ useObjectStreams: false });
}

/**
 * A document with an outline and link annotations on page 1.
 * outline: [{title, page, bold?, italic?, children?}] (pages 1-based); links: [{uri}] or [{page}].
 */
export async function makePdfWithOutline({ pages = 6, outline = [], links = [] } = {}) {
  const doc = await PDFDocument.create();
  const font = await doc.embedFont(StandardFonts.Helvetica);
  const pageRefs = [];
  for (let i = 1; i <= pages; i++) {
    const page = doc.addPage([300, 400]);
    page.drawText(`Page ${i}`, { x: 30, y: 340, size: 24, font });
    pageRefs.push(page.ref);
  }
  const ctx = doc.context;
  // Link annotations stacked down page 1, each 200 x 24 points.
  const first = doc.getPage(0);
  const annots = [];
  links.forEach((link, n) => {
    const y = 300 - n * 34;
    first.drawText(link.uri ?? `to page ${link.page}`, { x: 30, y: y + 6, size: 10, font });
    const action = link.uri !== undefined
      ? ctx.obj({ Type: 'Action', S: 'URI', URI: PDFString.of(link.uri) })
      : null;
    const dict = ctx.obj({
      Type: 'Annot', Subtype: 'Link', Rect: [20, y, 220, y + 24], Border: [0, 0, 0],
      ...(action ? { A: action } : { Dest: [pageRefs[link.page - 1], PDFName.of('Fit')] }),
    });
    annots.push(ctx.register(dict));
  });
  if (annots.length) first.node.set(PDFName.of('Annots'), ctx.obj(annots));

  if (outline.length) {
    const rootRef = ctx.nextRef();
    const build = (items, parentRef) => {
      const refs = items.map(() => ctx.nextRef());
      items.forEach((item, i) => {
        const dict = ctx.obj({
          Title: PDFString.of(item.title),
          Parent: parentRef,
          Dest: [pageRefs[item.page - 1], PDFName.of('Fit')],
        });
        if (i > 0) dict.set(PDFName.of('Prev'), refs[i - 1]);
        if (i < items.length - 1) dict.set(PDFName.of('Next'), refs[i + 1]);
        const flags = (item.italic ? 1 : 0) | (item.bold ? 2 : 0);
        if (flags) dict.set(PDFName.of('F'), PDFNumber.of(flags));
        if (item.children?.length) {
          const kids = build(item.children, refs[i]);
          dict.set(PDFName.of('First'), kids[0]);
          dict.set(PDFName.of('Last'), kids[kids.length - 1]);
          dict.set(PDFName.of('Count'), PDFNumber.of(item.children.length));
        }
        ctx.assign(refs[i], dict);
      });
      return refs;
    };
    const top = build(outline, rootRef);
    ctx.assign(rootRef, ctx.obj({ Type: 'Outlines', First: top[0], Last: top[top.length - 1], Count: top.length }));
    doc.catalog.set(PDFName.of('Outlines'), rootRef);
  }
  return doc.save({ useObjectStreams: false });
}

/** A document whose pages carry Text (sticky note) annotations: notes = [{page, text}]. */
export async function makePdfWithNotes({ pages = 3, notes = [] } = {}) {
  const doc = await PDFDocument.load(await makePdf({ pages }));
  const ctx = doc.context;
  const byPage = new Map();
  for (const note of notes) {
    const dict = ctx.obj({
      Type: 'Annot', Subtype: 'Text', Rect: [10, 10, 30, 30], Contents: PDFString.of(note.text), T: PDFString.of('Tester'),
    });
    const list = byPage.get(note.page) ?? [];
    list.push(ctx.register(dict));
    byPage.set(note.page, list);
  }
  for (const [page, refs] of byPage) doc.getPage(page - 1).node.set(PDFName.of('Annots'), ctx.obj(refs));
  return doc.save({ useObjectStreams: false });
}

/** The same bytes encrypted by qpdf with a user password (AES-256). */
export function encrypt(bytes, password) {
  const dir = mkdtempSync(join(tmpdir(), 'ozm-enc-'));
  try {
    writeFileSync(join(dir, 'in.pdf'), bytes);
    execFileSync('qpdf', ['--encrypt', password, `${password}-owner`, '256', '--', join(dir, 'in.pdf'), join(dir, 'out.pdf')]);
    return new Uint8Array(readFileSync(join(dir, 'out.pdf')));
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}
