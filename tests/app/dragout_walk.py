#!/usr/bin/python3
"""Drags one archive entry out of Loomia's contents browser into a file
manager, again and again, at a person's pace (xdotool), and checks every
arrival: the same bytes, the archive's modification time, and nothing of the
drop left in Loomia's temporary folder once the file manager has read it.

Run by dragout_walk.sh, which starts the session, Loomia and the file
manager; see there.  Arguments: the Loomia window's name, the file manager
(thunar, dolphin or pcmanfm-qt), the archive, the entry's name, the original
file (for the comparison), the folder the file manager shows, Loomia's
temporary folder, the number of drags and a report file.
"""
import os
import shutil
import subprocess
import sys
import time
import zipfile

import pyatspi

(loomia_name, manager, archive, entry, original, folder, loomia_tmp, rounds, report) = sys.argv[1:10]
rounds = int(rounds)


def log(text):
    print(time.strftime("%H:%M:%S"), text, flush=True)
    with open(report, "a") as out:
        out.write(text + "\n")


def xdotool(*args):
    return subprocess.run(["xdotool", *map(str, args)], check=True, capture_output=True,
                          text=True).stdout


def shot(name):
    subprocess.run(["import", "-window", "root", os.path.join(os.path.dirname(report), name)],
                   check=False)


def wait_for(what, condition, seconds):
    until = time.monotonic() + seconds
    while time.monotonic() < until:
        found = condition()
        if found:
            return found
        time.sleep(0.1)
    raise SystemExit(f"FAIL: {what} within {seconds} s")


def loomia():
    desktop = pyatspi.Registry.getDesktop(0)
    for application in desktop:
        if application is not None and (application.name or "").lower() == loomia_name.lower():
            return application
    return None


def find(root, role, name, visible=True):
    """The first accessible of that role and name that is on screen."""
    if root is None:
        return None
    stack = [root]
    while stack:
        node = stack.pop()
        try:
            if node.getRoleName() == role and node.name == name:
                box = extents(node)
                if not visible or (box[2] > 0 and box[3] > 0):
                    return node
            stack.extend(reversed([child for child in node if child is not None]))
        except Exception:
            continue
    return None


def extents(node):
    box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return box.x, box.y, box.width, box.height


def click(node, dx=None, dy=None):
    x, y, w, h = extents(node)
    xdotool("mousemove", x + (w // 2 if dx is None else dx), y + (h // 2 if dy is None else dy))
    time.sleep(0.2)
    xdotool("click", 1)
    time.sleep(0.4)


def glide(start, end, seconds):
    """Moves the pointer as a hand does: small steps, a little under 60 a second."""
    steps = max(2, int(seconds * 50))
    for step in range(1, steps + 1):
        x = start[0] + (end[0] - start[0]) * step // steps
        y = start[1] + (end[1] - start[1]) * step // steps
        xdotool("mousemove", x, y)
        time.sleep(seconds / steps)


def manager_window():
    names = {"thunar": "Thunar", "dolphin": "dolphin", "pcmanfm-qt": "pcmanfm-qt"}
    ids = xdotool("search", "--onlyvisible", "--class", names[manager]).split()
    for window in ids:
        geometry = dict(line.split("=") for line in xdotool("getwindowgeometry", "--shell", window).split())
        if int(geometry["WIDTH"]) > 200:
            return window, geometry
    return None


def close_alerts():
    """Notes what an alert of Loomia's says, and closes it with its button."""
    root = loomia()
    stack = [root] if root is not None else []
    while stack:
        node = stack.pop()
        try:
            if node.getRoleName() in ("alert", "dialog") and extents(node)[2] > 0:
                texts = [c.name for c in node if c is not None and c.getRoleName() == "label" and c.name]
                log("  alert: " + " / ".join(texts))
                button = find(node, "push button", "OK")
                if button is not None:
                    click(button)
            stack.extend([child for child in node if child is not None])
        except Exception:
            continue


def held_bytes():
    """What the copies of the entry in Loomia's drag folders hold.  Counted
    without looking into the copies: Loomia takes a look into a copy for a
    target reading it (a folder is listed before it is copied)."""
    copies = 0
    for holding in os.listdir(loomia_tmp):
        if not holding.startswith("Loomia-drag-"):
            continue
        try:
            drops = os.listdir(os.path.join(loomia_tmp, holding))
        except FileNotFoundError:
            continue
        copies += sum(os.path.lexists(os.path.join(loomia_tmp, holding, drop, entry)) for drop in drops)
    return copies * sum(size for size, _, _ in expected.values())


def same_bytes(a, b):
    return subprocess.run(["cmp", "-s", a, b]).returncode == 0


# The contents browser on the archive: list mode, the archive chosen, listed.
app = wait_for("Loomia's window", loomia, 30)
click(wait_for("the list mode", lambda: find(loomia(), "push button", "Inhalt anzeigen"), 20))
click(wait_for("the choose button", lambda: find(loomia(), "push button", "Auswählen …"), 20))
time.sleep(1.0)
xdotool("type", "--delay", "20", archive)
xdotool("key", "Return")
time.sleep(1.0)
# The action bar's button has the mode's name as well; it is the one right of the sidebar.
def action_button():
    root = loomia()
    stack = [root]
    while stack:
        node = stack.pop()
        try:
            if node.getRoleName() == "push button" and node.name == "Inhalt anzeigen" and extents(node)[0] > 420:
                return node
            stack.extend([child for child in node if child is not None])
        except Exception:
            continue
    return None
click(wait_for("the list button", action_button, 20))
cell = wait_for("the entry in the listing", lambda: find(loomia(), "table cell", entry), 120)
log(f"listed {archive}")

# Every file the entry holds (the entry itself, or what its folder holds),
# with its size and the time the archive gives it as Loomia extracts ZIPs (the
# system TAR reads the ZIP's own time field: local time in 2-second steps).
expected = {}
with zipfile.ZipFile(archive) as listing:
    for info in listing.infolist():
        if info.is_dir() or not (info.filename == entry or info.filename.startswith(entry + "/")):
            continue
        relative = info.filename[len(entry):].lstrip("/")
        source = os.path.join(original, relative) if relative else original
        expected[relative] = (info.file_size, int(time.mktime(info.date_time + (0, 0, -1))), source)
arrived_path = os.path.join(folder, entry)
arrivals = 0


def arrived():
    for relative, (size, mtime, _) in expected.items():
        try:
            info = os.stat(os.path.join(arrived_path, relative) if relative else arrived_path)
        except FileNotFoundError:
            return False
        if info.st_size != size or int(info.st_mtime) != mtime:
            return False
    return True


def arrival_matches():
    return all(same_bytes(os.path.join(arrived_path, relative) if relative else arrived_path, source)
               for relative, (_, _, source) in expected.items())


def arrival_seen():
    if not os.path.lexists(arrived_path):
        return "nothing there"
    seen = []
    for relative, (size, mtime, _) in expected.items():
        path = os.path.join(arrived_path, relative) if relative else arrived_path
        if not os.path.lexists(path):
            seen.append(f"{relative or entry} missing")
            continue
        info = os.stat(path)
        seen.append(f"{relative or entry}: {info.st_size} of {size} bytes, "
                    f"mtime {time.strftime('%F %T', time.localtime(info.st_mtime))} "
                    f"(archive: {time.strftime('%F %T', time.localtime(mtime))})")
    return "; ".join(seen)


for round_number in range(1, rounds + 1):
    if os.path.isdir(arrived_path) and not os.path.islink(arrived_path):
        shutil.rmtree(arrived_path)
    elif os.path.lexists(arrived_path):
        os.remove(arrived_path)
    window, geometry = wait_for("the file manager's window", manager_window, 30)
    target = (int(geometry["X"]) + int(geometry["WIDTH"]) * 2 // 3,
              int(geometry["Y"]) + int(geometry["HEIGHT"]) * 2 // 3)
    cell = wait_for("the entry in the listing", lambda: find(loomia(), "table cell", entry), 30)
    x, y, w, h = extents(cell)
    press = (x + 40, y + h // 2)
    xdotool("mousemove", *press)
    time.sleep(0.3)
    started = time.monotonic()
    xdotool("mousedown", 1)
    time.sleep(0.15)
    glide(press, (press[0] + 12, press[1] + 3), 0.2)
    glide((press[0] + 12, press[1] + 3), target, 1.0)
    time.sleep(0.6)  # a person looks where it goes before letting go
    xdotool("mouseup", 1)
    released = time.monotonic()
    if round_number == 1:
        time.sleep(1.0)
        shot(f"{manager}-round1-after-release.png")  # the drop waiting for its entry
    if manager == "dolphin":
        # Dolphin asks what to do with a dropped file: copy.
        def menu():
            for window in xdotool("search", "--onlyvisible", "--class", "dolphin").split():
                geometry = dict(line.split("=") for line in xdotool("getwindowgeometry", "--shell", window).split())
                if int(geometry["WIDTH"]) < 400 and int(geometry["HEIGHT"]) < 400:
                    return window
            return None
        try:
            wait_for("Dolphin's drop menu", menu, 90)
            time.sleep(0.5)
            xdotool("key", "c")
        except SystemExit as missing:
            log(f"round {round_number}: {missing}")
            shot(f"round{round_number}-no-menu.png")
    try:
        # Sizes and times as the archive has them; then the bytes.
        wait_for("the arrival", arrived, 120)
        time.sleep(0.5)
        ok = arrival_matches()
        arrived_at = time.monotonic()
        if ok:
            arrivals += 1
        log(f"round {round_number}: arrived {'byte-identical' if ok else 'DIFFERENT'} with the archive's "
            f"times, {arrived_at - released:.1f} s after the release, "
            f"Loomia's temporary folder holds {held_bytes() / 1e6:.0f} MB")
    except SystemExit as missing:
        log(f"round {round_number}: NOT ARRIVED ({missing}: {arrival_seen()}); "
            f"Loomia's temporary folder holds {held_bytes() / 1e6:.0f} MB")
        shot(f"round{round_number}-missing.png")
        close_alerts()
    time.sleep(2.0)
log(f"{manager}: {arrivals} of {rounds} arrived byte-identical with their time")
log(f"Loomia's temporary folder right after the last drag: {held_bytes() / 1e6:.0f} MB")
try:
    wait_for("the drop copies to go", lambda: held_bytes() == 0, 150)
    log("Loomia's temporary folder holds no drop copy any more")
except SystemExit as left:
    log(f"{left}: {held_bytes() / 1e6:.0f} MB left")
sys.exit(0 if arrivals == rounds else 1)
