import { useEffect, useRef } from 'preact/hooks';
import { advance, alphaAt, isAlive, makeParticles, type ConfettiParticle } from './confetti';

interface ConfettiProps {
  show: boolean;
}

/** Coloured pieces falling once over the note card while `show` is true. */
export function Confetti({ show }: ConfettiProps) {
  const canvasRef = useRef<HTMLCanvasElement>(null);
  const frameRef = useRef<number | null>(null);
  const particlesRef = useRef<ConfettiParticle[]>([]);

  useEffect(() => {
    const canvas = canvasRef.current;
    const stop = () => {
      if (frameRef.current !== null) cancelAnimationFrame(frameRef.current);
      frameRef.current = null;
      particlesRef.current = [];
      if (canvas) canvas.getContext('2d')?.clearRect(0, 0, canvas.width, canvas.height);
    };
    if (!show) return undefined;
    stop();
    const ctx = canvas?.getContext('2d');
    if (!canvas || !ctx) return stop;
    const parent = canvas.parentElement;
    const width = parent?.clientWidth ?? 0;
    const height = parent?.clientHeight ?? 0;
    canvas.width = width;
    canvas.height = height;
    particlesRef.current = makeParticles(width);

    const frame = () => {
      ctx.clearRect(0, 0, width, height);
      let alive = false;
      for (const p of particlesRef.current) {
        advance(p);
        if (!isAlive(p, height)) continue;
        alive = true;
        ctx.save();
        ctx.translate(p.x, p.y);
        ctx.rotate((p.rotation * Math.PI) / 180);
        ctx.globalAlpha = alphaAt(p, height);
        ctx.fillStyle = p.color;
        ctx.fillRect(-p.w / 2, -p.h / 2, p.w, p.h);
        ctx.restore();
      }
      if (alive) {
        frameRef.current = requestAnimationFrame(frame);
      } else {
        frameRef.current = null;
        ctx.clearRect(0, 0, width, height);
      }
    };
    frameRef.current = requestAnimationFrame(frame);
    return stop;
  }, [show]);

  return (
    <canvas
      ref={canvasRef}
      class="confetti-canvas"
      style={{ position: 'absolute', top: 0, left: 0, width: '100%', height: '100%', zIndex: 10, pointerEvents: 'none' }}
    />
  );
}
