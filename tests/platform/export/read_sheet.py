"""Reads an exported sheet back as a spreadsheet user's program would, and prints it as JSON.

  read_sheet.py csv FILE    rows of fields, by Python's csv reader with ';'
  read_sheet.py xlsx FILE   rows of cells (type, value, number format, bold) with the sheet's
                            name, frozen panes, autofilter, column widths and the count of
                            formulas in its XML, by openpyxl
  read_sheet.py size FILE   the rows and columns of a workbook, read without loading its cells
"""
import csv
import datetime
import json
import re
import sys
import zipfile


def read_csv(path):
    with open(path, encoding="utf-8-sig", newline="") as f:
        return {"rows": [row for row in csv.reader(f, delimiter=";")]}


def cell_json(cell):
    value = cell.value
    if isinstance(value, str):
        # A character stored as _xHHHH_ (a control character; "_x005F_" for a "_" that starts
        # such a text) is read back as that character, as spreadsheet programs do.
        value = re.sub(r"_x([0-9A-Fa-f]{4})_", lambda m: chr(int(m.group(1), 16)), value)
    if isinstance(value, (datetime.datetime, datetime.date, datetime.time)):
        value = value.isoformat()
    return {"t": cell.data_type, "v": value, "fmt": cell.number_format, "bold": bool(cell.font and cell.font.b)}


def read_xlsx(path):
    import openpyxl

    book = openpyxl.load_workbook(path)
    sheet = book.worksheets[0]
    with zipfile.ZipFile(path) as z:
        xml = z.read("xl/worksheets/sheet1.xml").decode("utf-8")
    return {
        "sheets": book.sheetnames,
        "freeze": sheet.freeze_panes,
        "filter": sheet.auto_filter.ref,
        "widths": {k: d.width for k, d in sheet.column_dimensions.items() if d.customWidth},
        "formulas": xml.count("<f>") + xml.count("<f "),
        "rows": [[cell_json(c) for c in row] for row in sheet.iter_rows()],
    }


def read_size(path):
    import openpyxl

    sheet = openpyxl.load_workbook(path, read_only=True).worksheets[0]
    return {"rows": sheet.max_row, "columns": sheet.max_column}


if __name__ == "__main__":
    kind, path = sys.argv[1], sys.argv[2]
    result = {"csv": read_csv, "xlsx": read_xlsx, "size": read_size}[kind](path)
    json.dump(result, sys.stdout, ensure_ascii=False)
