// Inline styles written as style attribute text. Preact writes a style object
// through element.style, and the first time a page's script reads any
// element's style, WebKit builds that page's style declaration prototype: one
// accessor for each of its ~1,470 CSS properties, about 0.1 MiB that every
// note window would keep for as long as it is open. The same declarations
// written as the element's style attribute give the same inline style and
// never make that object.
import { options, type VNode } from 'preact';

// The properties whose numbers stay bare, as Preact has them (opacity,
// z-index, flex, line-height, order, zoom and the like); others take px.
const UNITLESS = /acit|ex(?:s|g|n|p|$)|rph|grid|ows|mnc|ntw|ine[ch]|zoo|^ord|itera/i;

// A value that could end its declaration or open another (a ";", a brace, a
// comment, "!important", an escape or an unclosed quote) is left out, as
// element.style leaves out a value it cannot parse: a note's stored colour or
// font can then never change more of its look than that one property.
const BREAKS_OUT = /[;{}!\\<>]|\/\*/;

function balancedQuotes(value: string): boolean {
  return (value.split("'").length - 1) % 2 === 0 && (value.split('"').length - 1) % 2 === 0;
}

function cssName(key: string): string {
  return key.startsWith('--') ? key : key.replace(/[A-Z]/g, (letter) => `-${letter.toLowerCase()}`);
}

/** A style object as attribute text: "font-size: 14px; color: #333". */
export function styleText(style: Record<string, string | number | null | undefined>): string {
  const declarations: string[] = [];
  for (const [key, raw] of Object.entries(style)) {
    if (raw === null || raw === undefined || raw === '') continue;
    const value = typeof raw === 'number' && !UNITLESS.test(key) ? `${raw}px` : String(raw);
    if (BREAKS_OUT.test(value) || !balancedQuotes(value)) continue;
    declarations.push(`${cssName(key)}: ${value}`);
  }
  return declarations.join('; ');
}

// HTML attribute names are matched without regard to case, so Preact, which
// sets any prop it does not know as an attribute, writes "STYLE" as the style
// attribute. SVG names keep their case: an icon's style stays Preact's own.
const STYLE_ATTRIBUTE = 'STYLE';
const SVG_ELEMENTS = new Set(['svg', 'path', 'circle', 'ellipse', 'line', 'polyline', 'polygon', 'rect', 'g']);

/** From now on, every HTML element's style prop reaches the page as its style attribute. */
export function writeStylesAsAttributes(): void {
  const next = options.vnode;
  options.vnode = (vnode: VNode) => {
    const props = vnode.props as Record<string, unknown> | null;
    if (typeof vnode.type === 'string' && !SVG_ELEMENTS.has(vnode.type) && props && 'style' in props) {
      const { style } = props;
      delete props.style;
      props[STYLE_ATTRIBUTE] =
        typeof style === 'object' && style !== null ? styleText(style as Record<string, string | number>) || null : style;
    }
    next?.(vnode);
  };
}
