// The celebration's falling pieces, counted in frames.

export const CONFETTI_COLORS: readonly string[] = [
  '#f59e0b', '#fbbf24', '#fcd34d', '#f97316', '#fb923c',
  '#ef4444', '#f87171', '#ec4899', '#f472b6', '#8b5cf6',
  '#a78bfa', '#3b82f6', '#60a5fa', '#10b981', '#34d399',
];

export interface ConfettiParticle {
  x: number;
  y: number;
  w: number;
  h: number;
  color: string;
  speedY: number;
  speedX: number;
  rotation: number;
  rotationSpeed: number;
  opacity: number;
}

export function makeParticle(width: number, random: () => number = Math.random): ConfettiParticle {
  return {
    x: random() * width,
    y: -20 - random() * 60,
    w: 6 + random() * 8,
    h: 4 + random() * 6,
    color: CONFETTI_COLORS[Math.floor(random() * CONFETTI_COLORS.length)],
    speedY: 1.5 + random() * 2.5,
    speedX: (random() - 0.5) * 2,
    rotation: random() * 360,
    rotationSpeed: (random() - 0.5) * 6,
    opacity: 0.7 + random() * 0.3,
  };
}

/** 60 to 99 pieces spread over a canvas of the given width. */
export function makeParticles(width: number, random: () => number = Math.random): ConfettiParticle[] {
  const count = 60 + Math.floor(random() * 40);
  return Array.from({ length: count }, () => makeParticle(width, random));
}

/** Moves a piece on by one frame, in place. */
export function advance(p: ConfettiParticle): void {
  p.y += p.speedY;
  p.x += p.speedX + Math.sin(p.y * 0.02) * 0.5;
  p.rotation += p.rotationSpeed;
}

/** A piece still in view is drawn; it fades out over the lowest 30 % of the height. */
export function isAlive(p: ConfettiParticle, height: number): boolean {
  return p.y < height + 20;
}

export function alphaAt(p: ConfettiParticle, height: number): number {
  return p.opacity * (1 - Math.max(0, (p.y - 0.7 * height) / (0.3 * height)));
}
