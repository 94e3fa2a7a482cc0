#!/usr/bin/python3
"""Makes the book of exact lookups over whole columns of small sheets, for timing a read of it
(run by a developer, not by CI; needs what make_libreoffice_books.py needs):

    make_lookup_sheets_book.py DIR

lookup_sheets.xlsx and lookup_sheets.xls in DIR: 40 sheets S1..S40 of one number each (X1), and a
sheet 查找 of 10,240 formulas IFERROR(VLOOKUP(1,S<k>!<C>1:<C>65536,1,FALSE),0), one for each
column <C> of each sheet, saved by LibreOffice after its own recalculation: 10,240 lines of
65,536 places each, all but one empty.
"""
import os
import sys
import tempfile

import openpyxl

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "fixtures",
                                "workbooks", "import"))
from office_bridge import office_desktop, prop  # noqa: E402

SHEETS, ROWS = 40, 256


def source(target):
    book = openpyxl.Workbook()
    lookups = book.active
    lookups.title = "查找"
    for k in range(1, SHEETS + 1):
        book.create_sheet("S%d" % k).cell(1, 24, k % 3)
    for k in range(1, SHEETS + 1):
        for r in range(1, ROWS + 1):
            column = openpyxl.utils.get_column_letter(r)
            lookups.cell(r, k, "=IFERROR(VLOOKUP(1,S%d!%s1:%s65536,1,FALSE),0)" % (k, column, column))
    book.save(target)


def main(folder):
    import uno

    os.makedirs(folder, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        with office_desktop(os.path.join(tmp, "profile"), 2088) as desktop:
            made = os.path.join(tmp, "source.xlsx")
            source(made)
            doc = desktop.loadComponentFromURL(uno.systemPathToFileUrl(made), "_blank", 0, (prop("Hidden", True),))
            doc.calculateAll()
            for kind, name in (("xlsx", "Calc MS Excel 2007 XML"), ("xls", "MS Excel 97")):
                target = os.path.abspath(os.path.join(folder, "lookup_sheets.%s" % kind))
                doc.storeToURL(uno.systemPathToFileUrl(target), (prop("FilterName", name),))
            doc.close(True)


if __name__ == "__main__":
    main(sys.argv[1])
