// The harness itself: a test that fails reports its own error, not one from stopping its app.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { withApp } from './harness.mjs';

const failingStop = (app) => {
  const stop = app.stop;
  app.stop = async () => {
    await stop();
    throw new Error('the stop failed');
  };
};

test('a failed stop fails a passing test, but a failing test keeps its own error', async () => {
  await assert.rejects(withApp({ runtime: 'missing' }, async ({ app }) => failingStop(app)), /the stop failed/);
  await assert.rejects(
    withApp({ runtime: 'missing' }, async ({ app }) => {
      failingStop(app);
      throw new Error('the test failed');
    }),
    /the test failed/,
  );
});
