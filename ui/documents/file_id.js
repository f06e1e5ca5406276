// The content identifier of a document: SHA-256 of its first 8 MiB (or all of it when
// shorter) in hexadecimal, a colon, and the byte length. It names the document in the
// OCR cache and in the bookmarks of path-less documents.

const HEAD = 8 * 1024 * 1024;

/**
 * @param {Uint8Array} bytes
 * @returns {Promise<string>} empty when hashing fails
 */
export async function computeFileId(bytes) {
  try {
    const head = bytes.subarray(0, Math.min(HEAD, bytes.length));
    const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', head));
    let hex = '';
    for (const b of digest) hex += b.toString(16).padStart(2, '0');
    return `${hex}:${bytes.length}`;
  } catch {
    return '';
  }
}
