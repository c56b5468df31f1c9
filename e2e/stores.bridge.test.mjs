// The shared stores' round trips through the real host's SQL bridge give the
// answers the page tests' double gives.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { bundlePageModule } from './bundle.mjs';
import { inPage, startApp } from './support.mjs';

let app;
before(async () => { app = await startApp(); });
after(async () => { await app?.stop(); });

test('store round trips through the real bridge', async () => {
  const code = await bundlePageModule('web/test-support/bridgeRoundTrips.ts', 'VaruRoundTrips');
  await app.driver.executeScript(code);
  const answer = await inPage(app.driver, `async () => ({
    result: await window.VaruRoundTrips.runRoundTrips(),
    expected: window.VaruRoundTrips.EXPECTED_ROUND_TRIPS,
  })`);
  assert.ok(answer.ok, answer.err);
  assert.deepEqual(answer.ok.result, answer.ok.expected);
});
