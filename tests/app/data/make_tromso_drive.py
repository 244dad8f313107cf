#!/usr/bin/env python3
"""Writes tromso_drive.nmea: three minutes of a made-up drive south of
Tromso at 1 Hz as $GPRMC/$GPGGA pairs. 0-59 s heading 20 deg at 14 m/s,
60-89 s standing still, 90-149 s heading 95 deg, 150-179 s heading 150 deg.
The RMC sentence at 120 s carries a wrong checksum (and a position far
away), so a reader that skips it never jumps."""
import math

R = 6371008.8
lat, lon = 69.6210, 18.9120
start = 12 * 3600  # 12:00:00 UTC, 14 Dec 2026


def cs(body):
    x = 0
    for ch in body:
        x ^= ord(ch)
    return "%02X" % x


def dm(value, width):
    a = abs(value)
    d = int(a)
    m = (a - d) * 60
    return "%0*d%07.4f" % (width, d, m)


def hms(t):
    return "%02d%02d%02d.00" % (t // 3600, t // 60 % 60, t % 60)


lines = []
for i in range(180):
    if i < 60:
        course, speed = 20.0, 14.0
    elif i < 90:
        course, speed = 20.0, 0.0
    elif i < 150:
        course, speed = 95.0, 14.0
    else:
        course, speed = 150.0, 14.0
    t = hms(start + i)
    la, lo = dm(lat, 2), dm(lon, 3)
    rmc = "GPRMC,%s,A,%s,N,%s,E,%.1f,%.1f,141226,,,A" % (t, la, lo, speed / 0.514444, course)
    gga = "GPGGA,%s,%s,N,%s,E,1,09,0.9,25.0,M,21.0,M,," % (t, la, lo)
    if i == 120:
        bad = "GPRMC,%s,A,7900.0000,N,01000.0000,E,27.2,95.0,141226,,,A" % t
        lines.append("$%s*%s" % (bad, "00" if cs(bad) != "00" else "01"))
        lines.append("$%s*%s" % (gga, cs(gga)))
    else:
        lines.append("$%s*%s" % (rmc, cs(rmc)))
        lines.append("$%s*%s" % (gga, cs(gga)))
    # One second along the course on a sphere.
    d = speed / R
    c = math.radians(course)
    p1, l1 = math.radians(lat), math.radians(lon)
    p2 = math.asin(math.sin(p1) * math.cos(d) + math.cos(p1) * math.sin(d) * math.cos(c))
    l2 = l1 + math.atan2(math.sin(c) * math.sin(d) * math.cos(p1), math.cos(d) - math.sin(p1) * math.sin(p2))
    lat, lon = math.degrees(p2), math.degrees(l2)

with open("tromso_drive.nmea", "w", newline="\r\n") as f:
    f.write("\n".join(lines) + "\n")
