#include "platform/common/clock_seed.hpp"

#include <charconv>

#include "engine/rng.hpp"

namespace tf::common {

std::uint64_t clock_seed(std::uint64_t counter, std::uint64_t wall) {
    std::uint64_t z = counter ^ (wall << 17);
    return splitmix64(z);
}

std::optional<std::uint64_t> parse_seed(std::string_view text) {
    // from_chars alone would take a leading '-' and stop at the first letter.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    std::uint64_t v = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return v;
}

SeedChoice seed_choice(std::string_view variable, const char* value) {
    SeedChoice c;
    if (!value || !*value) return c;
    const std::string_view text(value);
    c.fixed = parse_seed(text);
    if (c.fixed) return c;
    // Shown as given, but short and without control characters, which would
    // garble the terminal.
    std::string shown;
    for (const char ch : text.substr(0, 40)) shown += static_cast<unsigned char>(ch) < 0x20 ? '?' : ch;
    if (text.size() > 40) shown += "...";
    c.mistake = std::string(variable) + " must be a whole number from 0 to 18446744073709551615, not '" + shown + "'";
    return c;
}

}  // namespace tf::common
