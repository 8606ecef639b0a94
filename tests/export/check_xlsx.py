"""Runs a grid export into a workbook file and reads the file back with a real spreadsheet reader."""
import os
import re
import shutil
import subprocess
import sys
import zipfile

import openpyxl

writer = sys.argv[1]
path = subprocess.run([writer], check=True, capture_output=True, text=True).stdout.strip()
folder = os.path.dirname(path)
failures = []


def as_excel_reads(value):
    """Text as a spreadsheet shows it: "_xHHHH_" in a stored text stands for that character."""
    if not isinstance(value, str):
        return value
    return re.sub(r"_x([0-9A-Fa-f]{4})_", lambda m: chr(int(m.group(1), 16)), value)


def expect(what, actual, wanted):
    if actual != wanted:
        failures.append(f"{what}: {actual!r}, expected {wanted!r}")


try:
    expect("folder", sorted(os.listdir(folder)), [os.path.basename(path)])
    if not re.fullmatch(r"Planilla \d{4}-\d\d-\d\d \d\d\.\d\d\.\d\d\.xlsx", os.path.basename(path)):
        failures.append(f"file name {os.path.basename(path)!r}")

    with zipfile.ZipFile(path) as archive:
        xml = archive.read("xl/worksheets/sheet1.xml").decode()
    # Numbers must be written with a decimal point whatever the locale.
    for number in ("1234.5", "0.5", "999999.999", "-12.5"):
        if f"<v>{number}</v>" not in xml:
            failures.append(f"{number} not written as <v>{number}</v>")

    book = openpyxl.load_workbook(path)
    sheet = book.active
    expect("default font", (book._fonts[0].name, book._fonts[0].sz), ("Arial", 10))

    values = {
        "A4": "Nº ingreso", "B4": "Fecha", "C4": "Hora", "G4": "Descripción", "H4": "med1",
        "P4": "med9", "A6": 12345, "B6": "01/02/2024", "C6": "08:30", "D6": "laboratorio",
        "G6": "Cemento portland de alta resistencia inicial", "H6": 1234.5, "I6": 0.5,
        "A7": 7, "B7": "  /  /", "D7": None, "G7": "Ñandú", "H7": 999999.999, "I7": -12.5,
        "A1": None, "A2": None, "A3": None, "A5": None, "A10": 10, "A11": None, "Q4": None,
        # Past the picture: the number the server sent; never measured: an empty cell.
        "A8": 8, "H8": 1000000.25, "I8": None,
        # A literal escape form stays as typed; what a workbook cannot hold is mended.
        "D8": "lote_x0041_", "G8": "ABC\ufffd",
        # Texts in a measurement column stay texts.
        "H9": "100,25", "I9": "12 345",
        # Texts that look like a date, a formula, a number stay those texts.
        "B10": "01/02/2026", "D10": "=A1", "E10": "1-2", "G10": "0012",
    }
    for ref, value in values.items():
        expect(ref, as_excel_reads(sheet[ref].value), value)
    for ref in ("B10", "D10", "E10", "G10"):
        expect(ref + " type", sheet[ref].data_type, "s")
    # The text columns (B to G) are formatted as text, their empty cells too, and so are
    # the header row and a text in a measurement column; the numbers keep the general
    # format.
    for ref in ("B6", "C6", "G6", "D7", "E10", "A4", "H4", "P4", "H9"):
        expect(ref + " format", sheet[ref].number_format, "@")
    for ref in ("A1", "A6", "H6", "I8"):
        expect(ref + " format", sheet[ref].number_format, "General")
    expect("A6 type", type(sheet["A6"].value), int)
    expect("H6 type", type(sheet["H6"].value), float)
    expect("H8 type", type(sheet["H8"].value), float)

    for ref in ("A1", "A4", "B4", "C4", "G4", "P4"):
        expect(ref + " bold", sheet[ref].font.b, True)
    for ref in ("A6", "G6", "H7"):
        expect(ref + " bold", bool(sheet[ref].font.b), False)
    for ref in ("A1", "A4", "A6", "G6", "H7"):
        expect(ref + " font", (sheet[ref].font.name, sheet[ref].font.sz), ("Arial", 10))

    if "Q" in sheet.column_dimensions:
        failures.append("column Q, outside the export, got a width")
    widths = {c: sheet.column_dimensions[c].width for c in "ABCDEFGHIJKLMNOP"}
    # Arial 10 digits are 7 pixels wide; a column of n characters is about n * 7 pixels.
    if not widths["G"] or widths["G"] < 35:
        failures.append(f"column G not fitted to its description: {widths['G']}")
    if not widths["H"] or not 9 <= widths["H"] < 14:
        failures.append(f"column H not fitted to 999999.999: {widths['H']}")
    if not widths["C"] or not 4 <= widths["C"] < 8:
        failures.append(f"column C not fitted to 08:30: {widths['C']}")
    if widths["A"] >= widths["G"]:
        failures.append(f"column A wider than G: {widths}")

    expect("selection", sheet.sheet_view.selection[0].activeCell, "A1")
finally:
    shutil.rmtree(folder)

for failure in failures:
    print("FAIL:", failure)
print(f"{0 if failures else 1} passed, {1 if failures else 0} failed")
sys.exit(1 if failures else 0)
