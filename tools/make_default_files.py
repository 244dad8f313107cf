#!/usr/bin/env python3
"""Writes the four built-in default files of the settings folder into
resources/defaults/ (CR LF line ends), byte for byte as the application
installs them when a file is missing.

    python3 tools/make_default_files.py [output-folder]
"""
import os
import sys
from decimal import Decimal, ROUND_HALF_EVEN

STATIONS = [
    ("My Location", "71.0", "24.0", "0.0", "-6.0"),
    ("Magnetic NP", "80.7", "-72.7", "0.0", "-10.0"),
    ("Magnetic SP", "-80.7", "107.8", "0.0", "-10.0"),
    ("Ny-Alesund", "78.9235", "11.9099", "10.0", "-6.0"),
    ("Longyearbyen", "78.15", "16.04", "520.0", "-6.0"),
    ("Hammerfest", "70.6625", "23.683333", "0.0", "-6.0"),
    ("Andersdalen", "69.49577", "18.996846", "10.0", "-6.0"),
    ("Alta", "69.9508", "23.1994", "0.0", "-6.0"),
    ("Tromso", "69.6622", "18.9419", "100.0", "-6.0"),
    ("Skibotn", "69.34815", "20.36331", "50.0", "-6.0"),
    ("Kirkenes", "69.7269", "30.045", "0.0", "-6.0"),
    ("Kiruna", "67.8558", "20.2253", "528.0", "-6.0"),
    ("Kevo", "69.76", "27.01", "110.0", "-6.0"),
    ("Muonio", "67.958333", "23.683333", "110.0", "-6.0"),
    ("Reykjavik", "64.1265", "-21.8174", "34.0", "-6.0"),
    ("Kangerlussuaq", "67.0009", "-51.0721", "56.0", "-6.0"),
    ("Churchill", "58.7684", "-94.165", "0.0", "-6.0"),
    ("Fairbanks", "65.12", "-147.47", "0.0", "-6.0"),
    ("Troll", "-72.0547", "2.562", "1270.0", "-6.0"),
    ("Amundsen-Scott", "-90.0", "0.0", "2835.0", "-6.0"),
]

# The observatory web server's host is configuration; the pages follow
# "Quicklooks/Orbelin/ALLSKY/TEVL_" + site code + ".html".
CAMERA_PAGE_BASE = "https://www.velmora.example/Quicklooks/Orbelin/ALLSKY/TEVL_"
CAMERAS = [
    ("Longyearbyen", "78.15", "16.04", "LYR"),
    ("Ny-Alesund", "78.9235", "11.9099", "NAL"),
    ("Kevo", "69.76", "27.01", "KEV"),
    ("Muonio", "67.958333", "23.683333", "MUO"),
    ("Skibotn", "69.34815", "20.36331", "SKB"),
]

SETTINGS = [
    "4", "0", "3.0:4:2", "0", "44131.778010:10:6", "44131.452450:10:6",
    "3.0:4:2", "3.0:4:2", "3.0:4:2", "0", "12533", "0", "3", "0", "639",
    "0", "0", "0", "0", "7", "11", "320", "542", "1", "0", "0", "1", "1", "0",
    "DeviceToken",
]

FORECAST_START = Decimal("44131")
FORECAST_KP = [2, 2, 4, 2, 4, 2, 3, 2, 3, 3, 3, 2, 2, 2, 2, 2, 3, 2, 2, 2, 2, 2, 2, 2]


def fixed(value, p, d):
    """fixed(p, d): round to p significant digits, then d decimals; more
    than p integer digits give the exponent form d.dddE+ddd."""
    v = Decimal(value)
    if v == 0:
        return "0." + "0" * d if d else "0"
    exp = v.adjusted()
    q = Decimal(1).scaleb(exp - p + 1)
    r = v.quantize(q, rounding=ROUND_HALF_EVEN)
    if r.adjusted() + 1 > p:
        m = r.scaleb(-r.adjusted())
        mant = format(m.quantize(Decimal(1).scaleb(-(p - 1))), "f")
        return "%sE%s%03d" % (mant, "+" if r.adjusted() >= 0 else "-", abs(r.adjusted()))
    return format(r.quantize(Decimal(1).scaleb(-d), rounding=ROUND_HALF_EVEN), "f")


def default_real(value):
    """The runtime's default real text: a 23-character scientific field."""
    return " %sE+%04d" % (format(Decimal(value).quantize(Decimal("1.00000000000000")), "f"), 0) \
        if 1 <= value < 10 else None


def lines_to_bytes(lines):
    return "".join(line + "\r\n" for line in lines).encode("utf-8")


def stations():
    out = []
    for name, lat, lon, alt, view in STATIONS:
        out += [name, fixed(lat, 10, 6) + " ", fixed(lon, 10, 6) + " ",
                fixed(alt, 4, 1) + " ", fixed(view, 4, 1) + " "]
    return out


def cameras():
    out = []
    for name, lat, lon, code in CAMERAS:
        out += [name, fixed(lat, 10, 6) + " ", fixed(lon, 10, 6) + " ", "0 ",
                CAMERA_PAGE_BASE + code + ".html"]
    return out


def settings():
    out = []
    for entry in SETTINGS:
        if ":" in entry:
            v, p, d = entry.split(":")
            out.append(fixed(v, int(p), int(d)))
        else:
            out.append(entry)
    return out


def forecast():
    out = []
    for i, kp in enumerate(FORECAST_KP):
        out.append(fixed(FORECAST_START + Decimal("0.125") * i, 10, 6))
        out.append(default_real(kp))
    return out


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "resources", "defaults")
    os.makedirs(folder, exist_ok=True)
    files = {
        "VLMRINID.txt": settings(),
        "VLMRLOCA.txt": stations(),
        "VLMRFCST.txt": forecast(),
        "VLMRCAM.txt": cameras(),
    }
    for name, lines in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(lines_to_bytes(lines))


if __name__ == "__main__":
    main()
