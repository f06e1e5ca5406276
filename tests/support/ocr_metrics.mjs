// Character error rate of recognised text against the text on the page.

/**
 * Bound on the character error rate of the scanned fixture page, in browser mode and in the
 * real host. Measured: 0.000 at 250 DPI in both (native tesseract also reads it exactly).
 */
export const CER_BOUND = 0.05;

/** Collapses runs of whitespace and drops direction marks the recogniser may add. */
export function normaliseForCer(text) {
  return String(text).replace(/[\u200e\u200f\u061c]/g, '').split(/\s+/).filter(Boolean).join(' ');
}

function levenshtein(a, b) {
  let prev = Array.from({ length: b.length + 1 }, (_, j) => j);
  for (let i = 1; i <= a.length; i += 1) {
    const cur = [i];
    for (let j = 1; j <= b.length; j += 1) {
      cur[j] = Math.min(prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + (a[i - 1] === b[j - 1] ? 0 : 1));
    }
    prev = cur;
  }
  return prev[b.length];
}

/** Edit distance between the normalised texts divided by the length of the expected one. */
export function characterErrorRate(recognised, expected) {
  const a = [...normaliseForCer(recognised)];
  const b = [...normaliseForCer(expected)];
  return b.length ? levenshtein(a, b) / b.length : (a.length ? 1 : 0);
}
