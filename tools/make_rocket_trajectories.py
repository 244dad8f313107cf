#!/usr/bin/env python3
"""Computes the 17 built-in sounding-rocket trajectories and writes them to
resources/rockets/<RocketName>.txt, and their resource list rockets.qrc
(prefix "/rockets", each file aliased to its RocketName).

No measured trajectories are bundled: every track is an APPROXIMATION, a
drag-free ballistic arc over a spherical rotating Earth (radius 6371 km),
starting at the launch pad with the burn-out velocity and ending where the
arc meets the ground again. For each rocket the launch velocity (speed and
elevation angle, at a fixed launch azimuth) is solved so that the arc
reaches the apogee and the down-range distance listed in ROCKETS.

    python3 tools/make_rocket_trajectories.py [output-folder]

File format, one sample per line, four fixed-width columns padded with
blanks: seconds since launch (13.6), longitude in degrees east (13.4),
latitude in degrees north (13.4), altitude in km (13.7). Between 50 and 100
samples per file, evenly spaced in time, 10 to 240 s apart; the first sample
is the launch, the last the impact.
"""
import math
import os
import sys

R_EARTH = 6371.0           # km, mean radius
MU = 398600.4418           # km^3/s^2
OMEGA = 7.2921150e-5       # rad/s, Earth rotation

# Launch sites: longitude east, latitude north, pad altitude (km).
ANDOYA = (16.0193, 69.2943, 0.0596510)
NY_ALESUND = (11.85, 78.93, 0.0250000)

# RocketName, launch site, apogee km, down-range km, launch azimuth deg,
# basis of the apogee value. "recalled" apogees are values published for
# the mission as remembered by the author of this script (rounded, not
# re-checked against the mission reports); "chosen" apogees are plausible
# values for the vehicle class. Every down-range distance and launch
# azimuth is chosen (north-westward over the sea, as these ranges fly).
ROCKETS = [
    ("CAPER2",    ANDOYA,     750.0,  650.0, 345.0, "chosen"),
    ("CREX1",     ANDOYA,     470.0,  420.0, 340.0, "chosen"),
    ("CREX2",     ANDOYA,     450.0,  480.0, 350.0, "chosen"),
    ("CREX2A",    ANDOYA,     440.0,  470.0, 352.0, "chosen"),
    ("CHI",       ANDOYA,     650.0,  700.0, 345.0, "chosen"),
    ("ICI2",      NY_ALESUND, 330.0,  350.0, 320.0, "recalled"),
    ("ICI3",      NY_ALESUND, 354.0,  380.0, 325.0, "recalled"),
    ("ICI5",      NY_ALESUND, 350.0,  400.0, 330.0, "chosen"),
    ("RENU2",     ANDOYA,     450.0,  450.0, 342.0, "recalled"),
    ("SCIFER2",   ANDOYA,    1470.0, 1300.0, 345.0, "recalled"),
    ("SERSIO",    NY_ALESUND, 780.0,  700.0, 320.0, "chosen"),
    ("SS520",     NY_ALESUND, 1108.0, 1100.0, 330.0, "recalled"),
    ("SS5203",    NY_ALESUND, 740.0,  750.0, 325.0, "recalled"),
    ("TRICE1",    ANDOYA,    1100.0, 1000.0, 348.0, "chosen"),
    ("TRICE2",    ANDOYA,    1050.0,  950.0, 345.0, "chosen"),
    ("VISIONS2A", NY_ALESUND, 800.0,  800.0, 315.0, "chosen"),
    ("VISIONS2B", NY_ALESUND, 600.0,  650.0, 320.0, "chosen"),
]


def unit(lat, lon):
    la, lo = math.radians(lat), math.radians(lon)
    return (math.cos(la) * math.cos(lo), math.cos(la) * math.sin(lo), math.sin(la))


def add(a, b):
    return (a[0] + b[0], a[1] + b[1], a[2] + b[2])


def mul(a, s):
    return (a[0] * s, a[1] * s, a[2] * s)


def norm(a):
    return math.sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2])


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def initial_state(site, speed, elevation, azimuth):
    """Inertial position and velocity at launch (inertial = Earth-fixed at t=0)."""
    lon, lat, h0 = site
    up = unit(lat, lon)
    la, lo = math.radians(lat), math.radians(lon)
    east = (-math.sin(lo), math.cos(lo), 0.0)
    north = (-math.sin(la) * math.cos(lo), -math.sin(la) * math.sin(lo), math.cos(la))
    g, a = math.radians(elevation), math.radians(azimuth)
    v_rel = add(add(mul(east, speed * math.cos(g) * math.sin(a)),
                    mul(north, speed * math.cos(g) * math.cos(a))),
                mul(up, speed * math.sin(g)))
    r0 = mul(up, R_EARTH + h0)
    v0 = add(v_rel, cross((0.0, 0.0, OMEGA), r0))
    return r0, v0


def accel(r):
    d = norm(r)
    return mul(r, -MU / (d * d * d))


def rk4(r, v, dt):
    k1r, k1v = v, accel(r)
    k2r, k2v = add(v, mul(k1v, dt / 2)), accel(add(r, mul(k1r, dt / 2)))
    k3r, k3v = add(v, mul(k2v, dt / 2)), accel(add(r, mul(k2r, dt / 2)))
    k4r, k4v = add(v, mul(k3v, dt)), accel(add(r, mul(k3r, dt)))
    r2 = add(r, mul(add(add(k1r, mul(k2r, 2)), add(mul(k3r, 2), k4r)), dt / 6))
    v2 = add(v, mul(add(add(k1v, mul(k2v, 2)), add(mul(k3v, 2), k4v)), dt / 6))
    return r2, v2


def apogee_radius(r, v):
    energy = 0.5 * norm(v) ** 2 - MU / norm(r)
    a = -MU / (2 * energy)
    h = norm(cross(r, v))
    e = math.sqrt(max(0.0, 1 + 2 * energy * h * h / (MU * MU)))
    return a * (1 + e)


def earth_fixed(r, t):
    """Inertial position at time t into the Earth-fixed frame."""
    c, s = math.cos(OMEGA * t), math.sin(OMEGA * t)
    return (c * r[0] + s * r[1], -s * r[0] + c * r[1], r[2])


def flight_time(r0, v0, dt=0.5):
    """Seconds from launch until the arc comes down to the ground (altitude 0)."""
    r, v, t = r0, v0, 0.0
    climbing = True
    while True:
        r2, v2 = rk4(r, v, dt)
        if climbing and norm(r2) < norm(r):
            climbing = False
        if not climbing and norm(r2) <= R_EARTH:
            h1, h2 = norm(r) - R_EARTH, norm(r2) - R_EARTH
            return t + dt * h1 / (h1 - h2)
        r, v, t = r2, v2, t + dt
        if t > 20000:
            raise RuntimeError("arc does not come down")


def range_km(site, r0, v0):
    t = flight_time(r0, v0)
    r, v = r0, v0
    steps = max(1, int(math.ceil(t / 0.5)))
    dt = t / steps
    for _ in range(steps):
        r, v = rk4(r, v, dt)
    lon, lat, _ = site
    a = unit(lat, lon)
    b = earth_fixed(r, t)
    b = mul(b, 1 / norm(b))
    return R_EARTH * math.acos(max(-1.0, min(1.0, a[0] * b[0] + a[1] * b[1] + a[2] * b[2])))


def solve(site, apogee, distance, azimuth):
    """Speed (km/s) and elevation (deg) that give the apogee and down-range distance."""
    h0 = site[2]
    speed = math.sqrt(2 * MU * (1 / (R_EARTH + h0) - 1 / (R_EARTH + apogee)))
    elevation = 80.0

    def residual(s, e):
        r0, v0 = initial_state(site, s, e, azimuth)
        return (apogee_radius(r0, v0) - R_EARTH - apogee, range_km(site, r0, v0) - distance)

    for _ in range(40):
        f = residual(speed, elevation)
        if abs(f[0]) < 1e-3 and abs(f[1]) < 1e-2:
            return speed, elevation
        ds, de = 1e-4, 1e-3
        fs = residual(speed + ds, elevation)
        fe = residual(speed, elevation + de)
        j = ((fs[0] - f[0]) / ds, (fe[0] - f[0]) / de), ((fs[1] - f[1]) / ds, (fe[1] - f[1]) / de)
        det = j[0][0] * j[1][1] - j[0][1] * j[1][0]
        step_s = (f[0] * j[1][1] - f[1] * j[0][1]) / det
        step_e = (j[0][0] * f[1] - j[1][0] * f[0]) / det
        scale = 1.0
        if abs(step_e) > 5:
            scale = 5 / abs(step_e)
        speed -= scale * step_s
        elevation = min(89.9, max(30.0, elevation - scale * step_e))
    raise RuntimeError("no launch velocity found for apogee %.0f km, range %.0f km" % (apogee, distance))


def geographic(r):
    d = norm(r)
    lat = math.degrees(math.asin(r[2] / d))
    lon = math.degrees(math.atan2(r[1], r[0]))
    return lon, lat, d - R_EARTH


def trajectory(site, speed, elevation, azimuth):
    r0, v0 = initial_state(site, speed, elevation, azimuth)
    total = flight_time(r0, v0)
    count = min(100, max(50, int(total / 10) + 1))
    interval = total / (count - 1)
    sub = max(1, int(math.ceil(interval / 0.5)))
    dt = interval / sub
    lines = []
    r, v = r0, v0
    for k in range(count):
        t = k * interval
        lon, lat, alt = geographic(earth_fixed(r, t))
        if k == 0:
            lon, lat, alt = site
        if k == count - 1:
            alt = 0.0
        lines.append("%13.6f%13.4f%13.4f%13.7f" % (t, lon, lat, max(0.0, alt)))
        for _ in range(sub):
            r, v = rk4(r, v, dt)
    return lines, interval


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "resources", "rockets")
    os.makedirs(out, exist_ok=True)
    qrc = []
    for name, site, apogee, distance, azimuth, basis in ROCKETS:
        speed, elevation = solve(site, apogee, distance, azimuth)
        lines, interval = trajectory(site, speed, elevation, azimuth)
        with open(os.path.join(out, name + ".txt"), "w", newline="\n") as f:
            f.write("\n".join(lines) + "\n")
        top = max(float(l[39:52]) for l in lines)
        qrc.append('    <file alias="%s">%s.txt</file>' % (name, name))
        print("%-10s %-8s apogee %7.1f km (max sample %7.1f)  range %6.1f km  v %.3f km/s  el %.2f deg  "
              "%d lines  %.1f s apart" % (name, basis, apogee, top, distance, speed, elevation, len(lines), interval))
    with open(os.path.join(out, "rockets.qrc"), "w", newline="\n") as f:
        f.write('<!DOCTYPE RCC>\n<RCC version="1.0">\n  <qresource prefix="/rockets">\n')
        f.write("\n".join(qrc) + "\n  </qresource>\n</RCC>\n")


if __name__ == "__main__":
    main()
