#!/usr/bin/python3
"""Makes scans of the text PDFs among the sample invoices, as a scanner gives them, and wraps each
back into an image-only PDF, for the analysis driver's recognition and score.py.

Usage: make_scans.py [--driver ANALYSIS_DRIVER] SAMPLES_FOLDER OUT_FOLDER [clean|hard]...

  clean  300 dpi grey, as an office scanner's document feeder writes it (JPEG quality 90)
  hard   200 dpi grey, turned 1 to 2 degrees either way, slightly out of focus, with sensor noise
         and specks, JPEG quality 55, as a worn scanner or a phone gives it

Each set lands in OUT_FOLDER/<set>/ under the sample's own path from "pdf-text/" on, so that the
driver's answers score against cases.jsonl as they stand:

  analysis_driver OUT/hard/pdf-text/**/*.pdf > hard.jsonl
  python3 SAMPLES/score.py SAMPLES/cases.jsonl hard.jsonl --kind pdf-text

With --driver, that is done for every set made (answers in OUT_FOLDER/<set>.jsonl, three drivers
at a time; QT_QPA_PLATFORM=offscreen where there is no display).

Pages are drawn by pdftoppm; the rest needs Pillow (Debian python3-pil). The randomness is seeded
per document, so a set is the same on every run and on every machine.
"""

import json
import random
import subprocess
import sys
import tempfile
import zlib
from pathlib import Path

from PIL import Image, ImageFilter

SETS = {
    "clean": {"dpi": 300, "turn": None, "quality": 90},
    "hard": {"dpi": 200, "turn": (1.0, 2.0), "quality": 55},
}


def pages_of(pdf, dpi):
    """The PDF's pages in grey at `dpi`, as pdftoppm draws them."""
    with tempfile.TemporaryDirectory() as folder:
        subprocess.run(["pdftoppm", "-gray", "-r", str(dpi), "-png", str(pdf), folder + "/page"], check=True)
        files = sorted(Path(folder).glob("page-*.png"), key=lambda p: int(p.stem.split("-")[-1]))
        return [Image.open(f).convert("L") for f in files]


def roughen(page, turn, rng):
    """A worn scan of a clean page: turned, softly focused, noisy, with a few specks."""
    degrees = rng.uniform(*turn) * rng.choice((-1, 1))
    page = page.rotate(degrees, resample=Image.BICUBIC, expand=False, fillcolor=255)
    page = page.filter(ImageFilter.GaussianBlur(0.6))
    # Sensor noise from a seeded noise image (Pillow's effect_noise is unseeded), added around grey 128.
    noise = Image.frombytes("L", page.size, _noise_bytes(page.size, rng))
    page = Image.eval(Image.blend(page, noise, 0.12), lambda v: min(255, int(v * 1.12)))
    pixels = page.load()
    width, height = page.size
    for _ in range(width * height // 4000):
        x, y = rng.randrange(width), rng.randrange(height)
        pixels[x, y] = 40
    return page


def _noise_bytes(size, rng):
    """Seeded grey noise around the middle: a gaussian spread drawn once, laid out from random starts."""
    width, height = size
    spread = bytes(max(0, min(255, int(rng.gauss(128, 40)))) for _ in range(65536))
    out = bytearray(width * height)
    at = 0
    while at < len(out):
        start = rng.randrange(65536 - 4096)
        chunk = spread[start:start + 4096]
        out[at:at + len(chunk)] = chunk
        at += len(chunk)
    return bytes(out[:width * height])


def make(samples, out, name):
    settings = SETS[name]
    cases = [json.loads(l) for l in (samples / "cases.jsonl").read_text(encoding="utf-8").splitlines() if l.strip()]
    for case in cases:
        if case["kind"] != "pdf-text":
            continue
        target = out / name / case["file"]
        target.parent.mkdir(parents=True, exist_ok=True)
        rng = random.Random(zlib.crc32(case["file"].encode("utf-8")))
        pages = pages_of(samples / case["file"], settings["dpi"])
        if settings["turn"]:
            pages = [roughen(p, settings["turn"], rng) for p in pages]
        # Pillow writes grey pages into the PDF as JPEG (DCT) images at the scan's resolution.
        pages[0].save(target, "PDF", save_all=True, append_images=pages[1:], resolution=settings["dpi"],
                      quality=settings["quality"])
        print("%s: %d pages" % (target, len(pages)))


def score(driver, samples, out, name):
    """The driver's answers for a set's scans, scored; the driver's recognition runs a few at a time."""
    files = sorted(str(p) for p in (out / name).rglob("*.pdf"))
    batches = [files[i:i + 10] for i in range(0, len(files), 10)]
    runs = []
    answers = []
    for batch in batches:
        runs.append(subprocess.Popen([driver] + batch, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True))
        if len(runs) == 3:
            answers.append(runs.pop(0).communicate()[0])
    answers += [run.communicate()[0] for run in runs]
    results = out / (name + ".jsonl")
    results.write_text("".join(answers), encoding="utf-8")
    print("== %s" % name, flush=True)
    subprocess.run([sys.executable, str(samples / "score.py"), str(samples / "cases.jsonl"), str(results),
                    "--kind", "pdf-text"], check=False)


def main():
    args = sys.argv[1:]
    driver = None
    if len(args) >= 2 and args[0] == "--driver":
        driver, args = args[1], args[2:]
    if len(args) < 2 or any(name not in SETS for name in args[2:]):
        print(__doc__)
        return 2
    samples, out = Path(args[0]), Path(args[1])
    names = args[2:] or list(SETS)
    for name in names:
        make(samples, out, name)
    for name in names if driver else []:
        score(driver, samples, out, name)
    return 0


if __name__ == "__main__":
    sys.exit(main())
