#pragma once
// Argument helpers shared by the subcommands of velmora-cli. Every failure
// throws UsageError with a one-line message; main prints it and exits 2.

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/datetime.h"

namespace velmora::cli {

struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// "--key value" options and positional words. Flags without a value are
// listed in `flags`; any other "--key" takes the next word as its value.
class Args {
public:
    Args(const std::vector<std::string>& words, const std::vector<std::string>& known,
         const std::vector<std::string>& flags = {});

    bool Has(const std::string& key) const { return values_.count(key) > 0; }
    bool Flag(const std::string& key) const;
    std::optional<std::string> Get(const std::string& key) const;
    std::string Require(const std::string& key) const;
    const std::vector<std::string>& Positional() const { return positional_; }

    // A number in [lo, hi]; `what` names it in the message.
    double Number(const std::string& key, double lo, double hi, std::optional<double> def = {}) const;
    // "YYYY-MM-DDTHH:MM:SS" (UT), optionally with a trailing "Z".
    TDateTime Utc(const std::string& key, std::optional<TDateTime> def = {}) const;

private:
    std::map<std::string, std::string> values_;
    std::vector<std::string> flags_;
    std::vector<std::string> setFlags_;
    std::vector<std::string> positional_;
};

TDateTime ParseUtc(const std::string& text);
double ParseNumber(const std::string& text, const std::string& what);

// Fixed notation with `decimals` digits, C locale.
std::string Num(long double v, int decimals = 6);

}  // namespace velmora::cli
