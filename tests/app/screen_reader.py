#!/usr/bin/env python3
"""Reads the running editor through the AT-SPI bus as a screen reader does.

Run inside tests/app/accessibility-bus.sh:

    accessibility-bus.sh python3 screen_reader.py LUMO [--dump]

It starts LUMO, finds the fourteen toolbar buttons by name, presses the
green one through its action and reads its checked state as the bus tells
it, moves the caret and reads the status panels, runs and stops the board
and reads what the board says it is doing, reads the About box and closes
it by its "Ok", and ends the program through Файл → Выход, answering "Нет"
to its question. With --dump it prints the
toolbar, the board and the status bar as a screen reader would read them.
Every wait is bounded; a failure names what was missing.
"""

import os
import signal
import subprocess
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
import pyatspi  # noqa: E402
from gi.repository import GLib  # noqa: E402

HINTS = [
    "Новый текст", "Загрузить текст", "Сохранить текст", "Эмулятор", "Загрузить в табло",
    "Красный шрифт", "Зеленый шрифт", "Желтый шрифт", "Мигание", "Скроллинг вверх",
    "Скроллинг вниз", "Пауза", "Остановка строки", "Очистка",
]
BUTTON_ROLES = {pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_RADIO_BUTTON,
                pyatspi.ROLE_TOGGLE_BUTTON}


class Failure(Exception):
    pass


def pump(seconds=0.0):
    """Lets the bus deliver what it has, for at least the given time."""
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while True:
        while context.pending():
            context.iteration(False)
        if time.monotonic() >= end:
            return
        time.sleep(0.01)


def wait_for(what, check, seconds=10.0):
    """The first true value of check() within the time, else a failure naming what."""
    end = time.monotonic() + seconds
    last_error = None
    while True:
        pump()
        try:
            value = check()
            if value:
                return value
        except GLib.GError as error:  # the object may not be there yet
            last_error = error
        if time.monotonic() >= end:
            detail = f" (last error: {last_error})" if last_error else ""
            raise Failure(f"no {what} within {seconds:g} seconds{detail}")
        time.sleep(0.05)


def descendants(accessible, depth=0):
    if accessible is None or depth > 12:
        return
    yield accessible
    for i in range(accessible.childCount):
        yield from descendants(accessible.getChildAtIndex(i), depth + 1)


def fresh(accessible):
    """The object as the program tells it now, not as the client remembers it."""
    accessible.clearCache()
    return accessible


def checked(accessible):
    return fresh(accessible).getState().contains(pyatspi.STATE_CHECKED)


def do_action(accessible, name):
    action = accessible.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    if name not in names:
        raise Failure(f'"{accessible.name}" has no action {name!r}, only {names}')
    action.doAction(names.index(name))


class Events:
    """The events of the given kinds, as (kind, source name, detail, value)."""

    def __init__(self, kinds):
        self.seen = []
        self.kinds = kinds
        for kind in kinds:
            pyatspi.Registry.registerEventListener(self.on_event, kind)

    def on_event(self, event):
        try:
            name = event.source.name
        except GLib.GError:
            name = None
        self.seen.append((event.type, name, event.detail1, event.any_data))

    def of(self, kind, name=None):
        return [e for e in self.seen if e[0] == kind and (name is None or e[1] == name)]

    def close(self):
        for kind in self.kinds:
            pyatspi.Registry.deregisterEventListener(self.on_event, kind)


def says(accessible):
    """A line as a screen reader says the object: name, role, state, description."""
    accessible = fresh(accessible)
    parts = [accessible.name or "(no name)", accessible.getRoleName()]
    states = accessible.getState()
    if states.contains(pyatspi.STATE_CHECKABLE) or accessible.getRole() in (
            pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_RADIO_BUTTON):
        parts.append("checked" if states.contains(pyatspi.STATE_CHECKED) else "not checked")
    if not states.contains(pyatspi.STATE_SENSITIVE):
        parts.append("unavailable")
    if accessible.description:
        parts.append(accessible.description)
    return ", ".join(parts)


def run(lumo, dump):
    # Qt registers with the registry once it is on the bus.
    desktop = pyatspi.Registry.getDesktop(0)
    program = subprocess.Popen([lumo], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    try:
        app = wait_for("application of the program on the accessibility bus",
                       lambda: next((a for a in desktop if a is not None and a.get_process_id() == program.pid),
                                    None), seconds=30)
        window = wait_for("main window", lambda: next(
            (w for w in app if w is not None and w.name.startswith("Бегущая строка")), None), seconds=20)
        everything = wait_for("toolbar buttons", lambda: [
            a for a in descendants(window) if a.getRole() in BUTTON_ROLES] or None)
        buttons = {a.name: a for a in everything}
        missing = [h for h in HINTS if h not in buttons]
        if missing:
            raise Failure(f"toolbar buttons not found by name: {missing}; found {sorted(buttons)}")
        field = next((a for a in descendants(window) if a.name == "Текст строки"), None)
        board = next((a for a in descendants(window) if a.name == "Табло"), None)
        bar = next((a for a in descendants(window) if a.getRole() == pyatspi.ROLE_STATUS_BAR), None)
        if field is None or board is None or bar is None:
            raise Failure("the field, the board or the status bar was not found by name and role")

        events = Events(["object:state-changed:checked", "object:property-change:accessible-name",
                         "object:property-change:accessible-description"])
        # The program learns of the new listeners over the bus.
        pump(1.0)

        if dump:
            print("Before anything was pressed:")
            print_reading(window, buttons, board, bar)

        green, red = buttons["Зеленый шрифт"], buttons["Красный шрифт"]
        if checked(green) or not checked(red):
            raise Failure("at start the red colour button should be the checked one")
        do_action(green, "Press")
        wait_for('"checked" announced for the green button',
                 lambda: [e for e in events.of("object:state-changed:checked", "Зеленый шрифт") if e[2] == 1])
        wait_for('"not checked" announced for the red button',
                 lambda: [e for e in events.of("object:state-changed:checked", "Красный шрифт") if e[2] == 0])
        if not checked(green) or checked(red):
            raise Failure("after the press the green button should read checked and the red one not")

        # Text into the field, then the caret moved: the panels follow.
        field.queryEditableText().insertText(0, "Бегущая", len("Бегущая"))
        field.queryText().setCaretOffset(2)
        panel = wait_for('status panel "Символ - 2"', lambda: next(
            (p for p in descendants(bar) if p is not bar and fresh(p).name == "Символ - 2"), None))
        text = panel.queryText()
        if text.getText(0, -1) != "Символ - 2":
            raise Failure(f"the panel reads {text.getText(0, -1)!r} through its text")
        wait_for("the caret's panel announced", lambda: events.of(
            "object:property-change:accessible-name", "Символ - 2"))

        # The board runs, stays quiet while it runs, and stops.
        if fresh(board).description != "Табло погашено.":
            raise Failure(f"a blank board reads {board.description!r}")
        do_action(wait_for('"Эмулятор" available', lambda: buttons["Эмулятор"] if fresh(
            buttons["Эмулятор"]).getState().contains(pyatspi.STATE_SENSITIVE) else None), "Press")
        wait_for('the board announced as running', lambda: fresh(board).description == "Строка бежит."
                 and events.of("object:property-change:accessible-description", "Табло"))
        before = len(events.of("object:property-change:accessible-description", "Табло"))
        pump(1.0)  # forty steps of the board
        during = len(events.of("object:property-change:accessible-description", "Табло")) - before
        if during:
            raise Failure(f"the running board made {during} announcements in a second")
        do_action(buttons["Остановка строки"], "Press")
        wait_for("the stop button's new name", lambda: events.of(
            "object:property-change:accessible-name", "Движение строки"))
        wait_for("the board announced as stopped", lambda: fresh(board).description == "Строка остановлена.")
        if checked(buttons["Остановка строки"]):
            raise Failure("the released stop button still reads checked")

        if dump:
            print()
            print("After green, text, a caret move, Эмулятор and the stop button:")
            print_reading(window, buttons, board, bar)
        events.close()

        read_about_box(app, window, dump)
        close_through_menu(app, window)
        wait_for("the program's end after Выход", lambda: program.poll() is not None, seconds=15)
        if program.returncode != 0:
            raise Failure(f"the program ended with status {program.returncode}")
        print("screen_reader: every toolbar button found by name; green pressed and read checked; "
              "a status panel read after a caret move; the board told running, then stopped; the About box read; "
              "Выход chosen and the question answered through the bus.")
    finally:
        if program.poll() is None:
            program.send_signal(signal.SIGTERM)
            try:
                program.wait(timeout=10)
            except subprocess.TimeoutExpired:
                program.kill()
                program.wait()
        errors = program.stderr.read().decode(errors="replace").strip()
        if errors:
            print("lumo said:\n" + errors, file=sys.stderr)


def press_modal(item):
    """Presses a menu item whose command opens a modal box: Qt answers the
    request only once the box has closed, so the answer is not waited for."""
    pyatspi.setTimeout(1000, -1)
    try:
        do_action(item, "Press")
    except GLib.GError:
        pass
    finally:
        pyatspi.setTimeout(25000, -1)


def menu_item(window, name):
    item = next((a for a in descendants(window) if a.getRole() == pyatspi.ROLE_MENU_ITEM and a.name == name), None)
    if item is None:
        raise Failure(f'no menu item "{name}"')
    return item


def read_about_box(app, window, dump):
    """Помощь → О программе ..., its texts read, closed by its "Ok"."""
    press_modal(menu_item(window, "О программе ..."))
    about = wait_for("the About box", lambda: next(
        (w for w in app if w is not None and w.name == "О программе"
         and fresh(w).getState().contains(pyatspi.STATE_SHOWING)), None))
    texts = [fresh(a).name for a in descendants(about) if a.getRole() == pyatspi.ROLE_LABEL]
    if "Версия : 1.0  (Сборка 1.1)" not in texts:
        raise Failure(f"the About box reads {texts}")
    if not any(a.getRole() == pyatspi.ROLE_IMAGE and a.name for a in descendants(about)):
        raise Failure("the About box's picture has no name")
    if dump:
        print()
        print("The About box:")
        for a in descendants(about):
            if a is not about and a.getRole() != pyatspi.ROLE_FILLER:
                print("    " + says(a))
    ok = next((a for a in descendants(about) if a.getRole() == pyatspi.ROLE_PUSH_BUTTON and a.name == "Ok"), None)
    if ok is None:
        raise Failure('the About box has no button "Ok"')
    do_action(ok, "Press")
    wait_for("the About box closed", lambda: not fresh(about).getState().contains(pyatspi.STATE_SHOWING))


def close_through_menu(app, window):
    """Файл → Выход, and "Нет" to the question whether to save the changed text."""
    press_modal(menu_item(window, "Выход"))
    question = wait_for('the question "Сохранить текущие изменения ?"', lambda: next(
        (w for w in app if w is not None and w is not window and any(
            a.name == "Сохранить текущие изменения ?" for a in descendants(w))), None))
    no = next((a for a in descendants(question)
               if a.getRole() == pyatspi.ROLE_PUSH_BUTTON and a.name in ("Нет", "No")), None)
    if no is None:
        names = [a.name for a in descendants(question) if a.getRole() == pyatspi.ROLE_PUSH_BUTTON]
        raise Failure(f'the question has no button "Нет", only {names}')
    do_action(no, "Press")


def print_reading(window, buttons, board, bar):
    print("  Toolbar:")
    for hint in HINTS:
        print("    " + says(buttons[hint]))
    print("  Board:")
    print("    " + says(board))
    print("  Status bar:")
    print("    " + says(bar))
    for i in range(bar.childCount):
        print("      " + says(bar.getChildAtIndex(i)))


def main():
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    if not os.environ.get("LUMO_ACCESSIBILITY_BUS"):
        print("screen_reader: run me inside tests/app/accessibility-bus.sh", file=sys.stderr)
        return 2
    try:
        run(sys.argv[1], "--dump" in sys.argv[2:])
    except Failure as failure:
        print(f"screen_reader: FAILED: {failure}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
