// Texts of the OCR workflows: the banner's message, the progress line with its remaining-time
// estimate, and the phone confirmation. Pure apart from the string table.
import { translate, formatDigits } from '../core/settings.js';

/** Whole number nearest to x, halves up. */
export function roundHalfUp(x) {
  return Math.floor(x + 0.5);
}

/** A remaining time: whole seconds below 90 s (at least 1), else whole minutes. */
export function formatEta(seconds) {
  if (seconds < 90) return translate('seconds', { n: Math.max(1, roundHalfUp(seconds)) });
  return translate('minutes', { n: roundHalfUp(seconds / 60) });
}

/** Minutes a phone needs for a number of pages, as told before a long run. */
export function phoneMinutes(pages) {
  return Math.max(1, roundHalfUp((pages * 10) / 60));
}

/** Remaining seconds from the pace so far; undefined while no page is done. */
export function estimateSeconds(elapsedSeconds, done, total) {
  return done > 0 ? (elapsedSeconds / done) * (total - done) : undefined;
}

/**
 * The progress line of a run once recognition has begun.
 * @param {{done: number, total: number, value: number, eta?: number}} p value is the bar's 0-1
 */
export function runningText({ done, total, value, eta }) {
  let text = `${translate('ocrRunning', { p: Math.min(done + 1, total), t: total })} (${formatDigits(Math.round(value * 100))}%)`;
  if (eta !== undefined) text += ` — ${translate('ocrEta', { s: formatEta(eta) })}`;
  return text;
}

/**
 * The banner's message for a tab's text issue, with the recognised-page counts in ASCII
 * digits when some pages already carry OCR text.
 * @param {{textIssue: string|null, emptyPages: number[], ocrPages: Set<number>}} tab
 * @param {number} pageCount
 */
export function bannerMessage(tab, pageCount) {
  const issue = tab.textIssue;
  let text;
  if (issue === 'partial-scanned') text = translate('issuePartial', { n: tab.emptyPages.length });
  else text = translate(issue === 'garbled' ? 'issueGarbled' : 'issueScanned');
  const done = tab.ocrPages.size;
  if (done > 0 && issue !== 'partial-scanned') text += ` (${done}/${pageCount} ✓, ${pageCount - done} …)`;
  return text;
}
