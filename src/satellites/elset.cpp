/*
 * Converts element-set text into initialised SGP4 records and runs verification cases on them.
 * ParseElementSet cuts fixed columns into MeanElements, and InitElementSet checks these, changes
 * units and calls InitPropagator. ReadThreeLineSets applies this to each set of a group stream,
 * while ReadVerificationFile only collects lines and times, which RunVerificationCase later parses
 * and propagates. Unreadable number fields become 0 without an error, so rejection rests on the
 * checks in InitElementSet.
 */
#include "satellites/elset.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "satellites/sgp4ext.h"

namespace velmora::sat {

namespace {

// 1-based inclusive column range of a line, empty where the line is short.
std::string_view Columns(std::string_view line, size_t first, size_t last) {
    // Columns 2 to 7 become substr(1, 6). The test keeps substr from throwing on a short line, and
    // a range that runs past the end is simply cut.
    if (line.size() < first) return {};
    return line.substr(first - 1, last - first + 1);
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

long ToInt(std::string_view text) {
    std::string_view s = Trim(text);
    // from_chars accepts a minus sign but no plus sign, so the plus is removed first.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    long v = 0;
    const auto res = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole field must convert: "12A", an inner blank or an overflow gives 0, not a partial
    // number.
    if (s.empty() || res.ec != std::errc() || res.ptr != s.data() + s.size()) return 0;
    return v;
}

Real ToReal(std::string_view text) {
    const std::string s(Trim(text));
    if (s.empty()) return 0;
    // Plain decimal notation only: digits, one point, a leading sign.
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        const bool ok = (c >= '0' && c <= '9') || c == '.' || (i == 0 && (c == '-' || c == '+'));
        // strtold would also take "nan", "inf", hexadecimal and exponent forms, so these are
        // turned away before it sees them.
        if (!ok) return 0;
    }
    char* end = nullptr;
    const Real v = std::strtold(s.c_str(), &end);
    // Catches what the character test lets through, such as "1.2.3" or a lone sign.
    if (end != s.c_str() + s.size()) return 0;
    return v;
}

// Mantissa with an implied leading decimal point and a power-of-ten exponent.
Real ImpliedExponent(std::string_view mantissa, std::string_view exponent) {
    // The fields "28098" and "-4" give 0.28098 x 10^-4 = 0.000028098. A sign in the mantissa field
    // carries through ToInt.
    return static_cast<Real>(ToInt(mantissa)) / 100000.0L *
           std::pow(10.0L, static_cast<Real>(ToInt(exponent)));
}

constexpr Real kDegToRad = kPi / 180.0L;
constexpr Real kRevPerDayToRadPerMin = 229.1831180523292835L;  // 1440 / 2pi

// Drops column 69, the checksum digit of the standard layout, and whatever follows it. The result
// is a view into the caller's line.
std::string_view Head68(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line.substr(0, std::min<size_t>(line.size(), 68));
}

bool IsBlank(std::string_view line) { return Trim(line).empty(); }

}  // namespace

// A year field that does not convert arrives as 0 and so becomes 2000.
int EpochFullYear(int yy) { return yy > 56 ? 1900 + yy : 2000 + yy; }

std::string LaunchIdFromDesignator(std::string_view designator) {
    const long yy = ToInt(Columns(designator, 1, 2));
    const std::string rest(Columns(designator, 3, 9));
    std::string out;
    // Adding 2000 to the number restores a leading zero: "08" reads as 8 and gives 2008. The other
    // branch can reuse the two characters as they stand.
    if (yy < 57 || yy >= 100)
        out = std::to_string(2000 + yy) + "-" + rest;
    else
        out = "19" + std::string(Columns(designator, 1, 2)) + "-" + rest;
    // The designator field is padded with blanks, which would otherwise end up in the identifier.
    return std::string(Trim(out));
}

ParsedElementSet InitElementSet(const MeanElements& e, gravconsttype whichconst) {
    const GravityConstants& g = GetGravityConstants(whichconst);
    // Revolutions per day become radians per minute: 16 / 229.183 is about 0.0698, and the period
    // further down is 2 pi over that, 90 minutes.
    const Real no = e.revPerDay / kRevPerDayToRadPerMin;
    // Written as a negation so that NaN is rejected too. The check has to come before the negative
    // power and the period division, which need a positive value.
    if (!(no > 0)) {
        throw ElementSetError("element set " + std::to_string(e.satnum) +
                              ": mean motion is not a positive number");
    }
    // The epoch is a day of the year, 1.0 up to the end of day 366.
    if (!(e.epochDays >= 0.0L && e.epochDays < 367.0L)) {
        throw ElementSetError("element set " + std::to_string(e.satnum) +
                              ": epoch day is not a day of the year");
    }

    ParsedElementSet p;
    ElSetRec& rec = p.SatRec;
    // Folds the year into 0..99, even for a negative one, so that it fits the byte: 1998 gives 98.
    rec.EpochYr = static_cast<std::uint8_t>(((e.epochYear % 100) + 100) % 100);
    rec.EpochDays = e.epochDays;
    rec.NDot = e.ndot;
    rec.NDDot = e.nddot;
    const Real inclo = e.inclinationDeg * kDegToRad;
    const Real nodeo = e.nodeDeg * kDegToRad;
    const Real ecco = e.eccentricity;
    const Real argpo = e.argPerigeeDeg * kDegToRad;
    const Real mo = e.meanAnomalyDeg * kDegToRad;

    // Kepler's third law: tumin turns the mean motion into radians per SGP4 time unit, so the axis
    // comes out in Earth radii. Subtracting 1 leaves heights above the surface: an axis of 1.05
    // and eccentricity 0.01 give an apogee of 0.0605 and a perigee of 0.0395.
    rec.a = Power(no * g.tumin, -2.0L / 3.0L);
    rec.Alta = rec.a * (1.0L + ecco) - 1.0L;
    rec.Altp = rec.a * (1.0L - ecco) - 1.0L;

    const DayOfYearDate d = DayOfYearToDate(e.epochYear, rec.EpochDays);
    rec.JDSatEpoch = JulianDayFromDate(d.year, d.month, d.day, d.hour, d.minute, d.second);
    p.Period = kTwoPi / no;

    // The propagator takes its epoch as days from 1949-12-31 00:00 UT, Julian date 2433281.5.
    // JDSatEpoch must therefore be set before this call.
    InitPropagator(whichconst, e.satnum, rec.JDSatEpoch - 2433281.5L, e.bstar, ecco, argpo, inclo, mo, no,
                   nodeo, rec);
    return p;
}

ParsedElementSet ParseElementSet(std::string_view line1In, std::string_view line2In,
                                 gravconsttype whichconst) {
    const std::string_view line1 = Head68(line1In);
    const std::string_view line2 = Head68(line2In);

    MeanElements e;
    e.satnum = static_cast<std::int32_t>(ToInt(Columns(line1, 2, 7)));
    e.epochYear = EpochFullYear(static_cast<int>(ToInt(Columns(line1, 19, 20))));
    e.epochDays = ToReal(Columns(line1, 21, 32));
    e.ndot = ToReal(Columns(line1, 34, 43));
    e.nddot = ImpliedExponent(Columns(line1, 45, 50), Columns(line1, 51, 52));
    e.bstar = ImpliedExponent(Columns(line1, 54, 59), Columns(line1, 60, 61));
    e.inclinationDeg = ToReal(Columns(line2, 9, 16));
    e.nodeDeg = ToReal(Columns(line2, 18, 25));
    // The field has an implied leading decimal point: "0006703" means 0.0006703.
    e.eccentricity = ToReal(Columns(line2, 27, 33)) / 10000000.0L;
    e.argPerigeeDeg = ToReal(Columns(line2, 35, 42));
    e.meanAnomalyDeg = ToReal(Columns(line2, 44, 51));
    e.revPerDay = ToReal(Columns(line2, 53, 63));
    ParsedElementSet p = InitElementSet(e, whichconst);
    // Filled in here because MeanElements carries no designator for InitElementSet to use.
    p.INTCODE = LaunchIdFromDesignator(Columns(line1, 10, 18));
    return p;
}

std::vector<NamedElementSet> ReadThreeLineSets(std::istream& in, gravconsttype whichconst) {
    std::vector<NamedElementSet> out;
    std::string name, l1, l2;
    long lineNo = 0;
    while (std::getline(in, name)) {
        ++lineNo;
        if (!name.empty() && name.back() == '\r') name.pop_back();
        if (IsBlank(name)) continue;
        const long nameLine = lineNo;
        // Throwing also discards the sets read so far, whereas ReadSatellites returns them with
        // its error.
        if (!std::getline(in, l1) || !std::getline(in, l2)) {
            throw ElementSetError("line " + std::to_string(nameLine) +
                                  ": incomplete element set at the end of the file");
        }
        // Both getline calls succeeded, so the count now matches the stream again for the next
        // name line.
        lineNo += 2;
        const std::string_view a = Trim(l1), b = Trim(l2);
        if (a.empty() || a.front() != '1' || b.empty() || b.front() != '2') {
            throw ElementSetError("line " + std::to_string(nameLine) +
                                  ": expected a name line followed by lines 1 and 2");
        }
        ParsedElementSet p = ParseElementSet(l1, l2, whichconst);
        NamedElementSet s;
        s.Name = name;
        s.NORADID = p.SatRec.SatNum;
        s.INTCODE = std::move(p.INTCODE);
        s.SatRec = p.SatRec;
        s.Period = p.Period;
        out.push_back(std::move(s));
    }
    return out;
}

std::vector<VerificationCase> ReadVerificationFile(std::istream& in) {
    std::vector<VerificationCase> out;
    std::string line, pending1;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#' || IsBlank(line)) continue;
        if (line[0] == '1') {
            pending1 = line;
            continue;
        }
        if (line[0] != '2' || pending1.empty()) continue;
        VerificationCase c;
        c.line1 = pending1;
        c.line2 = line.substr(0, std::min<size_t>(line.size(), 69));
        // A line that ends by column 69 gives an empty stream, so the extraction below fails and
        // the case is reported.
        std::istringstream tail(line.size() > 69 ? line.substr(69) : std::string());
        double start = 0, stop = 0, step = 0;
        if (!(tail >> start >> stop >> step)) {
            throw ElementSetError("element set " + std::string(Trim(Columns(line, 3, 7))) +
                                  ": start, stop and step minutes missing after column 69");
        }
        c.start = start;
        c.stop = stop;
        c.step = step;
        out.push_back(std::move(c));
        pending1.clear();
    }
    return out;
}

VerificationRun RunVerificationCase(const VerificationCase& c, gravconsttype whichconst) {
    VerificationRun run;
    const ParsedElementSet p = ParseElementSet(c.line1, c.line2, whichconst);
    // A working copy, because Propagate reports its error code in the record it is given.
    ElSetRec rec = p.SatRec;
    run.SatNum = rec.SatNum;

    VerificationPoint pt;
    Propagate(whichconst, rec, 0.0L, pt.r, pt.v);
    pt.tsince = 0;
    // The point at t = 0 is stored even when its propagation fails; stopError then marks it, and
    // stopTime stays 0.
    run.points.push_back(pt);
    if (rec.Error != 0) {
        run.stopError = rec.Error;
        return run;
    }
    // A zero or negative step would never reach stop in the loop below.
    if (!(c.step > 0)) return run;

    // Time steps are summed in double, as the published listing was made.
    double tsince = static_cast<double>(c.start);
    const double stop = static_cast<double>(c.stop), step = static_cast<double>(c.step);
    // The loop adds the step before propagating, so a non-zero start is moved back by one step to
    // be computed itself. A start of 0 is left alone, since that point is already stored.
    if (std::fabs(tsince) > 1.0e-8) tsince -= step;
    while (tsince < stop) {
        tsince += step;
        // With start 0, stop 1000 and step 400 the times are 400, 800 and 1000. Landing exactly on
        // stop also ends the loop.
        if (tsince > stop) tsince = stop;
        VerificationPoint q;
        q.tsince = tsince;
        if (!Propagate(whichconst, rec, tsince, q.r, q.v)) {
            run.stopError = rec.Error;
            run.stopTime = tsince;
            break;
        }
        run.points.push_back(q);
    }
    return run;
}

}  // namespace velmora::sat
