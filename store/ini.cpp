#include "store/ini.hpp"

#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

#include "engine/number.hpp"

namespace tf {
namespace {

constexpr const char* kSpace = " \t\r\f\v";

std::string_view trim(std::string_view s) {
    const auto b = s.find_first_not_of(kSpace);
    if (b == std::string_view::npos) return {};
    const auto e = s.find_last_not_of(kSpace);
    return s.substr(b, e - b + 1);
}

// Where the number of a "key = value" line lies in it, and its value. A
// comment after the value (";" or "#"), spaces and one pair of quotes around
// it are allowed; anything else makes the value no number.
struct NumberSpan {
    std::size_t begin = 0, end = 0;  // the number's text in the line
    std::optional<double> value;
};

NumberSpan number_span(std::string_view raw) {
    NumberSpan out;
    const auto eq = raw.find('=');
    if (eq == std::string_view::npos) return out;
    std::size_t b = eq + 1;
    std::size_t e = raw.find_first_of(";#", b);
    if (e == std::string_view::npos) e = raw.size();
    while (b < e && std::strchr(kSpace, raw[b]) && raw[b] != '\0') ++b;
    while (e > b && std::strchr(kSpace, raw[e - 1]) && raw[e - 1] != '\0') --e;
    if (e - b >= 2 && (raw[b] == '"' || raw[b] == '\'') && raw[e - 1] == raw[b]) {
        ++b;
        --e;
        while (b < e && std::strchr(kSpace, raw[b]) && raw[b] != '\0') ++b;
        while (e > b && std::strchr(kSpace, raw[e - 1]) && raw[e - 1] != '\0') --e;
    }
    out.begin = b;
    out.end = e;
    std::string_view number = raw.substr(b, e - b);
    if (!number.empty() && number.front() == '+') number.remove_prefix(1);  // "+3" is a number to a person
    out.value = parse_finite(number);
    return out;
}

// Whole values as plain digits ("100000", never "1e+05"); any other value as
// the shortest text that reads back as exactly the same double.
std::string format_value(double v) {
    char buf[400];  // the largest double has 309 digits
    const auto r = v == std::floor(v) ? std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed)
                                      : std::to_chars(buf, buf + sizeof buf, v);
    return r.ec == std::errc{} ? std::string(buf, r.ptr) : std::string("0");
}

}  // namespace

IniDocument IniDocument::parse(std::string_view text) {
    IniDocument doc;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {  // UTF-8 byte order mark
        text.remove_prefix(3);
        doc.bom_ = true;
    }
    std::string section;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view raw = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (!raw.empty() && raw.back() == '\r') {
            raw.remove_suffix(1);
            doc.crlf_ = true;
        }
        Line line;
        line.raw = std::string(raw);
        const std::string_view t = trim(raw);
        if (!t.empty() && t.front() == '[' && t.find(']') != std::string_view::npos) {
            section = std::string(trim(t.substr(1, t.find(']') - 1)));
            line.is_header = true;
        } else if (!t.empty() && t.front() != ';' && t.front() != '#' && t.find('=') != std::string_view::npos) {
            line.key = std::string(trim(t.substr(0, t.find('='))));
        }
        line.section = section;
        doc.lines_.push_back(std::move(line));
    }
    return doc;
}

std::optional<double> IniDocument::get(std::string_view section, std::string_view key) const {
    // The first occurrence of a duplicated key is the one that counts.
    for (const Line& l : lines_)
        if (!l.is_header && !l.key.empty() && l.section == section && l.key == key) return number_span(l.raw).value;
    return std::nullopt;
}

void IniDocument::set(std::string_view section, std::string_view key, double value) {
    const std::string number = format_value(value);
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        Line& l = lines_[i];
        if (l.is_header || l.key.empty() || l.section != section || l.key != key) continue;
        const NumberSpan span = number_span(l.raw);
        if (span.value) {
            // Only the number changes: spaces, quotes and a comment stay.
            l.raw.replace(span.begin, span.end - span.begin, number);
            return;
        }
        // What the player wrote there stays, as a comment above the new line.
        Line old;
        old.raw = "; " + std::string(trim(l.raw));
        old.section = l.section;
        l.raw = std::string(key) + "=" + number;
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(i), std::move(old));
        return;
    }
    // A new key goes at the end of the section's first block.
    std::size_t at = lines_.size();
    bool found = false;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].is_header && lines_[i].section == section) {
            found = true;
            at = i + 1;
            while (at < lines_.size() && !lines_[at].is_header) ++at;
            // Keep trailing blank lines after the new key.
            while (at > i + 1 && trim(lines_[at - 1].raw).empty()) --at;
            break;
        }
    }
    if (!found) {
        Line header;
        header.raw = "[" + std::string(section) + "]";
        header.section = std::string(section);
        header.is_header = true;
        lines_.push_back(std::move(header));
        at = lines_.size();
    }
    Line line;
    line.raw = std::string(key) + "=" + number;
    line.section = std::string(section);
    line.key = std::string(key);
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
}

std::string IniDocument::text() const {
    std::string out = bom_ ? "\xEF\xBB\xBF" : "";
    const char* eol = crlf_ ? "\r\n" : "\n";
    for (const Line& l : lines_) {
        out += l.raw;
        out += eol;
    }
    return out;
}

void IniChange::apply(IniDocument& doc) const {
    const std::optional<double> held = doc.get(section, key);
    switch (kind) {
        case Kind::Set: doc.set(section, key, value); break;
        case Kind::Raise:
            if (!held || *held < value) doc.set(section, key, value);
            break;
        case Kind::Add: doc.set(section, key, (held && *held > 0 ? *held : 0) + value); break;
    }
}

}  // namespace tf
