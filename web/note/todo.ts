// A checklist note keeps its items as the compact JSON array of TodoItems.
import type { TodoItem } from '../shared/types';

export type { TodoItem };

/** The items of a checklist's content; anything but a JSON array gives none. */
export function parseTodo(content: string): TodoItem[] {
  try {
    const parsed: unknown = JSON.parse(content);
    return Array.isArray(parsed) ? (parsed as TodoItem[]) : [];
  } catch {
    return [];
  }
}

/** Compact JSON, characters outside ASCII written as themselves. */
export function stringifyTodo(items: readonly TodoItem[]): string {
  return JSON.stringify(items);
}

// The checklist's operations; none changes the given list.

export function addItem(items: readonly TodoItem[], text: string): TodoItem[] | null {
  const trimmed = text.trim();
  if (trimmed === '') return null;
  return [...items, { text: trimmed, done: false }];
}

export function toggleItem(items: readonly TodoItem[], index: number): TodoItem[] {
  return items.map((item, i) => (i === index ? { ...item, done: !item.done } : item));
}

export function editItem(items: readonly TodoItem[], index: number, text: string): TodoItem[] {
  return items.map((item, i) => (i === index ? { ...item, text } : item));
}

export function removeItem(items: readonly TodoItem[], index: number): TodoItem[] {
  return items.filter((_, i) => i !== index);
}

export interface TodoProgress {
  done: number;
  total: number;
  complete: boolean;
}

export function todoProgress(items: readonly TodoItem[]): TodoProgress {
  const done = items.filter((item) => item.done).length;
  const total = items.length;
  return { done, total, complete: total > 0 && done === total };
}
