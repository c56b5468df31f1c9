import { defineConfig } from 'vitest/config';

export default defineConfig({
  esbuild: { jsx: 'automatic', jsxImportSource: 'preact' },
  test: {
    include: ['web/**/*.test.ts', 'web/**/*.test.tsx'],
    environment: 'node',
    // Page tests run real SQLite and a DOM; a loaded 2-core machine needs headroom.
    testTimeout: 20000,
  },
});
