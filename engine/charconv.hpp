// std::from_chars and std::to_chars for doubles, everywhere: Emscripten's C++
// library (3.1.6) has them for whole numbers only, and this header gives it
// the rest, so the game's number reading and writing compile there unchanged:
// the same shortest round-trip text, the same refusal of anything but one
// number. A file that reads or writes a double with them includes this
// header in place of <charconv> (the web build fails where one does not).
#pragma once

#include <charconv>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>

#if defined(__EMSCRIPTEN__) && defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 170000

namespace std {

// The general format: no leading space or '+', no hexadecimal.
inline from_chars_result from_chars(const char* first, const char* last, double& value) {
    if (first == last || *first == ' ' || *first == '\t' || *first == '\n' || *first == '\r' || *first == '\f' ||
        *first == '\v' || *first == '+')
        return {first, errc::invalid_argument};
    string text(first, last);
    if (text.find_first_of("xX") != string::npos) text.erase(text.find_first_of("xX"));
    errno = 0;
    char* end = nullptr;
    const double v = strtod(text.c_str(), &end);
    if (end == text.c_str()) return {first, errc::invalid_argument};
    const char* stop = first + (end - text.c_str());
    if (errno == ERANGE) return {stop, errc::result_out_of_range};
    value = v;
    return {stop, errc{}};
}

namespace twofold_charconv {

// The shortest printf text with `spec` ("%.*f", "%.*e" or "%.*g") that reads
// back as the value; empty when it does not fit.
inline string shortest(const char* spec, double value, int lowest, int highest) {
    char buf[400];  // a fixed double has at most 309 digits before its point
    for (int precision = lowest; precision <= highest; ++precision) {
        const int n = snprintf(buf, sizeof buf, spec, precision, value);
        if (n < 0 || n >= static_cast<int>(sizeof buf)) return {};
        if (strtod(buf, nullptr) == value) return string(buf, static_cast<size_t>(n));
    }
    return {};
}

inline to_chars_result put(char* first, char* last, const string& text) {
    if (text.empty() || static_cast<ptrdiff_t>(text.size()) > last - first) return {last, errc::value_too_large};
    for (size_t i = 0; i < text.size(); ++i) first[i] = text[i];
    return {first + text.size(), errc{}};
}

}  // namespace twofold_charconv

// The shortest text in the format that reads back as the same value.
inline to_chars_result to_chars(char* first, char* last, double value, chars_format fmt) {
    using namespace twofold_charconv;
    if (fmt == chars_format::fixed) return put(first, last, shortest("%.*f", value, 0, 400));
    if (fmt == chars_format::scientific) return put(first, last, shortest("%.*e", value, 0, 17));
    return put(first, last, shortest("%.*g", value, 1, 17));
}

// Without a format: the shorter of the shortest fixed and the shortest
// scientific text, fixed when both are as long.
inline to_chars_result to_chars(char* first, char* last, double value) {
    using namespace twofold_charconv;
    const string sci = shortest("%.*e", value, 0, 17);
    const string fix = shortest("%.*f", value, 0, 400);
    return put(first, last, !fix.empty() && (sci.empty() || fix.size() <= sci.size()) ? fix : sci);
}

}  // namespace std

#endif
