#include "store/ini.hpp"

#include <algorithm>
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

// Around a number, a NUL counts as a space: a file padded with zero bytes
// (left so by some file systems after a crash) keeps its last value.
bool blank(char c) { return c == '\0' || std::strchr(kSpace, c); }

NumberSpan number_span(std::string_view raw) {
    NumberSpan out;
    const auto eq = raw.find('=');
    if (eq == std::string_view::npos) return out;
    std::size_t b = eq + 1;
    std::size_t e = raw.find_first_of(";#", b);
    if (e == std::string_view::npos) e = raw.size();
    while (b < e && blank(raw[b])) ++b;
    while (e > b && blank(raw[e - 1])) --e;
    if (e - b >= 2 && (raw[b] == '"' || raw[b] == '\'') && raw[e - 1] == raw[b]) {
        ++b;
        --e;
        while (b < e && blank(raw[b])) ++b;
        while (e > b && blank(raw[e - 1])) --e;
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
    // to_chars writes no terminating NUL; r.ptr marks where the text ends.
    return r.ec == std::errc{} ? std::string(buf, r.ptr) : std::string("0");
}

// Whole counts beyond a double's 53 bits are kept exact: a number of up to
// kMaxExactDigits digits fits this type with room for any sum of two.
__extension__ typedef __int128 Whole;
constexpr double kExactBound = 1e38;

enum class Exactly { Exact, TooLarge, NotWhole };

// The exact value of a file's number (its text, and the double read from
// it): plain digits are taken digit for digit, any other whole number (as
// "1e20") as the double it reads as.
Exactly exact_whole(std::string_view text, double read, Whole& out) {
    std::string_view digits = text;
    const bool negative = !digits.empty() && digits.front() == '-';
    if (negative || (!digits.empty() && digits.front() == '+')) digits.remove_prefix(1);
    if (!digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos) {
        digits.remove_prefix(std::min(digits.find_first_not_of('0'), digits.size()));
        if (digits.size() > static_cast<std::size_t>(kMaxExactDigits)) return Exactly::TooLarge;
        Whole v = 0;
        for (char c : digits) v = v * 10 + (c - '0');
        out = negative ? -v : v;
        return Exactly::Exact;
    }
    if (read != std::floor(read)) return Exactly::NotWhole;
    if (std::fabs(read) >= kExactBound) return Exactly::TooLarge;
    out = static_cast<Whole>(read);
    return Exactly::Exact;
}

std::string whole_text(Whole v) {
    const bool negative = v < 0;
    std::string out;
    do {
        const auto digit = static_cast<int>(v % 10);
        out += static_cast<char>('0' + (negative ? -digit : digit));
        v /= 10;
    } while (v != 0);
    if (negative) out += '-';
    return {out.rbegin(), out.rend()};
}

// A whole amount the game hands over, exactly; false for one that is not.
bool whole_amount(double v, Whole& out) {
    if (v != std::floor(v) || std::fabs(v) >= kExactBound) return false;
    out = static_cast<Whole>(v);
    return true;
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

// UTF-8 text as code points; a byte that starts no sequence becomes U+FFFD.
std::u32string code_points(std::string_view in) {
    std::u32string out;
    for (std::size_t i = 0; i < in.size();) {
        const auto c = static_cast<unsigned char>(in[i]);
        const int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        char32_t cp = 0xFFFD;
        if (n > 0 && i + static_cast<std::size_t>(n) <= in.size()) {
            cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
            for (int k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(in[i + static_cast<std::size_t>(k)]) & 0x3F);
        }
        i += n > 0 ? static_cast<std::size_t>(n) : 1;
        out += cp;
    }
    return out;
}

std::string utf8_to_utf16(std::string_view in, bool big_endian) {
    std::string out;
    const auto put = [&](char32_t u) {
        const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        out += big_endian ? hi : lo;
        out += big_endian ? lo : hi;
    };
    for (char32_t cp : code_points(in)) {
        if (cp >= 0x10000) {
            cp -= 0x10000;
            put(0xD800 + (cp >> 10));
            put(0xDC00 + (cp & 0x3FF));
        } else {
            put(cp);
        }
    }
    return out;
}

// UTF-32 text as UTF-8; a unit that is no code point, or a cut last unit,
// becomes U+FFFD.
std::string utf32_to_utf8(std::string_view in, bool big_endian) {
    std::string out;
    std::size_t i = 0;
    for (; i + 3 < in.size(); i += 4) {
        char32_t u = 0;
        for (int k = 0; k < 4; ++k) {
            const auto b = static_cast<unsigned char>(in[i + static_cast<std::size_t>(big_endian ? k : 3 - k)]);
            u = (u << 8) | b;
        }
        append_utf8(out, u > 0x10FFFF || (u >= 0xD800 && u < 0xE000) ? 0xFFFD : u);
    }
    if (i < in.size()) append_utf8(out, 0xFFFD);
    return out;
}

std::string utf8_to_utf32(std::string_view in, bool big_endian) {
    std::string out;
    for (const char32_t cp : code_points(in))
        for (int k = 0; k < 4; ++k) out += static_cast<char>((cp >> (8 * (big_endian ? 3 - k : k))) & 0xFF);
    return out;
}

// A file of wide characters without a byte order mark, told by its first two
// characters, which in a settings file are plain ASCII (a section's bracket,
// a key, a comment): "[\0t\0" is UTF-16, "[\0\0\0t\0\0\0" UTF-32. Neither
// may end a line: the first line is never changed by a write, so a file read
// as UTF-8 is read so again after the game wrote it (a short one is followed
// by the line end the write gives it).
bool ascii(char c) { return c > 0 && static_cast<unsigned char>(c) < 0x80 && c != '\n' && c != '\r'; }
bool wide_pattern(std::string_view t, std::string_view pattern) {  // 'a' an ASCII byte, '0' a zero byte
    if (t.size() < pattern.size()) return false;
    for (std::size_t i = 0; i < pattern.size(); ++i)
        if (pattern[i] == 'a' ? !ascii(t[i]) : t[i] != '\0') return false;
    return true;
}

}  // namespace

IniDocument IniDocument::parse(std::string_view text) {
    IniDocument doc;
    std::string decoded;
    using namespace std::string_view_literals;
    if (text.substr(0, 4) == "\xFF\xFE\0\0"sv || text.substr(0, 4) == "\0\0\xFE\xFF"sv) {  // UTF-32 with its mark
        const bool big = text[0] == '\0';
        doc.encoding_ = big ? Encoding::Utf32BE : Encoding::Utf32LE;
        doc.bom_ = true;
        decoded = utf32_to_utf8(text.substr(4), big);
        text = decoded;
    } else if (text.substr(0, 2) == "\xFF\xFE" || text.substr(0, 2) == "\xFE\xFF") {  // UTF-16 with its mark
        const bool big = text[0] == '\xFE';
        doc.encoding_ = big ? Encoding::Utf16BE : Encoding::Utf16LE;
        doc.bom_ = true;
        decoded = utf16_to_utf8(text.substr(2), big);
        text = decoded;
    } else if (wide_pattern(text, "a000a000") || wide_pattern(text, "000a000a")) {  // UTF-32 without a mark
        const bool big = text[0] == '\0';
        doc.encoding_ = big ? Encoding::Utf32BE : Encoding::Utf32LE;
        decoded = utf32_to_utf8(text, big);
        text = decoded;
    } else if (wide_pattern(text, "a0a0") || wide_pattern(text, "0a0a")) {  // UTF-16 without a mark
        const bool big = text[0] == '\0';
        doc.encoding_ = big ? Encoding::Utf16BE : Encoding::Utf16LE;
        decoded = utf16_to_utf8(text, big);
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
            if (!eol_seen) doc.eol_ = std::string(text.substr(end, skip));
            eol_seen = true;
        }
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + skip);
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

// Blocks with the same section name act as one, since the lines are matched by section and not by
// position.
std::optional<double> IniDocument::get(std::string_view section, std::string_view key) const {
    // Of a key given twice, the first line that holds a number counts.
    for (const Line& l : lines_)
        if (!l.is_header && !l.key.empty() && same_name(l.section, section) && same_name(l.key, key))
            if (const auto v = number_span(l.raw).value) return v;
    return std::nullopt;
}

std::optional<std::string> IniDocument::number_text(std::string_view section, std::string_view key) const {
    for (const Line& l : lines_)
        if (!l.is_header && !l.key.empty() && same_name(l.section, section) && same_name(l.key, key)) {
            const NumberSpan span = number_span(l.raw);
            if (!span.value) continue;
            std::string_view t = std::string_view(l.raw).substr(span.begin, span.end - span.begin);
            if (!t.empty() && t.front() == '+') t.remove_prefix(1);
            return std::string(t);
        }
    return std::nullopt;
}

void IniDocument::set(std::string_view section, std::string_view key, double value) {
    set_text(section, key, format_value(value));
}

void IniDocument::set_text(std::string_view section, std::string_view key, const std::string& number) {
    std::vector<std::size_t> found;  // the key's lines
    std::optional<std::size_t> numbered;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const Line& l = lines_[i];
        if (l.is_header || l.key.empty() || !same_name(l.section, section) || !same_name(l.key, key)) continue;
        found.push_back(i);
        if (!numbered && number_span(l.raw).value) numbered = i;
    }
    if (!found.empty()) {
        const std::size_t keep = numbered.value_or(found.front());
        // The other lines of the key become comments: none shadows this one.
        for (std::size_t i : found) {
            if (i == keep) continue;
            lines_[i].raw = "; " + std::string(trim(lines_[i].raw));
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
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(keep), std::move(old));
        return;
    }
    // A new key goes at the end of the section's first block.
    std::size_t at = lines_.size();
    bool found_section = false;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].is_header && same_name(lines_[i].section, section)) {
            found_section = true;
            at = i + 1;
            while (at < lines_.size() && !lines_[at].is_header) ++at;
            // Keep trailing blank lines after the new key.
            while (at > i + 1 && trim(lines_[at - 1].raw).empty()) --at;
            break;
        }
    }
    std::string in_section(section);
    if (found_section) {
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
    for (const Line& l : lines_) {
        out += l.raw;
        out += eol_;
    }
    if (encoding_ == Encoding::Utf8) return out;
    using namespace std::string_view_literals;
    const bool big = encoding_ == Encoding::Utf16BE || encoding_ == Encoding::Utf32BE;
    if (encoding_ == Encoding::Utf32LE || encoding_ == Encoding::Utf32BE)
        return std::string(bom_ ? (big ? "\0\0\xFE\xFF"sv : "\xFF\xFE\0\0"sv) : ""sv) + utf8_to_utf32(out, big);
    return std::string(bom_ ? (big ? "\xFE\xFF" : "\xFF\xFE") : "") + utf8_to_utf16(out, big);
}

IniDocument IniDocument::values_only() const {
    // Copied whole first, so the line end, the mark and the encoding carry over.
    IniDocument out = *this;
    out.lines_.clear();
    for (const Line& l : lines_)
        if (l.is_header || (!l.key.empty() && number_span(l.raw).value)) out.lines_.push_back(l);
    return out;
}

bool IniChange::apply(IniDocument& doc) const {
    const std::optional<double> held = doc.get(section, key);
    Whole exact = 0, amount = 0;
    const Exactly how = held ? exact_whole(*doc.number_text(section, key), *held, exact) : Exactly::NotWhole;
    switch (kind) {
        case Kind::Set: doc.set(section, key, value); break;
        case Kind::Raise:
            if (how == Exactly::Exact && whole_amount(value, amount)) {
                if (exact < amount) doc.set(section, key, value);
            } else if (!held || *held < value) {
                doc.set(section, key, value);
            }
            break;
        case Kind::Add: {
            // A count too large to add exactly stays as it is; one as far
            // below 0 counts as 0, as any other below 0 does.
            if (how == Exactly::TooLarge && *held > 0) return false;
            const bool whole = how == Exactly::Exact || how == Exactly::TooLarge;
            if (whole && whole_amount(value, amount)) {
                Whole sum = 0;
                const Whole base = how == Exactly::Exact && exact > 0 ? exact : 0;
                if (__builtin_add_overflow(base, amount, &sum)) return false;
                doc.set_text(section, key, whole_text(sum));
                break;
            }
            doc.set(section, key, (held && *held > 0 ? *held : 0) + value);
            break;
        }
    }
    return true;
}

std::vector<IniChange> fold_changes(const std::vector<IniChange>& changes) {
    // Per key: x -> add(raise(set-or-x, R), A), where the add counts what it
    // meets below 0 (or no number) as 0, as IniChange::Add does.
    struct Folded {
        std::string section, key;
        std::optional<double> set, raise, add;
    };
    std::vector<Folded> keys;
    for (const IniChange& c : changes) {
        auto it = std::find_if(keys.begin(), keys.end(), [&](const Folded& f) {
            return same_name(f.section, c.section) && same_name(f.key, c.key);
        });
        if (it == keys.end()) it = keys.insert(keys.end(), Folded{c.section, c.key, {}, {}, {}});
        Folded& f = *it;
        const auto raise_to = [&](double r) { f.raise = f.raise ? std::max(*f.raise, r) : r; };
        switch (c.kind) {
            case IniChange::Kind::Set: f = Folded{c.section, c.key, c.value, {}, {}}; break;
            case IniChange::Kind::Raise:
                // max(y + A, v) is max(y, v - A) + A, and y + A already counts y below 0 as 0.
                raise_to(f.add ? c.value - *f.add : c.value);
                break;
            case IniChange::Kind::Add:
                // An earlier add of less than 0 may leave the count below 0,
                // which this add counts as 0: a raise to -A before it.
                if (f.add && *f.add < 0) raise_to(-*f.add);
                f.add = (f.add ? *f.add : 0) + c.value;
                break;
        }
    }
    std::vector<IniChange> out;
    for (const Folded& f : keys) {
        if (f.set) out.push_back({IniChange::Kind::Set, f.section, f.key, *f.set});
        if (f.raise) out.push_back({IniChange::Kind::Raise, f.section, f.key, *f.raise});
        if (f.add) out.push_back({IniChange::Kind::Add, f.section, f.key, *f.add});
    }
    return out;
}

}  // namespace tf
