#include "ui/button.hpp"

#include <gtest/gtest.h>

#include <variant>
#include <vector>

#include "game/layers.hpp"
#include "tests/support/fixture.hpp"

namespace tf {
namespace {

// A button of 100 x 60 centred on its position, noting every update whether
// the pointer went down on it.
class probe_button final : public Entity {
public:
    TF_KIND("probe_button")
    std::vector<bool> seen;
    void on_create() override { sprite = "btn"; }
    void on_update() override { seen.push_back(pressed_on(*this)); }
    void on_draw() override {
        draw_button(*this, {.shadow = "shade", .face = "btn", .frame = 1, .shadow_alpha = 0.5});
    }
};

Services services() {
    return test::services(1, {{"btn", SpriteInfo{2, 100, 60, 50, 30}}, {"shade", SpriteInfo{1, 100, 60, 50, 30}}});
}

Input at(bool pressed, bool released, bool down, double x, double y, double px, double py) {
    Input in;
    in.pointer = {pressed, released, down, x, y, px, py};
    return in;
}

// Only the update of a press that went down on the image counts: where the
// pointer is now does not matter, holding it or letting go is no tap.
TEST(ButtonTap, CountsOnlyAPressOnTheImageInItsOwnUpdate) {
    struct Case {
        const char* what;
        Input input;
        bool counts;
    };
    const Case cases[] = {
        {"press inside", at(true, false, true, 320, 500, 320, 500), true},
        {"press on the edge", at(true, false, true, 370, 530, 369, 529), true},
        {"press outside, pointer moved inside", at(true, false, true, 320, 500, 420, 500), false},
        {"press on the right end (outside)", at(true, false, true, 370, 500, 370, 500), false},
        {"press on the bottom end (outside)", at(true, false, true, 320, 530, 320, 530), false},
        {"held inside after an earlier press", at(false, false, true, 320, 500, 320, 500), false},
        {"released inside", at(false, true, false, 320, 500, 320, 500), false},
    };
    for (const Case& c : cases) {
        Runtime rt{services()};
        rt.add_screen("s", [](Runtime& r) { r.create<probe_button>(320, 500, Layer::Overlays); });
        rt.open_screen("s");
        rt.step(c.input);
        const auto* b = rt.first<probe_button>();
        ASSERT_EQ(b->seen.size(), 1u) << c.what;
        EXPECT_EQ(b->seen[0], c.counts) << c.what;
    }
}

// The shadow lies 10 right and 10 down at its own alpha, unframed; the face
// on the button at the given frame.
TEST(ButtonLook, ShadowOffsetUnderTheFace) {
    Runtime rt{services()};
    rt.add_screen("s", [](Runtime& r) { r.create<probe_button>(320, 500, Layer::Overlays); });
    rt.open_screen("s");
    const FrameOutput& f = rt.step({});
    ASSERT_EQ(f.draws.size(), 2u);
    const auto& shadow = std::get<DrawSprite>(f.draws[0]);
    const auto& face = std::get<DrawSprite>(f.draws[1]);
    EXPECT_EQ(shadow.sprite, "shade");
    EXPECT_EQ(shadow.frame, 0);
    EXPECT_EQ(shadow.x, 330);
    EXPECT_EQ(shadow.y, 510);
    EXPECT_EQ(shadow.alpha, 0.5);
    EXPECT_EQ(face.sprite, "btn");
    EXPECT_EQ(face.frame, 1);
    EXPECT_EQ(face.x, 320);
    EXPECT_EQ(face.y, 500);
    EXPECT_EQ(face.alpha, 1);
}

}  // namespace
}  // namespace tf
