// The panel page's entry: the loading screen while start-up runs, then the panel.
import { render } from 'preact';
import { App } from './App';
import { bootstrap } from './bootstrap';
import { followCrashMessageLanguage } from './crashMessage';
import { LoadingScreen } from './LoadingScreen';
import './panel.css';

const root = document.getElementById('root')!;
followCrashMessageLanguage();
render(<LoadingScreen />, root);
void bootstrap()
  .catch((e: unknown) => console.error('[bootstrap] 失败:', e))
  .finally(() => render(<App />, root));
