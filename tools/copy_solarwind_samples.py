#!/usr/bin/env python3
"""Copies the real-time solar wind samples of the shared data folder into
tests/sources/data/swpc/ for the readers' tests. Whole products are copied
byte for byte; the quoted newest rows of the 2026 one-minute files become
one-row files of the products' own shape (an array of objects).

    python3 tools/copy_solarwind_samples.py [shared-swpc-folder]
"""
import json
import os
import shutil
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "tests", "sources", "data", "swpc")

WHOLE = [
    "rtsw_mag_1m.2024_04_24.json",
    "propagated-solar-wind-1-hour.2026_11_23.json",
    "planetary_k_index_1m.2026_11_23.json",
    "aurora-nowcast-hemi-power.2026_09.excerpt.txt",
    "solar-wind-mag-field.2026_08_01.json",
    "solar-wind-mag-field.2026_11_23.json",
    "solar-wind-speed.2026_08_01.json",
    "solar-wind-speed.2026_11_23.json",
]

QUOTED = "rtsw-rows-2026.quoted.json"
ROWS = {
    "rtsw_mag_1m_newest_row_2026-08-07": "rtsw_mag_1m.2026_08_07.row.json",
    "rtsw_wind_1m_newest_row_2026-08-07": "rtsw_wind_1m.2026_08_07.row.json",
}


def main():
    src = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "..", "shared", "data", "swpc")
    os.makedirs(OUT, exist_ok=True)
    for name in WHOLE:
        shutil.copyfile(os.path.join(src, name), os.path.join(OUT, name))
    with open(os.path.join(src, QUOTED), encoding="utf-8") as f:
        quoted = json.load(f)
    for key, name in ROWS.items():
        with open(os.path.join(OUT, name), "w", encoding="utf-8") as f:
            json.dump([quoted[key]], f, separators=(",", ":"))
            f.write("\n")


if __name__ == "__main__":
    main()
