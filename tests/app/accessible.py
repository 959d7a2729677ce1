#!/usr/bin/python3
"""Reads and works a running program's interface the way a screen reader
does, over the accessibility bus (AT-SPI), for the program tests.

    accessible.py PID press NAME [ROLE]   works the control's first action
    accessible.py PID shows NAME [ROLE]   exit 0 when it is showing
    accessible.py PID checked NAME        exit 0 when it is checked
    accessible.py PID fits LIST GAP       exit 0 when the list's last item,
                                          less the GAP under it, lies inside
                                          the list (prints the numbers)
    accessible.py PID dump                everything showing, one per line

Only what is showing counts.  Exit 1: not found or not so; 77: no pyatspi.
"""
import sys

try:
    import pyatspi
except ImportError:
    sys.exit(77)


def application(pid):
    for app in pyatspi.Registry.getDesktop(0):
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except Exception:
            pass
    return None


def showing(node):
    return node.getState().contains(pyatspi.STATE_SHOWING)


def nodes(node, depth=0):
    """The showing objects below `node`, depth first, with their depth."""
    try:
        if depth > 0 and not showing(node):
            return
        yield depth, node
        for child in node:
            if child is not None:
                yield from nodes(child, depth + 1)
    except Exception:
        return  # an object that went away while we looked


def actions(node):
    try:
        return node.queryAction().nActions
    except NotImplementedError:
        return 0


def find(app, name, role=None, acting=False):
    """The first showing object named `name` (of `role`; with `acting`,
    one that can be worked: a label may share a switch's name)."""
    for _, node in nodes(app):
        if node.name == name and (role is None or node.getRoleName() == role) and (
                not acting or actions(node) > 0):
            return node
    return None


def extents(node):
    box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return box.x, box.y, box.width, box.height


def main(arguments):
    pid, command = int(arguments[0]), arguments[1]
    app = application(pid)
    if app is None:
        return 1
    if command == "dump":
        for depth, node in nodes(app):
            print("  " * depth + "%s %r" % (node.getRoleName(), node.name))
        return 0
    if command == "fits":
        role = "list"
    else:
        role = arguments[3] if len(arguments) > 3 else None
    node = find(app, arguments[2], role, acting=command == "press")
    if node is None:
        return 1
    if command == "press":
        node.queryAction().doAction(0)
        return 0
    if command == "shows":
        return 0
    if command == "checked":
        return 0 if node.getState().contains(pyatspi.STATE_CHECKED) else 1
    if command == "fits":
        gap = int(arguments[3])
        items = [child for child in node if child is not None]
        if not items:
            return 1
        _, top, _, height = extents(node)
        _, itemTop, _, itemHeight = extents(items[-1])
        print("list %d to %d, last item %d to %d less %d" % (top, top + height, itemTop,
                                                             itemTop + itemHeight, gap))
        return 0 if itemTop + itemHeight - gap <= top + height else 1
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
