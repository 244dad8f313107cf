#pragma once
// Forecast files as the data server publishes them.

#include <string>
#include <vector>

#include "common/appformat.h"
#include "common/datetime.h"

namespace velmora::test {

// 49 lines: 24 pairs of "dd.mm.yyyy hh:nn:ss" and Kp, then a closing line.
inline std::string ServerForecastText(TDateTime start, const std::vector<double>& kp,
                                      const std::string& eol = "\n") {
    std::string s;
    for (int i = 0; i < 24; ++i) {
        s += AppFormat::LongDateTime(start + i * 0.125) + eol;
        s += AppFormat::Fixed(kp[static_cast<size_t>(i) % kp.size()], 2) + eol;
    }
    s += "End of forecast" + eol;
    return s;
}

inline std::vector<double> SampleKp() {
    return {2, 2.33, 4, 2, 4.67, 2, 3, 2, 3, 3.33, 3, 2, 5.33, 6, 2, 2, 3, 2, 2, 2, 9, 2, 2, 0};
}

}  // namespace velmora::test
