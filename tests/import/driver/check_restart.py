#!/usr/bin/env python3
"""Runs the analysis driver over a text PDF, a scan of its first page and a second text PDF, once
started without the recognition's thread limit (it then starts again at the scan and goes on from
there) and once with the limit in place. Fails unless both runs print the same lines, one per file
in the order given, the scan recognised and kept under its own index.

Usage: check_restart.py DRIVER SAMPLES_FOLDER
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

LIMIT = "OMP_THREAD_LIMIT"


def run(driver, files, out, limit):
    env = {k: v for k, v in os.environ.items() if k != LIMIT}
    if limit:
        env[LIMIT] = "1"
    done = subprocess.run([driver, "--pdf-out", str(out)] + files, capture_output=True, text=True, env=env)
    if done.returncode != 0:
        print(done.stderr)
        raise SystemExit("the driver failed with %d" % done.returncode)
    return [json.loads(line) for line in done.stdout.splitlines() if line.strip()]


def main():
    driver, samples = sys.argv[1], Path(sys.argv[2])
    if shutil.which("pdftoppm") is None:
        print("pdftoppm is missing (poppler-utils)")
        return 1
    texts = sorted(str(p) for p in (samples / "pdf-text").rglob("*.pdf"))[:2]
    failed = []
    with tempfile.TemporaryDirectory() as work:
        work = Path(work)
        subprocess.run(["pdftoppm", "-r", "150", "-png", "-f", "1", "-l", "1", "-singlefile", texts[0],
                        str(work / "scan")], check=True)
        files = [texts[0], str(work / "scan.png"), texts[1]]
        answers = {}
        for limit in (False, True):
            out = work / ("limited" if limit else "restarted")
            out.mkdir()
            lines = run(driver, files, out, limit)
            answers[limit] = lines
            name = "with the limit" if limit else "without the limit"
            if [line.get("file") for line in lines] != files:
                failed.append("%s: lines for %s" % (name, [line.get("file") for line in lines]))
            elif [bool(line.get("ocr")) for line in lines] != [False, True, False]:
                failed.append("%s: recognised %s" % (name, [line.get("ocr") for line in lines]))
            kept = sorted(p.name for p in out.iterdir())
            if kept != ["1-recognised.pdf"]:
                failed.append("%s: kept %s" % (name, kept))
        if answers[False] != answers[True]:
            failed.append("the lines differ:\n%s\n%s" % (answers[False], answers[True]))
    for failure in failed:
        print(failure)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
