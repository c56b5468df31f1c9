// Colour text helpers.

/**
 * "#rrggbb" with an alpha as a CSS rgba() text. Nothing is checked: the first
 * character is skipped, each pair is read as far as it holds hex digits, and a
 * pair without any gives NaN, a colour the renderer ignores.
 */
export function hexToRgba(hex: string, alpha: number): string {
  const r = parseInt(hex.slice(1, 3), 16);
  const g = parseInt(hex.slice(3, 5), 16);
  const b = parseInt(hex.slice(5, 7), 16);
  return `rgba(${r},${g},${b},${alpha})`;
}
