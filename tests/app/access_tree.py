#!/usr/bin/python3
"""Reads the running program's accessibility tree through AT-SPI, as a screen reader
does, and checks one state of the window; exits non-zero, saying why, when it is wrong.

Usage: access_tree.py window | message TEXT | grid | grid-focus | progress
"""
import sys
import time

import pyatspi

# A drop-down list's name on Linux is its row, as ATK has it; its label comes by the
# labelled-by relation, where a screen reader takes it.
CONTROLS = [("Ensayo", pyatspi.ROLE_COMBO_BOX), ("Desde", pyatspi.ROLE_SPIN_BUTTON), ("Hasta", pyatspi.ROLE_SPIN_BUTTON),
            ("Orden", pyatspi.ROLE_COMBO_BOX), ("clave", pyatspi.ROLE_PASSWORD_TEXT)]
TIMEOUT = 15


class NotYet(Exception):
    pass


def until(check):
    """The result of check(), tried until it stops raising NotYet or the time is up."""
    deadline = time.monotonic() + TIMEOUT
    while True:
        try:
            return check()
        except NotYet as why:
            if time.monotonic() > deadline:
                sys.exit(f"FAIL: {why}")
            time.sleep(0.2)


def application():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "ensayos":
            return app
    raise NotYet("the program is not on the accessibility bus")


def descendants(node):
    for child in node:
        if child is None:
            continue
        yield child
        # A table's cells are read through its table interface.
        if child.getRole() != pyatspi.ROLE_TABLE:
            yield from descendants(child)


def labels_of(node):
    return [relation.getTarget(i).name for relation in node.getRelationSet()
            if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY
            for i in range(relation.getNTargets())]


def spoken_name(node):
    """The caption a screen reader says before the control's value."""
    if node.getRole() == pyatspi.ROLE_COMBO_BOX:
        return " ".join(labels_of(node))
    return node.name


def showing(node):
    return node.getState().contains(pyatspi.STATE_SHOWING)


def window_named(title, role=None):
    for window in application():
        if window.name == title and showing(window) and (role is None or window.getRole() == role):
            return window
    raise NotYet(f"no window {title!r} on screen")


def main_window():
    for window in application():
        if any(node.getRole() == pyatspi.ROLE_TABLE and node.name == "Resultados" for node in descendants(window)):
            return window
    raise NotYet("no window holds a table named 'Resultados'")


def check_window():
    window = until(main_window)
    inputs = [node for node in descendants(window) if node.getRole() in {role for _, role in CONTROLS}]
    found = [(spoken_name(node), node.getRole()) for node in inputs]
    if found != CONTROLS:
        sys.exit(f"FAIL: the window's input controls are named {found}, not {CONTROLS}")
    for node in inputs:
        if node.getRole() != pyatspi.ROLE_COMBO_BOX and labels_of(node) != [node.name]:
            sys.exit(f"FAIL: {node.name!r} is not labelled by its caption: {labels_of(node)}")
    dates = [node.queryText().getText(0, -1) for node in inputs if node.getRole() == pyatspi.ROLE_SPIN_BUTTON]
    if not all(any(c.isdigit() for c in date) for date in dates):
        sys.exit(f"FAIL: the date pickers' values are {dates}")
    print("access: Ensayo, Desde, Hasta, Orden and clave name their controls")


def grid(selected):
    table = next(node for node in descendants(main_window()) if node.getRole() == pyatspi.ROLE_TABLE)
    if table.queryTable().getSelectedRows() != [selected]:
        raise NotYet(f"the grid's row {selected + 1} is not selected")
    return table


def check_grid():
    # The search ends by selecting the first row.
    table = until(lambda: grid(0))
    cells = table.queryTable()
    headers = [cells.getColumnDescription(c) for c in range(cells.nColumns)]
    # The demo assay types leave some of the nine measurements unused: their columns are
    # hidden, titled blank, and must not be there to be read.
    if not 7 < cells.nColumns < 16 or headers[:7] != ["Nº ingreso", "Fecha", "Hora", "Usuario", "Código",
                                                      "Formula", "Descripción"] or "" in headers:
        sys.exit(f"FAIL: the grid offers the columns {headers}")
    if table.childCount != (cells.nRows + 1) * cells.nColumns:
        sys.exit(f"FAIL: {table.childCount} children for {cells.nRows} rows of {cells.nColumns} columns and headers")
    children = [table.getChildAtIndex(i) for i in range(2 * cells.nColumns)]
    roles = [child.getRole() for child in children]
    if roles != [pyatspi.ROLE_TABLE_COLUMN_HEADER] * cells.nColumns + [pyatspi.ROLE_TABLE_CELL] * cells.nColumns:
        sys.exit(f"FAIL: the grid's first children are {[child.getRoleName() for child in children]}")
    if [child.name for child in children[:cells.nColumns]] != headers:
        sys.exit("FAIL: the header cells are not the columns' titles")
    first = [cells.getAccessibleAt(0, c) for c in range(cells.nColumns)]
    if [cell.name for cell in first] != [cell.name for cell in children[cells.nColumns:]]:
        sys.exit("FAIL: the first row read by cell and by child differ")
    if any(cells.getColumnHeader(c).name != headers[c] for c in range(cells.nColumns)):
        sys.exit("FAIL: a cell's column header is not its column's title")
    if not first[0].name.strip() or first[1].name.count("/") != 2:
        sys.exit(f"FAIL: the first row reads {[cell.name for cell in first]}")
    if table.name != "Resultados":
        sys.exit(f"FAIL: the grid is named {table.name!r}")
    print(f"access: the grid 'Resultados' reads {cells.nRows} rows of its {cells.nColumns} columns on screen")


def check_grid_focus():
    def second_row_focused():
        table = grid(1)
        cell = table.queryTable().getAccessibleAt(1, 0)
        if not cell.getState().contains(pyatspi.STATE_FOCUSED):
            raise NotYet("the grid's second row does not have the focus")
        return cell
    cell = until(second_row_focused)
    print(f"access: the focus reads the second row, {cell.name.strip()!r}")


def check_message(text):
    def alert():
        for window in application():
            if window.getRole() == pyatspi.ROLE_ALERT and showing(window):
                return window
        raise NotYet(f"no message box on screen for {text!r}")
    box = until(alert)
    said = [node.name for node in descendants(box) if node.getRole() == pyatspi.ROLE_LABEL]
    if box.name != text or text not in said:
        sys.exit(f"FAIL: the message box is named {box.name!r} and reads {said}, not {text!r}")
    print(f"access: the message box reads {text!r}")


def check_progress():
    def progress_window():
        for window in application():
            nodes = list(descendants(window))
            bars = [node for node in nodes if node.getRole() == pyatspi.ROLE_PROGRESS_BAR]
            if bars and showing(window):
                return window, nodes, bars[0]
        raise NotYet("no progress window on screen")
    window, nodes, bar = until(progress_window)
    texts = [node.name for node in nodes if node.getRole() == pyatspi.ROLE_LABEL]
    buttons = [node.name for node in nodes if node.getRole() == pyatspi.ROLE_PUSH_BUTTON]
    if window.name != "Ensayos" or len(texts) != 1 or not texts[0].startswith("Leyendo ensayos"):
        sys.exit(f"FAIL: the progress window {window.name!r} reads {texts}")
    if bar.name != texts[0] or labels_of(bar) != texts:
        sys.exit(f"FAIL: the progress bar is named {bar.name!r}, labelled by {labels_of(bar)}")
    if buttons != ["Cancelar"]:
        sys.exit(f"FAIL: the progress window's buttons are {buttons}")
    print(f"access: the progress window reads {texts[0]!r}, its bar and 'Cancelar'")


if __name__ == "__main__":
    checks = {"window": check_window, "grid": check_grid, "grid-focus": check_grid_focus,
              "progress": check_progress, "message": check_message}
    if len(sys.argv) < 2 or sys.argv[1] not in checks:
        sys.exit(__doc__)
    checks[sys.argv[1]](*sys.argv[2:])
