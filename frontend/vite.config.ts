/// <reference types="@vitest/browser/providers/playwright" />
import tailwindcss from '@tailwindcss/vite';
import react from '@vitejs/plugin-react';
import { defineConfig } from 'vite';

// Debian's Chromium, started as the machine's closed network and a root user allow.
const chromium = {
  executablePath: '/usr/bin/chromium',
  args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'],
};

// Relative addresses, so the built page also works under serve mode's secret base, which the
// server names in a base element ahead of the page's own.
export default defineConfig({
  base: './',
  plugins: [react(), tailwindcss()],
  build: { outDir: 'dist', emptyOutDir: true },
  server: { port: 1420, strictPort: true, host: '127.0.0.1' },
  // The WebP encoder loads its WASM file beside its own module; pre-bundling would move the module away.
  // Libraries of the components are bundled up front: found late by a mounted component, one would
  // load a second React.
  optimizeDeps: { exclude: ['@jsquash/webp'], include: ['react-router', '@base-ui/react/menu', '@base-ui/react/dialog', '@base-ui/react/alert-dialog', 'lucide-react'] },
  test: {
    projects: [
      {
        extends: true,
        test: {
          name: 'unit',
          include: ['src/**/*.test.ts', 'src/**/*.test.tsx'],
          exclude: ['src/**/*.browser.test.tsx'],
          environment: 'node',
          // Tests that import a module afresh compile it on the spot, slow on a busy machine.
          testTimeout: 15_000,
        },
      },
      {
        // Components mounted in a real browser, for what happens between a user's actions.
        extends: true,
        // Dependencies are bundled before the first test runs: one found later (the canvas library is
        // imported on demand) would reload the page under a running test.
        optimizeDeps: {
          entries: ['src/**/*.browser.test.tsx'],
          include: ['leafer-ui', '@leafer-in/editor', '@leafer-in/viewport', '@leafer-in/view', '@leafer-in/export', '@leafer-in/text-editor', '@leafer-in/resize', 'leafer-x-ruler'],
        },
        test: {
          name: 'components',
          include: ['src/**/*.browser.test.tsx'],
          setupFiles: ['src/testing/componentSetup.ts'],
          // The files share one browser: a test that takes a second alone can wait many behind the others.
          testTimeout: 30_000,
          browser: {
            enabled: true,
            provider: 'playwright',
            headless: true,
            screenshotFailures: false,
            instances: [{ browser: 'chromium', launch: chromium }],
          },
        },
      },
    ],
  },
});
