// libFuzzer target for the settings parser: any bytes must parse without a
// crash, a write must read back exactly, every other key must keep the value
// it read before the write, a raise never lowers a value and an add adds.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "store/settings.hpp"

namespace {

void require(bool ok) {
    if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 8) return 0;
    // The first eight bytes pick the value written; the rest is the file.
    double value;
    std::memcpy(&value, data, sizeof value);
    const std::string_view text(reinterpret_cast<const char*>(data + 8), size - 8);

    tf::IniDocument doc = tf::IniDocument::parse(text);
    static const char* const sections[] = {"top", "play", "gold", "type", "music", ""};
    static const char* const keys[] = {"one", "two", "3X3", "type", "bgm", ""};
    std::optional<double> before[6][6];
    for (int s = 0; s < 6; ++s)
        for (int k = 0; k < 6; ++k) before[s][k] = doc.get(sections[s], keys[k]);

    if (!(value == value) || value - value != 0) value = 1;  // the game never writes NaN or infinity
    doc.set("top", "one", value);
    const tf::IniDocument again = tf::IniDocument::parse(doc.text());
    const auto back = again.get("top", "one");
    require(back.has_value() && (*back == value));
    for (int s = 0; s < 6; ++s)
        for (int k = 0; k < 6; ++k) {
            if (s == 0 && k == 0) continue;
            require(again.get(sections[s], keys[k]) == before[s][k]);
        }
    // A best raised to any value is at least what it held; coins added to are
    // what they held (0 when none or below 0) plus the amount.
    const std::optional<double> held = again.get("play", "two");
    tf::IniDocument raised = again;
    tf::IniChange{tf::IniChange::Kind::Raise, "play", "two", value}.apply(raised);
    const auto best = tf::IniDocument::parse(raised.text()).get("play", "two");
    require(best.has_value() && *best == (held && *held > value ? *held : value));
    const std::optional<double> coins = again.get("gold", "one");
    const double base = coins && *coins > 0 ? *coins : 0;
    if (base + 1 - base == 1) {  // no rounding at this size
        tf::IniDocument added = again;
        tf::IniChange{tf::IniChange::Kind::Add, "gold", "one", 1}.apply(added);
        require(tf::IniDocument::parse(added.text()).get("gold", "one") == base + 1);
    }
    return 0;
}
