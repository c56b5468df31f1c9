import { useEffect, useState } from 'preact/hooks';
import { getName } from '../shared/host';
import './panel.css';

// The management panel. Its lists, trash and settings pages grow here.
export function PanelApp() {
  const [name, setName] = useState('Varu Notes');
  useEffect(() => {
    getName().then(setName).catch(() => undefined);
  }, []);
  return (
    <main class="panel">
      <h1 data-drag-region>{name}</h1>
    </main>
  );
}
