/*
 * Turns settings text into lines and back, so that a write alters the lines of its own key and
 * leaves the rest as read. parse decodes the text to UTF-8 and tags the lines with their section
 * and key; text joins them again in the original encoding. The values are not stored apart: get
 * and set read the number out of a line's raw text through number_span. IniChange::apply works
 * through get and set, so a recorded change can be replayed on newer content of the same file.
 */
#include "store/ini.hpp"

#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

#include "engine/number.hpp"

namespace tf {
namespace {

// strchr also finds the NUL that ends this string, so the loops in number_span test for '\0'
// apart; otherwise a NUL byte in a file would pass as a space.
constexpr const char* kSpace = " \t\r\f\v";

// The result is a view into s and lives no longer than the text behind it. Text of nothing but
// spaces gives an empty view.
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
    // set() replaces exactly this range. Both stay 0 when the line has no '='.
    std::size_t begin = 0, end = 0;  // the number's text in the line
    std::optional<double> value;
};

// In the line a = "77" ; x the '=' is at 2 and the ';' at 9. Trimming spaces leaves 4 to 8, and
// dropping the quotes leaves begin 5 and end 7, the text 77.
NumberSpan number_span(std::string_view raw) {
    NumberSpan out;
    const auto eq = raw.find('=');
    if (eq == std::string_view::npos) return out;
    std::size_t b = eq + 1;
    // The comment is cut off before quotes are looked at, so a ';' or '#' inside quotes ends the
    // value too.
    std::size_t e = raw.find_first_of(";#", b);
    if (e == std::string_view::npos) e = raw.size();
    while (b < e && std::strchr(kSpace, raw[b]) && raw[b] != '\0') ++b;
    while (e > b && std::strchr(kSpace, raw[e - 1]) && raw[e - 1] != '\0') --e;
    // The length test keeps a lone quote from being taken as both the opening and the closing one.
    if (e - b >= 2 && (raw[b] == '"' || raw[b] == '\'') && raw[e - 1] == raw[b]) {
        ++b;
        --e;
        while (b < e && std::strchr(kSpace, raw[b]) && raw[b] != '\0') ++b;
        while (e > b && std::strchr(kSpace, raw[e - 1]) && raw[e - 1] != '\0') --e;
    }
    // Taken before the plus is dropped, so a rewrite replaces the sign as well: "+3" set to -5
    // becomes "-5", not "+-5".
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
    // to_chars writes no terminating NUL; r.ptr marks where the text ends.
    return r.ec == std::errc{} ? std::string(buf, r.ptr) : std::string("0");
}

}  // namespace

namespace {

// Folds ASCII letters alone, whatever the locale; bytes of other characters must match exactly.
bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // U+20AC gives E2 82 AC: the top 4 bits go into the lead byte, then 6 bits into each byte
        // after it.
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// UTF-16 text (after its mark) as UTF-8; a lone surrogate or an odd last
// byte becomes U+FFFD, so that no line around it changes meaning.
std::string utf16_to_utf8(std::string_view in, bool big_endian) {
    std::string out;
    const auto unit = [&](std::size_t i) {
        const auto a = static_cast<unsigned char>(in[i]), b = static_cast<unsigned char>(in[i + 1]);
        return static_cast<char32_t>(big_endian ? (a << 8 | b) : (b << 8 | a));
    };
    std::size_t i = 0;
    for (; i + 1 < in.size(); i += 2) {
        const char32_t u = unit(i);
        // A pair needs four bytes; the size test keeps unit(i + 2) inside the text.
        if (u >= 0xD800 && u < 0xDC00 && i + 3 < in.size()) {
            const char32_t v = unit(i + 2);
            if (v >= 0xDC00 && v < 0xE000) {
                // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
                append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00));
                // Together with the loop's own step this passes the four bytes of the pair.
                i += 2;
                continue;
            }
        }
        append_utf8(out, u >= 0xD800 && u < 0xE000 ? 0xFFFD : u);
    }
    if (i < in.size()) append_utf8(out, 0xFFFD);
    return out;
}

// The way back for text(), which puts the byte order mark in front itself.
std::string utf8_to_utf16(std::string_view in, bool big_endian) {
    std::string out;
    const auto put = [&](char32_t u) {
        const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        out += big_endian ? hi : lo;
        out += big_endian ? lo : hi;
    };
    for (std::size_t i = 0; i < in.size();) {
        const auto c = static_cast<unsigned char>(in[i]);
        // The lead byte tells the length of the sequence; 0 means that no sequence can start with
        // this byte.
        const int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        // Stays U+FFFD when the lead byte is bad or the sequence runs past the end.
        char32_t cp = 0xFFFD;
        if (n > 0 && i + static_cast<std::size_t>(n) <= in.size()) {
            cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
            for (int k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(in[i + static_cast<std::size_t>(k)]) & 0x3F);
        }
        // A bad lead byte still moves on by one, so the loop ends on any input.
        i += n > 0 ? static_cast<std::size_t>(n) : 1;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            // U+1F600 less 0x10000 is 0xF600: the upper ten bits give D83D, the lower ten DE00.
            put(0xD800 + (cp >> 10));
            put(0xDC00 + (cp & 0x3FF));
        } else {
            put(cp);
        }
    }
    return out;
}

}  // namespace

IniDocument IniDocument::parse(std::string_view text) {
    IniDocument doc;
    std::string decoded;
    if (text.substr(0, 2) == "\xFF\xFE" || text.substr(0, 2) == "\xFE\xFF") {  // UTF-16 with its mark
        const bool big = text[0] == '\xFE';
        doc.encoding_ = big ? Encoding::Utf16BE : Encoding::Utf16LE;
        doc.bom_ = true;
        decoded = utf16_to_utf8(text.substr(2), big);
        // decoded is declared outside this block because text views it until the last line is
        // read.
        text = decoded;
    } else if (text.substr(0, 3) == "\xEF\xBB\xBF") {  // UTF-8 byte order mark
        text.remove_prefix(3);
        doc.bom_ = true;
    }
    std::string section;
    bool eol_seen = false;
    while (!text.empty()) {
        // A line ends at LF, CRLF or a CR alone.
        const auto end = text.find_first_of("\r\n");
        std::string_view raw = text.substr(0, end);
        std::size_t skip = 0;
        if (end != std::string_view::npos) {
            skip = text.substr(end, 2) == "\r\n" ? 2 : 1;
            // text() ends the lines with this one, so a file of mixed line ends comes back with
            // its first kind throughout.
            if (!eol_seen) doc.eol_ = std::string(text.substr(end, skip));
            eol_seen = true;
        }
        // A line end at the very end leaves nothing to read, so it adds no empty line.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + skip);
        Line line;
        line.raw = std::string(raw);
        const std::string_view t = trim(raw);
        // Text behind the ']' is no part of the name but stays in raw. A '[' without a ']' opens
        // no section.
        if (!t.empty() && t.front() == '[' && t.find(']') != std::string_view::npos) {
            section = std::string(trim(t.substr(1, t.find(']') - 1)));
            line.is_header = true;
        } else if (!t.empty() && t.front() != ';' && t.front() != '#' && t.find('=') != std::string_view::npos) {
            line.key = std::string(trim(t.substr(0, t.find('='))));
        }
        // A header carries the section it opens, which is how set() finds the block.
        line.section = section;
        doc.lines_.push_back(std::move(line));
    }
    return doc;
}

// Blocks with the same section name act as one, since the lines are matched by section and not by
// position.
std::optional<double> IniDocument::get(std::string_view section, std::string_view key) const {
    // Of a key given twice, the first line that holds a number counts.
    for (const Line& l : lines_)
        if (!l.is_header && !l.key.empty() && same_name(l.section, section) && same_name(l.key, key))
            if (const auto v = number_span(l.raw).value) return v;
    return std::nullopt;
}

// Handles three cases: the key holds a number, it holds something else, or it is absent. Setting a
// to 9 in the lines a=x, a=5, a=7 leaves "; a=x", "a=9", "; a=7".
void IniDocument::set(std::string_view section, std::string_view key, double value) {
    const std::string number = format_value(value);
    std::vector<std::size_t> found;  // the key's lines
    std::optional<std::size_t> numbered;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const Line& l = lines_[i];
        if (l.is_header || l.key.empty() || !same_name(l.section, section) || !same_name(l.key, key)) continue;
        found.push_back(i);
        if (!numbered && number_span(l.raw).value) numbered = i;
    }
    if (!found.empty()) {
        // The first numbered line is the one get() answers from, so the value stays where it was
        // read.
        const std::size_t keep = numbered.value_or(found.front());
        // The other lines of the key become comments: none shadows this one.
        for (std::size_t i : found) {
            if (i == keep) continue;
            lines_[i].raw = "; " + std::string(trim(lines_[i].raw));
            // Without a key the line is skipped by get() and by later writes, like a comment that
            // was parsed.
            lines_[i].key.clear();
        }
        Line& l = lines_[keep];
        if (numbered) {
            // Only the number changes: spaces, quotes and a comment stay.
            const NumberSpan span = number_span(l.raw);
            l.raw.replace(span.begin, span.end - span.begin, number);
            return;
        }
        // What the player wrote there stays, as a comment above the new line.
        Line old;
        old.raw = "; " + std::string(trim(l.raw));
        old.section = l.section;
        l.raw = l.key + "=" + number;
        // Must come after the last use of l: insert may move the lines and leave that reference
        // dangling. The old text takes index keep and the new line moves below it.
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(keep), std::move(old));
        return;
    }
    // A new key goes at the end of the section's first block.
    std::size_t at = lines_.size();
    bool found_section = false;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].is_header && same_name(lines_[i].section, section)) {
            found_section = true;
            // For [gold], one=5, a blank line and [top], at runs from 1 to 3 and steps back to 2,
            // so the new key lands before the blank line.
            at = i + 1;
            while (at < lines_.size() && !lines_[at].is_header) ++at;
            // Keep trailing blank lines after the new key.
            while (at > i + 1 && trim(lines_[at - 1].raw).empty()) --at;
            break;
        }
    }
    std::string in_section(section);
    if (found_section) {
        // Takes the spelling used in the file. at - 1 is the header itself or a line of its block,
        // so the index is valid.
        in_section = lines_[at - 1].section;
    } else {
        Line header;
        header.raw = "[" + std::string(section) + "]";
        header.section = std::string(section);
        header.is_header = true;
        lines_.push_back(std::move(header));
        at = lines_.size();
    }
    Line line;
    line.raw = std::string(key) + "=" + number;
    line.section = in_section;
    line.key = std::string(key);
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
}

std::string IniDocument::text() const {
    std::string out = bom_ && encoding_ == Encoding::Utf8 ? "\xEF\xBB\xBF" : "";
    // A last line that had no line end gets one here.
    for (const Line& l : lines_) {
        out += l.raw;
        out += eol_;
    }
    if (encoding_ == Encoding::Utf8) return out;
    const bool big = encoding_ == Encoding::Utf16BE;
    // parse() chooses UTF-16 only on seeing its mark, so the mark is written without asking bom_.
    return std::string(big ? "\xFE\xFF" : "\xFF\xFE") + utf8_to_utf16(out, big);
}

IniDocument IniDocument::values_only() const {
    // Copied whole first, so the line end, the mark and the encoding carry over.
    IniDocument out = *this;
    out.lines_.clear();
    for (const Line& l : lines_)
        if (l.is_header || (!l.key.empty() && number_span(l.raw).value)) out.lines_.push_back(l);
    return out;
}

void IniChange::apply(IniDocument& doc) const {
    const std::optional<double> held = doc.get(section, key);
    switch (kind) {
        case Kind::Set: doc.set(section, key, value); break;
        case Kind::Raise:
            // An equal or lower value leaves the text of the line untouched.
            if (!held || *held < value) doc.set(section, key, value);
            break;
        // With -4 held, adding 3 stores 3 and not -1.
        case Kind::Add: doc.set(section, key, (held && *held > 0 ? *held : 0) + value); break;
    }
}

}  // namespace tf
