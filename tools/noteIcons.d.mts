export const NOTE_ICON_SHAPES_FILE: string;
export function noteIconShapes(names: readonly string[]): Promise<string>;
export function noteIconNames(): string[];
