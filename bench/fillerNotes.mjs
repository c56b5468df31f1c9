// Live notes that only fill the database: nobody opens them, but every page
// that reads the notes table meets them. Each holds `bytes` of text (UTF-8,
// some of it outside ASCII) and lies off the measured windows' places.

const WORDS = ['milk', 'meeting', 'call', 'invoice', '买菜', '周报', 'dentist', 'book', 'train', 'gift', 'lorem', 'ipsum'];

/** About `bytes` bytes of UTF-8 text, different for each `seed`. */
export function fillerText(seed, bytes) {
  let text = `filler ${seed}:`;
  for (let i = seed; Buffer.byteLength(text) < bytes; i++) text += ` ${WORDS[i % WORDS.length]}`;
  while (Buffer.byteLength(text) > bytes) text = text.slice(0, -1);
  return text;
}

/** `count` rows for homeWithNotes, with ids from `firstId` on. */
export function fillerNotes(count, bytes, firstId) {
  const now = Date.now();
  return Array.from({ length: count }, (_, i) => ({
    id: firstId + i,
    content: fillerText(i, bytes),
    pos_x: 900 + (i % 7) * 10,
    pos_y: 500 + (i % 5) * 10,
    create_time: now - (i + 1) * 60_000,
    update_time: now - (i + 1) * 60_000,
  }));
}

/** VARU_BENCH_NOTES and VARU_BENCH_NOTE_BYTES: how many filler notes, of what size. */
export function fillerSetting(defaultCount = 0, defaultBytes = 2048) {
  return {
    count: Number(process.env.VARU_BENCH_NOTES ?? defaultCount),
    bytes: Number(process.env.VARU_BENCH_NOTE_BYTES ?? defaultBytes),
  };
}
