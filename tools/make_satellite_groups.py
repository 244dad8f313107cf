#!/usr/bin/env python3
"""Builds the 48 built-in element-set group files from the element-set
snapshot in resources/elsets/ (copied there by import_satellite_data.sh).

Each group file is written as resources/satgroups/<group file name> with
CR LF line ends, and resources/satgroups/satgroups.qrc names group n
(1-based, in the order of the group list) as the resource "SAT<n>".

    python3 tools/make_satellite_groups.py [SNAPSHOT_DIR]

SNAPSHOT_DIR defaults to resources/elsets (filled from ../shared/data/elsets
by tools/import_satellite_data.sh).

Rules: a group takes the snapshot file of the same name; "Last month" is
served by tle-new.txt, "Globalstar" by globalstar.txt and "Gorizont" by
gorizont.txt; "Active" is the union of every snapshot file (first
occurrence of each catalogue number wins, files in name order); a group
without a snapshot file ships empty.
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
SRC = os.path.join(ROOT, "resources", "elsets")
OUT = os.path.join(ROOT, "resources", "satgroups")

# (label, file) in the order of the group list; must match src/satellites/tlegroups.cpp.
GROUPS = [
    ("Last month", "last-30-days.txt"), ("Space Stations", "stations.txt"),
    ("Brightest", "visual.txt"), ("CubeSats", "cubesat.txt"),
    ("Weather", "weather.txt"), ("NOAA", "noaa.txt"),
    ("GOES", "goes.txt"), ("Earth Resources", "resource.txt"),
    ("SAR", "sarsat.txt"), ("Disaster", "dmc.txt"),
    ("TDRSS", "tdrss.txt"), ("Argos", "argos.txt"),
    ("Planet", "planet.txt"), ("Spire", "spire.txt"),
    ("Intelsat", "intelsat.txt"), ("SES", "ses.txt"),
    ("Iridium", "iridium.txt"), ("Iridium Next", "iridium-NEXT.txt"),
    ("Orbcomm", "orbcomm.txt"), ("Globalstar", "globestar.txt"),
    ("Swarm", "swarm.txt"), ("Amateur radio", "amateur.txt"),
    ("Experimental", "x-comm.txt"), ("Other Comm", "other-comm.txt"),
    ("SatNOGS", "satnogs.txt"), ("Gorizont", "gorizon.txt"),
    ("Raduga", "raduga.txt"), ("Molniya", "molniya.txt"),
    ("GNSS", "gnss.txt"), ("GPS Ops", "gps-ops.txt"),
    ("Glonass", "glo-ops.txt"), ("Galileo", "galileo.txt"),
    ("Beidou", "beidou.txt"), ("WAAS EGNOS MSAS", "sbas.txt"),
    ("Navy Navigation", "nnss.txt"), ("LEO NAV", "musson.txt"),
    ("Space Earth Science", "science.txt"), ("Geodetic", "geodetic.txt"),
    ("Engineering", "engineering.txt"), ("Education", "education.txt"),
    ("Military", "military.txt"), ("Radar Calibration", "radar.txt"),
    ("Other", "other.txt"), ("Small Satellite Lab", "NTNU.txt"),
    ("Geosynchronous", "geo.txt"), ("Starlink", "starlink.txt"),
    ("OneWeb", "oneweb.txt"), ("Active", "Active.txt"),
]

# Group file -> snapshot file, where the names differ.
RENAMED = {
    "last-30-days.txt": "tle-new.txt",
    "globestar.txt": "globalstar.txt",
    "gorizon.txt": "gorizont.txt",
}


def read_sets(path):
    """Three-line sets of a snapshot file as (name, line1, line2) tuples."""
    with open(path, "r", encoding="ascii", newline="") as f:
        lines = [l.rstrip("\r\n") for l in f.read().splitlines()]
    lines = [l for l in lines if l.strip() != ""]
    if len(lines) % 3 != 0:
        raise SystemExit(f"{path}: {len(lines)} lines is not a whole number of sets")
    sets = []
    for i in range(0, len(lines), 3):
        name, l1, l2 = lines[i], lines[i + 1], lines[i + 2]
        if not l1.startswith("1 ") or not l2.startswith("2 "):
            raise SystemExit(f"{path}: set at line {i + 1} is not name, line 1, line 2")
        sets.append((name, l1, l2))
    return sets


def text_of(sets):
    return "".join(f"{n}\r\n{a}\r\n{b}\r\n" for n, a, b in sets)


def main():
    global SRC
    if len(sys.argv) > 1:
        SRC = os.path.abspath(sys.argv[1])
    os.makedirs(OUT, exist_ok=True)
    snapshot = sorted(f for f in os.listdir(SRC) if f.endswith(".txt"))
    used = set()
    qrc = ['<!DOCTYPE RCC>', '<RCC version="1.0">', '  <qresource prefix="/satgroups">']
    for n, (label, fname) in enumerate(GROUPS, start=1):
        if fname == "Active.txt":
            seen, sets = set(), []
            for s in snapshot:
                for rec in read_sets(os.path.join(SRC, s)):
                    num = rec[1][2:7].strip()
                    if num not in seen:
                        seen.add(num)
                        sets.append(rec)
        else:
            src = RENAMED.get(fname, fname)
            path = os.path.join(SRC, src)
            sets = read_sets(path) if os.path.exists(path) else []
            if sets:
                used.add(src)
        with open(os.path.join(OUT, fname), "w", encoding="ascii", newline="") as f:
            f.write(text_of(sets))
        qrc.append(f'    <file alias="SAT{n}">{fname}</file>')
        print(f"SAT{n:<2} {label:<20} {fname:<18} {len(sets):5d} sets")
    qrc += ["  </qresource>", "</RCC>", ""]
    with open(os.path.join(OUT, "satgroups.qrc"), "w", encoding="ascii") as f:
        f.write("\n".join(qrc))
    unused = [s for s in snapshot if s not in used]
    print("snapshot files only in Active:", ", ".join(unused) if unused else "none")
    return 0


if __name__ == "__main__":
    sys.exit(main())
