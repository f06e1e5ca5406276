// The engine's main module, published as the global `pdfjsLib` before anything else
// evaluates: the viewer components read that global once, when their module is evaluated.
// This file must stay a separate module imported ahead of the viewer components, because
// import statements are hoisted and an assignment beside them would run too late.
import * as pdfjsLib from 'pdfjs-dist/build/pdf.mjs';

globalThis.pdfjsLib = pdfjsLib;

export { pdfjsLib };
