// The one reading of a number from text that the manifests, scripts and
// settings files share: a number only when the whole text is one finite
// number.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "engine/number.hpp"

namespace tf {
namespace {

TEST(Number, OnlyAWholeTextOfOneFiniteNumberIsANumber) {
    struct Case {
        std::string_view text;
        bool number;
        double value;
    } cases[] = {
        {"0", true, 0},      {"2048", true, 2048},   {"-3", true, -3},       {"0.55", true, 0.55},
        {"1e3", true, 1000}, {"", false, 0},         {" 1", false, 0},       {"1 ", false, 0},
        {"+1", false, 0},    {"1x", false, 0},       {"0x10", false, 0},     {"inf", false, 0},
        {"nan", false, 0},   {"1e999", false, 0},    {"--1", false, 0},      {"1.2.3", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        const auto got = parse_finite(c.text);
        ASSERT_EQ(got.has_value(), c.number);
        if (c.number) { EXPECT_EQ(*got, c.value); }
        // The in-place form sets its field only for a number.
        double field = 7;
        EXPECT_EQ(parse_finite(c.text, field), c.number);
        EXPECT_EQ(field, c.number ? c.value : 7);
    }
}

}  // namespace
}  // namespace tf
