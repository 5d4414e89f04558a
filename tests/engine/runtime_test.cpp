#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/runtime.hpp"
#include "tests/support/fixture.hpp"

namespace tf {
namespace {

// Layers as a game names them, bottom to top.
enum class Layer { Screen, CellsAndButtons, Slides, Overlays, Fades };

// A log shared by the probe entities of one test.
std::vector<std::string>* g_log = nullptr;
void note(const std::string& s) { g_log->push_back(s); }

class probe : public Entity {
public:
    TF_KIND("probe")
    explicit probe(std::string t) : tag(std::move(t)) {}
    std::string tag;
    double updates = 0;
    std::function<void(probe&)> act;  // runs inside the update
    void on_create() override { note("create " + tag); }
    void on_update() override {
        ++updates;
        note("update " + tag);
        if (act) act(*this);
    }
    void on_draw() override { note("draw " + tag); }
};

class other : public Entity {
public:
    TF_KIND("other")
};

// A game's state as a game defines it.
struct counters : GameState {
    double score = 0;
};
struct other_counters : GameState {
    double score = 0;
};

Services services() { return test::services(42, {{"box", SpriteInfo{2, 100, 50, 50, 25}}}); }

class RuntimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_log = &log;
        rt.add_screen("one", [](Runtime& r) { r.create<probe>(0, 0, Layer::Screen, "a"); });
        rt.add_screen("two", [](Runtime& r) { r.create<probe>(0, 0, Layer::Screen, "z"); });
    }
    void TearDown() override { g_log = nullptr; }
    std::vector<std::string> log;
    Runtime rt{services()};
};

TEST_F(RuntimeTest, CreationStepRunsBeforeCreateReturnsAndFirstUpdateIsNextFrame) {
    rt.open_screen("one");
    probe* made = nullptr;
    rt.first<probe>()->act = [&](probe& self) {
        if (!made) {
            made = self.rt().create<probe>(5, 6, Layer::CellsAndButtons, "b");
            note(made->tag == "b" ? "returned" : "?");
        }
    };
    rt.step({});
    EXPECT_EQ(log, (std::vector<std::string>{"create a", "update a", "create b", "returned", "draw a", "draw b"}));
    EXPECT_EQ(made->updates, 0);
    EXPECT_EQ(made->x, 5);
    EXPECT_EQ(made->y, 6);
    rt.step({});
    EXPECT_EQ(made->updates, 1);
}

TEST_F(RuntimeTest, RemovalIsSeenAtOnceAndTheEntityRunsNoMoreSteps) {
    rt.open_screen("one");
    probe* a = rt.first<probe>();
    probe* b = rt.create<probe>(0, 0, Layer::CellsAndButtons, "b");
    rt.create<other>(0, 0, Layer::CellsAndButtons);
    EXPECT_TRUE(rt.exists<other>());
    a->act = [&](probe& self) {
        other* o = self.rt().first<other>();
        if (o) self.rt().remove(o);
        self.rt().remove(b);  // b comes later in the order: it must not update this frame
        note(self.rt().exists<other>() ? "still there" : "gone");
    };
    log.clear();
    rt.step({});
    EXPECT_EQ(log, (std::vector<std::string>{"update a", "gone", "draw a"}));
    EXPECT_FALSE(rt.exists<other>());
    EXPECT_EQ(rt.find<probe>().size(), 1u);
}

TEST_F(RuntimeTest, AnEntityRemovingItselfStopsBeingFound) {
    rt.open_screen("one");
    rt.first<probe>()->act = [](probe& self) { self.rt().remove(&self); };
    rt.step({});
    EXPECT_FALSE(rt.exists<probe>());
    EXPECT_TRUE(rt.live_entities().empty());
}

TEST_F(RuntimeTest, OpeningAScreenTakesEffectAfterTheCurrentUpdate) {
    rt.open_screen("one");
    rt.create<probe>(0, 0, Layer::CellsAndButtons, "b");
    rt.state<counters>().score = 77;
    rt.first<probe>()->act = [](probe& self) {
        self.rt().open_screen("two");
        note("after open");  // the rest of this update still runs
    };
    log.clear();
    rt.step({});
    // b never updates; the new screen's entity is created and drawn, not updated.
    EXPECT_EQ(log, (std::vector<std::string>{"update a", "after open", "create z", "draw z"}));
    EXPECT_EQ(rt.screen(), "two");
    ASSERT_EQ(rt.find<probe>().size(), 1u);
    EXPECT_EQ(rt.first<probe>()->tag, "z");
    EXPECT_EQ(rt.state<counters>().score, 77);  // the game's state survives
}

// The game's state is one object, made at the first ask; a state of another
// type is refused instead of being read as the first one.
TEST_F(RuntimeTest, TheGameStateIsOneObjectOfOneType) {
    EXPECT_EQ(rt.game_state(), nullptr);
    counters& c = rt.state<counters>();
    EXPECT_EQ(rt.game_state(), &c);
    c.score = 5;
    const Runtime& seen = rt;
    EXPECT_EQ(&seen.state<counters>(), &c);
    EXPECT_THROW(rt.state<other_counters>(), std::logic_error);
    EXPECT_EQ(rt.state<counters>().score, 5);
}

TEST_F(RuntimeTest, ReopeningTheSameScreenStartsItAfresh) {
    rt.open_screen("one");
    probe* old = rt.first<probe>();
    old->act = [](probe& self) { self.rt().open_screen("one"); };
    rt.step({});
    ASSERT_EQ(rt.find<probe>().size(), 1u);
    EXPECT_EQ(rt.first<probe>()->updates, 0);
}

TEST_F(RuntimeTest, UpdatesRunInCreationOrderOrReversed) {
    rt.open_screen("one");
    rt.create<probe>(0, 0, Layer::CellsAndButtons, "b");
    rt.create<probe>(0, 0, Layer::Screen, "c");
    for (bool reverse : {false, true}) {
        SCOPED_TRACE(reverse ? "reverse" : "forward");
        rt.set_reverse_updates(reverse);
        log.clear();
        rt.step({});
        std::vector<std::string> updates(log.begin(), log.begin() + 3);
        if (reverse)
            EXPECT_EQ(updates, (std::vector<std::string>{"update c", "update b", "update a"}));
        else
            EXPECT_EQ(updates, (std::vector<std::string>{"update a", "update b", "update c"}));
    }
}

TEST_F(RuntimeTest, DrawsRunByLayerThenCreationOrder) {
    rt.open_screen("one");  // a on "screen"
    rt.create<probe>(0, 0, Layer::Fades, "fade");
    rt.create<probe>(0, 0, Layer::Overlays, "effect");
    rt.create<probe>(0, 0, Layer::Slides, "slide");
    rt.create<probe>(0, 0, Layer::CellsAndButtons, "cell");
    rt.create<probe>(0, 0, Layer::Screen, "panel");
    log.clear();
    rt.step({});
    std::vector<std::string> draws;
    for (auto& s : log)
        if (s.rfind("draw ", 0) == 0) draws.push_back(s.substr(5));
    EXPECT_EQ(draws, (std::vector<std::string>{"a", "panel", "cell", "slide", "effect", "fade"}));
}

// A layer is one of the game's enumerators, so a misspelt one does not
// compile; text is no layer at all.
static_assert(!std::is_constructible_v<DrawLayer, const char*>);
static_assert(!std::is_constructible_v<DrawLayer, std::string_view>);
static_assert(!std::is_constructible_v<DrawLayer, int>);
static_assert(std::is_constructible_v<DrawLayer, Layer>);

TEST_F(RuntimeTest, UnknownScreenIsRefused) { EXPECT_THROW(rt.open_screen("rm_nowhere"), std::invalid_argument); }

TEST_F(RuntimeTest, SoundsAndDrawsBelongToTheFrameThatMadeThem) {
    rt.open_screen("one");
    rt.loop("snd_bg");  // made between frames: reported with the next one
    rt.first<probe>()->act = [](probe& self) {
        if (self.updates == 1) {
            self.rt().play("snd_skr");
            self.rt().stop("snd_bg");
        }
    };
    const FrameOutput& f1 = rt.step({});
    ASSERT_EQ(f1.sounds.size(), 3u);
    EXPECT_EQ(f1.sounds[0], (SoundCommand{SoundCommand::Kind::Play, "snd_bg", true}));
    EXPECT_EQ(f1.sounds[1], (SoundCommand{SoundCommand::Kind::Play, "snd_skr", false}));
    EXPECT_EQ(f1.sounds[2], (SoundCommand{SoundCommand::Kind::Stop, "snd_bg", false}));
    EXPECT_TRUE(rt.step({}).sounds.empty());
}

// Draw commands do not copy sprite names; whatever text a name was drawn
// from, the command keeps naming that sprite after the text changes or goes.
TEST_F(RuntimeTest, DrawnSpriteNamesOutliveAndIgnoreTheTextTheyCameFrom) {
    rt.open_screen("one");
    auto* e = rt.create<other>(0, 0, Layer::CellsAndButtons);
    auto names = [](const FrameOutput& f) {
        std::vector<std::string> out;
        for (const auto& d : f.draws)
            if (const auto* s = std::get_if<DrawSprite>(&d)) out.emplace_back(s->sprite);
        return out;
    };
    e->sprite = "spr_aa";
    rt.first<probe>()->act = [e](probe& self) {
        // One buffer, two names of one length, in one frame.
        char buf[] = "spr_x1";
        self.rt().draw_sprite(buf, 0, 0, 0);
        buf[5] = '2';
        self.rt().draw_sprite(buf, 0, 0, 0);
        e->draw_self();
    };
    EXPECT_EQ(names(rt.step({})), (std::vector<std::string>{"spr_x1", "spr_x2", "spr_aa"}));
    e->sprite[4] = 'b';  // same place, same length, other text
    e->sprite[5] = 'b';
    const FrameOutput kept = rt.step({});
    EXPECT_EQ(names(kept), (std::vector<std::string>{"spr_x1", "spr_x2", "spr_bb"}));
    rt.first<probe>()->act = nullptr;
    rt.remove(e);  // gone at the end of the next frame
    rt.step({});
    EXPECT_EQ(names(kept), (std::vector<std::string>{"spr_x1", "spr_x2", "spr_bb"}));
}

TEST_F(RuntimeTest, CurrentFontStaysUntilChanged) {
    rt.open_screen("one");
    rt.first<probe>()->act = [](probe& self) {
        if (self.updates == 1) self.rt().set_font("fnt_5");
    };
    rt.step({});
    rt.draw_text(1, 2, "x");
    rt.step({});
    EXPECT_EQ(rt.font(), "fnt_5");
}

// A draw by named fields makes the command the positional form makes, each
// field in its place and every left-out field at its default.
TEST_F(RuntimeTest, NamedDrawFieldsLandWhereThePositionalOnesDo) {
    rt.open_screen("one");
    rt.first<probe>()->act = [](probe& self) {
        Runtime& r = self.rt();
        r.draw({.sprite = "box", .x = 3, .y = 4});
        r.draw_sprite("box", 0, 3, 4);
        r.draw({.sprite = "box", .frame = 1.7, .x = -3, .y = 9, .xscale = -1, .yscale = 0.5, .rot = 90,
                .colour = Colour{0, 128, 128}, .alpha = 0.25});
        r.draw_sprite("box", 1.7, -3, 9, -1, 0.5, 90, Colour{0, 128, 128}, 0.25);
        r.draw({.sprite = "box", .x = 1, .y = 2, .yscale = 2, .alpha = 0.5});
        r.draw_sprite("box", 0, 1, 2, 1, 2, 0, kWhite, 0.5);
    };
    const FrameOutput& f = rt.step({});
    ASSERT_EQ(f.draws.size(), 6u);
    for (std::size_t i = 0; i < 6; i += 2) EXPECT_EQ(f.draws[i], f.draws[i + 1]) << "pair " << i / 2;
    EXPECT_EQ(std::get<DrawSprite>(f.draws[2]).frame, 1);
    EXPECT_EQ(std::get<DrawSprite>(f.draws[4]).yscale, 2);
}

TEST(HitTest, UsesFrameSizeOriginAndScale) {
    Runtime rt(services());
    rt.add_screen("s", [](Runtime&) {});
    rt.open_screen("s");
    auto* e = rt.create<other>(300, 200, Layer::CellsAndButtons);
    e->sprite = "box";  // 100 x 50, origin (50, 25): covers x 250..350, y 175..225
    struct Case {
        double px, py, xs, ys;
        bool hit;
    } cases[] = {
        {300, 200, 1, 1, true},  {250, 175, 1, 1, true},  {349.9, 224.9, 1, 1, true},
        {350, 200, 1, 1, false}, {249, 200, 1, 1, false}, {300, 226, 1, 1, false},
        {380, 200, 2, 1, true},  {380, 200, 1, 1, false}, {320, 200, -1, 1, true},  // mirrored
        {300, 212, 1, 0.5, true}, {300, 214, 1, 0.5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.px << "," << c.py << " scale " << c.xs << "," << c.ys);
        e->image_xscale = c.xs;
        e->image_yscale = c.ys;
        EXPECT_EQ(rt.hit(*e, c.px, c.py), c.hit);
    }
    e->sprite = "missing";
    EXPECT_FALSE(rt.hit(*e, 300, 200));
}

TEST(RandomNumbers, WholeCoversBothBoundsAndRealStaysBelowTen) {
    Rng rng([] { return 7; });
    rng.seed_from_clock();
    int seen[5] = {};
    double lo = 10, hi = 0;
    for (int i = 0; i < 20000; ++i) {
        long long v = rng.whole(0, 4);
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 4);
        ++seen[v];
        double r = rng.real10();
        ASSERT_GE(r, 0);
        ASSERT_LT(r, 10);
        lo = std::min(lo, r);
        hi = std::max(hi, r);
    }
    for (int count : seen) EXPECT_NEAR(count, 4000, 400);
    EXPECT_LT(lo, 0.01);
    EXPECT_GT(hi, 9.99);
    EXPECT_EQ(rng.whole(3, 3), 3);
    EXPECT_EQ(rng.whole(-2, -2), -2);
}

TEST(RandomNumbers, ClockSeedReplaysTheSameSequence) {
    Rng a([] { return 99; }), b([] { return 99; });
    a.seed_from_clock();
    b.seed_from_clock();
    for (int i = 0; i < 100; ++i) ASSERT_EQ(a.whole(0, 1000), b.whole(0, 1000));
}


// The field list names each member as written, or by the name its entry
// gives, and hands out the member itself, in the listed order, inherited
// members included (the trace of a kind shows base and own fields in the
// order its list gives).
class listed_base : public Entity {
public:
    double shared = 1;
};
class listed final : public listed_base {
public:
    TF_KIND("listed")
    double first = 2, second = 3, renamed = 4;
    TF_FIELDS(second, (x1, renamed), shared, first)
};

struct FieldLog final : FieldVisitor {
    std::vector<std::string> names;
    void field(std::string_view name, double& value) override {
        names.emplace_back(name);
        value += 10 * static_cast<double>(names.size());
    }
};

TEST(FieldList, NamesEveryListedMemberInOrderAndReachesTheMemberItself) {
    listed e;
    FieldLog log;
    e.fields(log);
    EXPECT_EQ(log.names, (std::vector<std::string>{"second", "x1", "shared", "first"}));
    EXPECT_EQ(e.second, 13);
    EXPECT_EQ(e.renamed, 24);
    EXPECT_EQ(e.shared, 31);
    EXPECT_EQ(e.first, 42);
}

}  // namespace
}  // namespace tf
