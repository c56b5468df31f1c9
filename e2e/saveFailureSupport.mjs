// What a person sees of a failed save: the note's text, the title bar's failed
// state with its cause, and the panel's message boxes, read back from the
// note's page and the host's log.
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { eventually } from './support.mjs';
import { text } from './panelSupport.mjs';

/** The text the note window shows, or null when it has no text area. */
export const noteText = (app) =>
  app.driver.executeScript('return document.querySelector("textarea.note-body")?.value ?? null');

/** The title bar's failed state ({ text, title }), or null when it shows none. */
export const failedState = (app) =>
  app.driver.executeScript(`const el = document.querySelector('.save-failed');
    return el && { text: el.textContent, title: el.getAttribute('title') };`);

/** How often the host has shown a message box with this text: its log names every box. */
export const messagesShown = (app, message) =>
  existsSync(app.logPath) ? readFileSync(app.logPath, 'utf8').split(`message box: ${message}`).length - 1 : 0;

/** Waits for the title bar's failed state and checks it names the cause under `causeKey`; answers the cause. */
export async function expectFailedState(app, causeKey, timeoutMs = 20000) {
  const state = await eventually(() => failedState(app), timeoutMs);
  assert.ok(state, 'the title bar shows the failed state');
  const cause = await text('zh-CN', causeKey);
  assert.equal(state.text, await text('zh-CN', 'save.failed'));
  assert.equal(state.title, await text('zh-CN', 'save.failedHint', { cause }));
  return cause;
}
