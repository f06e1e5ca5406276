// The five stamps and their images: a coloured frame around the localised word, drawn at
// 1.5 times the nominal size so the stamp stays sharp when the page is zoomed.

/**
 * @typedef {object} StampKind
 * @property {string} key   localisation key of the label
 * @property {string} color frame and text colour
 */

/** @type {ReadonlyArray<StampKind>} */
export const STAMPS = Object.freeze([
  { key: 'stampApproved', color: '#1a7f37' },
  { key: 'stampRejected', color: '#c4314b' },
  { key: 'stampDraft', color: '#6b7682' },
  { key: 'stampReviewed', color: '#0f6cbd' },
  { key: 'stampConfidential', color: '#9a5b13' },
]);

const SCALE = 1.5;
export const STAMP_HEIGHT = 84;
export const STAMP_FONT = `bold ${28 * SCALE}px "Segoe UI", Tahoma, sans-serif`;
const PADDING = 40 * SCALE;
const LINE = 4 * SCALE;

/** Width of the stamp for a text whose measured width is given. */
export function stampWidth(textWidth) {
  return Math.ceil(textWidth) + PADDING;
}

/**
 * Draws the stamp on a new canvas (transparent background).
 * @param {string} text @param {string} color @returns {HTMLCanvasElement}
 */
export function drawStamp(text, color) {
  const probe = /** @type {CanvasRenderingContext2D} */ (document.createElement('canvas').getContext('2d'));
  probe.font = STAMP_FONT;
  const width = stampWidth(probe.measureText(text).width);
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = STAMP_HEIGHT;
  const ctx = /** @type {CanvasRenderingContext2D} */ (canvas.getContext('2d'));
  ctx.strokeStyle = color;
  ctx.lineWidth = LINE;
  ctx.strokeRect(LINE, LINE, width - 2 * LINE, STAMP_HEIGHT - 2 * LINE);
  ctx.fillStyle = color;
  ctx.font = STAMP_FONT;
  ctx.textAlign = 'center';
  ctx.textBaseline = 'middle';
  ctx.fillText(text, width / 2, STAMP_HEIGHT / 2);
  return canvas;
}

/** @param {HTMLCanvasElement} canvas @returns {Promise<Blob>} */
export function canvasToPng(canvas) {
  return new Promise((resolve, reject) => {
    canvas.toBlob((blob) => (blob ? resolve(blob) : reject(new Error('image could not be encoded'))), 'image/png');
  });
}

/**
 * The stamp as a PNG file named "stamp.png".
 * @param {string} text @param {string} color @returns {Promise<File>}
 */
export async function renderStampImage(text, color) {
  const blob = await canvasToPng(drawStamp(text, color));
  return new File([blob], 'stamp.png', { type: 'image/png' });
}

/**
 * Turns a data URL into a file; the type is the one the URL declares, else PNG.
 * @param {string} url @param {string} name @returns {File}
 */
export function dataUrlToFile(url, name) {
  const match = /^data:([^,]*),(.*)$/s.exec(String(url));
  if (!match) throw new Error('not a data URL');
  const params = match[1].split(';');
  const type = params[0].trim() || 'image/png';
  const isBase64 = params.slice(1).some((p) => p.trim().toLowerCase() === 'base64');
  let bytes;
  if (isBase64) {
    const raw = atob(match[2]);
    bytes = new Uint8Array(raw.length);
    for (let i = 0; i < raw.length; i++) bytes[i] = raw.charCodeAt(i);
  } else {
    bytes = new TextEncoder().encode(decodeURIComponent(match[2]));
  }
  return new File([bytes], name, { type });
}
