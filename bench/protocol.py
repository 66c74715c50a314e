#!/usr/bin/env python3
"""The protocol every benchmark runs under (see bench/README.md).

    protocol.py [--prefix WINEPREFIX] [--state BENCH_STATE] [--own PID]... [--spread] -- COMMAND...
    protocol.py median VALUE...

Prints the machine's one-minute load average before the benchmark's work, runs COMMAND in a
session of its own, then prints the load average at the end and the CPU that other programs used
meanwhile, and the benchmark's output. When either the load at the start or the other programs'
use was above a quarter of a core per core, a warning says the figures are not results and every
figure line carries a note that it was read under load: on a loaded machine both sides of a ratio
slow down and the ratio drifts towards 1.

The load average at the end counts the benchmark's own processes too (a bench that keeps one core
busy ends near 1), so the end is judged by the others' use: the machine's busy time over the run
(/proc/stat) less the CPU of the benchmark's own processes -- those of COMMAND's session, the
bench's Xvfb (its pid file in BENCH_STATE), the wineserver of WINEPREFIX (the one working in that
prefix's server folder) and each --own PID (a local service the benchmark talks to) -- sampled
every quarter second.

The benchmark's processes (COMMAND's session, the bench's Xvfb and wineserver, each --own PID)
run on one core, the last (ZEL_BENCH_CORE=N chooses another): every Wine call that asks the
wineserver is a round trip between two processes, and on a machine whose idle cores wake slowly
a round trip between two cores costs many times one on the same core -- the bare device walk
took 0.6-1.0 s across the two cores of the virtual machine these benchmarks were written on and
70-100 ms on one. Both sides of a ratio pay that wake-up alike, but it swamps the work being
compared and varies from pass to pass. --spread (or ZEL_BENCH_SPREAD=1) leaves the processes on
every core, as the machine schedules them.
"""
import os
import re
import signal
import subprocess
import sys
import threading
import time

CORES = os.cpu_count() or 1
QUARTER = CORES / 4.0
HZ = os.sysconf("SC_CLK_TCK")
FIGURE = re.compile(r"[0-9] ?(ms|s|MB|MB/s)\b|ratio")


def load_average():
    with open("/proc/loadavg") as f:
        return float(f.read().split()[0])


def machine_jiffies():
    with open("/proc/stat") as f:
        fields = [int(v) for v in f.readline().split()[1:8]]
    user, nice, system, idle, iowait, irq, softirq = fields
    busy = user + nice + system + irq + softirq
    return busy, busy + idle + iowait


def process_stat(pid):
    """(session id, utime + stime in jiffies) of a process, or None when it is gone."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            text = f.read()
    except OSError:
        return None
    rest = text[text.rfind(")") + 2:].split()
    return int(rest[3]), int(rest[11]) + int(rest[12])


def wineserver_pid(prefix):
    """The wineserver of this prefix: it works in /tmp/.wine-UID/server-DEV-INODE of the prefix."""
    if not prefix:
        return None
    try:
        st = os.stat(prefix)
    except OSError:
        return None
    folder = "server-%x-%x" % (st.st_dev, st.st_ino)
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            if os.readlink("/proc/%s/cwd" % name).endswith(folder):
                with open("/proc/%s/comm" % name) as f:
                    # "wineserver64" on a 64-bit Wine
                    if f.read().strip().startswith("wineserver"):
                        return int(name)
        except OSError:
            continue
    return None


class TOwnCpu:
    """The CPU the benchmark's own processes used since it started, in jiffies."""

    def __init__(self, prefix, state, extra):
        self.prefix, self.state, self.extra = prefix, state, extra
        self.session = None
        self.first = {}  # jiffies of a process when first seen (for the bench's long-lived ones)
        self.last = {}
        self.lock = threading.Lock()
        self.done = threading.Event()
        self.fixed = self._fixed_pids()
        for pid in self.fixed:
            s = process_stat(pid)
            if s:
                self.first[pid] = self.last[pid] = s[1]

    def _fixed_pids(self):
        pids = list(self.extra)
        if self.state:
            try:
                with open(os.path.join(self.state, "xvfb.pid")) as f:
                    pids.append(int(f.read().strip()))
            except (OSError, ValueError):
                pass
        ws = wineserver_pid(self.prefix)
        if ws:
            pids.append(ws)
        return pids

    def sample(self):
        seen = {}
        for name in os.listdir("/proc"):
            if not name.isdigit():
                continue
            pid = int(name)
            s = process_stat(pid)
            if s and (pid in self.fixed or s[0] == self.session):
                seen[pid] = s[1]
        with self.lock:
            for pid, j in seen.items():
                self.first.setdefault(pid, 0)
                self.last[pid] = j

    def watch(self):
        while not self.done.wait(0.25):
            self.sample()

    def jiffies(self):
        with self.lock:
            return sum(self.last[p] - self.first[p] for p in self.last)


def pin(pids, cores):
    for pid in pids:
        try:
            os.sched_setaffinity(pid, cores)
        except OSError:
            pass


def run(prefix, state, extra, command, spread):
    load_start = load_average()
    print("load at start: %.2f (%d cores; quiet up to %.2f)" % (load_start, CORES, QUARTER), flush=True)
    own = TOwnCpu(prefix, state, extra)
    every = os.sched_getaffinity(0)
    core = None
    if not spread and len(every) > 1:
        core = int(os.environ.get("ZEL_BENCH_CORE", max(every)))
        if core not in every:
            core = max(every)
        pin(own.fixed, {core})
        print("the benchmark's processes run on core %d of %d (--spread: on every core)" % (core, CORES))
    else:
        print("the benchmark's processes run on every core, as the machine schedules them")
    busy0, total0 = machine_jiffies()
    proc = subprocess.Popen(command, stdout=subprocess.PIPE, start_new_session=True,
                            preexec_fn=(lambda: os.sched_setaffinity(0, {core})) if core is not None else None)
    own.session = proc.pid
    watcher = threading.Thread(target=own.watch, daemon=True)
    watcher.start()
    try:
        out = proc.communicate()[0].decode("utf-8", "replace")
    except KeyboardInterrupt:
        os.killpg(proc.pid, signal.SIGTERM)
        raise
    own.sample()
    own.done.set()
    if core is not None:
        pin(own.fixed, every)
    busy1, total1 = machine_jiffies()
    load_end = load_average()
    wall = (total1 - total0) / CORES / HZ
    others = 0.0
    if wall > 0:
        others = max(0.0, ((busy1 - busy0) - own.jiffies()) / HZ / wall)
    print("load at end: %.2f (with the benchmark's own processes); other programs used %.2f cores "
          "during the run" % (load_end, others))
    mark = ""
    if load_start > QUARTER or others > QUARTER:
        mark = "  [read under load: %.2f at start, others %.2f cores, of %d]" % (load_start, others, CORES)
        print("WARNING: the machine was loaded (above %.2f, a quarter of a core per core): the figures "
              "below are not results; run again on a quiet machine" % QUARTER)
    for line in out.splitlines():
        print(line + mark if mark and FIGURE.search(line) else line)
    return proc.returncode


def median(values):
    v = sorted(float(x) for x in values)
    return v[len(v) // 2]


def main(argv):
    if argv[:1] == ["median"]:
        print("%.3f" % median(argv[1:]))
        return 0
    prefix = state = None
    extra = []
    spread = os.environ.get("ZEL_BENCH_SPREAD") == "1"
    while argv and argv[0] != "--":
        if argv[0] == "--prefix":
            prefix, argv = argv[1], argv[2:]
        elif argv[0] == "--state":
            state, argv = argv[1], argv[2:]
        elif argv[0] == "--spread":
            spread, argv = True, argv[1:]
        elif argv[0] == "--own":
            extra.append(int(argv[1]))
            argv = argv[2:]
        else:
            print(__doc__, file=sys.stderr)
            return 2
    if not argv[1:]:
        print(__doc__, file=sys.stderr)
        return 2
    return run(prefix, state, extra, argv[1:], spread)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
