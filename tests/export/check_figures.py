#!/usr/bin/env python3
"""Reads an export, a report and the dashboard's sums back with other programs than the ones that
wrote them, and compares every figure with the documents' own stored values.

    check_figures.py <expected.json>

The JSON holds the library's currency, the documents as stored (gross, tax, tax per rate, the
converted amount and its rate, direction, currency, names), the paths of the files (CSV,
spreadsheet, DATEV archive, joined and formatted PDF, report) and the dashboard's summaries. Each
figure is computed here from the stored values: amounts rounded to the cent, halves away from zero;
nothing in euros for a foreign document without its rate. The CSV and the spreadsheet are read
through LibreOffice (headless, with a profile of its own), the PDFs through pdftotext, the DATEV
archive with Python's XML parser. Prints one line per fault and exits with 1 when there is any.
"""

import csv
import decimal
import io
import json
import os
import re
import subprocess
import sys
import zipfile
import xml.etree.ElementTree as ET

D = decimal.Decimal
CENT = D("0.01")
faults = []


def fault(text):
    faults.append(text)
    print("FAULT: " + text)


def r2(value):
    return value.quantize(CENT, rounding=decimal.ROUND_HALF_UP)


def shown(value):
    """The text of an amount as the program writes it in an English locale."""
    if value is None:
        return ""
    return "{:,.2f}".format(abs(value) if value == 0 else value)


def number(text):
    text = text.strip()
    return None if text == "" else D(text.replace(",", ""))


class Document:
    def __init__(self, stored, currency):
        self.stored = stored
        self.title = stored["title"]
        self.plain = stored["plain"]
        self.credit = stored["credit"]
        self.currency = stored["currency"]
        self.gross = D(stored["gross"])
        self.tax = D(stored["tax"]) if stored.get("tax") is not None else None
        self.taxes = {key: D(value) for key, value in stored["taxes"].items()}
        self.sign = 1 if self.credit else -1
        if self.gross == 0:
            net = None
        elif self.tax is None or self.tax == 0:
            net = self.gross
        else:
            net = self.gross - self.tax
        self.own = currency == self.currency
        amount = stored.get("amount")
        rate = stored.get("rate")
        self.without_rate = not self.plain and not self.own and (amount is None or rate is None) and self.gross != 0
        if self.plain or (not self.own and (amount is None or rate is None)):
            self.amount_norm = self.net_norm = self.tax_norm = None
        elif self.own:
            self.amount_norm = r2(self.gross)
            self.net_norm = r2(net) if net is not None else None
            self.tax_norm = r2(self.tax) if self.tax is not None else None
        else:
            converted = net * D(rate)
            self.amount_norm = r2(D(amount))
            self.net_norm = r2(converted)
            rest = D(amount) - converted
            self.tax_norm = None if rest == 0 else r2(rest)

    def signed(self, value, sign=True):
        if value is None:
            return None
        return value * self.sign if sign else value

    def columns(self, sign):
        """Title of a column -> the value it must show (None: empty)."""
        if self.plain:
            return {"Amount": None, "Tax": None, "Tax in EUR": None, "Net in EUR": None, "Amount in EUR": None}
        values = {
            "Amount": self.signed(r2(self.gross), sign),
            "Tax": self.signed(r2(self.tax), sign) if self.tax is not None else None,
            "Tax in EUR": self.signed(self.tax_norm, sign),
            "Net in EUR": self.signed(self.net_norm, sign),
            "Amount in EUR": self.signed(self.amount_norm, sign),
        }
        for key, tax in self.taxes.items():
            if D(key) != 0:
                values["Tax %s%%" % key] = self.signed(r2(tax), sign)
        return values


def libreoffice_csv(path, infilter, work, name):
    """The table of a file as LibreOffice reads it, written back as comma-separated UTF-8."""
    out = os.path.join(work, name)
    os.makedirs(out, exist_ok=True)
    profile = "file://" + os.path.join(work, "profile-" + name)
    command = ["soffice", "-env:UserInstallation=" + profile, "--headless"]
    if infilter:
        command.append("--infilter=" + infilter)
    command += ["--convert-to", "csv:Text - txt - csv (StarCalc):44,34,76,1", "--outdir", out, path]
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=600)
    result = os.path.join(out, os.path.splitext(os.path.basename(path))[0] + ".csv")
    with open(result, encoding="utf-8-sig") as f:
        return list(csv.reader(f))


def compare_row(where, header, row, document, sign, exact):
    expected = document.columns(sign)
    # A rate the document carries no tax at shows nothing.
    for title in header:
        if re.fullmatch(r"Tax [0-9.]+%", title) and title not in expected:
            expected[title] = None
    for title, value in expected.items():
        if title not in header:
            if value is not None:
                fault("%s: no column %r for %s" % (where, title, document.title[:30]))
            continue
        cell = row[header.index(title)]
        if exact:
            if cell != shown(value):
                fault("%s: %s of %r is %r, not %r" % (where, title, document.title[:30], cell, shown(value)))
        elif number(cell) != value:
            fault("%s: %s of %r reads %r, not %s" % (where, title, document.title[:30], cell, value))


def check_csv(files, documents, texts, work):
    with open(files["csv"], "rb") as f:
        data = f.read()
    if not data.startswith(b"\xef\xbb\xbf"):
        fault("the CSV has no byte-order mark")
    rows = list(csv.reader(io.StringIO(data.decode("utf-8-sig")), delimiter=";", quotechar='"'))
    header, body = rows[0], rows[1:]
    if len(body) != len(documents):
        fault("the CSV has %d rows for %d documents" % (len(body), len(documents)))
    for title in ("Tax 7%", "Tax 7.7%", "Tax 25%", "Tax 19%"):
        if title not in header:
            fault("the CSV has no column %r" % title)
    for row, document in zip(body, documents):
        if len(row) != len(header):
            fault("CSV: a row of %d fields under %d titles" % (len(row), len(header)))
            continue
        if row[header.index("Title")] != document.title:
            fault("CSV: the title %r is not %r" % (row[header.index("Title")][:40], document.title[:40]))
        kind = texts["document"] if document.plain else texts["credit"] if document.credit else texts["debit"]
        if row[header.index("Credit & Debit")] != kind:
            fault("CSV: %r is %r, not %r" % (document.title[:30], row[header.index("Credit & Debit")], kind))
        compare_row("CSV", header, row, document, True, True)
    # The same table as LibreOffice reads it: every figure a number of the same value.
    read = libreoffice_csv(files["csv"], "CSV:59,34,76,1,,1033", work, "csv")
    if read[0] != header:
        fault("LibreOffice reads other titles from the CSV: %r" % read[0][:6])
    if len(read) - 1 != len(documents):
        fault("LibreOffice reads %d rows from the CSV" % (len(read) - 1))
    for row, document in zip(read[1:], documents):
        compare_row("CSV through LibreOffice", header, row, document, True, False)


def check_spreadsheet(files, documents, texts, currency, work):
    rows = libreoffice_csv(files["xlsx"], None, work, "xlsx")
    header = rows[0]
    body = rows[1 : 1 + len(documents)]
    for row, document in zip(body, documents):
        compare_row("spreadsheet", header, row, document, True, False)
    rest = rows[1 + len(documents) :]
    if not rest:
        fault("the spreadsheet has no sums")
        return
    sums = rest[0]
    # The library's currency is summed across all documents: the sum of the shown rows.
    for title in ("Tax in EUR", "Net in EUR", "Amount in EUR"):
        want = sum((d.columns(True)[title] or D(0)) for d in documents)
        got = number(sums[header.index(title)])
        if got != want:
            fault("spreadsheet: the sum of %r is %s, not %s" % (title, got, want))
    # Amounts of several currencies have no one sum, but one per currency.
    own = [t for t in header if t in ("Amount", "Tax") or re.fullmatch(r"Tax [0-9.]+%", t)]
    for title in own:
        if sums[header.index(title)].strip():
            fault("spreadsheet: %r is summed across currencies: %s" % (title, sums[header.index(title)]))
    codes = sorted({d.currency for d in documents if not d.plain})
    label = header.index("Reference")
    for code in codes:
        line = next((r for r in rest[1:] if r[label] == code), None)
        if line is None:
            fault("spreadsheet: no sums in %s" % code)
            continue
        for title in own:
            want = sum((d.columns(True).get(title) or D(0)) for d in documents if d.currency == code and not d.plain)
            got = number(line[header.index(title)]) or D(0)
            if got != want:
                fault("spreadsheet: %r in %s sums to %s, not %s" % (title, code, got, want))
    left = sum(1 for d in documents if d.without_rate)
    note = texts["withoutRate"].replace("%@", str(left))
    if not any(r and r[0] == note for r in rest):
        fault("spreadsheet: no line says %r" % note)


def pdftext(path, layout=False):
    command = ["pdftotext"] + (["-layout"] if layout else []) + [path, "-"]
    return subprocess.run(command, check=True, capture_output=True, timeout=300).stdout.decode("utf-8")


def pages(path):
    return int(subprocess.run(["qpdf", "--show-npages", path], check=True, capture_output=True).stdout)


def check_pdfs(files, documents):
    for kind in ("joined", "formatted"):
        text = pdftext(files[kind])
        at = -1
        for d in documents:
            found = text.find(d.stored["marker"])
            if found < 0:
                fault("the %s PDF lacks the page of %r" % (kind, d.title[:30]))
            elif found < at:
                fault("the %s PDF has %r out of order" % (kind, d.title[:30]))
            at = max(at, found)
        if pages(files[kind]) != len(documents):
            fault("the %s PDF has %d pages for %d documents" % (kind, pages(files[kind]), len(documents)))


def check_report(files, documents, texts):
    text = pdftext(files["report"], layout=True)
    last = text.split("\f")
    last = [page for page in last if page.strip()][-1]
    for d in documents:
        if d.stored["reference"] not in text:
            fault("the report lacks the row of %r" % d.title[:30])
        value = d.columns(False)["Amount in EUR"]
        if value is not None and shown(value) not in text:
            fault("the report lacks %s of %r" % (shown(value), d.title[:30]))
    # Every ticked column is shown or, where the page has no room for it, named; the rates the
    # documents carry among them, also one the library no longer lists.
    for title in ("Tax 7%", "Tax 7.7%", "Tax 25%", "Tax 19%"):
        if title not in text:
            fault("the report neither shows nor names the column %r" % title)
    # The sum row has the rows' sign (unsigned here) and is the sum of the shown rows.
    for title in ("Tax in EUR", "Net in EUR", "Amount in EUR"):
        want = shown(sum((d.columns(False)[title] or D(0)) for d in documents))
        if want not in last:
            fault("the report's last page lacks the sum %s of %r" % (want, title))
    note = texts["withoutRate"].replace("%@", str(sum(1 for d in documents if d.without_rate)))
    if note not in " ".join(last.split()):
        fault("the report does not say %r" % note)


def invoice_ids(documents):
    allowed = re.compile(r"[^A-Za-z0-9$&%*+\-/]")
    used, ids = set(), []
    for d in documents:
        base = ""
        for source in (d.stored["invoiceNumber"], d.stored["reference"], d.stored["uid"]):
            base = allowed.sub("", source or "")[:12]
            if base:
                break
        unique, n = base, 2
        while unique in used:
            suffix = "-%d" % n
            unique = base[: 12 - len(suffix)] + suffix
            n += 1
        used.add(unique)
        ids.append(unique)
    return ids


def booking_lines(d):
    """The lines the gross is split into, as the rule has it: per tax its gross, the rest untaxed."""
    negative = d.gross < 0
    remaining = abs(r2(d.gross))
    lines = []
    for key in sorted(d.taxes):
        rate, tax = D(key), abs(r2(d.taxes[key]))
        if tax == 0 or rate == 0:
            continue
        part = r2(tax * (100 + rate) / rate)
        if part + D("0.05") > remaining:
            part = remaining
        remaining -= part
        lines.append((-part if negative else part, rate))
    if remaining != 0:
        lines.append((-remaining if negative else remaining, None))
    return lines


def check_datev(files, documents, currency):
    booked = [d for d in documents if not d.plain]
    archive = zipfile.ZipFile(files["datev"])
    names = set(archive.namelist())
    try:
        index = ET.fromstring(archive.read("document.xml"))
    except ET.ParseError as error:
        fault("document.xml is no well-formed XML: %s" % error)
        return
    ns = {"d": index.tag.split("}")[0].strip("{")}
    xsi = "{http://www.w3.org/2001/XMLSchema-instance}type"
    if not index.get("generatingSystem"):
        fault("document.xml names no generating system")
    date = index.find("d:header/d:date", ns)
    if date is None or not re.fullmatch(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d", date.text or ""):
        fault("document.xml has no export time")
    entries = index.findall("d:content/d:document", ns)
    if len(entries) != len(booked):
        fault("the DATEV index has %d documents, not %d" % (len(entries), len(booked)))
    ids = invoice_ids(booked)
    for entry, d, invoice in zip(entries, booked, ids):
        what = d.title[:30]
        ledger, file = entry.findall("d:extension", ns)[:2]
        kind = "accountsReceivableLedger" if d.credit else "accountsPayableLedger"
        if ledger.get(xsi) != kind:
            fault("DATEV: %r is filed as %s" % (what, ledger.get(xsi)))
        properties = {p.get("key"): p.get("value") for p in ledger.findall("d:property", ns)}
        if properties.get("1") != "2024-03" or properties.get("3") != (
            "Ausgangsrechnungen" if d.credit else "Eingangsrechnungen"
        ):
            fault("DATEV: the properties of %r are %r" % (what, properties))
        if file.get(xsi) != "File" or file.get("name") not in names or ledger.get("datafile") not in names:
            fault("DATEV: the files of %r are missing" % what)
            continue
        with open(os.path.join(files["work"], "datev.pdf"), "wb") as f:
            f.write(archive.read(file.get("name")))
        if d.stored["marker"] not in pdftext(f.name):
            fault("DATEV: the PDF of %r is another document's" % what)
        try:
            booking = ET.fromstring(archive.read(ledger.get("datafile")))
        except ET.ParseError as error:
            fault("DATEV: the booking of %r is no well-formed XML: %s" % (what, error))
            continue
        bns = {"l": booking.tag.split("}")[0].strip("{")}
        if not booking.get("generator_info") or not booking.get("generating_system"):
            fault("DATEV: the booking of %r names no generator" % what)
        consolidate = booking.find("l:consolidate", bns)
        gross = "%.2f" % r2(d.gross)
        code = d.currency or currency
        attributes = {
            "consolidatedAmount": gross,
            "consolidatedDate": "2024-03-%02d" % (documents.index(d) + 1),
            "consolidatedCurrencyCode": code,
            "consolidatedInvoiceId": invoice,
        }
        for key, want in attributes.items():
            if consolidate.get(key) != want:
                fault("DATEV: %s of %r is %r, not %r" % (key, what, consolidate.get(key), want))
        lines = list(consolidate)
        want_lines = booking_lines(d)
        if len(lines) != len(want_lines):
            fault("DATEV: %r has %d booking lines, not %d" % (what, len(lines), len(want_lines)))
        total = D(0)
        for line, (amount, rate) in zip(lines, want_lines):
            tag = line.tag.split("}")[1]
            if tag != kind:
                fault("DATEV: a line of %r is %s" % (what, tag))
            children = [c.tag.split("}")[1] for c in line]
            order = ["date", "amount"] + (["tax"] if rate is not None else []) + ["currencyCode", "invoiceId"]
            if children[: len(order)] != order:
                fault("DATEV: the line of %r holds %r" % (what, children))
            value = line.find("l:amount", bns).text
            if value != "%.2f" % amount:
                fault("DATEV: a line of %r books %s, not %.2f" % (what, value, amount))
            total += D(value)
            if rate is not None and D(line.find("l:tax", bns).text) != rate:
                fault("DATEV: a line of %r has the rate %s" % (what, line.find("l:tax", bns).text))
            if line.find("l:currencyCode", bns).text != code:
                fault("DATEV: a line of %r is in %s" % (what, line.find("l:currencyCode", bns).text))
            if line.find("l:invoiceId", bns).text != invoice[:12]:
                fault("DATEV: a line of %r has the id %s" % (what, line.find("l:invoiceId", bns).text))
            name = line.find("l:customerName" if d.credit else "l:supplierName", bns)
            if name is None or len(name.text) > 50 or re.search(r"[\x00-\x1f]", name.text):
                fault("DATEV: the contact of %r is %r" % (what, None if name is None else name.text))
        if total != D(gross):
            fault("DATEV: the lines of %r sum to %s, not %s" % (what, total, gross))
    if len(set(ids)) != len(ids) or any(len(i) > 12 for i in ids):
        fault("DATEV: the invoice ids are not unique: %r" % ids)


def check_dashboard(expected, documents):
    receipts = [d for d in documents if not d.plain]
    for key, net in (("dashboardGross", False), ("dashboardNet", True)):
        summary = expected[key]
        title = "Net in EUR" if net else "Amount in EUR"
        left = sum(1 for d in receipts if d.without_rate)
        if summary.get("count") != len(receipts):
            fault("%s: %s receipts, not %d" % (key, summary.get("count"), len(receipts)))
        if summary.get("withoutRate") != left:
            fault("%s: says it leaves out %s, not %d" % (key, summary.get("withoutRate"), left))
        for field, column in (("gross", "Amount in EUR"), ("net", "Net in EUR")):
            want = shown(sum((d.columns(True)[column] or D(0)) for d in receipts))
            if summary.get(field) != want:
                fault("%s: %s is %s, not %s" % (key, field, summary.get(field), want))
        for side, credit in (("credit", True), ("debit", False)):
            part = [d for d in receipts if d.credit == credit]
            got = summary[side]
            for field, column in (("gross", "Amount in EUR"), ("net", "Net in EUR")):
                want = shown(sum((d.columns(False)[column] or D(0)) for d in part))
                if got.get(field) != want:
                    fault("%s: %s %s is %s, not %s" % (key, side, field, got.get(field), want))
            if got.get("withoutRate") != sum(1 for d in part if d.without_rate):
                fault("%s: the %s side leaves out %s" % (key, side, got.get("withoutRate")))
            # The bars of the months sum to the side's switch-dependent total.
            bars = sum(D(str(item["%sValue" % side])) for item in summary["barChart"]["items"])
            want = sum((d.columns(False)[title] or D(0)) for d in part)
            if bars != want:
                fault("%s: the %s bars sum to %s, not %s" % (key, side, bars, want))


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        expected = json.load(f)
    currency = expected["currency"]
    documents = [Document(d, currency) for d in expected["documents"]]
    files = expected["files"]
    texts = expected["texts"]
    os.makedirs(files["work"], exist_ok=True)
    check_csv(files, documents, texts, files["work"])
    check_spreadsheet(files, documents, texts, currency, files["work"])
    check_pdfs(files, documents)
    check_report(files, documents, texts)
    check_datev(files, documents, currency)
    check_dashboard(expected, documents)
    sys.exit(1 if faults else 0)


if __name__ == "__main__":
    main()
