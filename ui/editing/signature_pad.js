// The hand-drawn signature pad: a drawing surface in the modal dialog, cropped to the ink
// with a small transparent margin when saved.
import { el } from '../core/platform.js';
import { translate } from '../core/settings.js';
import { openModal } from '../core/dialogs.js';

export const PAD_WIDTH = 520;
export const PAD_HEIGHT = 180;
const MARGIN = 6;
const ALPHA_THRESHOLD = 10;

/**
 * @typedef {object} CropRect
 * @property {number} x @property {number} y @property {number} width @property {number} height
 */

/**
 * The part of the surface to keep: the box around every pixel whose alpha exceeds the
 * threshold, grown by the margin; at least 1 by 1 (a pad without ink gives one empty pixel).
 * @param {Uint8ClampedArray|Uint8Array} rgba @param {number} width @param {number} height
 * @returns {CropRect}
 */
export function signatureCrop(rgba, width, height) {
  let left = width;
  let top = height;
  let right = 0;
  let bottom = 0;
  for (let y = 0; y < height; y++) {
    const row = y * width * 4;
    for (let x = 0; x < width; x++) {
      if (rgba[row + x * 4 + 3] > ALPHA_THRESHOLD) {
        if (x < left) left = x;
        if (x > right) right = x;
        if (y < top) top = y;
        if (y > bottom) bottom = y;
      }
    }
  }
  return {
    x: left - MARGIN,
    y: top - MARGIN,
    width: Math.max(1, right - left + 2 * MARGIN),
    height: Math.max(1, bottom - top + 2 * MARGIN),
  };
}

/** The cropped surface as a PNG data URL. @param {HTMLCanvasElement} surface */
export function croppedSignature(surface) {
  const ctx = /** @type {CanvasRenderingContext2D} */ (surface.getContext('2d'));
  const { data } = ctx.getImageData(0, 0, surface.width, surface.height);
  const rect = signatureCrop(data, surface.width, surface.height);
  const out = document.createElement('canvas');
  out.width = rect.width;
  out.height = rect.height;
  /** @type {CanvasRenderingContext2D} */ (out.getContext('2d')).drawImage(surface, -rect.x, -rect.y);
  return out.toDataURL('image/png');
}

/**
 * Shows the pad; answers the cropped signature as a PNG data URL, or null when the user
 * cancelled or saved an empty pad.
 * @returns {Promise<string|null>}
 */
export async function openSignaturePad() {
  const surface = /** @type {HTMLCanvasElement} */ (el('canvas', { class: 'sigpad', width: PAD_WIDTH, height: PAD_HEIGHT }));
  // One finger draws here whatever the page allows elsewhere; white on screen, yet the
  // surface's own pixels stay transparent.
  surface.style.cssText = 'touch-action:none;background:#fff;border:1px dashed #9aa3ad;border-radius:8px;'
    + 'display:block;max-width:min(520px,100%);max-height:180px;box-sizing:border-box';
  const ctx = /** @type {CanvasRenderingContext2D} */ (surface.getContext('2d'));
  const pen = () => {
    ctx.lineWidth = 3;
    ctx.lineCap = 'round';
    ctx.lineJoin = 'round';
    ctx.strokeStyle = '#102a6b';
  };
  pen();
  let drawn = false;
  let down = false;

  // The surface may be shown smaller than its pixels (narrow windows).
  const toSurface = (ev) => {
    const r = surface.getBoundingClientRect();
    const sx = r.width ? surface.width / r.width : 1;
    const sy = r.height ? surface.height / r.height : 1;
    return [(ev.clientX - r.left) * sx, (ev.clientY - r.top) * sy];
  };
  surface.addEventListener('pointerdown', (ev) => {
    ev.preventDefault();
    try {
      surface.setPointerCapture(ev.pointerId);
    } catch { /* a synthetic pointer cannot be captured */ }
    down = true;
    drawn = true;
    ctx.beginPath();
    ctx.moveTo(...toSurface(ev));
  });
  surface.addEventListener('pointermove', (ev) => {
    if (!down) return;
    ctx.lineTo(...toSurface(ev));
    ctx.stroke();
  });
  const end = () => {
    down = false;
  };
  surface.addEventListener('pointerup', end);
  surface.addEventListener('pointercancel', end);

  const clear = el('button', {
    type: 'button',
    class: 'btn link sigpad-clear',
    'data-i18n': 'signatureClear',
    onclick: () => {
      ctx.clearRect(0, 0, surface.width, surface.height);
      ctx.beginPath();
      pen();
      drawn = false;
    },
  });
  const body = el('div', { class: 'sigpad-box' }, surface, el('div', { class: 'sigpad-actions' }, clear));
  const answer = await openModal({
    title: translate('toolSignature'),
    body,
    buttons: [
      { id: 'cancel', label: translate('cancel') },
      { id: 'save', label: translate('save'), primary: true },
    ],
  });
  if (answer !== 'save' || !drawn) return null;
  return croppedSignature(surface);
}
