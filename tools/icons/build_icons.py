#!/usr/bin/env python3
"""Copies the icon drawings chosen in mapping.tsv into assets/icons and assets/icons16.

The drawings come from the Tabler icon set (MIT). Fetch it once into a temporary
folder and point this tool at the unpacked package:

    cd "$(mktemp -d)" && npm pack @tabler/icons && tar xzf tabler-icons-*.tgz
    tools/icons/build_icons.py <that folder>/package

A drawing name prefixed with "filled:" is taken from icons/filled, every other one
from icons/outline. The regular drawing keeps Tabler's 2-unit stroke on its 24-unit
grid; the 16-px drawing gets a heavier 2.25-unit stroke so that its lines land on
1.5 device pixels at 16 px instead of a blurry 1.33. Comments and the colour keyword
"currentColor" are removed: the app tints every icon itself, so the drawings are
plain black shapes.
"""
import pathlib
import re
import shutil
import sys

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parent.parent
SMALL_STROKE = "2.25"


def read_mapping():
    rows = []
    for number, line in enumerate((HERE / "mapping.tsv").read_text().splitlines(), 1):
        if not line.strip() or line.startswith("#"):
            continue
        cols = line.split("\t")
        if len(cols) != 4 or cols[3] not in ("yes", "no") or not cols[1].endswith(".svg"):
            sys.exit(f"mapping.tsv:{number}: expected value, file name, drawing, yes/no")
        rows.append(cols)
    return rows


def clean(svg: str, small: bool) -> str:
    svg = re.sub(r"<!--.*?-->", "", svg, flags=re.S)
    svg = svg.replace("currentColor", "#000000")
    svg = re.sub(r'\s+class="[^"]*"', "", svg)
    if small:
        svg = re.sub(r'(<svg[^>]*?)stroke-width="[0-9.]+"', r'\1stroke-width="%s"' % SMALL_STROKE, svg, count=1, flags=re.S)
    # One attribute per line is Tabler's house style; fold it to keep the files small.
    svg = re.sub(r"\s*\n\s*", " ", svg).replace("> <", "><").strip()
    return svg + "\n"


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    tabler = pathlib.Path(sys.argv[1])
    if not (tabler / "icons" / "outline").is_dir():
        sys.exit(f"{tabler}: not an unpacked @tabler/icons package (icons/outline missing)")
    rows = read_mapping()

    chosen = {}
    for value, file_name, drawing, small in rows:
        key = (drawing, small)
        if chosen.setdefault(file_name, key) != key:
            sys.exit(f"{file_name}: two values share the file but map to different drawings")

    regular_dir = ROOT / "assets" / "icons"
    small_dir = ROOT / "assets" / "icons16"
    for d in (regular_dir, small_dir):
        if d.exists():
            shutil.rmtree(d)
        d.mkdir(parents=True)

    for file_name, (drawing, small) in sorted(chosen.items()):
        style, name = ("filled", drawing[7:]) if drawing.startswith("filled:") else ("outline", drawing)
        source = tabler / "icons" / style / f"{name}.svg"
        if not source.is_file():
            sys.exit(f"{file_name}: Tabler has no drawing {style}/{name}.svg")
        text = source.read_text()
        (regular_dir / file_name).write_text(clean(text, small=False))
        if small == "yes":
            (small_dir / file_name).write_text(clean(text, small=True))

    shutil.copyfile(tabler / "LICENSE", regular_dir / "LICENSE-tabler.txt")
    shutil.copyfile(tabler / "LICENSE", small_dir / "LICENSE-tabler.txt")
    print(f"{len(chosen)} drawings written ({sum(1 for v in chosen.values() if v[1] == 'yes')} with a 16-px drawing)")


if __name__ == "__main__":
    main()
