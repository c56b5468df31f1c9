"""Start-up time (exec to the panel page's load event) and memory (PSS of the
host with its web and network processes) of Varu Notes, beside the floor: a
minimal WebKitGTK window loading a blank page from a custom scheme."""
import os
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(__file__))
from measure import median, pss_kib, start_until, stop  # noqa: E402

BUILD = os.environ.get("VARU_BUILD_DIR", os.path.join(os.path.dirname(__file__), "..", "build"))
RUNS = int(os.environ.get("RUNS", "7"))


def measure(command, marker):
    times, memory = [], []
    for _ in range(RUNS):
        home = tempfile.mkdtemp(prefix="varu-bench-")
        env = dict(os.environ, HOME=home, DBUS_SESSION_BUS_ADDRESS="unix:path=/nonexistent")
        env.pop("XDG_CONFIG_HOME", None)
        env.pop("XDG_DATA_HOME", None)
        proc, seconds = start_until(command, marker, env)
        time.sleep(2)  # let the web process settle before reading memory
        memory.append(pss_kib(proc.pid) / 1024)
        stop(proc)
        shutil.rmtree(home, ignore_errors=True)
        times.append(seconds * 1000)
    return median(times), median(memory)


app_ms, app_mib = measure([os.path.join(BUILD, "varu-notes")], "window `main` loaded its page")
floor_ms, floor_mib = measure([os.path.join(BUILD, "bench_floor_window")], "loaded")
print(f"runs: {RUNS}")
print(f"start-up to panel load  app {app_ms:7.1f} ms   floor {floor_ms:7.1f} ms   ratio {app_ms / floor_ms:.2f}")
print(f"memory (PSS, tree)      app {app_mib:7.1f} MiB  floor {floor_mib:7.1f} MiB  ratio {app_mib / floor_mib:.2f}")
