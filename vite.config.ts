import { defineConfig } from 'vite';
import { resolve } from 'node:path';

// The page build that the native packer embeds into the executable.
// Two entries (panel and note window) and one chunk that both share.
export default defineConfig({
  root: 'web',
  base: '/',
  publicDir: 'public',
  esbuild: { jsx: 'automatic', jsxImportSource: 'preact' },
  build: {
    outDir: process.env.VARU_WEB_OUT ?? resolve(__dirname, 'build/web-dist'),
    emptyOutDir: true,
    target: 'es2022',
    modulePreload: { polyfill: false },
    rollupOptions: {
      input: {
        main: resolve(__dirname, 'web/index.html'),
        note: resolve(__dirname, 'web/note.html'),
      },
      output: {
        entryFileNames: 'assets/[name]-[hash].js',
        // Rollup puts what both pages use into one chunk and leaves what only
        // one page uses in that page's script: no note window evaluates the
        // panel's icons and helpers. Two entries make one such chunk.
        chunkFileNames: 'assets/ContextMenuShared-[hash].js',
        assetFileNames: 'assets/[name]-[hash][extname]',
      },
    },
  },
});
