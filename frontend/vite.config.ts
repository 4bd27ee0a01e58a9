import tailwindcss from '@tailwindcss/vite';
import react from '@vitejs/plugin-react';
import { defineConfig } from 'vite';

// Relative addresses, so the built page also works under serve mode's secret base, which the
// server names in a base element ahead of the page's own.
export default defineConfig({
  base: './',
  plugins: [react(), tailwindcss()],
  build: { outDir: 'dist', emptyOutDir: true },
  server: { port: 1420, strictPort: true, host: '127.0.0.1' },
  // The WebP encoder loads its WASM file beside its own module; pre-bundling would move the module away.
  optimizeDeps: { exclude: ['@jsquash/webp'] },
  test: { include: ['src/**/*.test.ts', 'src/**/*.test.tsx'], environment: 'node' },
});
