import { afterEach, expect, test } from 'vitest';
import { runOnFakeClock } from './fakeClock';
import { loadPage } from './page';
import { SqliteBridge } from './sqliteBridge';

let bridge: SqliteBridge | undefined;
afterEach(() => bridge?.dispose());

test('the shared round trips give the same answers through the double as through the host', async () => {
  bridge = new SqliteBridge();
  await loadPage(bridge);
  const { EXPECTED_ROUND_TRIPS, runRoundTrips } = await import('./bridgeRoundTrips');
  const result = await runOnFakeClock(() => runRoundTrips());
  expect(result).toEqual(EXPECTED_ROUND_TRIPS);
});
