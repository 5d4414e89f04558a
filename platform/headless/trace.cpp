#include "platform/headless/trace.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <variant>

namespace tf {
namespace {

// The longest text of one number: "-1.2345678901234567e-308" has 24 characters.
constexpr std::size_t kNumberRoom = 32;

// Whole numbers up to 15 digits, most of them small.
char* put_whole(char* p, long long v) {
    if (v >= 0 && v < 10) {
        *p = static_cast<char>('0' + v);
        return p + 1;
    }
    return std::to_chars(p, p + kNumberRoom, v).ptr;
}

char* put_number(char* p, double v) {
    // The comparison also keeps out not-a-number and the infinities, and the
    // round trip through an integer tests for a whole value without floor().
    if (std::fabs(v) < 1e15) {
        const auto whole = static_cast<long long>(v);
        if (static_cast<double>(whole) == v) return put_whole(p, whole);  // -0 prints as 0
    } else if (!std::isfinite(v)) {
        std::memcpy(p, "null", 4);
        return p + 4;
    }
    const auto r = std::to_chars(p, p + kNumberRoom, v);
    return r.ec == std::errc{} ? r.ptr : p;
}

// Needs 6 bytes of room per character of s.
char* put_escaped(char* p, std::string_view s) {
    // Names and texts rarely hold anything to escape: copy them whole.
    std::size_t plain = 0;
    while (plain < s.size() && static_cast<unsigned char>(s[plain]) >= 0x20 && s[plain] != '"' && s[plain] != '\\')
        ++plain;
    std::memcpy(p, s.data(), plain);
    p += plain;
    for (const char ch : s.substr(plain)) {
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 0x20 && c != '"' && c != '\\') {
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
class Out {
public:
    explicit Out(std::string& buf) : buf_(buf) {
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
    void escaped(std::string_view s) {
        room(6 * s.size());
        p_ = put_escaped(p_, s);
    }
    void string(std::string_view s) {
        room(6 * s.size() + 2);
        char* p = p_;
        *p++ = '"';
        p = put_escaped(p, s);
        *p++ = '"';
        p_ = p;
    }
    // `, "name": value`, the comma left out when `comma` is false. (A local
    // pointer: stores through a char pointer could alias the member, which
    // would make the compiler reload it after every byte.)
    void field(std::string_view name, double v, bool comma) {
        room(6 * name.size() + 6 + kNumberRoom);
        char* p = p_;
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
        p_ = put_number(p + 3, v);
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

private:
    std::string& buf_;
    char* p_;
    char* end_;
};

class JsonFields : public FieldVisitor {
public:
    JsonFields(Out& out, bool comma) : out_(out), comma_(comma) {}
    void field(std::string_view name, double& value) override {
        out_.field(name, value, comma_);
        comma_ = true;
    }

private:
    Out& out_;
    bool comma_;
};

void draw(Out& out, const DrawSprite& s) {
    out.lit("{\"sprite\": ");
    out.string(s.sprite);
    out.lit(", \"frame\": ");
    out.whole(s.frame);
    out.field("x", s.x, true);
    out.field("y", s.y, true);
    out.field("xscale", s.xscale, true);
    out.field("yscale", s.yscale, true);
    out.field("rot", s.rot, true);
    out.lit(", \"colour\": ");
    out.colour(s.colour);
    out.field("alpha", s.alpha, true);
    out.ch('}');
}

void draw(Out& out, const DrawText& t) {
    out.lit("{\"text\": ");
    out.string(t.text);
    out.lit(", \"font\": ");
    out.string(t.font);
    out.field("x", t.x, true);
    out.field("y", t.y, true);
    out.lit(", \"colour\": ");
    out.colour(t.colour);
    out.field("alpha", t.alpha, true);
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

std::string_view TraceWriter::frame(Runtime& rt, bool with_draws) {
    Out out(buf_);
    out.lit("{\"frame\": ");
    out.whole(rt.frame_number());
    out.lit(", \"screen\": ");
    out.string(rt.screen());
    out.lit(", \"globals\": {");
    {
        JsonFields globals(out, false);
        rt.g.fields(globals);
    }
    out.lit("}, \"entities\": [");
    bool first = true;
    rt.for_each_live([&](Entity& e) {
        if (!first) out.lit(", ");
        first = false;
        // The entity's name ("square5"), written without making it.
        out.lit("{\"kind\": \"");
        out.escaped(e.kind());
        if (e.number() >= 0) out.whole(e.number());
        out.ch('"');
        out.field("x", e.x, true);
        out.field("y", e.y, true);
        JsonFields fields(out, true);
        e.fields(fields);
        out.ch('}');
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
