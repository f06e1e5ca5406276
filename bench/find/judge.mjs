// Judges find results by where they lie on the page: each match (engine raw-text positions) is
// placed on its text item by its middle code unit and compared with the drawn words.
import { openInNode, itemWidth } from '../../tests/support/arabic_pdf.mjs';
import { buildDamagedDocument } from '../../tests/support/damaged_arabic.mjs';
import { stockViewer, runFind } from '../text/stock_find.mjs';
import { defineArabicFindController } from '../../ui/search/find_controller.js';

/** Page layout of the engine's raw text: per item its raw start, length, box and direction. */
async function rawLayout(doc) {
  const pages = [];
  for (let p = 1; p <= doc.numPages; p++) {
    const tc = await (await doc.getPage(p)).getTextContent({ disableNormalization: true });
    const items = [];
    let pos = 0;
    for (const it of tc.items) {
      if (typeof it.str !== 'string') continue;
      // Each code unit's share of the item's width, from the drawn font's advances.
      const advances = Array.from(it.str, (ch) => itemWidth({ text: [ch], size: 1 }));
      const total = advances.reduce((a, b) => a + b, 0) || 1;
      const edges = [0];
      for (const a of advances) edges.push(edges.at(-1) + a / total);
      items.push({ start: pos, len: it.str.length, x: it.transform[4], y: it.transform[5], w: it.width, rtl: it.dir === 'rtl', edges });
      pos += it.str.length; // the engine's match positions do not count line ends
    }
    pages.push(items);
  }
  return pages;
}

/** The regions of an occurrence: its words, merged into one box when they share a line. */
function regionsOf(target) {
  const [a, b] = target.boxes;
  if (!b || Math.abs(a.y - b.y) >= 3) return target.boxes;
  return [{ y: a.y, x0: Math.min(a.x0, b.x0), x1: Math.max(a.x1, b.x1) }];
}

function placeOf(items, q) {
  const it = items.find((i) => q >= i.start && q < i.start + Math.max(1, i.len));
  if (!it) return null;
  const j = q - it.start;
  const frac = it.edges.length > j + 1 ? (it.edges[j] + it.edges[j + 1]) / 2 : 0.5;
  return { x: it.rtl ? it.x + it.w - frac * it.w : it.x + frac * it.w, y: it.y };
}

/**
 * Queries: every vocabulary word, and phrases of two neighbouring words.
 * @param {import('../../tests/support/damaged_arabic.mjs').Token[]} tokens
 */
export function queriesOf(tokens, vocabulary, phrases = 8) {
  const out = vocabulary.map((w) => ({ query: w, targets: tokens.filter((t) => t.word === w).map((t) => ({ page: t.page, boxes: [t] })) }));
  // Neighbouring words, also across a line end (the engine reads a line end as a space).
  const adjacent = (s, t) => s.page === t.page;
  const seen = new Set();
  for (let i = 0; i + 1 < tokens.length && seen.size < phrases; i += 7) {
    const a = tokens[i];
    const b = tokens[i + 1];
    if (!adjacent(a, b)) continue;
    const query = `${a.word} ${b.word}`;
    if (seen.has(query)) continue;
    seen.add(query);
    const targets = [];
    for (let k = 0; k + 1 < tokens.length; k++) {
      const s = tokens[k];
      const t = tokens[k + 1];
      if (s.word === a.word && t.word === b.word && adjacent(s, t)) targets.push({ page: s.page, boxes: [s, t] });
    }
    out.push({ query, targets, phrase: true });
  }
  return out;
}

/**
 * Recall and precision of one controller class over one damaged document.
 * @returns {Promise<{words: {tp: number, fp: number, fn: number}, phrases: {tp: number, fp: number, fn: number}}>}
 */
export async function judgeKind(kind, ControllerClass, { smart = false, docOpts } = {}) {
  const { bytes, tokens } = await buildDamagedDocument(kind, docOpts);
  const doc = await openInNode(bytes);
  const layout = await rawLayout(doc);
  const { QUERY_WORDS } = await import('../../tests/support/damaged_arabic.mjs');
  const score = { words: { tp: 0, fp: 0, fn: 0 }, phrases: { tp: 0, fp: 0, fn: 0 } };
  for (const { query, targets, phrase } of queriesOf(tokens, QUERY_WORDS)) {
    const { pageMatches, pageMatchesLength } = await runFind(ControllerClass, doc, query, {
      matchDiacritics: !smart,
      setup: smart ? (fc) => fc.prepare(doc) : undefined,
    });
    const open = targets.slice();
    const s = phrase ? score.phrases : score.words;
    pageMatches.forEach((starts, pageIndex) => {
      (starts || []).forEach((start, k) => {
        // Found when the match's middle code unit lies on an occurrence not yet counted (a
        // phrase on one line spans from its first word to its last), and the match is not much
        // longer than the query (diacritics and tatweel allowed for).
        const length = pageMatchesLength[pageIndex][k];
        const at = placeOf(layout[pageIndex], start + Math.floor((length - 1) / 2));
        const inBox = (b) => Math.abs(b.y - at.y) < 3 && at.x >= b.x0 - 2 && at.x <= b.x1 + 2;
        const hit = at && length <= query.length * 2 + 4
          ? open.findIndex((t) => t.page === pageIndex + 1 && regionsOf(t).some(inBox))
          : -1;
        if (hit >= 0) {
          open.splice(hit, 1);
          s.tp++;
        } else {
          s.fp++;
          if (process.env.JUDGE_DEBUG) console.log('false hit', query, pageIndex + 1, at, length);
        }
      });
    });
    s.fn += open.length;
  }
  await doc.loadingTask.destroy();
  return score;
}

export async function controllerClasses() {
  const { PDFFindController } = await stockViewer();
  return { Stock: PDFFindController, Arabic: defineArabicFindController(PDFFindController) };
}

export const ratio = (a, b) => (b ? a / b : 1);
