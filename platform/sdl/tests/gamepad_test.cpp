// Gamepads through SDL's own game controller path, on a virtual controller
// SDL makes in this process: hot-plug, the buttons, the left stick's dead
// zone, and the game played from the menu to a board and back by gamepad
// alone.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/screens.hpp"
#include "game/canvas.hpp"
#include "game/globals.hpp"
#include "game/layers.hpp"
#include "game/screens.hpp"
#include "platform/sdl/input.hpp"
#include "tests/support/files.hpp"

namespace tf::sdl {
namespace {

const common::Letterbox kFull = common::Letterbox::fit(kCanvas, 640, 1136, 640, 1136);

// SDL's controller subsystem for one test, with events while no window has
// the focus (there is none).
struct Controllers {
    bool ok = false;
    Controllers() {
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        ok = SDL_Init(SDL_INIT_GAMECONTROLLER) == 0;
    }
    ~Controllers() { SDL_Quit(); }
};

// A controller with every button and axis, plugged in on construction and
// pulled out on destruction.
class VirtualPad {
public:
    VirtualPad() {
        SDL_VirtualJoystickDesc d{};
        d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        d.naxes = SDL_CONTROLLER_AXIS_MAX;
        d.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        d.name = "virtual pad";
        index_ = SDL_JoystickAttachVirtualEx(&d);
        if (index_ >= 0) joystick_ = SDL_JoystickOpen(index_);
    }
    ~VirtualPad() { unplug(); }
    bool ok() const { return joystick_ != nullptr; }
    void unplug() {
        if (!joystick_) return;
        const SDL_JoystickID id = SDL_JoystickInstanceID(joystick_);
        SDL_JoystickClose(joystick_);
        joystick_ = nullptr;
        const int n = SDL_NumJoysticks();
        for (int i = 0; i < n; ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
    }
    void button(SDL_GameControllerButton b, bool down) { SDL_JoystickSetVirtualButton(joystick_, b, down ? 1 : 0); }
    void axis(SDL_GameControllerAxis a, int value) { SDL_JoystickSetVirtualAxis(joystick_, a, static_cast<Sint16>(value)); }

private:
    int index_ = -1;
    SDL_Joystick* joystick_ = nullptr;
};

void pump(InputCollector& c) {
    SDL_PumpEvents();
    SDL_Event e;
    while (SDL_PollEvent(&e)) c.handle(e, kFull);
}

// A board's stand-in, which takes the arrows as swipes.
class arrows_reader final : public Entity {
public:
    TF_KIND("arrows_reader")
    bool takes_arrows() const override { return true; }
};

#define NEED_PAD(controllers, pad)                                                          \
    if (!(controllers).ok) GTEST_SKIP() << "no game controller subsystem: " << SDL_GetError(); \
    if (!(pad).ok()) GTEST_SKIP() << "no virtual joystick: " << SDL_GetError()

// Plugged in, the pad is opened; its stick fires one arrow per push past the
// dead zone, never while held or for a push inside it, and again once it has
// come back; the axis pushed further wins; pulled out, it is closed.
TEST(Gamepad, HotPlugAndOneArrowPerStickPush) {
    Controllers sdl;
    VirtualPad pad;
    NEED_PAD(sdl, pad);
    Services s;
    s.clock_seed = [] { return std::uint64_t{1}; };
    Runtime rt(std::move(s));
    rt.create<arrows_reader>(0, 0, Layer::Screen);
    InputCollector c;
    pump(c);
    ASSERT_EQ(c.gamepads(), 1u) << "the plugged-in pad was not opened";

    struct Step {
        int x, y;
        std::vector<Key> keys;
    } steps[] = {
        {InputCollector::kStickFires - 1000, 0, {}},  // inside the dead zone
        {30000, 0, {Key::Right}},
        {32767, 0, {}},  // held: no repeat
        {32767, 2000, {}},
        {InputCollector::kStickRearms + 1000, 0, {}},  // not back far enough
        {30000, 0, {}},
        {0, 0, {}},
        {-30000, 0, {Key::Left}},
        {0, 0, {}},
        {-20000, 28000, {Key::Down}},  // further down than left
        {0, 0, {}},
        {5000, -31000, {Key::Up}},
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(std::to_string(st.x) + ", " + std::to_string(st.y));
        pad.axis(SDL_CONTROLLER_AXIS_LEFTX, st.x);
        pad.axis(SDL_CONTROLLER_AXIS_LEFTY, st.y);
        std::vector<Key> keys;
        for (int u = 0; u < 3; ++u) {  // a few updates of holding it there
            pump(c);
            const Input in = c.take(rt);
            keys.insert(keys.end(), in.keys.begin(), in.keys.end());
        }
        EXPECT_EQ(keys, st.keys);
    }
    // The d-pad is the arrows too.
    pad.button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
    pump(c);
    EXPECT_EQ(c.take(rt).keys, std::vector<Key>{Key::Left});
    pad.button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, false);
    pump(c);

    pad.unplug();
    pump(c);
    EXPECT_EQ(c.gamepads(), 0u) << "the pulled-out pad is still open";
}

// Twofold by gamepad alone: the d-pad moves the focus on the menu, A opens
// Classic's size panel and the 4x4 board, the stick swipes, X is undo's tap,
// B is home; then the music button and a challenge level.
TEST(Gamepad, PlaysFromTheMenuToABoardAndBack) {
    Controllers sdl;
    VirtualPad pad;
    NEED_PAD(sdl, pad);
    test::TempDir dir;
    Services s;
    s.clock_seed = [] { return std::uint64_t{7}; };
    s.settings_dir = dir.path();
    s.sprites = SpriteBook::load(std::filesystem::path(TWOFOLD_SOURCE_DIR) / "assets" / "sprites.manifest");
    Runtime rt(std::move(s));
    register_screens(rt);
    globals(rt).music_started = 0;  // as the start screen leaves it
    rt.open_screen(kMenuScreen);
    InputCollector c;
    int clicks = 0, swipes = 0;
    auto run = [&](int updates) {
        for (int u = 0; u < updates; ++u) {
            pump(c);
            for (const SoundCommand& snd : rt.step(c.take(rt)).sounds) {
                if (snd.kind != SoundCommand::Kind::Play) continue;
                if (snd.name == "snd_skr1") ++clicks;
                if (snd.name == "snd_skr") ++swipes;
            }
            c.focus().refresh(rt);
        }
    };
    auto press = [&](SDL_GameControllerButton b) {
        pad.button(b, true);
        run(2);
        pad.button(b, false);
        run(2);
    };
    auto focused = [&] { return c.focus().focused() ? c.focus().focused()->name : std::string("(none)"); };
    run(40);
    ASSERT_EQ(c.gamepads(), 1u);

    press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    EXPECT_EQ(focused(), "Classic");
    press(SDL_CONTROLLER_BUTTON_A);
    EXPECT_EQ(clicks, 1);
    run(40);
    press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    press(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    EXPECT_EQ(focused(), "4 by 4");
    press(SDL_CONTROLLER_BUTTON_A);
    run(50);
    ASSERT_EQ(rt.screen(), kBoard4Screen);
    EXPECT_NE(dir.read("type.ini").find("type=2"), std::string::npos);

    // A held push is one swipe.
    for (int dir_x : {30000, -30000, 30000, -30000}) {
        pad.axis(SDL_CONTROLLER_AXIS_LEFTX, dir_x);
        run(20);
        pad.axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
        run(10);
    }
    EXPECT_EQ(swipes, 4);
    const int before_undo = clicks;
    press(SDL_CONTROLLER_BUTTON_X);
    EXPECT_EQ(clicks, before_undo + 1) << "X did not tap undo";
    run(20);
    press(SDL_CONTROLLER_BUTTON_B);
    run(60);
    ASSERT_EQ(rt.screen(), kMenuScreen);
    EXPECT_NE(dir.read("top.ini").find("[gold]"), std::string::npos);

    // The music button is the last target, Challenges the one before it.
    run(40);
    press(SDL_CONTROLLER_BUTTON_DPAD_UP);
    EXPECT_EQ(focused(), "Change the music");
    press(SDL_CONTROLLER_BUTTON_A);
    EXPECT_NE(dir.read("music.ini").find("bgm="), std::string::npos);
    press(SDL_CONTROLLER_BUTTON_LEFTSHOULDER);
    EXPECT_EQ(focused(), "Challenges");
    press(SDL_CONTROLLER_BUTTON_A);
    run(40);
    press(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
    EXPECT_EQ(focused(), "Ice");
    press(SDL_CONTROLLER_BUTTON_A);
    run(50);
    EXPECT_EQ(rt.screen(), kBoard4Screen);
    EXPECT_TRUE(rt.exists_kind("control_play"));
}

}  // namespace
}  // namespace tf::sdl
