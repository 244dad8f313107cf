/*
 * Splits command words into options, flags and positional words, and converts option text to
 * numbers and times. The constructor does all the splitting and rejects unknown names, so the
 * accessors only look up stored results. Number and Utc fetch the text through Get, then hand it
 * to ParseNumber and ParseUtc, which can also be called directly. Failures are thrown as
 * UsageError.
 */
#include "cli/args.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "common/appformat.h"

namespace velmora::cli {

Args::Args(const std::vector<std::string>& words, const std::vector<std::string>& known,
           const std::vector<std::string>& flags)
    : flags_(flags) {
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        // A bare "--" and words with a single dash, such as "-5", fail this test and become
        // positional.
        if (w.size() > 2 && w.compare(0, 2, "--") == 0) {
            std::string key = w.substr(2);
            std::string value;
            bool hasInline = false;
            // Only the first '=' splits, so "--a=b=c" gives key "a" and value "b=c".
            if (const size_t eq = key.find('='); eq != std::string::npos) {
                value = key.substr(eq + 1);
                key = key.substr(0, eq);
                hasInline = true;
            }
            // Flags are matched before value options, so a name in both lists acts as a flag and
            // never consumes the next word.
            if (std::find(flags.begin(), flags.end(), key) != flags.end()) {
                if (hasInline) throw UsageError("option --" + key + " takes no value");
                setFlags_.push_back(key);
                continue;
            }
            if (std::find(known.begin(), known.end(), key) == known.end())
                throw UsageError("unknown option --" + key);
            if (!hasInline) {
                if (i + 1 >= words.size()) throw UsageError("option --" + key + " needs a value");
                // The next word is taken whatever it looks like, which lets "--lat -5" work; the
                // increment keeps it from being parsed again.
                value = words[++i];
            }
            // A repeated option overwrites the earlier value.
            values_[key] = value;
        } else {
            positional_.push_back(w);
        }
    }
}

// Set flags are kept apart from values_, so Has and Get do not see them.
bool Args::Flag(const std::string& key) const {
    return std::find(setFlags_.begin(), setFlags_.end(), key) != setFlags_.end();
}

std::optional<std::string> Args::Get(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

std::string Args::Require(const std::string& key) const {
    auto v = Get(key);
    if (!v) throw UsageError("missing option --" + key);
    return *v;
}

double ParseNumber(const std::string& text, const std::string& what) {
    double v = 0;
    if (!AppFormat::TryParseFloat(text, v)) throw UsageError(what + " is not a number: '" + text + "'");
    return v;
}

double Args::Number(const std::string& key, double lo, double hi, std::optional<double> def) const {
    auto v = Get(key);
    if (!v) {
        // The default is returned as given, without the range check.
        if (def) return *def;
        throw UsageError("missing option --" + key);
    }
    const double x = ParseNumber(*v, "--" + key);
    if (x < lo || x > hi) {
        char buf[160];
        std::snprintf(buf, sizeof buf, "--%s must be between %g and %g, got %s", key.c_str(), lo, hi,
                      v->c_str());
        throw UsageError(buf);
    }
    return x;
}

TDateTime ParseUtc(const std::string& text) {
    int y, mo, d, h, mi, s;
    char tail[8] = {0};
    // The tail catches whatever follows the seconds: six conversions mean nothing did, seven are
    // accepted only for "Z". Its width of 7 leaves room for the terminator in tail[8].
    const int n = std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%7s", &y, &mo, &d, &h, &mi, &s, tail);
    const bool tailOk = n == 6 || (n == 7 && std::string(tail) == "Z");
    TDateTime t = 0;
    // sscanf widths are maxima, so "2024-1-1T0:0:0" would match; the length test rejects it.
    // Whether the fields form a real date is left to TryEncodeDateTime.
    if (!tailOk || text.size() < 19 || !TryEncodeDateTime({y, mo, d, h, mi, s, 0}, t))
        throw UsageError("time must be YYYY-MM-DDTHH:MM:SS (UT), got '" + text + "'");
    return t;
}

TDateTime Args::Utc(const std::string& key, std::optional<TDateTime> def) const {
    auto v = Get(key);
    if (!v) {
        if (def) return *def;
        throw UsageError("missing option --" + key);
    }
    return ParseUtc(*v);
}

std::string Num(long double v, int decimals) {
    return AppFormat::Fixed(v, decimals);
}

}  // namespace velmora::cli
