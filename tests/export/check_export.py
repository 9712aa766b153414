#!/usr/bin/env python3
"""Reads an export's ZIP archive back with other tools than the ones that wrote it.

    check_export.py <expected.json>

The JSON names the archive ("zip"), the files it must hold ("files"), the number of documents
("documents"), the CSV column whose amounts are summed ("sumTitle") with the locale's separators
("group", "decimal"), the library's sum of that column ("sum"), and the page count the single PDF
must have ("pages"). The CSV is read with the csv module; the spreadsheet is converted to CSV by
LibreOffice (headless, with a profile of its own); the page count comes from qpdf, and every PDF in
the archive, the DATEV archive inside it included, must pass "qpdf --check". Prints one line per
fault and exits with 1 when there is any.
"""

import csv
import decimal
import io
import json
import os
import subprocess
import sys
import tempfile
import zipfile

faults = []


def fault(text):
    faults.append(text)
    print("FAULT: " + text)


def amount(text, group, point):
    text = text.strip()
    if not text:
        return decimal.Decimal(0)
    return decimal.Decimal(text.replace(group, "").replace(point, "."))


def check_csv(data, expected):
    text = data.decode("utf-8")
    if not text.startswith("\ufeff"):
        fault("the CSV has no byte-order mark")
    rows = list(csv.reader(io.StringIO(text.lstrip("\ufeff")), delimiter=";", quotechar='"'))
    header, body = rows[0], rows[1:]
    if len(body) != expected["documents"]:
        fault("the CSV has %d rows, not %d" % (len(body), expected["documents"]))
    if any(len(row) != len(header) for row in body):
        fault("a CSV row has not as many fields as the header")
    column = header.index(expected["sumTitle"])
    total = sum(amount(row[column], expected["group"], expected["decimal"]) for row in body)
    if total != decimal.Decimal(expected["sum"]):
        fault("the CSV's amounts sum to %s, the library's to %s" % (total, expected["sum"]))


def check_spreadsheet(data, expected, work):
    book = os.path.join(work, "Tabrino.xlsx")
    with open(book, "wb") as f:
        f.write(data)
    profile = "file://" + os.path.join(work, "profile")
    # Field separator, text delimiter, UTF-8, first line; cell values as stored, not as shown.
    filter_options = 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false'
    run = subprocess.run(["soffice", "-env:UserInstallation=" + profile, "--headless", "--convert-to",
                          filter_options, "--outdir", work, book], capture_output=True, text=True, timeout=300)
    converted = os.path.join(work, "Tabrino.csv")
    if run.returncode != 0 or not os.path.exists(converted):
        fault("LibreOffice did not convert the spreadsheet: " + run.stdout + run.stderr)
        return
    with open(converted, encoding="utf-8") as f:
        rows = list(csv.reader(f))
    header = rows[0]
    column = header.index(expected["sumTitle"])
    documents = rows[1:1 + expected["documents"]]
    sums = rows[1 + expected["documents"]:]
    total = sum(decimal.Decimal(row[column] or "0") for row in documents)
    if total != decimal.Decimal(expected["sum"]):
        fault("the spreadsheet's amounts sum to %s, the library's to %s" % (total, expected["sum"]))
    # The sum row; below it, when the documents are in several currencies, a row per currency and a
    # line on what the sums leave out.
    if not sums or decimal.Decimal(sums[0][column]).quantize(decimal.Decimal("0.01")) != \
            decimal.Decimal(expected["sum"]):
        fault("the spreadsheet's sum row says %s, the library %s" % (sums, expected["sum"]))


def check_pdfs(folder, expected):
    joined = os.path.join(folder, "Tabrino.pdf")
    if "pages" in expected:
        run = subprocess.run(["qpdf", "--show-npages", joined], capture_output=True, text=True)
        if run.stdout.strip() != str(expected["pages"]):
            fault("Tabrino.pdf has %s pages, the documents %d" % (run.stdout.strip(), expected["pages"]))
    checked = 0
    for root, _, files in os.walk(folder):
        for name in files:
            if not name.lower().endswith(".pdf"):
                continue
            path = os.path.join(root, name)
            run = subprocess.run(["qpdf", "--check", path], capture_output=True, text=True)
            # 0 is a sound file, 3 one with warnings only; 2 are errors.
            if run.returncode not in (0, 3) or "No syntax or stream encoding errors" not in run.stdout:
                fault("qpdf --check fails for %s: %s" % (os.path.relpath(path, folder), run.stdout + run.stderr))
            checked += 1
    print("checked %d PDFs" % checked)


def main():
    with open(sys.argv[1]) as f:
        expected = json.load(f)
    with tempfile.TemporaryDirectory() as work:
        folder = os.path.join(work, "export")
        with zipfile.ZipFile(expected["zip"]) as archive:
            names = sorted({n.split("/")[0] for n in archive.namelist()})
            if names != sorted(expected["files"]):
                fault("the archive holds %s, not %s" % (names, sorted(expected["files"])))
            archive.extractall(folder)
        if "Tabrino.csv" in expected["files"]:
            with open(os.path.join(folder, "Tabrino.csv"), "rb") as f:
                check_csv(f.read(), expected)
        if "Tabrino.xlsx" in expected["files"]:
            with open(os.path.join(folder, "Tabrino.xlsx"), "rb") as f:
                check_spreadsheet(f.read(), expected, work)
        if "DATEV.zip" in expected["files"]:
            with zipfile.ZipFile(os.path.join(folder, "DATEV.zip")) as datev:
                datev.extractall(os.path.join(folder, "DATEV"))
        check_pdfs(folder, expected)
    print("OK" if not faults else "%d faults" % len(faults))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
