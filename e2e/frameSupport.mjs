// Screens with a compositor for the note window's frame tests, and pictures
// of what the screen shows beside what the page itself draws.
import { spawn, execFile } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { eventually } from './support.mjs';

const run = promisify(execFile);

export const COMPOSITORS = [
  { name: 'xcompmgr -c', command: 'xcompmgr', args: ['-c'] },
  { name: 'picom', command: 'picom', args: ['--config', '/dev/null', '--backend', 'xrender'] },
];

export function startCompositor(app, { command, args }) {
  return spawn(command, args, { env: { ...process.env, DISPLAY: app.display }, stdio: 'ignore' });
}

/** Waits until the note's page knows the screen to be composited (or not). */
export async function pageComposited(app, composited) {
  return eventually(async () => (await app.driver.executeScript(
    'return !document.documentElement.classList.contains("no-compositor")')) === composited, 10000);
}

let pictures = 0;

/** The screen's pixels in x, y, w by h: { w, h, data } with 3 bytes a pixel. */
export async function screenPicture(app, x, y, w, h) {
  const file = join(app.home, `screen-${pictures++}.rgb`);
  await app.xrun('import', ['-window', 'root', '-crop', `${w}x${h}+${x}+${y}`, '+repage', '-depth', '8', `rgb:${file}`]);
  return { w, h, data: readFileSync(file) };
}

/** The page's own picture of x, y, w by h of its view (the driver's screenshot). */
export async function pagePicture(app, x, y, w, h) {
  const png = join(app.home, `page-${pictures}.png`);
  const file = join(app.home, `page-${pictures++}.rgb`);
  const { writeFileSync } = await import('node:fs');
  writeFileSync(png, Buffer.from(await app.driver.takeScreenshot(), 'base64'));
  await run('convert', [png, '-crop', `${w}x${h}+${x}+${y}`, '+repage', '-depth', '8', `rgb:${file}`]);
  return { w, h, data: readFileSync(file) };
}

/** The share of pixels of two pictures of one size that differ by more than `tolerance` in a channel. */
export function mismatch(a, b, tolerance) {
  let off = 0;
  const n = Math.min(a.data.length, b.data.length) / 3;
  for (let i = 0; i < n; i++) {
    for (let c = 0; c < 3; c++) {
      if (Math.abs(a.data[i * 3 + c] - b.data[i * 3 + c]) > tolerance) {
        off++;
        break;
      }
    }
  }
  return off / n;
}

/** Where the page's view sits in its window: the card's margin on a composited screen, else 0. */
export async function viewInset(app, win) {
  const width = await app.driver.executeScript('return window.innerWidth');
  return Math.round((win.width - width) / 2);
}

/** The rectangle of the first element matching css (holding text, when given), in view pixels. */
export async function rectOf(app, css, text) {
  return app.driver.executeScript(
    `const [css, text] = arguments;
     const el = [...document.querySelectorAll(css)].find((e) => text == null || e.textContent.includes(text));
     if (!el) return null;
     const r = el.getBoundingClientRect();
     return { x: Math.round(r.left), y: Math.round(r.top), w: Math.round(r.width), h: Math.round(r.height) };`,
    css, text);
}
