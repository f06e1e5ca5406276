// The arithmetic of pinch and double-tap zoom, apart from the events that drive it.

export const MIN_PINCH_SCALE = 0.1;
export const MAX_PINCH_SCALE = 10;
export const DOUBLE_TAP_MS = 320;
export const DOUBLE_TAP_PX = 40;
/** Scale values from which a double tap zooms in; from any other it returns to page width. */
export const FIT_SCALE_VALUES = new Set(['page-width', 'auto', 'page-fit']);

/**
 * @typedef {object} PinchOutcome
 * @property {number} accumulated factor to carry into the next step (1 after a zoom)
 * @property {number|null} scale new scale to apply, or null when the step changes nothing
 */

/**
 * One pinch step. Steps too small to move the scale by 0.01 add up; the scale never leaves
 * 0.1-10 through pinching.
 * @param {number} current the viewer's scale @param {number} accumulated
 * @param {number} previous finger distance before @param {number} distance finger distance now
 * @returns {PinchOutcome}
 */
export function pinchStep(current, accumulated, previous, distance) {
  if (!(previous > 0) || !(distance > 0) || !(current > 0)) return { accumulated, scale: null };
  const factor = (distance / previous) * accumulated;
  const scale = Math.round(current * factor * 100) / 100;
  if (scale === current || scale < MIN_PINCH_SCALE || scale > MAX_PINCH_SCALE) {
    return { accumulated: factor, scale: null };
  }
  return { accumulated: 1, scale };
}

/**
 * @typedef {object} Tap
 * @property {number} time monotonic milliseconds
 * @property {number} x
 * @property {number} y
 */

/** A tap that completes a double tap with the previous one. @param {Tap} last @param {Tap} tap */
export function isDoubleTap(last, tap) {
  return tap.time - last.time < DOUBLE_TAP_MS && Math.hypot(tap.x - last.x, tap.y - last.y) < DOUBLE_TAP_PX;
}
