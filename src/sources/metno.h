#pragma once
// Cloud cover from MET Norway's point forecast ("locationforecast/2.0/
// compact"): the reader of its GeoJSON body, the interpolation between its
// steps (hourly for about 60 h, then 6-hourly), the request path and the
// service's request rules. Pure functions; no Qt.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/datetime.h"

namespace velmora {

struct CloudSample {
    TDateTime Time = 0;  // UT
    double Cover = 0;    // cloud_area_fraction, percent
};

struct CloudSeries {
    TDateTime Updated = 0;             // properties.meta.updated_at, 0 when absent
    std::vector<CloudSample> Samples;  // strictly ascending times
};

struct CloudParse {
    bool ok = false;
    std::string error;
    CloudSeries series;
};

// Rejects a body without properties.timeseries, with times that are not
// strictly ascending, with a cloud value outside 0..100 or that is not
// complete JSON. A step without a cloud value is left out.
CloudParse ParseLocationForecast(std::string_view json);

// Linear between the two steps around t; exact at a step; none before the
// first or after the last step.
std::optional<double> CloudCoverAt(const CloudSeries& s, TDateTime t);

// The series without the steps wholly behind `now` (the step just before
// now stays, for the interpolation); empty when no step lies ahead.
CloudSeries CloudsStillAhead(const CloudSeries& s, TDateTime now);

// "/weatherapi/locationforecast/2.0/compact?lat=69.6622&lon=18.9419&altitude=100":
// coordinates rounded to 4 decimals (the service's rule), altitude in
// whole metres.
std::string LocationForecastPath(double latitude, double longitude, double altitude);

// A station's identity for the once-an-hour rule: its coordinates as sent.
std::string CloudStationKey(double latitude, double longitude);

// The service's rules for one station: at most one request an hour, and
// none before the last answer's Expires (0: none given).
bool CloudFetchDue(TDateTime now, TDateTime lastRequest, TDateTime expires);

// The last answer for one station, as kept on disk between runs and
// station changes: the series with the answer's Expires (0: none) and
// Last-Modified (the header's text, empty: none).
struct KeptClouds {
    std::string Station;  // CloudStationKey
    TDateTime Expires = 0;
    std::string LastModified;
    CloudSeries Series;
};

// The small text file of kept answers, one block per station:
//   station 69.6490,18.9560
//   expires 46370.7361111
//   last_modified Mon, 14 Dec 2026 11:42:10 GMT
//   updated 46370.4
//   clouds 46370.625:87.5 46370.6666667:90 ...
// A block that does not read completely (bad numbers, times not ascending,
// cover outside 0..100, no samples) is left out; the others are kept.
std::string FormatKeptClouds(const std::vector<KeptClouds>& kept);
std::vector<KeptClouds> ParseKeptClouds(std::string_view text);

}  // namespace velmora
