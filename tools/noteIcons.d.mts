export const NOTE_ICON_SHAPES: string;
export function noteIconShapes(names: readonly string[]): Promise<string>;
export function noteIconNames(): string[];
