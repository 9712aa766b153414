#!/usr/bin/env python3
"""The analysis driver over the development samples beside its floor, in turn, in the same minutes.

    bench/driver_against_floor.py DRIVER SAMPLES [--rounds N] [--files-per-process 10] [--at-once 15]

DRIVER is the built analysis_driver, SAMPLES the folder tests/data/invoices. Ours: the PDFs and XML
invoices of pdf-text, einvoice-pdf and einvoice-xml in groups of ten files, one driver process a
group, fifteen at once. The floor: pdftotext and pdfdetach on each of the same PDFs as processes of
their own, fifteen at once (the XML files have no floor: the tools read PDFs only). Prints the wall
and processor seconds of each (the processes' own, from the kernel) and their ratios.
"""
import argparse
import os
import subprocess
import sys
import tempfile
import time
from pathlib import Path


def run_all(commands, at_once):
    """Runs the commands, `at_once` at a time; the wall seconds and the processor seconds they used."""
    start = time.monotonic()
    cpu = 0.0
    running = {}
    pending = list(commands)
    while pending or running:
        while pending and len(running) < at_once:
            command = pending.pop(0)
            process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                       env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
            running[process.pid] = (command, process)  # the object kept, so that no one else reaps it
        pid, status, usage = os.wait4(-1, 0)
        if pid in running:
            command, process = running.pop(pid)
            process.returncode = os.waitstatus_to_exitcode(status)
            cpu += usage.ru_utime + usage.ru_stime
            if os.waitstatus_to_exitcode(status) != 0 and "analysis_driver" in command[0]:
                print(f"a driver process ended with {os.waitstatus_to_exitcode(status)}", file=sys.stderr)
    return time.monotonic() - start, cpu


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("driver")
    parser.add_argument("samples")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--files-per-process", type=int, default=10)
    parser.add_argument("--at-once", type=int, default=15)
    args = parser.parse_args()
    samples = Path(args.samples)
    files = sorted(str(p) for folder in ("pdf-text", "einvoice-pdf", "einvoice-xml")
                   for p in (samples / folder).rglob("*") if p.suffix.lower() in (".pdf", ".xml"))
    pdfs = [f for f in files if f.lower().endswith(".pdf")]
    groups = [files[i:i + args.files_per_process] for i in range(0, len(files), args.files_per_process)]
    ours = [[args.driver] + group for group in groups]
    with tempfile.TemporaryDirectory() as attachments:
        floor = []
        for pdf in pdfs:
            floor.append(["pdftotext", pdf, "-"])
            floor.append(["pdfdetach", "-saveall", "-o", attachments, pdf])
        totals = {"ours": [0.0, 0.0], "floor": [0.0, 0.0]}
        for round_ in range(args.rounds):
            order = [("ours", ours), ("floor", floor)]
            for name, commands in order if round_ % 2 == 0 else reversed(order):
                wall, cpu = run_all(commands, args.at_once)
                totals[name][0] += wall
                totals[name][1] += cpu
    (ow, oc), (fw, fc) = totals["ours"], totals["floor"]
    n = args.rounds
    print(f"{len(files)} files in {len(groups)} driver processes, {len(pdfs)} PDFs for the floor, "
          f"{args.at_once} at once, {n} rounds, load {os.getloadavg()[0]:.1f}")
    print(f"driver  {ow / n:7.3f} s wall  {oc / n:7.3f} s processor")
    print(f"floor   {fw / n:7.3f} s wall  {fc / n:7.3f} s processor")
    print(f"ratio   {ow / fw:7.2f} wall    {oc / fc:7.2f} processor")


if __name__ == "__main__":
    main()
