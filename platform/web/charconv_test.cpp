// The web build's charconv stand-in against the desktop's C++ library: the
// texts below are what libstdc++ writes for these values, and what it reads.
// Built by tools/web.sh --test and run under Node.js by tests/web/run.sh.
#include <cstdio>
#include <string>

#include "engine/charconv.hpp"

namespace {

// Shared by every check below and turned into the exit status at the end of main.
int failures = 0;

// A failed check is printed and counted but does not stop the run, so one run shows all the
// mismatches.
void expect(bool ok, const std::string& what) {
    if (!ok) {
        std::printf("FAIL %s\n", what.c_str());
        ++failures;
    }
}

}  // namespace

int main() {
    // A null fixed text means that only the plain form is checked for that value.
    struct Written {
        double v;
        const char* plain;
        const char* fixed;
    };
    const Written written[] = {
        {0, "0", "0"},
        {2048, "2048", "2048"},
        {2000, "2000", "2000"},
        {10, "10", "10"},
        {100, "100", "100"},
        {0.1, "0.1", "0.1"},
        {1.5, "1.5", "1.5"},
        {-3.25, "-3.25", "-3.25"},
        {1e20, "1e+20", "100000000000000000000"},
        {1e21, "1e+21", "1000000000000000000000"},
        {123456789012.0, "123456789012", "123456789012"},
        {1e15, "1e+15", "1000000000000000"},
        {1e16, "1e+16", "10000000000000000"},
        {1e-7, "1e-07", "0.0000001"},
        {0.0001, "1e-04", "0.0001"},
        {0.00001, "1e-05", "0.00001"},
        {1.0 / 3, "0.3333333333333333", "0.3333333333333333"},
        {123456.789, "123456.789", "123456.789"},
        {5e-324, "5e-324", nullptr},
    };
    for (const Written& w : written) {
        char buf[500];
        auto r = std::to_chars(buf, buf + sizeof buf, w.v);
        // to_chars writes no terminating zero, so the text ends at r.ptr. On an error the message
        // takes an empty range instead, because buf then holds no result to print.
        expect(r.ec == std::errc{} && std::string(buf, r.ptr) == w.plain,
               std::string("plain ") + w.plain + " gave " + std::string(buf, r.ec == std::errc{} ? r.ptr : buf));
        if (!w.fixed) continue;
        r = std::to_chars(buf, buf + sizeof buf, w.v, std::chars_format::fixed);
        expect(r.ec == std::errc{} && std::string(buf, r.ptr) == w.fixed,
               std::string("fixed ") + w.fixed + " gave " + std::string(buf, r.ec == std::errc{} ? r.ptr : buf));
    }
    char small[3];
    // "2048" needs four characters, so a three-byte range must be refused rather than cut short.
    expect(std::to_chars(small, small + sizeof small, 2048.0).ec == std::errc::value_too_large, "2048 in 3 bytes");

    struct Read {
        const char* text;
        std::errc ec;
        int used;  // characters read
        double v;
    };
    // Reading stops at the first character that cannot continue the number: "1e3x" uses 3
    // characters and gives 1000, and "0x10" uses only its "0". "1e999" is well formed but too
    // large, so all 5 characters count as used despite the error.
    const Read read[] = {
        {"12", std::errc{}, 2, 12},       {"-0.5", std::errc{}, 4, -0.5},
        {"1e3x", std::errc{}, 3, 1000},  {"0x10", std::errc{}, 1, 0},
        {" 1", std::errc::invalid_argument, 0, 0}, {"+1", std::errc::invalid_argument, 0, 0},
        {"", std::errc::invalid_argument, 0, 0},   {"abc", std::errc::invalid_argument, 0, 0},
        {"1e999", std::errc::result_out_of_range, 5, 0},
    };
    for (const Read& c : read) {
        double v = 0;
        const std::string text = c.text;
        const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
        // The value is compared only after a successful read; the v of a refused row is just a
        // filler.
        expect(r.ec == c.ec && r.ptr - text.data() == c.used && (c.ec != std::errc{} || v == c.v),
               std::string("read '") + c.text + "'");
    }
    std::printf("charconv: %d failed\n", failures);
    // The status is 1 for any number of failures, since a raw count could wrap to 0 at 256.
    return failures == 0 ? 0 : 1;
}
