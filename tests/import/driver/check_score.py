#!/usr/bin/env python3
"""Runs the analysis driver over the pdf-text samples, scores the answers with score.py and fails
when a field's share of right answers falls below its floor.

Usage: check_score.py DRIVER SAMPLES_FOLDER FLOOR_FILE [RESULTS_FILE]

The floor file holds one line per field, "<field> <percent>"; "#" starts a comment.
"""

import json
import subprocess
import sys
from pathlib import Path


def read_floor(path):
    floor = {}
    for line in Path(path).read_text(encoding="utf-8").splitlines():
        line = line.split("#", 1)[0].strip()
        if line:
            field, percent = line.split()
            floor[field] = float(percent)
    return floor


def main():
    driver, samples, floor_file = sys.argv[1:4]
    samples = Path(samples)
    cases = [json.loads(l) for l in (samples / "cases.jsonl").read_text(encoding="utf-8").splitlines() if l.strip()]
    files = [str(samples / c["file"]) for c in cases if c["kind"] == "pdf-text"]
    run = subprocess.run([driver] + files, capture_output=True, text=True)
    if run.returncode != 0:
        print(run.stderr)
        print("the driver failed with %d" % run.returncode)
        return 1
    results = Path(sys.argv[4]) if len(sys.argv) > 4 else Path.cwd() / "analysis-results.jsonl"
    results.write_text(run.stdout, encoding="utf-8")
    score = subprocess.run([sys.executable, str(samples / "score.py"), str(samples / "cases.jsonl"), str(results),
                            "--kind", "pdf-text", "--json"], capture_output=True, text=True)
    print(score.stdout)
    # The summary is the JSON object that ends the output.
    summary = json.loads(score.stdout[score.stdout.index("\n{") + 1:])
    tallies = summary["tallies"]["pdf-text"]
    failed = False
    for field, percent in sorted(read_floor(floor_file).items()):
        right, scored = tallies.get(field, [0, 0])
        share = 100.0 * right / scored if scored else 0.0
        verdict = "ok" if share + 1e-9 >= percent else "BELOW FLOOR"
        print("%-9s %3d/%-3d %5.1f%%  floor %5.1f%%  %s" % (field, right, scored, share, percent, verdict))
        failed = failed or share + 1e-9 < percent
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
