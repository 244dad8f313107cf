#!/usr/bin/env python3
"""Figures of the running application on the X display this is started on
(scripts/bench starts it on a 1920 x 1080 virtual screen with Mesa's
software renderer). Every run starts from a fresh home folder.

  app_figures.py VELMORA MAPWAIT OUT_JSON

Prints one line per measured figure and writes them all to OUT_JSON:
  - launch to a viewable window (median of VELMORA_BENCH_STARTS runs, 5),
    and the same for another planetarium program when one is installed;
  - anonymous and total resident memory 8 s after launch (same runs);
  - CPU of the process on the globe tab at 1920 x 1080, idle, over 30 s
    after a 15 s settle (median of VELMORA_BENCH_IDLE_RUNS runs, 3);
  - the main thread's work per ordinary and per heavy-refresh tick (same
    runs; medians of the ticks after the settle);
  - tick regularity over 60 s after the settle: the latest tick past its
    whole second and the seconds without a tick (same runs).
"""
import json
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time
from datetime import datetime

VELMORA, MAPWAIT, OUT = sys.argv[1], sys.argv[2], sys.argv[3]
STARTS = int(os.environ.get("VELMORA_BENCH_STARTS", "5"))
IDLE_RUNS = int(os.environ.get("VELMORA_BENCH_IDLE_RUNS", "3"))
SETTLE_S, CPU_S, TICKS_S = 15.0, 30.0, 60.0
CLK_TCK = os.sysconf("SC_CLK_TCK")


def fresh_env(home):
    env = dict(os.environ)
    env["HOME"] = home
    for k in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_DOCUMENTS_DIR", "VELMORA_DATA_FOLDER"):
        env.pop(k, None)
    return env


def launch(args, env, name, timeout_ms=30000):
    """Starts args under the map-wait helper: (mapped ms or None, pid, start time)."""
    t0 = time.monotonic()
    # The program inherits the helper's stderr: it must not be a pipe read
    # here, or reading would wait for the program to end.
    p = subprocess.run([MAPWAIT, name, str(timeout_ms)] + args, env=env, stdout=subprocess.PIPE,
                       stderr=subprocess.DEVNULL, text=True)
    fields = dict(line.split(" ", 1) for line in p.stdout.split("\n") if " " in line)
    pid = int(fields.get("pid", "0"))
    ms = fields.get("mapped_ms", "timeout")
    return (None if ms == "timeout" else float(ms)), pid, t0


def stop(pid):
    if pid <= 0:
        return
    try:
        os.kill(pid, signal.SIGTERM)
    except ProcessLookupError:
        return
    for _ in range(100):
        try:
            os.kill(pid, 0)
        except ProcessLookupError:
            return
        # The helper ignores its child's exit; the child is reaped by init.
        if not os.path.exists(f"/proc/{pid}") or open(f"/proc/{pid}/stat").read().split()[2] == "Z":
            return
        time.sleep(0.1)
    try:
        os.kill(pid, signal.SIGKILL)
    except ProcessLookupError:
        pass


def status_kb(pid, key):
    try:
        for line in open(f"/proc/{pid}/status"):
            if line.startswith(key + ":"):
                return int(line.split()[1])
    except FileNotFoundError:
        pass
    return None


def cpu_seconds(pid):
    f = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()
    return (int(f[11]) + int(f[12])) / CLK_TCK  # utime, stime of all threads


def median(xs):
    xs = [x for x in xs if x is not None]
    return statistics.median(xs) if xs else None


figures = {}

# --- launch to a viewable window, memory 8 s after launch ------------------
mapped, anon, rss = [], [], []
for _ in range(STARTS):
    home = tempfile.mkdtemp(prefix="velmora-home-")
    ms, pid, t0 = launch([VELMORA], fresh_env(home), "Velmora")
    time.sleep(max(0.0, 8.0 - (time.monotonic() - t0)))
    mapped.append(ms)
    anon.append(status_kb(pid, "RssAnon"))
    rss.append(status_kb(pid, "VmRSS"))
    stop(pid)
    shutil.rmtree(home, ignore_errors=True)
figures["startup_ms"] = median(mapped)
figures["startup_ms_runs"] = mapped
figures["rss_anon_kb"] = median(anon)
figures["rss_kb"] = median(rss)
print(f"launch to viewable window: {figures['startup_ms']} ms (runs {mapped})", flush=True)
print(f"RssAnon 8 s after launch: {figures['rss_anon_kb']} kB, VmRSS {figures['rss_kb']} kB", flush=True)

# The same for the other planetarium program, only when it is installed.
other = shutil.which("stellarium")
if other:
    times = []
    for _ in range(min(STARTS, 3)):
        home = tempfile.mkdtemp(prefix="other-home-")
        ms, pid, t0 = launch([other], fresh_env(home), "Stellarium", 60000)
        times.append(ms)
        stop(pid)
        shutil.rmtree(home, ignore_errors=True)
    figures["other_startup_ms"] = median(times)
    print(f"other planetarium, launch to window: {figures['other_startup_ms']} ms", flush=True)
else:
    figures["other_startup_ms"] = "not installed"

# --- idle globe tab at 1920 x 1080: CPU, tick work, tick regularity --------
TICK_LINE = re.compile(r"^(\S+)Z tick (\d+)$")
WORK_LINE = re.compile(r"^velmora tick (ordinary|heavy) ([0-9.]+) ms, (\d+) s$")
cpu, ordinary, heavy, late, skipped, geometry = [], [], [], [], [], None
for _ in range(IDLE_RUNS):
    home = tempfile.mkdtemp(prefix="velmora-home-")
    env = fresh_env(home)
    env["VELMORA_TICK_TIMES"] = "1"
    log = os.path.join(home, "run.log")
    err = open(os.path.join(home, "stderr.txt"), "w")
    # The map-wait helper hands stderr on to the application.
    t0 = time.monotonic()
    helper = subprocess.Popen([MAPWAIT, "Velmora", "30000", VELMORA, "--log", log, "-geometry", "1920x1080+0+0"],
                              env=env, stdout=subprocess.PIPE, stderr=err, text=True)
    out, _ = helper.communicate()
    pid = int(dict(l.split(" ", 1) for l in out.split("\n") if " " in l).get("pid", "0"))
    time.sleep(max(0.0, SETTLE_S - (time.monotonic() - t0)))
    if geometry is None:
        g = subprocess.run(["xwininfo", "-name", "Velmora"], capture_output=True, text=True).stdout
        w = re.search(r"Width: (\d+)", g)
        h = re.search(r"Height: (\d+)", g)
        geometry = f"{w.group(1)}x{h.group(1)}" if w and h else "unknown"
    wall0, cpu0 = time.monotonic(), cpu_seconds(pid)
    settled_at = datetime.utcnow()
    time.sleep(CPU_S)
    cpu.append(100.0 * (cpu_seconds(pid) - cpu0) / (time.monotonic() - wall0))
    time.sleep(max(0.0, TICKS_S - CPU_S) + 0.5)
    stop(pid)
    err.close()
    # Ticks in the 60 s after the settle: how late past their whole second,
    # and which seconds had none.
    seconds = []
    for line in open(log, encoding="utf-8", errors="replace"):
        m = TICK_LINE.match(line.strip())
        if not m:
            continue
        t = datetime.strptime(m.group(1), "%Y-%m-%dT%H:%M:%S.%f")
        if t < settled_at:
            continue
        if (t - settled_at).total_seconds() > TICKS_S:
            break
        seconds.append(t)
    if seconds:
        offsets = [t.microsecond / 1000.0 for t in seconds]
        whole = [int(t.timestamp()) for t in seconds]
        late.append(max(o if o < 500 else 1000 - o for o in offsets))
        skipped.append(sum(max(0, b - a - 1) for a, b in zip(whole, whole[1:])))
    # Tick work after the settle (the first 15 ticks carry the start-up).
    works = [WORK_LINE.match(l.strip()) for l in open(os.path.join(home, "stderr.txt"), errors="replace")]
    works = [w for w in works if w][15:]
    ordinary += [float(w.group(2)) for w in works if w.group(1) == "ordinary"]
    heavy += [float(w.group(2)) for w in works if w.group(1) == "heavy"]
    shutil.rmtree(home, ignore_errors=True)
figures["window"] = geometry
figures["idle_cpu_percent"] = median(cpu)
figures["idle_cpu_runs"] = cpu
figures["tick_ordinary_ms"] = median(ordinary)
figures["tick_heavy_ms"] = median(heavy)
figures["tick_ordinary_max_ms"] = max(ordinary) if ordinary else None
figures["tick_heavy_max_ms"] = max(heavy) if heavy else None
figures["tick_latest_ms"] = max(late) if late else None
figures["tick_latest_runs"] = late
figures["tick_skipped_seconds"] = sum(skipped) if skipped else None
print(f"idle CPU at {geometry}: {figures['idle_cpu_percent']} % (runs {cpu})", flush=True)
print(f"tick work: ordinary {figures['tick_ordinary_ms']} ms (max {figures['tick_ordinary_max_ms']}), "
      f"heavy {figures['tick_heavy_ms']} ms (max {figures['tick_heavy_max_ms']})", flush=True)
print(f"tick regularity: latest {figures['tick_latest_ms']} ms off its second (runs {late}), "
      f"{figures['tick_skipped_seconds']} seconds without a tick", flush=True)
json.dump(figures, open(OUT, "w"), indent=1)
