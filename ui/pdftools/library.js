// The PDF writing library and the Arabic font, each loaded once on first use and shared.

export const FONT_PATH = 'fonts/NotoNaskhArabic-Regular.ttf';

/**
 * Layout features switched off: the toolkit shapes and orders Arabic itself, so the font must
 * draw exactly the glyphs it is given, one per character, in the order given.
 */
export const FONT_FEATURES = Object.freeze(Object.fromEntries(
  ['init', 'medi', 'fina', 'isol', 'liga', 'rlig', 'calt', 'ccmp', 'mark', 'mkmk', 'curs', 'kern'].map((f) => [f, false]),
));

/** @type {Promise<{lib: typeof import('pdf-lib'), fontkit: any}> | null} */
let libraryPromise = null;

function loadLibrary() {
  libraryPromise ||= Promise.all([import('pdf-lib'), import('@pdf-lib/fontkit')])
    .then(([lib, fk]) => ({ lib, fontkit: fk.default ?? fk }))
    .catch((e) => {
      libraryPromise = null;
      throw e;
    });
  return libraryPromise;
}

/** The PDF writing library, loaded once. */
export async function pdfLib() {
  return (await loadLibrary()).lib;
}

/** Fetches the font beside the UI document. */
async function defaultFontLoader() {
  const base = globalThis.document?.baseURI ?? globalThis.location?.href;
  const url = base ? new URL(FONT_PATH, base).href : FONT_PATH;
  let response;
  try {
    response = await fetch(url);
  } catch {
    throw new Error(`font not found: ${url}`);
  }
  if (!response.ok) throw new Error(`font not found: ${url}`);
  return new Uint8Array(await response.arrayBuffer());
}

/** @type {() => Promise<Uint8Array|ArrayBuffer>} */
let loader = defaultFontLoader;
/** @type {Promise<Uint8Array>|null} */
let fontPromise = null;

/** Replaces the font loader (tests and other hosts) and forgets the bytes loaded so far. */
export function setFontLoader(fn) {
  loader = typeof fn === 'function' ? fn : defaultFontLoader;
  fontPromise = null;
}

/** The font bytes from the loader in force, requested once; a failed request is forgotten. */
export function fontLoader() {
  fontPromise ||= Promise.resolve()
    .then(() => loader())
    .then((bytes) => (bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes)))
    .catch((e) => {
      fontPromise = null;
      throw e;
    });
  return fontPromise;
}

export const ENCRYPTED_MESSAGE = 'encrypted documents cannot be rewritten';

/**
 * Opens PDF bytes for rewriting without touching producer or dates. The library cannot decrypt:
 * rewriting an encrypted file would write unreadable pages, so it is refused with a clear error.
 */
export async function loadForEdit(bytes) {
  const { PDFDocument } = await pdfLib();
  const doc = await PDFDocument.load(bytes, { ignoreEncryption: true, updateMetadata: false });
  if (doc.isEncrypted) throw new Error(ENCRYPTED_MESSAGE);
  return doc;
}

/** Every result is written with object streams off. */
export async function saveDoc(doc) {
  return doc.save({ useObjectStreams: false });
}

/**
 * A fontkit whose fonts lay text out strictly left to right. The layout engine reverses a run
 * it detects as right-to-left; lines handed over already in visual order must not be reversed
 * a second time.
 */
function leftToRightFontkit(fontkit) {
  return {
    create(...args) {
      const font = fontkit.create(...args);
      const layout = font.layout.bind(font);
      font.layout = (text, features, script, language) => layout(text, features, script, language, 'ltr');
      return font;
    },
  };
}

/**
 * Embeds the Arabic font whole with its layout features off.
 * @param {import('pdf-lib').PDFDocument} doc
 * @param {{visualOrder?: boolean}} [options] visualOrder: text is given in drawing order
 */
export async function embedArabicFont(doc, { visualOrder = true } = {}) {
  const [{ fontkit }, bytes] = await Promise.all([loadLibrary(), fontLoader()]);
  doc.registerFontkit(visualOrder ? leftToRightFontkit(fontkit) : fontkit);
  // A copy: the layout engine writes into the features record it is given.
  return doc.embedFont(bytes, { subset: false, features: { ...FONT_FEATURES } });
}

/** A standard Latin font for what the Arabic font lacks; standard fonts are never embedded as files. */
export async function embedLatinFont(doc) {
  const { StandardFonts } = await pdfLib();
  return doc.embedFont(StandardFonts.Helvetica);
}
