import { defineConfig } from 'vite';
import preact from '@preact/preset-vite';
import { fileURLToPath } from 'node:url';
import { commandIcons } from './scripts/command-icons.mjs';

export default defineConfig({
  plugins: [preact(), commandIcons(fileURLToPath(new URL('./src/views/ribbon/icons.json', import.meta.url)))],
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    // The shell embeds these files compressed; one main module keeps the table small.
    assetsInlineLimit: 0,
    sourcemap: false,
  },
  test: {
    include: ['tests/unit/**/*.test.ts'],
    environment: 'node',
    // The window's features register with the core as the page's start does.
    setupFiles: ['tests/unit/features.ts'],
  },
});
