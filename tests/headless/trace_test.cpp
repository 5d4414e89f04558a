/*
 * Checks the exact text of the frame trace, from single JSON numbers and strings up to whole
 * lines. The number and string tests call the append helpers alone. The writer tests open a screen
 * of small entities in a Runtime, step it, and compare what TraceWriter::frame returns, which
 * describes the last step. Because a writer remembers things between frames, two of these tests
 * keep one writer through many changes and demand that nothing stale shows.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "game/globals.hpp"
#include "platform/common/trace.hpp"
#include "tests/support/fixture.hpp"

namespace tf {
namespace {

// Layers as a game names them, bottom to top.
enum class Layer { Screen, CellsAndButtons, Slides, Overlays, Fades };

// Starts from an empty string, so the result holds only what the helper appended.
std::string number(double v) {
    std::string s;
    append_json_number(s, v);
    return s;
}

std::string quoted(std::string_view v) {
    std::string s;
    append_json_string(s, v);
    return s;
}

TEST(TraceJson, NumbersPrintWholeValuesWithoutAFraction) {
    struct Case {
        double v;
        const char* text;
    } cases[] = {
        {0, "0"},
        {-0.0, "0"},
        {12, "12"},
        {-2, "-2"},
        {0.13, "0.13"},
        {1.5, "1.5"},
        {100000, "100000"},
        {16.875, "16.875"},
        {0.1 + 0.03 * 13, "0.49"},
        {0.1 + 0.2, "0.30000000000000004"},  // exact, not rounded for show
        {999999999999999, "999999999999999"},
        {1e15, "1e+15"},  // past the whole-number form: shortest exact text
        {-1e300, "-1e+300"},
        {std::nan(""), "null"},
        {std::numeric_limits<double>::infinity(), "null"},
        {-std::numeric_limits<double>::infinity(), "null"},
    };
    for (const Case& c : cases) EXPECT_EQ(number(c.v), c.text) << c.v;
    // Every value is the shortest text that reads back exactly, the very text
    // of std::to_chars: decimals of every length the short form covers and
    // the ones next to them, and values from random bits.
    auto reference = [](double v) {
        // The shortest text of a double needs at most 24 characters, so 64 always suffice and the
        // error code of to_chars can go unread.
        char buf[64];
        return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
    };
    std::vector<double> values;
    // Each k gives four decimals: 13 gives 1.3, 0.13, 0.013 and 0.0013. The values stay within
    // 30000 either way, and that matters for whole ones: up to five digits the plain form is never
    // longer than the exponent form, while for 100000 to_chars would give "1e+05" and the table
    // above wants "100000".
    for (long long k = -300000; k <= 300000; k += 7)
        for (double tens : {10.0, 100.0, 1000.0, 10000.0}) values.push_back(static_cast<double>(k) / tens);
    // Values around 1e12 and up to 4503599627370495.5, which is 2^52 - 0.5, the largest double
    // that still has a fraction. Each comes with its negative and its neighbour towards zero.
    for (double big : {999999999999.5, 999999999999.875, 1e12 + 0.5, 123456789.125, 4503599627370495.5})
        values.insert(values.end(), {big, -big, std::nextafter(big, 0.0)});
    // The fixed seed gives the same values in every run, so a failure can be repeated.
    std::mt19937_64 bits(5);
    for (int i = 0; i < 100000; ++i) {
        const std::uint64_t b = bits();
        double v;
        std::memcpy(&v, &b, sizeof v);
        // NaN and the infinities are left out because the helper writes null for them and to_chars
        // does not.
        if (std::isfinite(v)) values.push_back(v);
        // The shift leaves 53 bits, which a double holds exactly. Scaling by 2^0 down to 2^-39
        // then spreads them over whole and fractional digits; a remainder of 3, for example,
        // divides by 8.
        values.push_back(std::ldexp(static_cast<double>(b >> 11), -static_cast<int>(b % 40)));
    }
    for (double v : values) {
        // Zero is set apart because to_chars keeps the sign of -0.0 and gives "-0", where the
        // helper writes "0".
        const std::string want = v == 0 ? "0" : reference(v);
        // ASSERT stops at the first wrong value, where EXPECT could report hundreds of thousands.
        ASSERT_EQ(number(v), want) << "for the double " << std::hexfloat << v;
        ASSERT_EQ(number(std::nextafter(v, 1e300)), reference(std::nextafter(v, 1e300)));
    }
    // Appending keeps what is already there.
    std::string s = "[";
    append_json_number(s, 7);
    EXPECT_EQ(s, "[7");
}

TEST(TraceJson, StringsEscapeQuotesBackslashesAndControlCharacters) {
    // The input is a string_view so that a case can state its length; read as a C string, the "\0"
    // case would be empty.
    struct Case {
        std::string_view in;
        const char* out;
    } cases[] = {
        {"", "\"\""},
        {"spr_bg3", "\"spr_bg3\""},
        {"a\"b\\\n", "\"a\\\"b\\\\\\n\""},
        {"\r\t", "\"\\r\\t\""},
        {std::string_view("\x01x\x1f", 3), "\"\\u0001x\\u001f\""},
        {std::string_view("\0", 1), "\"\\u0000\""},
        {"3*3 \xc3\x97", "\"3*3 \xc3\x97\""},  // UTF-8 passes through
    };
    for (const Case& c : cases) EXPECT_EQ(quoted(c.in), c.out) << c.in;
}

class probe : public Entity {
public:
    // The number follows the kind in the trace, so a probe made with 3 appears as "probe3".
    TF_KIND("probe")
    explicit probe(int n) : n_(n) {}
    int number() const override { return n_; }
    double a = 1.5, b = -0.0;
    void fields(FieldVisitor& v) override {
        v.field("a", a);
        v.field("b", b);
    }
    void on_draw() override {
        // The fractional frame 2.7 is deliberate: the trace must show it as 2.
        rt().draw_sprite("spr_t", 2.7, x, y, -1, 0.5, 90, Colour{0, 128, 128}, 0.25);
        rt().set_font("fnt_1");
        rt().draw_text(1, 2, "x\"y", Colour{0, 0, 0}, 1);
    }

private:
    int n_;
};

// Overrides nothing, so its trace entry must end after x and y and its kind must carry no number.
class plain : public Entity {
public:
    TF_KIND("plain")
};

TEST(TraceWriter, WritesEveryPartOfAFrameOnOneLine) {
    Runtime rt(test::services());
    rt.add_screen("rm_probe", [](Runtime& r) {
        // The probe lies on a higher layer than the plain entity yet is expected first, so the
        // list of entities does not run from the bottom layer up.
        r.create<probe>(10, 20.5, Layer::Fades, 3);
        r.create<plain>(0, 0, Layer::Overlays);
    });
    rt.open_screen("rm_probe");
    // The two globals set here appear under other names in the trace: score as "nmb" and
    // move_phase as "pnt".
    globals(rt).score = 8;
    globals(rt).move_phase = 12;
    // Sounds asked for before the step belong to the frame it makes, in the order of the calls;
    // the frame after that lists none.
    rt.play("snd_skr");
    rt.loop("snd_bg");
    rt.stop("snd_bg1");
    rt.step({});

    TraceWriter w;
    EXPECT_EQ(w.frame(rt, false),
              "{\"frame\": 1, \"screen\": \"rm_probe\", \"globals\": {\"nmb\": 8, \"pnt\": 12, \"play\": 0, "
              "\"sound\": 0, \"type\": 0, \"type1\": 0, \"type2\": 0, \"word\": 0}, \"entities\": [{\"kind\": "
              "\"probe3\", \"x\": 10, \"y\": 20.5, \"a\": 1.5, \"b\": 0}, {\"kind\": \"plain\", \"x\": 0, \"y\": 0}], "
              "\"sounds\": [{\"play\": \"snd_skr\", \"loop\": false}, {\"play\": \"snd_bg\", \"loop\": true}, "
              "{\"stop\": \"snd_bg1\"}]}\n");
    // No step lies between the two calls, so the frame number stays 1 and only the draws are
    // added.
    EXPECT_EQ(w.frame(rt, true),
              "{\"frame\": 1, \"screen\": \"rm_probe\", \"globals\": {\"nmb\": 8, \"pnt\": 12, \"play\": 0, "
              "\"sound\": 0, \"type\": 0, \"type1\": 0, \"type2\": 0, \"word\": 0}, \"entities\": [{\"kind\": "
              "\"probe3\", \"x\": 10, \"y\": 20.5, \"a\": 1.5, \"b\": 0}, {\"kind\": \"plain\", \"x\": 0, \"y\": 0}], "
              "\"sounds\": [{\"play\": \"snd_skr\", \"loop\": false}, {\"play\": \"snd_bg\", \"loop\": true}, "
              "{\"stop\": \"snd_bg1\"}], \"draws\": [{\"sprite\": \"spr_t\", \"frame\": 2, \"x\": 10, \"y\": 20.5, "
              "\"xscale\": -1, \"yscale\": 0.5, \"rot\": 90, \"colour\": [0, 128, 128], \"alpha\": 0.25}, "
              "{\"text\": \"x\\\"y\", \"font\": \"fnt_1\", \"x\": 1, \"y\": 2, \"colour\": [0, 0, 0], \"alpha\": 1}]}\n");

    // The next frame overwrites the buffer: nothing of the longer frame is left.
    for (Entity* e : rt.live_entities()) rt.remove(e);
    rt.step({});
    // Removing the entities leaves the globals alone, so 8 and 12 are still expected.
    EXPECT_EQ(w.frame(rt, true),
              "{\"frame\": 2, \"screen\": \"rm_probe\", \"globals\": {\"nmb\": 8, \"pnt\": 12, \"play\": 0, "
              "\"sound\": 0, \"type\": 0, \"type1\": 0, \"type2\": 0, \"word\": 0}, \"entities\": [], \"sounds\": [], "
              "\"draws\": []}\n");
}

// The writer keeps the names it met by where their text lies; names whose
// text changed in place (of every length the writer compares differently),
// one that needs escapes and one too long to keep are still written as they
// are in every frame.
class renamer : public Entity {
public:
    TF_KIND("renamer")
    std::vector<std::string> names{"ab", "abcdef", "abcdefghijkl", std::string(30, 'a'), std::string(60, 'a')};
    double v = 1;
    void fields(FieldVisitor& f) override {
        for (const std::string& n : names) f.field(n, v);
        f.field("q\"t", v);
    }
};

TEST(TraceWriter, WritesEveryFieldNameAsItIsInEveryFrame) {
    Runtime rt(test::services());
    rt.add_screen("rm_probe", [](Runtime& r) { r.create<renamer>(0, 0, Layer::Screen); });
    rt.open_screen("rm_probe");
    auto* e = rt.first<renamer>();
    TraceWriter w;
    auto entity = [&] {
        rt.step({});
        // Copies the line, since the writer reuses its buffer for the next frame.
        const std::string line(w.frame(rt, false));
        const auto at = line.find("{\"kind\": \"renamer\"");
        // Cuts out the entity's object up to the first closing brace, which works while no field
        // name holds a brace and no value is an object. If the entity is not found, the whole line
        // comes back so that the failure shows it.
        return at == std::string::npos ? line : line.substr(at, line.find('}', at) - at + 1);
    };
    // Builds the text without the writer. The value passes through int, so v has to stay whole.
    auto expected = [&] {
        std::string s = "{\"kind\": \"renamer\", \"x\": 0, \"y\": 0";
        for (const std::string& n : e->names) s += ", \"" + n + "\": " + std::to_string(int(e->v));
        return s + ", \"q\\\"t\": " + std::to_string(int(e->v)) + "}";
    };
    EXPECT_EQ(entity(), expected());
    EXPECT_EQ(entity(), expected());  // now from the kept names
    for (std::size_t k = 0; k < e->names.size(); ++k) {
        SCOPED_TRACE(e->names[k].size());
        const char* before = e->names[k].data();
        e->names[k].back() = 'z';  // in place: the text stays where it was
        // If the text had moved, the writer would meet a new address and the case under test would
        // not arise.
        ASSERT_EQ(e->names[k].data(), before);
        // The first check changes the last letter and the value together, the second the first
        // letter alone. "ab" thus becomes "az" with value 2, then "yz" with value 2 still, so a
        // name must be noticed even when its value stands still.
        e->v += 1;
        EXPECT_EQ(entity(), expected());
        e->names[k].front() = 'y';
        EXPECT_EQ(entity(), expected());
    }
}

// A writer that wrote the frames before writes each frame exactly as a new
// writer does, whatever changed between them.
class shifty : public Entity {
public:
    TF_KIND("shifty")
    int n = 0;
    int number() const override { return n; }
    double a = 1, b = 2;
    bool extra = false;
    void fields(FieldVisitor& v) override {
        v.field("a", a);
        v.field("b", b);
        if (extra) v.field("c", a);
    }
};

class shift : public Entity {
public:
    // Has the fields, starting values and number of a new shifty, so that at the same position
    // only the kind's name tells the two apart.
    TF_KIND("shift")
    int number() const override { return 0; }
    double a = 1, b = 2;
    void fields(FieldVisitor& v) override {
        v.field("a", a);
        v.field("b", b);
    }
};

TEST(TraceWriter, WritesEveryFrameAsANewWriterWould) {
    Runtime rt(test::services());
    rt.add_screen("rm_probe", [](Runtime& r) {
        r.create<shifty>(1, 2, Layer::Screen);
        r.create<plain>(3, 4, Layer::Screen);
        r.create<shifty>(5, 6, Layer::Screen);
    });
    rt.open_screen("rm_probe");
    TraceWriter kept;
    // The changes run in order on one Runtime and each builds on what the last one left. The zeros
    // and NaN are there because == misleads on them: -0.0 equals 0, and NaN does not equal even
    // itself.
    struct Change {
        const char* what;
        std::function<void(Runtime&)> make;
    } changes[] = {
        {"nothing", [](Runtime&) {}},
        {"x", [](Runtime& r) { r.first<shifty>()->x = 1.5; }},
        {"y", [](Runtime& r) { r.first<shifty>()->y = -7; }},
        {"a field", [](Runtime& r) { r.first<shifty>()->b = 3; }},
        {"a field to -0", [](Runtime& r) { r.first<shifty>()->b = -0.0; }},
        {"a field to 0", [](Runtime& r) { r.first<shifty>()->b = 0; }},
        {"a field to NaN", [](Runtime& r) { r.first<shifty>()->a = std::nan(""); }},
        {"a field more", [](Runtime& r) { r.first<shifty>()->extra = true; }},
        {"a field less", [](Runtime& r) { r.first<shifty>()->extra = false; }},
        {"the number", [](Runtime& r) { r.first<shifty>()->n = 12; }},
        {"the last one's field", [](Runtime& r) { r.find<shifty>()[1]->a = 9; }},
        {"the first gone", [](Runtime& r) { r.remove(r.first<shifty>()); }},
        {"one more", [](Runtime& r) { r.create<shifty>(5, 6, Layer::Screen); }},
        {"a fresh one alone",
         [](Runtime& r) {
             for (Entity* e : r.live_entities()) r.remove(e);
             r.create<shifty>(1, 2, Layer::Screen);
         }},
        {"a kind whose name begins the other's",
         [](Runtime& r) {
             // The shift takes the place of the shifty just made, with equal x, y, a and b. A
             // comparison that stopped at the shorter name would take one for the other.
             for (Entity* e : r.live_entities()) r.remove(e);
             r.create<shift>(1, 2, Layer::Screen);
         }},
        {"another kind in its place",
         [](Runtime& r) {
             for (Entity* e : r.live_entities()) r.remove(e);
             r.create<plain>(1, 2, Layer::Screen);
             r.create<plain>(3, 4, Layer::Screen);
         }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        c.make(rt);
        rt.step({});
        // A new writer for each change has no earlier frame to draw on, so its text serves as the
        // reference.
        TraceWriter fresh;
        const std::string want(fresh.frame(rt, true));
        EXPECT_EQ(kept.frame(rt, true), want);
        EXPECT_EQ(kept.frame(rt, true), want);  // and again, from what it kept
    }
}

}  // namespace
}  // namespace tf
