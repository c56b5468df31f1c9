// The icons a note window shows, by their file names in lucide-preact.
// noteIconShapes.ts holds their shapes; `node tools/noteIcons.mjs` writes it anew
// from this list.
export const NOTE_ICONS = [
  'check',
  'circle-exclamation-point',
  'copy',
  'file-output',
  'file-symlink',
  'file-text',
  'lock',
  'lock-open',
  'palette',
  'pen-tool',
  'pin',
  'pin-off',
  'plus',
  'square',
  'square-check-big',
  'trash',
  'type',
  'x',
] as const;

export type NoteIconName = (typeof NOTE_ICONS)[number];
