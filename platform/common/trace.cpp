#include "platform/common/trace.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <variant>

#include "engine/charconv.hpp"

namespace tf {
namespace {

// The longest text of one number: "-1.2345678901234567e-308" has 24 characters.
constexpr std::size_t kNumberRoom = 32;

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Whole numbers up to 15 digits; most fields hold flags, tile values and
// positions, which take one to four digits.
char* put_whole(char* p, long long v) {
    if (v < 0 || v >= 10000) return std::to_chars(p, p + kNumberRoom, v).ptr;
    const auto u = static_cast<unsigned>(v);
    if (u < 10) {
        *p = static_cast<char>('0' + u);
        return p + 1;
    }
    if (u < 100) {
        std::memcpy(p, kDigitPairs + 2 * u, 2);
        return p + 2;
    }
    if (u < 1000) {
        *p = static_cast<char>('0' + u / 100);
        std::memcpy(p + 1, kDigitPairs + 2 * (u % 100), 2);
        return p + 3;
    }
    std::memcpy(p, kDigitPairs + 2 * (u / 100), 2);
    std::memcpy(p + 2, kDigitPairs + 2 * (u % 100), 2);
    return p + 4;
}

// m / 10^decimals with its `decimals` digits after the point; m is not 0.
char* put_decimal(char* p, long long m, int decimals) {
    if (m < 0) {
        *p++ = '-';
        m = -m;
    }
    static constexpr long long kTens[] = {1, 10, 100, 1000};
    p = put_whole(p, m / kTens[decimals]);
    *p++ = '.';
    long long fraction = m % kTens[decimals];
    for (int i = decimals - 1; i >= 0; --i) {
        p[i] = static_cast<char>('0' + fraction % 10);
        fraction /= 10;
    }
    return p + decimals;
}

char* put_number(char* p, double v) {
    // The comparison also keeps out not-a-number and the infinities, and the
    // round trip through an integer tests for a whole value without floor().
    if (std::fabs(v) < 1e12) {
        const auto whole = static_cast<long long>(v);
        if (static_cast<double>(whole) == v) return put_whole(p, whole);  // -0 prints as 0
        // One to three decimals (half-unit positions, opacities, a slide's
        // scales): the fewest decimals whose value reads back as exactly v
        // are the shortest exact text, as std::to_chars would write it.
        static constexpr double kTens[] = {10, 100, 1000};
        for (int d = 0; d < 3; ++d) {
            const double m = std::nearbyint(v * kTens[d]);
            if (m / kTens[d] == v) return put_decimal(p, static_cast<long long>(m), d + 1);
        }
    } else if (std::fabs(v) < 1e15) {
        const auto whole = static_cast<long long>(v);
        if (static_cast<double>(whole) == v) return put_whole(p, whole);
    } else if (!std::isfinite(v)) {
        std::memcpy(p, "null", 4);
        return p + 4;
    }
    const auto r = std::to_chars(p, p + kNumberRoom, v);
    return r.ec == std::errc{} ? r.ptr : p;
}

// Characters JSON wants escaped: controls, the quote and the backslash.
constexpr auto kEscape = [] {
    std::array<bool, 256> t{};
    for (int c = 0; c < 0x20; ++c) t[c] = true;
    t['"'] = t['\\'] = true;
    return t;
}();

// Needs 6 bytes of room per character of s.
char* put_escaped(char* p, std::string_view s) {
    for (const char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        if (!kEscape[c]) {
            *p++ = ch;
            continue;
        }
        *p++ = '\\';
        switch (c) {
            case '"': *p++ = '"'; break;
            case '\\': *p++ = '\\'; break;
            case '\n': *p++ = 'n'; break;
            case '\r': *p++ = 'r'; break;
            case '\t': *p++ = 't'; break;
            default: {
                static const char hex[] = "0123456789abcdef";
                *p++ = 'u';
                *p++ = '0';
                *p++ = '0';
                *p++ = hex[c >> 4];
                *p++ = hex[c & 15];
            }
        }
    }
    return p;
}

// Writes into the writer's buffer through a bare pointer; room() makes sure
// the next n bytes exist, growing the buffer only when a frame is longer
// than any before.
using trace_detail::Piece;
constexpr std::size_t kPieces = 1024;  // a power of two

template <class Word>
Word load(const char* p) {
    Word w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// a[0, n) == b[0, n), in a few loads for the short names of fields.
bool same_text(const char* a, const char* b, std::size_t n) {
    if (n >= 8) {
        if (n > 16) return std::memcmp(a, b, n) == 0;
        return load<std::uint64_t>(a) == load<std::uint64_t>(b) &&
               load<std::uint64_t>(a + n - 8) == load<std::uint64_t>(b + n - 8);
    }
    if (n >= 4)
        return load<std::uint32_t>(a) == load<std::uint32_t>(b) &&
               load<std::uint32_t>(a + n - 4) == load<std::uint32_t>(b + n - 4);
    for (std::size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

class Out {
public:
    Out(std::string& buf, std::vector<Piece>& pieces) : buf_(buf), pieces_(pieces) {
        if (buf_.size() < 4096) buf_.resize(4096);
        p_ = buf_.data();
        end_ = p_ + buf_.size();
    }
    void room(std::size_t n) {
        if (static_cast<std::size_t>(end_ - p_) >= n) return;
        const std::size_t used = static_cast<std::size_t>(p_ - buf_.data());
        buf_.resize(std::max(buf_.size() * 2, used + n));
        p_ = buf_.data() + used;
        end_ = buf_.data() + buf_.size();
    }
    // For literal text of the writer's own.
    template <std::size_t N>
    void lit(const char (&s)[N]) {
        room(N - 1);
        std::memcpy(p_, s, N - 1);
        p_ += N - 1;
    }
    void ch(char c) {
        room(1);
        *p_++ = c;
    }
    void number(double v) {
        room(kNumberRoom);
        p_ = put_number(p_, v);
    }
    template <class Int>
    void whole(Int v) {
        room(kNumberRoom);
        p_ = std::to_chars(p_, p_ + kNumberRoom, v).ptr;
    }
    void string(std::string_view s) {
        room(6 * s.size() + 2);
        char* p = p_;
        *p++ = '"';
        p = put_escaped(p, s);
        *p++ = '"';
        p_ = p;
    }
    // `, "name": value`, the comma left out when `comma` is false. (Local
    // pointers: stores through a char pointer could alias the member, which
    // would make the compiler reload it after every byte.)
    void field(std::string_view name, double v, bool comma) {
        room(Piece::kText + kNumberRoom + 6 * name.size() + 6);
        char* p = p_;
        if (const Piece* known = piece(name, 0, ", \"", "\": ")) {
            // Copied at its full size, so that the copy is a few fixed moves.
            const std::size_t skip = comma ? 0 : 2;
            std::memcpy(p, known->text + skip, Piece::kText - 2);
            p += known->length - skip;
        } else {
            if (comma) {
                p[0] = ',';
                p[1] = ' ';
                p += 2;
            }
            *p++ = '"';
            p = put_escaped(p, name);
            p[0] = '"';
            p[1] = ':';
            p[2] = ' ';
            p += 3;
        }
        p_ = put_number(p, v);
    }
    // `{"kind": "` and the kind's name, escaped.
    void kind(std::string_view name) {
        room(Piece::kText + 6 * name.size() + 12);
        char* p = p_;
        if (const Piece* known = piece(name, 1, "{\"kind\": \"", "")) {
            std::memcpy(p, known->text, Piece::kText);
            p += known->length;
        } else {
            std::memcpy(p, "{\"kind\": \"", 10);
            p = put_escaped(p + 10, name);
        }
        p_ = p;
    }
    void colour(Colour c) {
        room(16);
        char* p = p_;
        *p++ = '[';
        p = std::to_chars(p, p + 3, c.r).ptr;
        p[0] = ',';
        p[1] = ' ';
        p = std::to_chars(p + 2, p + 5, c.g).ptr;
        p[0] = ',';
        p[1] = ' ';
        p = std::to_chars(p + 2, p + 5, c.b).ptr;
        *p++ = ']';
        p_ = p;
    }
    std::string_view text() const { return {buf_.data(), static_cast<std::size_t>(p_ - buf_.data())}; }
    std::size_t size() const { return static_cast<std::size_t>(p_ - buf_.data()); }
    void append(std::string_view s) {
        room(s.size());
        std::memcpy(p_, s.data(), s.size());
        p_ += s.size();
    }

private:
    // The piece for name between `before` and `after`, made when first met;
    // null when it does not fit a piece. `tag` tells field and kind pieces of
    // one text apart.
    template <std::size_t B, std::size_t A>
    const Piece* piece(std::string_view name, std::uint8_t tag, const char (&before)[B], const char (&after)[A]) {
        const auto at = reinterpret_cast<std::uintptr_t>(name.data());
        Piece& slot = pieces_[((at >> 3) ^ (at >> 13) ^ tag) & (kPieces - 1)];
        const std::size_t start = B - 1;
        if (slot.at == name.data() && slot.size == name.size() && slot.tag == tag &&
            same_text(slot.text + start, name.data(), name.size()))
            return &slot;
        // Only names that need no escape are kept, so that the check above
        // can compare the name with the piece's text as it is.
        if (start + name.size() + (A - 1) > Piece::kText) return nullptr;
        for (const char ch : name)
            if (kEscape[static_cast<unsigned char>(ch)]) return nullptr;
        slot.at = name.data();
        slot.size = static_cast<std::uint32_t>(name.size());
        slot.tag = tag;
        std::memcpy(slot.text, before, start);
        std::memcpy(slot.text + start, name.data(), name.size());
        std::memcpy(slot.text + start + name.size(), after, A - 1);
        slot.length = static_cast<std::uint8_t>(start + name.size() + (A - 1));
        return &slot;
    }

    std::string& buf_;
    std::vector<Piece>& pieces_;
    char* p_;
    char* end_;
};

using trace_detail::Memo;

std::uint64_t bits(double v) {
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

bool plain_name(std::string_view name) {
    for (const char ch : name)
        if (kEscape[static_cast<unsigned char>(ch)]) return false;
    return true;
}

// Whether an entity's fields are those of its memo, name for name and bit
// for bit.
class SameFields : public FieldVisitor {
public:
    explicit SameFields(const Memo& m) : m_(m) {}
    void field(std::string_view name, double& value) override {
        if (!same_) return;
        if (i_ == m_.fields.size()) {
            same_ = false;
            return;
        }
        const Memo::Field& f = m_.fields[i_++];
        same_ = f.at == name.data() && f.size == name.size() && f.bits == bits(value) &&
                f.offset != std::string::npos && same_text(m_.text.data() + f.offset, name.data(), name.size());
    }
    bool same() const { return same_ && i_ == m_.fields.size(); }

private:
    const Memo& m_;
    std::size_t i_ = 0;
    bool same_ = true;
};

class JsonFields : public FieldVisitor {
public:
    // With a memo, notes every field in it; `start` is where the entity's
    // text begins in the output.
    JsonFields(Out& out, bool comma, Memo* memo = nullptr, std::size_t start = 0)
        : out_(out), comma_(comma), memo_(memo), start_(start) {}
    void field(std::string_view name, double& value) override {
        if (memo_) {
            // The name's text begins after `, "` (or `"` for a first field).
            const std::size_t at = out_.size() + (comma_ ? 3 : 1) - start_;
            memo_->fields.push_back(
                {name.data(), name.size(), plain_name(name) ? at : std::string::npos, bits(value)});
        }
        out_.field(name, value, comma_);
        comma_ = true;
    }

private:
    Out& out_;
    bool comma_;
    Memo* memo_;
    std::size_t start_;
};

void draw(Out& out, const DrawSprite& s) {
    out.lit("{\"sprite\": ");
    out.string(s.sprite);
    out.lit(", \"frame\": ");
    out.whole(s.frame);
    out.lit(", \"x\": ");
    out.number(s.x);
    out.lit(", \"y\": ");
    out.number(s.y);
    out.lit(", \"xscale\": ");
    out.number(s.xscale);
    out.lit(", \"yscale\": ");
    out.number(s.yscale);
    out.lit(", \"rot\": ");
    out.number(s.rot);
    out.lit(", \"colour\": ");
    out.colour(s.colour);
    out.lit(", \"alpha\": ");
    out.number(s.alpha);
    out.ch('}');
}

void draw(Out& out, const DrawText& t) {
    out.lit("{\"text\": ");
    out.string(t.text);
    out.lit(", \"font\": ");
    out.string(t.font);
    out.lit(", \"x\": ");
    out.number(t.x);
    out.lit(", \"y\": ");
    out.number(t.y);
    out.lit(", \"colour\": ");
    out.colour(t.colour);
    out.lit(", \"alpha\": ");
    out.number(t.alpha);
    out.ch('}');
}

}  // namespace

void append_json_number(std::string& out, double v) {
    char buf[kNumberRoom];
    out.append(buf, put_number(buf, v));
}

void append_json_string(std::string& out, std::string_view s) {
    std::string buf(6 * s.size() + 2, '\0');
    char* p = buf.data();
    *p++ = '"';
    p = put_escaped(p, s);
    *p++ = '"';
    out.append(buf.data(), p);
}

TraceWriter::TraceWriter() : pieces_(kPieces) {}

std::string_view TraceWriter::frame(Runtime& rt, bool with_draws, const common::Focus* focus) {
    Out out(buf_, pieces_);
    out.lit("{\"frame\": ");
    out.whole(rt.frame_number());
    out.lit(", \"screen\": ");
    out.string(rt.screen());
    out.lit(", \"globals\": {");
    {
        JsonFields globals(out, false);
        if (GameState* state = rt.game_state()) state->fields(globals);
    }
    out.lit("}, \"entities\": [");
    bool first = true;
    std::size_t k = 0;
    rt.for_each_live([&](Entity& e) {
        if (!first) out.lit(", ");
        first = false;
        if (k == memos_.size()) memos_.emplace_back();  // only while frames grow
        Memo& memo = memos_[k++];
        // Whichever entity it is: the same kind, number, position, field
        // names and values make the same text. The kind's name lies in the
        // text after `{"kind": "`.
        const std::string_view kind = e.kind();
        if (memo.valid && memo.number == e.number() && memo.x == bits(e.x) && memo.y == bits(e.y) &&
            memo.kind_size == kind.size() && same_text(memo.text.data() + 10, kind.data(), kind.size())) {
            SameFields same(memo);
            e.fields(same);
            if (same.same()) {
                out.append(memo.text);
                return;
            }
        }
        const std::size_t start = out.size();
        memo.valid = false;
        memo.fields.clear();
        // The entity's name ("square5"), written without making it.
        out.kind(kind);
        if (e.number() >= 0) out.whole(e.number());
        out.ch('"');
        out.lit(", \"x\": ");
        out.number(e.x);
        out.lit(", \"y\": ");
        out.number(e.y);
        JsonFields fields(out, true, &memo, start);
        e.fields(fields);
        out.ch('}');
        const std::string_view written = out.text().substr(start);
        memo.text.assign(written.data(), written.size());
        memo.number = e.number();
        memo.kind_size = kind.size();
        memo.x = bits(e.x);
        memo.y = bits(e.y);
        memo.valid = plain_name(kind);
    });
    out.lit("], \"sounds\": [");
    first = true;
    for (const auto& s : rt.last_frame().sounds) {
        if (!first) out.lit(", ");
        first = false;
        if (s.kind == SoundCommand::Kind::Play) {
            out.lit("{\"play\": ");
            out.string(s.name);
            if (s.loop) out.lit(", \"loop\": true}");
            else out.lit(", \"loop\": false}");
        } else {
            out.lit("{\"stop\": ");
            out.string(s.name);
            out.ch('}');
        }
    }
    out.ch(']');
    if (focus && focus->shown()) {
        out.lit(", \"focus\": ");
        if (focus->focused()) out.string(focus->focused()->name);
        else out.lit("null");
    }
    if (with_draws) {
        out.lit(", \"draws\": [");
        first = true;
        for (const auto& d : rt.last_frame().draws) {
            if (!first) out.lit(", ");
            first = false;
            std::visit([&](const auto& command) { draw(out, command); }, d);
        }
        out.ch(']');
    }
    out.lit("}\n");
    return out.text();
}

}  // namespace tf
