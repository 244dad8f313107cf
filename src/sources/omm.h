#pragma once
// Orbit mean-elements messages (OMM) as the public element-set service
// publishes them: a CSV table whose header names the columns, or a JSON
// array of objects with the same keys. Each record initialises the same
// SGP4 record as the two-line text of the same set (sat::InitElementSet).
// Pure functions, no Qt.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "satellites/catalogue.h"
#include "satellites/elset.h"

namespace velmora::sources {

// Largest catalogue number a record may carry (nine digits).
inline constexpr std::int64_t kMaxCatalogueNumber = 999'999'999;

struct OmmRecord {
    std::string OBJECT_NAME;
    std::string OBJECT_ID;  // launch identifier, e.g. 1998-067A
    std::string EPOCH;      // as written, e.g. 2026-08-06T01:17:37.872384
    sat::Real MEAN_MOTION = 0;        // rev/day
    sat::Real ECCENTRICITY = 0;
    sat::Real INCLINATION = 0;        // degrees
    sat::Real RA_OF_ASC_NODE = 0;     // degrees
    sat::Real ARG_OF_PERICENTER = 0;  // degrees
    sat::Real MEAN_ANOMALY = 0;       // degrees
    int EPHEMERIS_TYPE = 0;
    std::string CLASSIFICATION_TYPE;
    std::int32_t NORAD_CAT_ID = 0;
    std::int64_t ELEMENT_SET_NO = 0;
    std::int64_t REV_AT_EPOCH = 0;
    sat::Real BSTAR = 0;              // 1/Earth radii
    sat::Real MEAN_MOTION_DOT = 0;    // rev/day^2
    sat::Real MEAN_MOTION_DDOT = 0;   // rev/day^3
    // The epoch split up (UT).
    int year = 0, month = 0, day = 0, hour = 0, minute = 0;
    sat::Real second = 0;
};

enum class OmmForm { Csv, Json, Unknown };

// JSON when the first non-blank character is '[' or '{', CSV when the first
// line names the OMM columns, otherwise Unknown (an HTML page, a message).
OmmForm DetectOmmForm(std::string_view text);

struct OmmRead {
    bool ok = false;
    std::string error;  // one line naming the row, when !ok
    std::vector<OmmRecord> records;
};

// CSV: columns found by name in the first non-blank line (extra columns are
// ignored); fields may be quoted ("" for a quote inside); CR LF or LF; blank
// lines skipped. Every row must have as many fields as the header.
OmmRead ReadOmmCsv(std::string_view text);
// JSON: an array of objects (or one object); numbers plain or in strings.
OmmRead ReadOmmJson(std::string_view text);
// Either form, detected.
OmmRead ReadOmm(std::string_view text);

// The mean elements of a record in the units of sat::InitElementSet.
sat::MeanElements OmmMeanElements(const OmmRecord& r);

// Either form as named element sets initialised with the given gravity
// constants. Throws sat::ElementSetError with a one-line reason naming the
// row.
std::vector<sat::NamedElementSet> ReadOmmElementSets(std::string_view text, sat::gravconsttype whichconst);

// Reads either form into initialised satellites (the same records as
// sat::ReadSatellites builds from three-line text). An empty table is a
// successful load of no satellites; the caller decides whether that will do.
sat::SatelliteLoad ReadOmmSatellites(std::string_view text, const sat::LoadControl& control = {});
// The same from a file.
sat::SatelliteLoad ReadOmmSatelliteFile(const std::string& path, const sat::LoadControl& control = {});

// Three-line element sets rewritten as an OMM CSV table in the service's
// column order, every number as written in the two-line text. Throws
// sat::ElementSetError on a text that does not read as three-line sets.
std::string OmmCsvFromThreeLine(std::string_view text);

// The header line of the service's CSV form (no line end).
std::string_view OmmCsvHeader();

}  // namespace velmora::sources
