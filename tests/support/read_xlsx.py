#!/usr/bin/python3
"""Reads .xlsx files with openpyxl, a reader independent of the program's
writer, and prints what the tests compare as JSON: one object per file."""
import json
import sys

import openpyxl


def describe(path):
    book = openpyxl.load_workbook(path)
    sheet = book.worksheets[0]
    rows = [[cell.value for cell in row] for row in sheet.iter_rows()]
    filled = [cell for row in sheet.iter_rows() for cell in row if cell.value is not None]
    return {
        "sheets": book.sheetnames,
        "rows": rows,
        "numberFormats": sorted({cell.number_format for cell in filled}),
        "fonts": sorted({"%s %g" % (cell.font.name, cell.font.sz) for cell in filled}),
        "printGridlines": bool(sheet.print_options.gridLines),
        "orientation": sheet.page_setup.orientation,
        "paperSize": int(sheet.page_setup.paperSize or 0),
        "titleRows": sheet.print_title_rows or "",
        "titleColumns": sheet.print_title_cols or "",
        "widths": {key: dim.width for key, dim in sheet.column_dimensions.items()
                   if dim.customWidth},
    }


json.dump([describe(path) for path in sys.argv[1:]], sys.stdout, ensure_ascii=False)
