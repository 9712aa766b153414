#!/usr/bin/env python3
"""Runs the analysis driver over the e-invoice samples (XML files, PDFs with an embedded invoice,
broken and foreign files), scores the answers with score.py and fails when a kind's field falls
below its floor. Each PDF rendered from an XML invoice must also pass `qpdf --check` and show its
gross amount in pdftotext's text: the field "rendered" of the kind einvoice-xml.

Usage: check_einvoice_score.py DRIVER SAMPLES_FOLDER FLOOR_FILE [RESULTS_FILE]

The floor file holds one line per kind and field, "<kind> <field> <percent>"; "#" starts a comment.
"""

import json
import subprocess
import sys
import tempfile
from decimal import Decimal
from pathlib import Path

KINDS = ("einvoice-xml", "einvoice-pdf", "einvoice-bad")


def read_floor(path):
    floor = {}
    for line in Path(path).read_text(encoding="utf-8").splitlines():
        line = line.split("#", 1)[0].strip()
        if line:
            kind, field, percent = line.split()
            floor[(kind, field)] = float(percent)
    return floor


def german(amount):
    """The amount as the rendered German invoice writes it: 1.234,56."""
    value = Decimal(str(amount))
    sign = "-" if value < 0 else ""
    whole, fraction = ("%.2f" % abs(value)).split(".")
    groups = []
    while len(whole) > 3:
        groups.insert(0, whole[-3:])
        whole = whole[:-3]
    groups.insert(0, whole)
    return sign + ".".join(groups) + "," + fraction


def rendered_ok(result, expected_gross):
    pdf = result.get("pdf")
    if not pdf:
        return False, "no PDF"
    check = subprocess.run(["qpdf", "--check", pdf], capture_output=True, text=True)
    if check.returncode not in (0, 3):  # 3: warnings only
        return False, "qpdf --check: " + (check.stdout + check.stderr).strip().splitlines()[-1]
    text = subprocess.run(["pdftotext", pdf, "-"], capture_output=True, text=True).stdout
    if german(expected_gross) not in text:
        return False, "gross %s not in the text" % german(expected_gross)
    return True, ""


def main():
    driver, samples, floor_file = sys.argv[1:4]
    samples = Path(samples)
    cases = [json.loads(l) for l in (samples / "cases.jsonl").read_text(encoding="utf-8").splitlines() if l.strip()]
    cases = [c for c in cases if c["kind"] in KINDS]
    with tempfile.TemporaryDirectory() as pdf_out:
        run = subprocess.run([driver, "--pdf-out", pdf_out] + [str(samples / c["file"]) for c in cases],
                             capture_output=True, text=True)
        if run.returncode != 0:
            print(run.stderr)
            print("the driver failed with %d" % run.returncode)
            return 1
        results = Path(sys.argv[4]) if len(sys.argv) > 4 else Path.cwd() / "einvoice-results.jsonl"
        results.write_text(run.stdout, encoding="utf-8")
        rows = [json.loads(l) for l in run.stdout.splitlines() if l.strip()]
        rendered = [0, 0]
        for case, row in zip(cases, rows):
            if case["kind"] != "einvoice-xml":
                continue
            ok, why = rendered_ok(row, case["expected"]["gross"])
            rendered[1] += 1
            rendered[0] += 1 if ok else 0
            if not ok:
                print("rendering of %s: %s" % (case["file"], why))
    score = subprocess.run([sys.executable, str(samples / "score.py"), str(samples / "cases.jsonl"), str(results),
                            "--json"] + sum((["--kind", k] for k in KINDS), []), capture_output=True, text=True)
    print(score.stdout)
    summary = json.loads(score.stdout[score.stdout.index("\n{") + 1:])
    tallies = summary["tallies"]
    tallies.setdefault("einvoice-xml", {})["rendered"] = rendered
    failed = False
    for (kind, field), percent in sorted(read_floor(floor_file).items()):
        right, scored = tallies.get(kind, {}).get(field, [0, 0])
        share = 100.0 * right / scored if scored else 0.0
        verdict = "ok" if share + 1e-9 >= percent else "BELOW FLOOR"
        print("%-13s %-9s %3d/%-3d %5.1f%%  floor %5.1f%%  %s" % (kind, field, right, scored, share, percent, verdict))
        failed = failed or share + 1e-9 < percent
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
