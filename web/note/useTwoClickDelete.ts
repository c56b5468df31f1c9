import { useCallback, useRef, useState } from 'preact/hooks';

const DISARM_DELAY_MS = 2000;

/**
 * A delete that takes two presses: the first arms it for two seconds, a
 * second while armed goes ahead. The ref answers presses that come between
 * renders.
 */
export function useTwoClickDelete() {
  const [armed, setArmed] = useState(false);
  const armedNow = useRef(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);

  const disarm = useCallback(() => {
    if (timer.current !== null) clearTimeout(timer.current);
    timer.current = null;
    armedNow.current = false;
    setArmed(false);
  }, []);

  /** True when this press confirms the delete. */
  const press = useCallback((): boolean => {
    if (armedNow.current) {
      disarm();
      return true;
    }
    disarm();
    armedNow.current = true;
    setArmed(true);
    timer.current = setTimeout(disarm, DISARM_DELAY_MS);
    return false;
  }, []);

  return { armed, press, disarm };
}
