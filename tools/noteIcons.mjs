// Writes web/note/noteIcons.css: every icon a note window shows, as a mask
// image, from lucide-preact's own shapes and default attributes. Run it after
// a lucide-preact update or a change to web/note/noteIconNames.ts:
//   node tools/noteIcons.mjs
import { readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const root = join(dirname(fileURLToPath(import.meta.url)), '..');
const lucide = join(root, 'node_modules/lucide-preact');
export const NOTE_ICONS_CSS = join(root, 'web/note/noteIcons.css');

const escapeAttribute = (value) => String(value).replace(/&/g, '&amp;').replace(/"/g, '&quot;').replace(/</g, '&lt;');

function element([tag, attributes, children = []]) {
  const list = Object.entries(attributes)
    .filter(([name]) => name !== 'key')
    .map(([name, value]) => ` ${name}="${escapeAttribute(value)}"`)
    .join('');
  return `<${tag}${list}>${children.map(element).join('')}</${tag}>`;
}

/** The style sheet for the named icons (file names in lucide-preact's icons folder). */
export async function noteIconsCss(names) {
  const esm = (path) => import(pathToFileURL(join(lucide, 'dist/esm', path)).href);
  const { default: defaults } = await esm('shared/src/build/defaultAttributes.mjs');
  const { version } = JSON.parse(readFileSync(join(lucide, 'package.json'), 'utf8'));
  // Only the shape's alpha counts in a mask; the span's own colour shows through it.
  const svgAttributes = { ...defaults, stroke: '#000' };
  const rules = [];
  for (const name of names) {
    const { __iconData: icon } = await esm(`icons/${name}.mjs`);
    const svg = element(['svg', svgAttributes, icon.node]);
    rules.push(`.note-icon-${name} {\n  --note-icon: url("data:image/svg+xml,${encodeURIComponent(svg)}");\n}`);
  }
  return [
    `/* Written by tools/noteIcons.mjs from lucide-preact ${version}: do not edit. */`,
    '.note-icon {\n  display: inline-block;\n  flex: none;\n  background-color: currentColor;\n' +
      '  -webkit-mask: var(--note-icon) center / 100% 100% no-repeat;\n  mask: var(--note-icon) center / 100% 100% no-repeat;\n}',
    ...rules,
  ].join('\n\n') + '\n';
}

/** The names listed in web/note/noteIconNames.ts. */
export function noteIconNames() {
  const source = readFileSync(join(root, 'web/note/noteIconNames.ts'), 'utf8');
  const list = /NOTE_ICONS = \[([^\]]*)\]/.exec(source);
  if (!list) throw new Error('noteIconNames.ts: no NOTE_ICONS list');
  return [...list[1].matchAll(/'([a-z0-9-]+)'/g)].map((m) => m[1]);
}

if (import.meta.url === pathToFileURL(process.argv[1]).href) {
  writeFileSync(NOTE_ICONS_CSS, await noteIconsCss(noteIconNames()));
  console.log(`wrote ${NOTE_ICONS_CSS}`);
}
