"""Prints an .xlsx workbook as JSON: sheets in order, every stored cell with its type, value and
number format, and the column widths set. Used by the tests as an independent reader."""
import datetime
import json
import sys

import openpyxl
from openpyxl.utils.datetime import to_excel


def cell_value(cell):
    value = cell.value
    if isinstance(value, (datetime.datetime, datetime.date, datetime.time)):
        return value.isoformat()
    return value


def main(path):
    book = openpyxl.load_workbook(path)
    sheets = []
    for ws in book.worksheets:
        cells = []
        for row in ws.iter_rows():
            for cell in row:
                if cell.value is None:
                    continue
                entry = {"r": cell.row - 1, "c": cell.column - 1, "t": cell.data_type,
                         "v": cell_value(cell), "f": cell.number_format}
                if cell.data_type == "d":
                    entry["serial"] = to_excel(cell.value)
                cells.append(entry)
        widths = {}
        for key, dim in ws.column_dimensions.items():
            if dim.customWidth:
                widths[key] = dim.width
        sheets.append({"name": ws.title, "cells": cells, "widths": widths})
    json.dump({"sheets": sheets}, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main(sys.argv[1])
