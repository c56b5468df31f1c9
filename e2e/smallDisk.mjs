// A small tmpfs of the test's own, mounted on a folder (as root), and a disk
// filled to its last page: the full disk a person's machine runs into.
import { execFileSync } from 'node:child_process';
import { closeSync, openSync, writeSync } from 'node:fs';
import { join } from 'node:path';

/** Mounts a tmpfs of `size` (4 MiB) on `folder`; answers null, or the reason when this machine does not allow it. */
export function mountSmallDisk(folder, size = '4m') {
  try {
    execFileSync('mount', ['-t', 'tmpfs', '-o', `size=${size},mode=0700`, 'varu-e2e', folder], { stdio: 'pipe' });
    return null;
  } catch (e) {
    return String(e.stderr || e.message).trim();
  }
}

export function unmount(folder) {
  try {
    execFileSync('umount', [folder], { stdio: 'pipe' });
  } catch {
    execFileSync('umount', ['--lazy', folder], { stdio: 'pipe' });  // something still holds a file there
  }
}

/** Writes a file until the disk has no page left; answers its path. */
export function fillUp(folder) {
  const path = join(folder, 'filler');
  const fd = openSync(path, 'w');
  const chunk = Buffer.alloc(64 * 1024);
  try {
    for (;;) writeSync(fd, chunk);
  } catch (e) {
    if (e.code !== 'ENOSPC') throw e;
  } finally {
    closeSync(fd);
  }
  return path;
}
