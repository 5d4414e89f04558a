// Emscripten's C++ library (3.1.6) has std::from_chars and std::to_chars for
// whole numbers only. The web build includes this header before every file,
// so the game's number reading and writing compile there unchanged: the same
// shortest round-trip text, the same refusal of anything but one number.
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

// The shortest text in a format that reads back as the same value: "%g"
// for the plain form and general, "%f" for fixed, "%e" for scientific.
inline to_chars_result to_chars(char* first, char* last, double value, chars_format fmt) {
    const char* spec = fmt == chars_format::fixed ? "%.*f" : fmt == chars_format::scientific ? "%.*e" : "%.*g";
    const int lowest = fmt == chars_format::general ? 1 : 0;
    char buf[400];  // a fixed double has at most 309 digits before its point
    int n = 0;
    for (int precision = lowest; precision <= 17 + (fmt == chars_format::fixed ? 325 : 0); ++precision) {
        n = snprintf(buf, sizeof buf, spec, precision, value);
        if (n < 0 || n >= static_cast<int>(sizeof buf) || strtod(buf, nullptr) == value) break;
    }
    if (n < 0 || n >= static_cast<int>(sizeof buf) || n > last - first) return {last, errc::value_too_large};
    for (int i = 0; i < n; ++i) first[i] = buf[i];
    return {first + n, errc{}};
}

inline to_chars_result to_chars(char* first, char* last, double value) {
    return to_chars(first, last, value, chars_format::general);
}

}  // namespace std

#endif
