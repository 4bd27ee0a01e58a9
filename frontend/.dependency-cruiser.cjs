// Which folder of src may import which: each floor imports only the floors below it, and no module
// takes part in a circle. Tests and the test helpers may reach across.
const BELOW = {
  backend: [],
  settings: [],
  poll: [],
  ui: [],
  i18n: ['backend', 'settings'],
  theme: ['settings', 'backend'],
  files: ['backend', 'i18n', 'ui'],
  cloud: ['backend', 'i18n', 'settings', 'ui'],
  editor: ['backend', 'cloud', 'files', 'i18n', 'poll', 'settings', 'theme', 'ui'],
  chrome: ['backend', 'cloud', 'files', 'i18n', 'poll', 'settings', 'theme', 'ui'],
  views: ['backend', 'chrome', 'cloud', 'editor', 'files', 'i18n', 'poll', 'settings', 'theme', 'ui'],
  app: ['backend', 'chrome', 'cloud', 'editor', 'files', 'i18n', 'poll', 'settings', 'theme', 'ui', 'views'],
};
const TESTS = '\\.test\\.tsx?$';

module.exports = {
  forbidden: [
    ...Object.entries(BELOW).map(([floor, below]) => ({
      name: `${floor}-imports-below`,
      comment: `${floor}/ may import only ${below.length ? below.join(', ') : 'nothing else in src'}`,
      severity: 'error',
      from: { path: `^src/${floor}/`, pathNot: TESTS },
      to: { path: '^src/', pathNot: [`^src/(${[floor, ...below].join('|')})/`, '\\.(css|json)$'] },
    })),
    {
      name: 'no-test-helpers-in-the-page',
      severity: 'error',
      from: { path: '^src/', pathNot: [TESTS, '^src/testing/', '/testing/'] },
      to: { path: '(^src/testing/|/testing/)' },
    },
    {
      // A chunk loaded on demand may use the module that loads it: that import runs later, not in a circle
      // (the loader names the chunk's type with `typeof import()`).
      name: 'no-circular',
      severity: 'error',
      from: { path: '^src/' },
      to: { circular: true, viaOnly: { dependencyTypesNot: ['dynamic-import', 'type-import'] } },
    },
    {
      name: 'known-folders-only',
      comment: 'a new folder of src takes its place in the floors above first',
      severity: 'error',
      from: { path: '^src/[^/]+/', pathNot: `^src/(${[...Object.keys(BELOW), 'testing'].join('|')})/` },
      to: {},
    },
  ],
  options: {
    doNotFollow: { path: 'node_modules' },
    exclude: { path: '(^node_modules|\\.d\\.ts$)' },
    tsPreCompilationDeps: true,
    tsConfig: { fileName: 'tsconfig.json' },
    enhancedResolveOptions: { extensions: ['.ts', '.tsx', '.js', '.json'] },
  },
};
