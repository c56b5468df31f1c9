// Splits a text into the pieces a search marks and the pieces between them.

export interface HighlightPiece {
  text: string;
  mark: boolean;
}

/**
 * Occurrences of the query, found case-insensitively from left to right
 * without overlapping, keep the text's own characters. A blank query marks
 * nothing; otherwise the query is used untrimmed.
 */
export function splitHighlight(text: string, query: string): HighlightPiece[] {
  if (!query.trim() || !text) return text ? [{ text, mark: false }] : [];
  // Lower-casing may change a character's length, so keep where each lower-cased unit came from.
  let lower = '';
  const origin: number[] = [];
  let at = 0;
  for (const char of text) {
    const folded = char.toLowerCase();
    for (let i = 0; i < folded.length; i++) origin.push(at);
    lower += folded;
    at += char.length;
  }
  origin.push(text.length);
  const needle = query.toLowerCase();

  const pieces: HighlightPiece[] = [];
  let from = 0; // in `lower`
  let textFrom = 0; // in `text`
  for (;;) {
    const found = lower.indexOf(needle, from);
    if (found < 0) break;
    const start = origin[found];
    const end = origin[found + needle.length];
    if (start > textFrom) pieces.push({ text: text.slice(textFrom, start), mark: false });
    if (end > start) pieces.push({ text: text.slice(start, end), mark: true });
    textFrom = Math.max(textFrom, end);
    from = found + needle.length;
  }
  if (textFrom < text.length) pieces.push({ text: text.slice(textFrom), mark: false });
  return pieces;
}
