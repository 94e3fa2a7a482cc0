#!/usr/bin/python3
"""Makes the books LibreOffice saves whose formulas read formulas, for BM_ReadProducerBook (run by
a developer, not by CI; needs libreoffice-calc-nogui, python3-uno and python3-openpyxl, run with
the system's /usr/bin/python3):

    make_libreoffice_books.py DIR [ROWS...]    (ROWS: 10000 100000 when none)

For each count of rows: formulas_ROWS.xlsx and formulas_ROWS.xls in DIR. One sheet 数据 of a
number a row (A) and formulas each reading the one before it: B =A*2, C =B+A/3, D =IF(C>500,C-B,
C+B), E =D*1.05+C, F =ROUND(E,2)-SUM(B:B)/ROWS on every tenth row, a second sheet 汇总 reading the
first (=数据!E1*2 each row). LibreOffice opens it, recalculates it and saves it as .xlsx and .xls,
its results its own (15 digits in the .xlsx).
"""
import os
import sys
import tempfile

import openpyxl

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "fixtures",
                                "workbooks", "import"))
from office_bridge import office_desktop, prop  # noqa: E402


def source(rows, target):
    book = openpyxl.Workbook()
    data = book.active
    data.title = "数据"
    total = book.create_sheet("汇总")
    for r in range(1, rows + 1):
        data.cell(r, 1, 100 + r % 900 + 0.25 * (r % 4))
        data.cell(r, 2, "=A%d*2" % r)
        data.cell(r, 3, "=B%d+A%d/3" % (r, r))
        data.cell(r, 4, "=IF(C%d>500,C%d-B%d,C%d+B%d)" % (r, r, r, r, r))
        data.cell(r, 5, "=D%d*1.05+C%d" % (r, r))
        if r % 10 == 0:
            data.cell(r, 6, "=ROUND(E%d,2)-SUM(B%d:B%d)/10" % (r, r - 9, r))
        total.cell(r, 1, "=数据!E%d*2" % r)
    book.save(target)


def main(folder, counts):
    import uno

    os.makedirs(folder, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        with office_desktop(os.path.join(tmp, "profile"), 2087) as desktop:
            for rows in counts:
                made = os.path.join(tmp, "source_%d.xlsx" % rows)
                source(rows, made)
                doc = desktop.loadComponentFromURL(uno.systemPathToFileUrl(made), "_blank", 0, (prop("Hidden", True),))
                doc.calculateAll()
                for kind, name in (("xlsx", "Calc MS Excel 2007 XML"), ("xls", "MS Excel 97")):
                    target = os.path.abspath(os.path.join(folder, "formulas_%d.%s" % (rows, kind)))
                    doc.storeToURL(uno.systemPathToFileUrl(target), (prop("FilterName", name),))
                doc.close(True)


if __name__ == "__main__":
    main(sys.argv[1], [int(n) for n in sys.argv[2:]] or [10000, 100000])
