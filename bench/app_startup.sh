#!/usr/bin/env bash
# The loomia process, measured from outside with private home and XDG
# folders:
# 1. process start to the main window's first paint (offscreen), five runs;
#    the window shows 0.2 s after launching by design, so that is included;
# 2. resident memory once the program is idle with the main window shown;
# 3. resident memory after listing a 100,000-entry archive (made here), on
#    Xvfb: the list mode is chosen in the sidebar, the archive opened through
#    Ctrl+O and the file dialog and the listing started with the primary
#    button, as a person would (needs Xvfb and xdotool; left out without
#    them).  The clicks go to the places these controls have in an 800 x 620
#    main window.
# Each figure comes with the CPU time of the process and its tool processes,
# since a shared machine stretches the wall-clock times.  Targets: first paint under 400 ms, idle
# under 80 MB, after the listing under 150 MB.
#
#   bench/app_startup.sh <build dir>
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache"
export XDG_RUNTIME_DIR="$work/run" TMPDIR="$work/tmp"
mkdir -p "$HOME" "$XDG_CONFIG_HOME/Loomia" "$XDG_DATA_HOME" "$TMPDIR"
mkdir -m 0700 "$XDG_RUNTIME_DIR"
printf '[General]\ninterfaceLanguage=en\nshowMenuBar=false\n' >"$XDG_CONFIG_HOME/Loomia/Loomia.conf"

# 100,000 small files in 100 folders, stored.
python3 - "$work/Gross.zip" <<'PY'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_STORED) as archive:
    for index in range(100_000):
        archive.writestr(f"Ordner-{index // 1000:03d}/Datei-{index:06d}.txt", f"{index}\n")
PY

python3 - "$build/app/loomia" "$work" <<'PY'
import os, subprocess, sys, time, shutil, threading

program, work = sys.argv[1], sys.argv[2]
ticks = os.sysconf("SC_CLK_TCK")
socket = os.path.join(os.environ["XDG_RUNTIME_DIR"], "app.vantly.loomia.socket")

def stat_fields(pid):
    return open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()

def cpu_seconds(pid):
    """CPU time of the process and all its descendants: the listing's work
    runs in tool processes (7zz), which count while they run (their own
    times) and after the program has reaped them (its children's times)."""
    parents = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                parents[int(entry)] = int(stat_fields(entry)[1])
            except (OSError, IndexError, ValueError):
                pass
    total = 0
    for candidate in parents:
        ancestor = candidate
        while ancestor not in (pid, 0, 1) and ancestor in parents:
            ancestor = parents[ancestor]
        if ancestor != pid:
            continue
        try:
            fields = stat_fields(candidate)
        except OSError:
            continue  # ended meanwhile; counted once its parent reaps it
        own = int(fields[11]) + int(fields[12])
        # A descendant's reaped children count in its own fields 13 and 14.
        total += own + int(fields[13]) + int(fields[14])
    return total / ticks

def rss_mb(pid):
    for line in open(f"/proc/{pid}/status"):
        if line.startswith("VmRSS:"):
            return int(line.split()[1]) / 1024
    return 0.0

def wait_idle(pid, quiet=1.0, limit=120):
    """Waits until the process and its tools used no CPU time for `quiet`
    seconds; returns when they last did."""
    start = time.monotonic()
    last, since = cpu_seconds(pid), time.monotonic()
    while time.monotonic() - start < limit:
        time.sleep(0.1)
        now = cpu_seconds(pid)
        if now != last:
            last, since = now, time.monotonic()
        elif time.monotonic() - since >= quiet:
            return since
    raise SystemExit("the process never went idle")

def launch(platform, extra_env=None):
    if os.path.exists(socket):
        os.remove(socket)
    env = dict(os.environ, QT_QPA_PLATFORM=platform, QT_LOGGING_RULES="qt.widgets.painting=true",
               QT_MESSAGE_PATTERN="%{category}: %{message}", **(extra_env or {}))
    started = time.monotonic()
    process = subprocess.Popen([program], env=env, stderr=subprocess.PIPE, stdout=subprocess.DEVNULL, text=True)
    for line in process.stderr:
        if "Flushing" in line and "MainWindow" in line:
            ms, cpu = (time.monotonic() - started) * 1000, cpu_seconds(process.pid)
            # The painting log goes on; a full pipe would stop the program.
            threading.Thread(target=process.stderr.read, daemon=True).start()
            return process, ms, cpu
    raise SystemExit("loomia ended without painting its main window")

def stop(process):
    process.terminate()
    process.wait()

runs = []
for _ in range(5):
    process, ms, cpu = launch("offscreen")
    runs.append((ms, cpu))
    stop(process)
for ms, cpu in runs:
    print(f"start to first paint (offscreen): {ms:6.0f} ms  (process CPU {cpu * 1000:4.0f} ms)")
best = min(runs)
print(f"start to first paint: best {best[0]:.0f} ms, median {sorted(runs)[2][0]:.0f} ms  (target < 400 ms)")

process, _, _ = launch("offscreen")
wait_idle(process.pid)
print(f"idle with the main window shown (offscreen): {rss_mb(process.pid):.1f} MB resident  (target < 80 MB)")
stop(process)

if not (shutil.which("Xvfb") and shutil.which("xdotool")):
    print("listing: left out (needs Xvfb and xdotool)")
    sys.exit(0)

display_file = os.path.join(work, "display")
with open(display_file, "w") as out:
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(out.fileno()), "-screen", "0", "1280x900x24",
                             "-nolisten", "tcp"], pass_fds=[out.fileno()], stderr=subprocess.DEVNULL)
try:
    while not open(display_file).read().strip():
        time.sleep(0.05)
    display = ":" + open(display_file).read().strip()
    xenv = dict(os.environ, DISPLAY=display)
    process, ms, cpu = launch("xcb", {"DISPLAY": display})
    print(f"start to first paint (Xvfb): {ms:.0f} ms  (process CPU {cpu * 1000:.0f} ms)")
    wait_idle(process.pid)
    print(f"idle with the main window shown (Xvfb): {rss_mb(process.pid):.1f} MB resident")

    def xdotool(*arguments):
        return subprocess.run(["xdotool", *arguments], env=xenv, check=True, capture_output=True,
                              text=True).stdout
    window = xdotool("search", "--onlyvisible", "--name", "^Loomia$").split()[0]
    # The sidebar's third mode entry, "View contents".
    xdotool("mousemove", "--window", window, "95", "269", "click", "1")
    time.sleep(1.0)
    xdotool("key", "ctrl+o")
    # The file dialog takes the archive's path in its name field.
    for _ in range(100):
        dialogs = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "."], env=xenv,
                                 capture_output=True, text=True).stdout.split()
        if len(dialogs) > 1:
            break
        time.sleep(0.1)
    time.sleep(1.0)
    xdotool("type", "--delay", "5", os.path.join(work, "Gross.zip"))
    xdotool("key", "Return")
    # The dialog closes; the primary button at the foot starts the listing.
    for _ in range(100):
        if len(xdotool("search", "--onlyvisible", "--name", ".").split()) == 1:
            break
        time.sleep(0.1)
    time.sleep(1.0)
    xdotool("mousemove", "--window", window, "675", "572", "click", "1")
    before = cpu_seconds(process.pid)
    started = time.monotonic()
    while cpu_seconds(process.pid) - before < 0.2 and time.monotonic() - started < 30:
        time.sleep(0.1)
    # The quiet spell that ends the wait is not part of the listing.
    ended = wait_idle(process.pid, quiet=2.0)
    print(f"after listing 100,000 entries (Xvfb): {rss_mb(process.pid):.1f} MB resident  (target < 150 MB); "
          f"listing took {ended - started:.1f} s, CPU of Loomia and its tools "
          f"{cpu_seconds(process.pid) - before:.1f} s")
    stop(process)
finally:
    xvfb.terminate()
    xvfb.wait()
PY
