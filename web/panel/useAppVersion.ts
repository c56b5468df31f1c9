// The application version from the host, asked for each time the about tab opens.
import { useEffect, useState } from 'preact/hooks';
import { getVersion } from '../shared/host';

export function useAppVersion(): string {
  const [version, setVersion] = useState('');
  useEffect(() => {
    let current = true;
    getVersion()
      .then((answer) => {
        if (current && typeof answer === 'string') setVersion(answer);
      })
      .catch(() => undefined);
    return () => {
      current = false;
    };
  }, []);
  return version;
}
