#!/usr/bin/python3
# Copyright (c) 2026 the Veltrane developers. MIT licence.
#
# What a screen reader gets from the window program, and a run by the keyboard alone. Started by
# tests/atspi_window.sh inside a virtual display and an accessibility bus of its own:
#   atspi_window.py PROGRAM WORK-DIR
# It starts PROGRAM, walks the main window, the password dialog, the progress window, a message
# box and the about box over AT-SPI and checks each control's role and name; it encrypts and
# decrypts a file with keys only (xdotool), and opens the about box's link with Enter.
import os
import subprocess
import sys
import time

import pyatspi

program, work = sys.argv[1], sys.argv[2]
failures = []


def fail(what):
    failures.append(what)
    print("FAIL:", what, flush=True)


def wait(condition, what, timeout=20.0):
    end = time.time() + timeout
    while time.time() < end:
        found = condition()
        if found:
            return found
        time.sleep(0.1)
    app = application()
    shown = [] if app is None else [(w.getRoleName(), w.name) for w in
                                    (app.getChildAtIndex(i) for i in range(app.childCount))
                                    if w is not None and w.getState().contains(pyatspi.STATE_SHOWING)]
    fail(f"timed out waiting for {what}; windows shown: {shown}")
    return None


def keys(*names):
    for name in names:
        subprocess.run(["xdotool", "key", "--delay", "60", name], check=True)
        time.sleep(0.15)


def type_text(text):
    subprocess.run(["xdotool", "type", "--delay", "30", text], check=True)
    time.sleep(0.2)


def walk(acc):
    """Every showing accessible under acc, acc first."""
    if acc is None:
        return
    yield acc
    for i in range(acc.childCount):
        child = acc.getChildAtIndex(i)
        if child is not None and child.getState().contains(pyatspi.STATE_SHOWING):
            yield from walk(child)


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == "veltrane":
            return app
    return None


def window(name=None, role=None):
    """The showing top-level window of the program with this name (or any) and role (or any)."""
    app = application()
    if app is None:
        return None
    for i in range(app.childCount):
        w = app.getChildAtIndex(i)
        if w is None or not w.getState().contains(pyatspi.STATE_SHOWING):
            continue
        if (name is None or w.name == name) and (role is None or w.getRoleName() == role):
            return w
    return None


def windows():
    app = application()
    if app is None:
        return []
    return [w for w in (app.getChildAtIndex(i) for i in range(app.childCount))
            if w is not None and w.getState().contains(pyatspi.STATE_SHOWING)]


def window_with(test):
    return next((w for w in windows() if test(w)), None)


def controls(win):
    return [(a.getRoleName(), a.name) for a in walk(win)]


def expect_controls(win, expected, where):
    """Each (role, name) of expected is among the showing controls of win."""
    have = controls(win)
    for item in expected:
        if item not in have:
            fail(f"{where}: no {item[0]} named {item[1]!r}; it has {have}")
    # Every control a person can work has a name.
    for acc in walk(win):
        role = acc.getRoleName()
        if role in ("push button", "check box", "text", "password text", "link", "menu item",
                    "combo box", "progress bar") and not acc.name.strip():
            fail(f"{where}: a {role} without a name")


def any_text(win, wanted):
    for acc in walk(win):
        if wanted in acc.name:
            return True
        try:
            t = acc.queryText()
            if wanted in t.getText(0, -1):
                return True
        except NotImplementedError:
            pass
    return False


source = os.path.join(work, "letter.slow")
with open(source, "wb") as f:
    f.write(os.urandom(3 * 1024 * 1024 + 5))
encrypted = os.path.join(work, "letter.vlq")
decrypted = os.path.join(work, "letter.out")

app_process = subprocess.Popen([program], cwd=work,
                               env=dict(os.environ, LD_PRELOAD=os.environ.get("VELTRANE_PROGRAM_PRELOAD", "")))
try:
    main = wait(lambda: window("Veltrane ver 1.0"), "the main window")
    if main is None:
        sys.exit(1)
    # As a person clicks into it first.
    subprocess.run("xdotool search --name '^Veltrane ver 1.0$' | head -n 1 | xargs xdotool windowfocus --sync",
                   shell=True, check=False)
    time.sleep(0.5)
    expect_controls(main, [
        ("push button", "Select the file to encrypt and the encrypted file to write"),
        ("push button", "Select the encrypted file to decrypt and the file to write"),
        ("push button", "Encrypt"), ("push button", "Decrypt"),
        ("push button", "Enter the password"), ("push button", "Options"),
        ("push button", "Exit"), ("push button", "About Veltrane"),
        ("menu item", "File"), ("menu item", "Command"), ("menu item", "Help"),
    ], "main window")

    # Encrypt by the keyboard alone: File, the first item; the two file dialogs; the password.
    keys("alt+f", "Return")
    wait(lambda: window(role="dialog") or window(role="file chooser"), "the open dialog")
    time.sleep(0.5)
    type_text(source)
    keys("Return")
    time.sleep(0.8)
    type_text(encrypted)
    keys("Return")
    time.sleep(0.8)
    keys("alt+c", "e")
    password = wait(lambda: window("Key :"), "the password dialog")
    if password:
        expect_controls(password, [("password text", "Password"), ("password text", "Confirm password"),
                                   ("push button", "Enter"), ("push button", "Clear both entries")],
                        "password dialog")
        type_text("pw")
        keys("Tab")
        type_text("pw")
        # Return does nothing there, as it always did: Tab to Enter, then Space.
        keys("Return")
        if window("Key :") is None:
            fail("Return closed the password dialog")
        keys("Tab", "space")
        wait(lambda: window("Key :") is None, "the password dialog to close")
    keys("alt+c", "n")
    progress = wait(lambda: window_with(lambda w: any(a.getRoleName() == "progress bar" for a in walk(w))),
                    "the progress window")
    if progress:
        expect_controls(progress, [("push button", "Cancel"), ("progress bar", "Progress")], "progress window")
        if not any(a.getRoleName() == "progress bar" for a in walk(progress)):
            fail("progress window: no progress bar")
    finished = wait(lambda: window_with(lambda w: any_text(w, "Encryption Finished")),
                    "\"Encryption Finished\"", timeout=60)
    if finished:
        if finished.getRoleName() != "alert":
            fail(f"the message box is a {finished.getRoleName()}, not an alert a screen reader reads out")
        expect_controls(finished, [("push button", "OK")], "message box")
        keys("Return")
        wait(lambda: window(role="alert") is None, "the message box to close")

    # And back: File, the second item; Command, Decrypt.
    keys("alt+f", "Down", "Return")
    time.sleep(0.8)
    type_text(encrypted)
    keys("Return")
    time.sleep(0.8)
    type_text(decrypted)
    keys("Return")
    time.sleep(0.8)
    keys("alt+c", "c")
    finished = wait(lambda: window_with(lambda w: any_text(w, "Decryption Finished")),
                    "\"Decryption Finished\"", timeout=60)
    if finished:
        keys("Return")
    original = open(source, "rb").read()
    if not os.path.exists(decrypted) or open(decrypted, "rb").read().rstrip(b"\0")[:len(original)] != original:
        fail("the keyboard's round trip did not give the file back")

    # The about box: its link is reached by Tab and opened with Enter.
    keys("alt+h", "a")
    about = wait(lambda: window("About Box"), "the about box")
    if about:
        links = [a for a in walk(about) if a.getRoleName() == "link"]
        if len(links) != 1 or not links[0].name.startswith("Open the maker's page ("):
            fail(f"about box: no link named for the maker's page; it has {controls(about)}")
        keys("Tab", "Return")
        opened = os.path.join(work, "opened.txt")
        if wait(lambda: os.path.exists(opened) and open(opened).read().strip(), "the link to be opened"):
            if not open(opened).read().startswith("file://"):
                fail("the link opened " + open(opened).read())
finally:
    app_process.terminate()
    try:
        app_process.wait(10)
    except subprocess.TimeoutExpired:
        app_process.kill()

if failures:
    print(f"{len(failures)} failure(s)")
    sys.exit(1)
print("atspi_window: every control named, the keyboard's run and the link worked")
