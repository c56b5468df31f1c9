"""Helpers for the benchmarks: start a program, wait for a line, and sum the
proportional set size (PSS) of its whole process tree."""
import os
import select
import subprocess
import time


def children(pid):
    out = []
    try:
        with open(f"/proc/{pid}/task/{pid}/children") as f:
            out = [int(p) for p in f.read().split()]
    except OSError:
        pass
    return out


def tree(pid):
    pids = [pid]
    i = 0
    while i < len(pids):
        pids.extend(children(pids[i]))
        i += 1
    return pids


def pss_kib(pid):
    total = 0
    for p in tree(pid):
        try:
            with open(f"/proc/{p}/smaps_rollup") as f:
                for line in f:
                    if line.startswith("Pss:"):
                        total += int(line.split()[1])
        except OSError:
            pass
    return total


def start_until(command, marker, env, timeout=30):
    """Starts `command`, waits for a line of standard output holding `marker`,
    and answers (process, seconds from exec to that line)."""
    begin = time.monotonic()
    proc = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env,
                            start_new_session=True)
    deadline = begin + timeout
    # Reads with a deadline of its own: a program that stalls without
    # printing must not keep the benchmark waiting for a line forever.
    pending = b""
    fd = proc.stdout.fileno()
    while True:
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([fd], [], [], left)[0]:
            break
        chunk = os.read(fd, 65536)
        if not chunk:
            break
        pending += chunk
        *lines, pending = pending.split(b"\n")
        if any(marker.encode() in line for line in lines):
            return proc, time.monotonic() - begin
    stop(proc)
    raise RuntimeError(f"{command[0]} never printed {marker!r}")


def stop(proc):
    """Ends the program with its whole group (its web and network processes
    are in it) and closes the output pipe they share."""
    try:
        os.killpg(proc.pid, 9)
    except OSError:
        pass
    proc.wait()
    if proc.stdout:
        proc.stdout.close()


def median(values):
    values = sorted(values)
    n = len(values)
    return values[n // 2] if n % 2 else (values[n // 2 - 1] + values[n // 2]) / 2
