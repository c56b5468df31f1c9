// The panel page's entry: the loading screen while start-up runs, then the panel.
import { render } from 'preact';
import { App } from './App';
import { bootstrap } from './bootstrap';
import { LoadingScreen } from './LoadingScreen';
import './panel.css';

const root = document.getElementById('root')!;
render(<LoadingScreen />, root);
void bootstrap()
  .catch((e: unknown) => console.error('[bootstrap] 失败:', e))
  .finally(() => render(<App />, root));
