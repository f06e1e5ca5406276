// Appearances for saved free-text notes. The engine writes a note's appearance only when its
// standard Latin font can encode every character; an Arabic note is saved with its text but
// without an appearance, and other readers then draw it with a font that has no Arabic (or
// not at all). Here each such note gets an appearance drawn with the embedded Arabic font,
// shaped and in visual order, laid out the way the engine lays out its own.

const LINE_FACTOR = 1.35;
const ASCENT_FACTOR = 1;
const FREETEXT_MARK = new TextEncoder().encode('/FreeText');

/** Whether the bytes mention a free-text annotation at all (a cheap test before parsing). */
export function mentionsFreeText(bytes) {
  const mark = FREETEXT_MARK;
  outer: for (let i = 0; i + mark.length <= bytes.length; i++) {
    if (bytes[i] !== mark[0]) continue;
    for (let j = 1; j < mark.length; j++) if (bytes[i + j] !== mark[j]) continue outer;
    return true;
  }
  return false;
}

/**
 * Font size and fill colour of a default-appearance string such as "/Helv 12 Tf 0 0 1 rg".
 * @param {string} da @returns {{size: number, color: [number, number, number]}}
 */
export function parseDefaultAppearance(da) {
  const text = String(da ?? '');
  const sizeMatch = /(\d+(?:\.\d+)?)\s+Tf/.exec(text);
  const size = sizeMatch ? Number(sizeMatch[1]) : 12;
  let color = /** @type {[number, number, number]} */ ([0, 0, 0]);
  const rgb = /(\d*\.?\d+)\s+(\d*\.?\d+)\s+(\d*\.?\d+)\s+rg/.exec(text);
  const gray = /(?:^|\s)(\d*\.?\d+)\s+g(?:\s|$)/.exec(text);
  if (rgb) color = [Number(rgb[1]), Number(rgb[2]), Number(rgb[3])];
  else if (gray) color = [Number(gray[1]), Number(gray[1]), Number(gray[1])];
  return { size: size > 0 ? size : 12, color };
}

/** The first letter of the line is Arabic or Hebrew: the line is right-aligned, as typed. */
function startsRightToLeft(line) {
  const letter = /\p{L}/u.exec(line);
  return !!letter && /[\u0590-\u08ff\ufb1d-\ufdff\ufe70-\ufefc]/.test(letter[0]);
}

/** Placement of the text for the annotation's rotation, as the engine places its own. */
function placement(rect, rotation, lineAscent) {
  const [x1, y1, x2, y2] = rect;
  let w = x2 - x1;
  let h = y2 - y1;
  if (rotation % 180 !== 0) [w, h] = [h, w];
  switch (rotation) {
    case 90: return { w, h, matrix: [0, 1, -1, 0], clip: [y1, -x2, w, h], first: [y1, -x1 - lineAscent] };
    case 180: return { w, h, matrix: [-1, 0, 0, -1], clip: [-x2, -y2, w, h], first: [-x2, -y1 - lineAscent] };
    case 270: return { w, h, matrix: [0, -1, 1, 0], clip: [-y2, x1, w, h], first: [-y2, x2 - lineAscent] };
    default: return { w, h, matrix: [1, 0, 0, 1], clip: [x1, y1, w, h], first: [x1, y2 - lineAscent] };
  }
}

/**
 * Gives every free-text note without an appearance one drawn with the Arabic font.
 * Answers the bytes unchanged when there is nothing to add.
 * @param {Uint8Array} bytes @returns {Promise<Uint8Array>}
 */
export async function completeFreeTextAppearances(bytes) {
  if (!mentionsFreeText(bytes)) return bytes;
  const [{ pdfLib, loadForEdit, saveDoc, embedArabicFont, embedLatinFont }, { toVisualOrder }, { fontSegments, segmentsWidth }] = await Promise.all([
    import('../pdftools/library.js'), import('../pdftools/shaping.js'), import('../pdftools/drawing.js'),
  ]);
  const lib = await pdfLib();
  const { PDFName, PDFDict, PDFArray, PDFNumber, PDFString, PDFHexString } = lib;
  const doc = await loadForEdit(bytes);
  /** @type {{arabic: any, latin: any} | null} */
  let fonts = null;
  let added = 0;

  for (const page of doc.getPages()) {
    const annots = page.node.Annots();
    if (!annots) continue;
    for (let i = 0; i < annots.size(); i++) {
      const dict = annots.lookup(i);
      if (!(dict instanceof PDFDict)) continue;
      if (dict.get(PDFName.of('Subtype')) !== PDFName.of('FreeText') || dict.has(PDFName.of('AP'))) continue;
      const contents = dict.lookup(PDFName.of('Contents'));
      const rectArray = dict.lookup(PDFName.of('Rect'));
      if (!(contents instanceof PDFString || contents instanceof PDFHexString) || !(rectArray instanceof PDFArray)) continue;
      const text = contents.decodeText();
      const rect = rectArray.asArray().map((n) => (n instanceof PDFNumber ? n.asNumber() : NaN));
      if (!text.trim() || rect.length !== 4 || rect.some((n) => !Number.isFinite(n))) continue;
      const da = dict.lookup(PDFName.of('DA'));
      const { size, color } = parseDefaultAppearance(da instanceof PDFString || da instanceof PDFHexString ? da.decodeText() : '');
      const rotateObj = dict.lookup(PDFName.of('Rotate'));
      const rotation = rotateObj instanceof PDFNumber ? ((rotateObj.asNumber() % 360) + 360) % 360 : 0;

      fonts ||= { arabic: await embedArabicFont(doc), latin: await embedLatinFont(doc) };
      const names = new Map([[fonts.arabic, 'OzmArabic'], [fonts.latin, 'OzmLatin']]);
      const lines = text.split(/\r\n|\r|\n/).map((line) => {
        const segments = fontSegments(toVisualOrder(line), fonts.arabic, fonts.latin);
        return { segments, width: segmentsWidth(segments, 1000) / 1000, rtl: startsRightToLeft(line) };
      });
      const rectW = rect[2] - rect[0];
      const rectH = rect[3] - rect[1];
      const [w0, h0] = rotation % 180 ? [rectH, rectW] : [rectW, rectH];
      const widest = Math.max(...lines.map((l) => l.width * size));
      const scale = Math.min(1, widest > w0 ? w0 / widest : 1, LINE_FACTOR * size * lines.length > h0 ? h0 / (LINE_FACTOR * size * lines.length) : 1);
      const fontSize = size * scale;
      const place = placement(rect, rotation, ASCENT_FACTOR * size);
      const ops = [
        lib.pushGraphicsState(),
        lib.concatTransformationMatrix(place.matrix[0], place.matrix[1], place.matrix[2], place.matrix[3], 0, 0),
        lib.rectangle(place.clip[0], place.clip[1], place.clip[2], place.clip[3]),
        lib.clip(),
        lib.endPath(),
      ];
      lines.forEach((line, n) => {
        const lineWidth = line.width * fontSize;
        let x = place.first[0] + (line.rtl ? place.w - lineWidth : 0);
        const y = place.first[1] - n * LINE_FACTOR * size;
        for (const segment of line.segments) {
          ops.push(...lib.drawText(segment.font.encodeText(segment.text), {
            color: lib.rgb(color[0], color[1], color[2]),
            font: names.get(segment.font),
            size: fontSize,
            rotate: lib.degrees(0),
            xSkew: lib.degrees(0),
            ySkew: lib.degrees(0),
            x,
            y,
          }));
          x += segment.font.widthOfTextAtSize(segment.text, fontSize);
        }
      });
      ops.push(lib.popGraphicsState());
      const stream = doc.context.formXObject(ops, {
        BBox: rect,
        Matrix: [1, 0, 0, 1, -rect[0], -rect[1]],
        Resources: { Font: { OzmArabic: fonts.arabic.ref, OzmLatin: fonts.latin.ref } },
      });
      dict.set(PDFName.of('AP'), doc.context.obj({ N: doc.context.register(stream) }));
      added++;
    }
  }
  return added ? saveDoc(doc) : bytes;
}
