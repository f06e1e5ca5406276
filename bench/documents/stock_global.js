// The engine published as a global before its viewer components evaluate (as the reader does).
import * as pdfjsLib from 'pdfjs-dist/build/pdf.mjs';

globalThis.pdfjsLib = pdfjsLib;
export { pdfjsLib };
