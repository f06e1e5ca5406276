// The document's XMP title kept in step with the information title.

const escapeXml = (text) => String(text).replace(/[<>&"']/g, (c) => `&#${c.charCodeAt(0)};`);

const TITLE_BLOCK = /(<dc:title\b[^>]*>)([\s\S]*?)(<\/dc:title>)/;
const TITLE_ITEM = /(<rdf:li\b[^>]*>)[\s\S]*?(<\/rdf:li>)/g;
const TITLE_ITEM_EMPTY = /<rdf:li\b([^>]*)\/>/g;

/**
 * Rewrites the text of every dc:title alternative in the catalog's XMP stream. A document without
 * XMP, or whose XMP has no dc:title, is left alone; damaged XMP is left alone too.
 * @param {import('pdf-lib').PDFDocument} doc @param {typeof import('pdf-lib')} lib @param {string} title
 */
export function updateXmpTitle(doc, lib, title) {
  try {
    const ref = doc.catalog.get(lib.PDFName.of('Metadata'));
    if (!(ref instanceof lib.PDFRef)) return;
    const stream = doc.context.lookup(ref);
    let data;
    if (stream instanceof lib.PDFRawStream) data = lib.decodePDFRawStream(stream).decode();
    else if (stream instanceof lib.PDFStream) data = stream.getContents();
    else return;
    const xml = new TextDecoder('utf-8').decode(data);
    const match = TITLE_BLOCK.exec(xml);
    if (!match) return;
    const value = escapeXml(title);
    const inner = match[2].replace(TITLE_ITEM, `$1${value}$2`).replace(TITLE_ITEM_EMPTY, `<rdf:li$1>${value}</rdf:li>`);
    if (inner === match[2]) return;
    const updated = xml.slice(0, match.index) + match[1] + inner + match[3] + xml.slice(match.index + match[0].length);
    const replacement = doc.context.stream(new TextEncoder().encode(updated), { Type: 'Metadata', Subtype: 'XML' });
    doc.context.assign(ref, replacement);
  } catch { /* the information title is written either way */ }
}
