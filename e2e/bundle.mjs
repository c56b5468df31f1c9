// Bundles a page module for injection into a page of the real program, where
// it reaches the host through the page's own channel.
import { build } from 'esbuild';
import { resolve } from 'node:path';

export async function bundlePageModule(entry, globalName) {
  const result = await build({
    entryPoints: [resolve(import.meta.dirname, '..', entry)],
    bundle: true,
    format: 'iife',
    globalName,
    footer: { js: `window.${globalName} = ${globalName};` },
    platform: 'browser',
    target: 'es2022',
    jsx: 'automatic',
    jsxImportSource: 'preact',
    write: false,
    logLevel: 'silent',
  });
  return result.outputFiles[0].text;
}
