#!/usr/bin/env python3
"""Walks the player's accessibility tree over AT-SPI, as a screen reader sees it.

a11y_walk.py PID COURSE OUT

Finds the application of process PID on the accessibility bus and, at each
step, prints every showing interactive element (role, name, description) and
fails on one without a name. Steps: the library; the settings page opened
through the header's Settings button and left through its back button (it is
made when first shown, and its sliders belong to the last check); the course opened through
the press action of the library row named COURSE; its first segment opened
through its head's action; a locked row pressed (what appears then is printed
as "new:"); the exam row pressed and the exam started through its button;
last, every slider of the window, shown or not, must be named.
The output also goes to the file OUT. Exit status 0 when every check held.
"""
import sys
import time

import pyatspi
from gi.repository import Atspi

INTERACTIVE = {
    pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX,
    pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_SLIDER, pyatspi.ROLE_RADIO_BUTTON,
    pyatspi.ROLE_LIST_ITEM, pyatspi.ROLE_SPIN_BUTTON,
}

pid, course, out_path = int(sys.argv[1]), sys.argv[2], sys.argv[3]
lines = []
faults = []


def say(text):
    lines.append(text)
    print(text, flush=True)


def showing(acc):
    states = acc.getState()
    return states.contains(pyatspi.STATE_SHOWING) and states.contains(pyatspi.STATE_VISIBLE)


def walk(acc, found, depth=0):
    """Every showing element under acc (hidden branches are skipped)."""
    if depth > 60:
        return
    for i in range(acc.childCount):
        child = acc.getChildAtIndex(i)
        if child is None or not showing(child):
            continue
        found.append(child)
        walk(child, found, depth + 1)


def elements(app):
    # The tree as it is now: pages replace their lists, and a cached child
    # list would hide the new rows.
    app.clear_cache()
    found = []
    walk(app, found)
    return found


def step(app, title):
    say("== " + title)
    found = elements(app)
    for acc in found:
        if acc.getRole() not in INTERACTIVE:
            continue
        name = acc.name or ""
        desc = acc.description or ""
        say("  %-13s %r%s" % (acc.getRoleName(), name, "  (" + desc + ")" if desc else ""))
        if not name.strip():
            faults.append("%s: unnamed %s" % (title, acc.getRoleName()))
    return found


def dump(acc, depth=0):
    """The whole tree, hidden parts too, with each element's states."""
    if depth > 40:
        return
    for i in range(acc.childCount):
        child = acc.getChildAtIndex(i)
        if child is None:
            continue
        states = [pyatspi.stateToString(s) for s in child.getState().getStates()]
        say("%s%s %r [%s]" % ("  " * depth, child.getRoleName(), child.name, " ".join(states)))
        dump(child, depth + 1)


def collect(acc, role, found, depth=0):
    """Every element of the role under acc, hidden ones too."""
    if depth > 60:
        return
    for i in range(acc.childCount):
        child = acc.getChildAtIndex(i)
        if child is None:
            continue
        if child.getRole() == role:
            found.append(child)
        collect(child, role, found, depth + 1)


def press(acc):
    action = acc.queryAction()
    for i in range(action.nActions):
        if action.getName(i) in ("press", "Press", "click"):
            action.doAction(i)
            return True
    faults.append("no press action on %r (%s)" % (acc.name, acc.getRoleName()))
    return False


def wait_for(app, match, seconds=20):
    end = time.time() + seconds
    while time.time() < end:
        for acc in elements(app):
            if match(acc):
                return acc
        time.sleep(0.2)
    return None


def find_app():
    end = time.time() + 30
    while time.time() < end:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            try:
                if app is not None and app.get_process_id() == pid:
                    app.set_cache_mask(Atspi.Cache.NONE)
                    return app
            except Exception:
                pass
        time.sleep(0.3)
    return None


def item(name_start, role=pyatspi.ROLE_LIST_ITEM):
    return lambda acc: acc.getRole() == role and (acc.name or "").startswith(name_start)


def main():
    app = find_app()
    if app is None:
        faults.append("no application of process %d on the accessibility bus" % pid)
        return
    say("application %r, process %d" % (app.name, pid))

    row = wait_for(app, item(course))
    step(app, "library")
    if row is None:
        faults.append("no library row named %r" % course)
        return
    settings = wait_for(app, item("Settings", pyatspi.ROLE_PUSH_BUTTON))
    if settings is None:
        faults.append("no Settings button on the library")
        return
    press(settings)
    back = wait_for(app, item("Back to Courses", pyatspi.ROLE_PUSH_BUTTON))
    if back is None:
        faults.append("the settings page did not open")
        return
    press(back)
    row = wait_for(app, item(course))
    if row is None:
        faults.append("the library did not come back from the settings page")
        return
    press(row)

    head = wait_for(app, item("Part one"))
    if head is None:
        step(app, "after pressing the library row")
        faults.append("the course page's segment head did not appear")
        dump(app)
        return
    step(app, "course page")
    press(head)
    video = wait_for(app, item("1. "))
    if video is None:
        faults.append("the segment's rows did not appear")
        return
    step(app, "segment opened")

    locked = wait_for(app, lambda acc: acc.getRole() == pyatspi.ROLE_LIST_ITEM
                      and "Locked" in (acc.description or ""))
    if locked is None:
        faults.append("no row described as locked")
    else:
        before = {(a.getRoleName(), a.name) for a in elements(app) if a.name}
        press(locked)
        time.sleep(1.5)
        step(app, "locked row pressed")
        for role, name in sorted({(a.getRoleName(), a.name) for a in elements(app) if a.name} - before):
            say("  new: %-13s %r" % (role, name))

    exam = wait_for(app, lambda acc: acc.getRole() == pyatspi.ROLE_LIST_ITEM
                    and (acc.description or "").startswith("Exam"))
    if exam is None:
        faults.append("no row described as an exam")
        return
    press(exam)
    start = wait_for(app, item("Start", pyatspi.ROLE_PUSH_BUTTON))
    if start is None:
        step(app, "exam row pressed")
        faults.append("no start button for the exam")
        dump(app)
        return
    step(app, "exam shown")
    press(start)
    if wait_for(app, lambda acc: acc.getRole() == pyatspi.ROLE_RADIO_BUTTON) is None:
        faults.append("no exam options appeared")
    step(app, "exam running")

    # The foot bar shows while something plays; its sliders are named already.
    say("== sliders, shown or not")
    sliders = []
    collect(app, pyatspi.ROLE_SLIDER, sliders)
    for acc in sliders:
        say("  %-13s %r" % (acc.getRoleName(), acc.name or ""))
        if not (acc.name or "").strip():
            faults.append("unnamed slider")
    if len(sliders) < 3:
        faults.append("%d sliders, wanted the seek, volume and rate sliders" % len(sliders))


try:
    main()
except Exception as e:  # a broken bus or tree is a failure, with its reason
    faults.append("walk stopped: %r" % e)
for f in faults:
    say("FAULT " + f)
say("faults: %d" % len(faults))
with open(out_path, "w", encoding="utf-8") as out:
    out.write("\n".join(lines) + "\n")
sys.exit(1 if faults else 0)
