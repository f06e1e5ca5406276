// Builds small PDFs whose text layer holds exactly the code units a test asks for: each glyph
// drawn gets its own character code, and the ToUnicode map written here says what it stands for.
// This is how damaged Arabic PDFs are made for tests: presentation forms, reversed ligatures,
// a NUL for the word of God, click letters, detached diacritics, visually ordered items.
import { readFileSync } from 'node:fs';
import { PDFDocument, PDFName, PDFString } from 'pdf-lib';
import fontkit from '@pdf-lib/fontkit';

export const FONT_PATH = '/usr/share/fonts/truetype/noto/NotoNaskhArabic-Regular.ttf';
let fontBytes = null;
let fontFace = null;

/**
 * @typedef {Object} DrawnItem
 * @property {string|string[]} text what the text layer holds, in logical order; an array gives one
 *   glyph per element (so one glyph can stand for several code units, or for a NUL)
 * @property {number} x left edge of the drawn run
 * @property {number} y baseline
 * @property {number} [size] font size, 14 by default
 * @property {boolean} [visual] draw the glyphs in reverse, as right-to-left text is drawn (default:
 *   when the text holds Arabic)
 * @property {number} [gap] extra horizontal space after each glyph (positions glyphs apart)
 * @property {boolean} [run] one show-text operator for the item instead of one per glyph
 * @property {1|2} [font] which of two font resources draws it: the engine starts a new text item
 *   whenever the font changes, which is how items come out one per word
 */

const hasArabic = (s) => /[\u0621-\u064a\u0671-\u06d3\ufb50-\ufdff\ufe70-\ufefc]/.test(s);

function face() {
  if (!fontFace) {
    fontBytes = readFileSync(FONT_PATH);
    fontFace = fontkit.create(fontBytes);
  }
  return fontFace;
}

/** Width of a drawn item in user space, as the builder lays it out. */
export function itemWidth(item) {
  const f = face();
  const size = item.size || 14;
  const glyphs = Array.isArray(item.text) ? item.text : [...item.text];
  let w = 0;
  for (const g of glyphs) w += glyphAdvance(f, g) * size / 1000 + (item.gap || 0);
  return w;
}

function glyphFor(f, unicode) {
  const cp = unicode.codePointAt(0) || 0x20;
  const nf = String.fromCodePoint(cp).normalize('NFKC');
  const glyph = f.glyphForCodePoint(cp);
  if (glyph.id) return glyph;
  const base = nf.codePointAt(0) || 0x20;
  return f.glyphForCodePoint(base);
}
function glyphAdvance(f, unicode) {
  const g = glyphFor(f, unicode);
  return Math.max(1, Math.round(g.advanceWidth * 1000 / f.unitsPerEm));
}

function toUnicodeHex(s) {
  let hex = '';
  for (let i = 0; i < s.length; i++) hex += s.charCodeAt(i).toString(16).padStart(4, '0');
  return hex || '0000';
}

/**
 * @param {DrawnItem[][]} pages items per page
 * @param {{width?: number, height?: number}} [opts]
 * @returns {Promise<Uint8Array>}
 */
export async function buildArabicPdf(pages, opts = {}) {
  const f = face();
  const doc = await PDFDocument.create();
  doc.registerFontkit(fontkit);
  const ctx = doc.context;
  /** @type {Map<string, number>} glyph id + unicode → CID */
  const cids = new Map();
  const cidInfo = [null];
  const cidOf = (unicode) => {
    const glyph = glyphFor(f, unicode);
    const key = glyph.id + '|' + unicode;
    let cid = cids.get(key);
    if (!cid) {
      cid = cidInfo.length;
      cids.set(key, cid);
      cidInfo.push({ gid: glyph.id, unicode, width: glyphAdvance(f, unicode) });
    }
    return cid;
  };
  const contents = [];
  for (const items of pages) {
    let ops = '';
    for (const item of items) {
      const size = item.size || 14;
      const glyphs = Array.isArray(item.text) ? item.text.slice() : Array.from(item.text);
      const visual = item.visual ?? hasArabic(glyphs.join(''));
      if (visual) glyphs.reverse();
      let x = item.x;
      if (item.run && !item.gap) {
        // One show-text operator for the whole item: glyphs placed by their widths.
        const codes = glyphs.map((g) => cidOf(g).toString(16).padStart(4, '0')).join('');
        ops += `BT /F${item.font || 1} ${size} Tf ${x.toFixed(3)} ${item.y} Td <${codes}> Tj ET\n`;
        continue;
      }
      for (const g of glyphs) {
        const cid = cidOf(g);
        ops += `BT /F${item.font || 1} ${size} Tf ${x.toFixed(3)} ${item.y} Td <${cid.toString(16).padStart(4, '0')}> Tj ET\n`;
        x += cidInfo[cid].width * size / 1000 + (item.gap || 0);
      }
    }
    contents.push(ops);
  }
  // CID → GID map, widths and the ToUnicode map for every code used.
  const cidToGid = new Uint8Array(cidInfo.length * 2);
  const widths = [];
  let cmapBody = '';
  for (let cid = 1; cid < cidInfo.length; cid++) {
    const { gid, unicode, width } = cidInfo[cid];
    cidToGid[cid * 2] = gid >> 8;
    cidToGid[cid * 2 + 1] = gid & 0xff;
    widths.push(cid, [width]);
    cmapBody += `<${cid.toString(16).padStart(4, '0')}> <${toUnicodeHex(unicode)}>\n`;
  }
  const lines = cmapBody.trim().split('\n');
  let chunks = '';
  for (let i = 0; i < lines.length; i += 100) {
    const part = lines.slice(i, i + 100);
    chunks += `${part.length} beginbfchar\n${part.join('\n')}\nendbfchar\n`;
  }
  const cmap = `/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n${chunks}endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n`;
  const fontFile = ctx.register(ctx.flateStream(fontBytes, { Length1: fontBytes.length }));
  const toUnicode = ctx.register(ctx.flateStream(cmap));
  const cidToGidRef = ctx.register(ctx.flateStream(cidToGid));
  const makeFont = (name) => {
    const descriptor = ctx.register(ctx.obj({
      Type: 'FontDescriptor', FontName: name, Flags: 4,
      FontBBox: [-500, -500, 1500, 1200], ItalicAngle: 0, Ascent: 1000, Descent: -400, CapHeight: 700,
      StemV: 80, FontFile2: fontFile,
    }));
    const cidFont = ctx.register(ctx.obj({
      Type: 'Font', Subtype: 'CIDFontType2', BaseFont: name,
      CIDSystemInfo: { Registry: PDFString.of('Adobe'), Ordering: PDFString.of('Identity'), Supplement: 0 },
      FontDescriptor: descriptor, CIDToGIDMap: cidToGidRef, DW: 500, W: widths,
    }));
    return ctx.register(ctx.obj({
      Type: 'Font', Subtype: 'Type0', BaseFont: name, Encoding: 'Identity-H',
      DescendantFonts: [cidFont], ToUnicode: toUnicode,
    }));
  };
  const fonts = [makeFont('NotoNaskhArabic'), makeFont('NotoNaskhArabic-Bold')];
  for (const ops of contents) {
    const page = doc.addPage([opts.width || 595, opts.height || 842]);
    page.node.setFontDictionary(PDFName.of('F1'), fonts[0]);
    page.node.setFontDictionary(PDFName.of('F2'), fonts[1]);
    const stream = ctx.register(ctx.flateStream(ops));
    page.node.set(PDFName.of('Contents'), stream);
  }
  return doc.save({ useObjectStreams: false });
}

/** The engine's legacy build for Node 20, which lacks a few newer built-ins the engine expects. */
export async function nodeEngine() {
  if (!Promise.withResolvers) {
    Promise.withResolvers = function withResolvers() {
      let resolve, reject;
      const promise = new this((a, b) => { resolve = a; reject = b; });
      return { promise, resolve, reject };
    };
  }
  return import('pdfjs-dist/legacy/build/pdf.mjs');
}

/** Loads PDF bytes (or a file's bytes) with the Node engine. */
export async function openInNode(bytes) {
  const pdfjs = await nodeEngine();
  return pdfjs.getDocument({ data: new Uint8Array(bytes), disableFontFace: true, useSystemFonts: false, verbosity: 0 }).promise;
}
