// Reading numbers from text: the manifests, scripts and settings files all
// take a number only when the whole text is one finite number.
#pragma once

#include <cmath>
#include <optional>
#include <string_view>

#include "engine/charconv.hpp"

namespace tf {

inline std::optional<double> parse_finite(std::string_view s) {
    double v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc{} || p != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

// The same for a reader that fills its fields in place: sets `out` and
// returns true only for one finite number, else leaves `out` as it was.
inline bool parse_finite(std::string_view s, double& out) {
    const auto v = parse_finite(s);
    if (v) out = *v;
    return v.has_value();
}

}  // namespace tf
