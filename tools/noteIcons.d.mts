export const NOTE_ICONS_CSS: string;
export function noteIconsCss(names: readonly string[]): Promise<string>;
export function noteIconNames(): string[];
