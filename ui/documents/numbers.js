// Numbers typed by the user: ASCII, Arabic-Indic (U+0660-U+0669) and Persian (U+06F0-U+06F9) digits.

/**
 * Reads a decimal integer from the start of the text (leading white space and a sign allowed;
 * reading stops at the first other character). Answers undefined when there is no number.
 * @param {string} text @returns {number|undefined}
 */
export function parseLocalNumber(text) {
  const ascii = String(text ?? '').replace(/[\u0660-\u0669\u06F0-\u06F9]/g, (d) => {
    const c = d.charCodeAt(0);
    return String(c >= 0x06f0 ? c - 0x06f0 : c - 0x0660);
  });
  const m = /^\s*([+-]?)(\d+)/.exec(ascii);
  if (!m) return undefined;
  const n = Number(m[2]);
  return m[1] === '-' ? -n : n;
}
