#pragma once
// Reading NORAD two-line element sets into initialised SGP4 records, the
// three-line (name, line 1, line 2) group files, and the verification
// layout whose line 2 carries start, stop and step minutes after column 69.

#include <istream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "satellites/sgp4unit.h"

namespace velmora::sat {

struct ElementSetError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Launch identifier from the international designator of line 1
// ("98067A" -> "1998-067A", "23084BE" -> "2023-084BE").
std::string LaunchIdFromDesignator(std::string_view designator);

// Four-digit year of a two-digit epoch year: 57..99 -> 19yy, else 20yy.
int EpochFullYear(int yy);

struct ParsedElementSet {
    ElSetRec SatRec;     // initialised with the chosen gravity constants
    std::string INTCODE; // launch identifier
    Real Period = 0;     // minutes, from the mean motion as read
};

// Mean elements in the units both element-set forms write them in (the
// two-line text and the orbit mean-elements message).
struct MeanElements {
    std::int32_t satnum = 0;
    int epochYear = 2000;     // four-digit year of the epoch
    Real epochDays = 0;       // day of that year with fraction, 1.0 = 1 January 00:00 UT
    Real ndot = 0;            // rev/day^2 as written (half the derivative; kept only)
    Real nddot = 0;           // rev/day^3 as written (kept only)
    Real bstar = 0;           // 1/Earth radii
    Real inclinationDeg = 0, nodeDeg = 0, eccentricity = 0, argPerigeeDeg = 0, meanAnomalyDeg = 0;
    Real revPerDay = 0;       // Kozai mean motion
};

// Builds and initialises the record from mean elements: the one route from
// either form into SGP4. Throws ElementSetError when the mean motion is not
// positive or the epoch day is not a day of the year.
ParsedElementSet InitElementSet(const MeanElements& e, gravconsttype whichconst);

// Parses lines 1 and 2 (only their first 68 characters count; fields that do
// not convert read as 0) and initialises the record. Throws ElementSetError
// when the mean motion reads as 0 or less, which leaves no orbit to compute.
ParsedElementSet ParseElementSet(std::string_view line1, std::string_view line2,
                                 gravconsttype whichconst);

struct NamedElementSet {
    std::string Name;  // the name line as read, trailing blanks kept (CR dropped)
    std::int32_t NORADID = 0;
    std::string INTCODE;
    ElSetRec SatRec;
    Real Period = 0;
};

// Reads consecutive three-line sets to the end of the stream. Blank lines
// between sets are skipped. A partial set at the end or an unusable set
// throws ElementSetError naming the line.
std::vector<NamedElementSet> ReadThreeLineSets(std::istream& in, gravconsttype whichconst);

struct VerificationCase {
    std::string line1, line2;
    Real start = 0, stop = 0, step = 0;  // minutes since epoch
};

// Verification file: '#' lines are comments; each case is a line 1 and a
// line 2 followed (after column 69) by start, stop and step in minutes.
std::vector<VerificationCase> ReadVerificationFile(std::istream& in);

struct VerificationPoint {
    Real tsince = 0;
    Vector r, v;
};

// The state at t = 0 and then from start to stop by step (the last step cut
// to stop), ending before the first time whose propagation reports an error.
struct VerificationRun {
    std::int32_t SatNum = 0;
    std::vector<VerificationPoint> points;
    std::int32_t stopError = 0;  // error that ended the run early, 0 when none
    Real stopTime = 0;
};
VerificationRun RunVerificationCase(const VerificationCase& c, gravconsttype whichconst);

}  // namespace velmora::sat
