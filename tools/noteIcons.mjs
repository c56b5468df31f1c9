// Writes web/note/noteIconShapes.ts: the shapes of every icon a note window
// shows, as SVG markup, from lucide-preact's own icon data and default
// attributes. Run it after a lucide-preact update or a change to
// web/note/noteIconNames.ts:
//   node tools/noteIcons.mjs
import { readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const root = join(dirname(fileURLToPath(import.meta.url)), '..');
const lucide = join(root, 'node_modules/lucide-preact');
export const NOTE_ICON_SHAPES_FILE = join(root, 'web/note/noteIconShapes.ts');

const escapeAttribute = (value) => String(value).replace(/&/g, '&amp;').replace(/"/g, '&quot;').replace(/</g, '&lt;');

const attributeList = (attributes) =>
  Object.entries(attributes)
    .filter(([name]) => name !== 'key')
    .map(([name, value]) => ` ${name}="${escapeAttribute(value)}"`)
    .join('');

function element([tag, attributes, children = []]) {
  return `<${tag}${attributeList(attributes)}>${children.map(element).join('')}</${tag}>`;
}

/** The module's text for the named icons (file names in lucide-preact's icons folder). */
export async function noteIconShapes(names) {
  const esm = (path) => import(pathToFileURL(join(lucide, 'dist/esm', path)).href);
  const { default: defaults } = await esm('shared/src/build/defaultAttributes.mjs');
  const { version } = JSON.parse(readFileSync(join(lucide, 'package.json'), 'utf8'));
  // The size is the icon's own; the rest is every lucide icon's.
  const { width: _width, height: _height, ...shared } = defaults;
  const shapes = [];
  for (const name of names) {
    const { __iconData: icon } = await esm(`icons/${name}.mjs`);
    const markup = icon.node.map(element).join('');
    if (/['\\\n]/.test(markup)) throw new Error(`${name}: the shape does not fit a quoted string`);
    shapes.push(`  '${name}': '${markup}',`);
  }
  return [
    `// Written by tools/noteIcons.mjs from lucide-preact ${version}: do not edit.`,
    "import type { NoteIconName } from './noteIconNames';",
    '',
    `export const NOTE_ICON_ATTRIBUTES = '${attributeList(shared).trim()}';`,
    '',
    'export const NOTE_ICON_SHAPES: Record<NoteIconName, string> = {',
    ...shapes,
    '};',
    '',
  ].join('\n');
}

/** The names listed in web/note/noteIconNames.ts. */
export function noteIconNames() {
  const source = readFileSync(join(root, 'web/note/noteIconNames.ts'), 'utf8');
  const list = /NOTE_ICONS = \[([^\]]*)\]/.exec(source);
  if (!list) throw new Error('noteIconNames.ts: no NOTE_ICONS list');
  return [...list[1].matchAll(/'([a-z0-9-]+)'/g)].map((m) => m[1]);
}

if (import.meta.url === pathToFileURL(process.argv[1]).href) {
  writeFileSync(NOTE_ICON_SHAPES_FILE, await noteIconShapes(noteIconNames()));
  console.log(`wrote ${NOTE_ICON_SHAPES_FILE}`);
}
