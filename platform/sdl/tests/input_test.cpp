#include "game/canvas.hpp"
#include "game/layers.hpp"
#include "platform/sdl/input.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace tf::sdl {
namespace {

// A window of half the canvas size: window points are half the canvas's.
const common::Letterbox kHalf = common::Letterbox::fit(kCanvas, 320, 568, 320, 568);

// The event is zeroed first, so fields not set here read as 0. A which of SDL_TOUCH_MOUSEID marks
// a mouse event that SDL made from a touch.
SDL_Event mouse_button(Uint32 type, int x, int y, Uint32 which = 0, Uint8 button = SDL_BUTTON_LEFT) {
    SDL_Event e{};
    e.type = type;
    e.button.which = which;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    return e;
}
SDL_Event down(int x, int y, Uint32 which = 0) { return mouse_button(SDL_MOUSEBUTTONDOWN, x, y, which); }
SDL_Event up(int x, int y, Uint32 which = 0) { return mouse_button(SDL_MOUSEBUTTONUP, x, y, which); }
SDL_Event motion(int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.which = which;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}
// SDL gives finger positions as fractions of the window, 0 to 1, not as window points like the
// mouse events.
SDL_Event finger(Uint32 type, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}
SDL_Event key(SDL_Keycode sym, Uint8 repeat = 0) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = sym;
    e.key.repeat = repeat;
    return e;
}

SDL_Event key_mod(SDL_Keycode sym, Uint16 mod) {
    SDL_Event e = key(sym);
    e.key.keysym.mod = mod;
    return e;
}

// A board's stand-in, which takes the arrows as swipes.
class arrows_reader final : public Entity {
public:
    TF_KIND("arrows_reader")
    bool takes_arrows() const override { return true; }
};

// A button of 100 x 50 units centred on its position.
class named_button final : public Entity {
public:
    TF_KIND("named_button")
    std::string label;
    TargetRole role = TargetRole::Plain;
    void on_create() override { sprite = "spr_target"; }
    std::optional<TapTarget> tap_target() const override { return TapTarget{label, role}; }
};

Services button_sprites() {
    Services s;
    s.clock_seed = [] { return std::uint64_t{1}; };
    s.sprites.add("spr_target", {1, 100, 50, 50, 25});
    return s;
}

// Feeds each inner list of events and takes one update's input after it, on
// a screen with a board.
std::vector<Input> run(const std::vector<std::vector<SDL_Event>>& updates) {
    Runtime rt(button_sprites());
    rt.create<arrows_reader>(0, 0, Layer::Screen);
    InputCollector c;
    std::vector<Input> out;
    for (const auto& events : updates) {
        for (const SDL_Event& e : events) c.handle(e, kHalf);
        out.push_back(c.take(rt));
    }
    return out;
}

TEST(InputCollector, TouchIsOnePointerNotTwo) {
    // What SDL delivers for one tap: finger events and the mouse events made
    // from them, spread over updates.
    const auto in = run({
        {finger(SDL_FINGERDOWN, 0.5f, 0.5f)},
        {down(100, 200, SDL_TOUCH_MOUSEID)},
        {finger(SDL_FINGERMOTION, 0.6f, 0.5f), motion(110, 200, SDL_TOUCH_MOUSEID)},
        {finger(SDL_FINGERUP, 0.6f, 0.5f)},
        {up(120, 200, SDL_TOUCH_MOUSEID)},
        {},
    });
    // Summed over all updates, so a press counted once for the finger and again for its mouse
    // event would give 2.
    int presses = 0, releases = 0;
    for (const Input& i : in) {
        presses += i.pointer.pressed;
        releases += i.pointer.released;
    }
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(releases, 1);
    EXPECT_TRUE(in[1].pointer.pressed);
    EXPECT_DOUBLE_EQ(in[1].pointer.press_x, 200);
    EXPECT_DOUBLE_EQ(in[1].pointer.press_y, 400);
    EXPECT_TRUE(in[3].pointer.down);  // a finger lifting is not the pointer's release
    EXPECT_TRUE(in[4].pointer.released);
    EXPECT_FALSE(in[4].pointer.down);
    // The release itself moves the pointer: the last motion was at 110, which would give 220, but
    // the release at 120 gives 240.
    EXPECT_DOUBLE_EQ(in[4].pointer.x, 240);
}

TEST(InputCollector, PressAndReleaseInOneUpdateBothCount) {
    const auto in = run({{down(100, 100), motion(100, 150), up(100, 250)}, {}});
    const Pointer& p = in[0].pointer;
    EXPECT_TRUE(p.pressed);
    EXPECT_TRUE(p.released);
    // The state at the end of the update, while pressed and released tell what happened during it.
    EXPECT_FALSE(p.down);
    EXPECT_DOUBLE_EQ(p.press_x, 200);
    EXPECT_DOUBLE_EQ(p.press_y, 200);
    EXPECT_DOUBLE_EQ(p.x, 200);
    EXPECT_DOUBLE_EQ(p.y, 500);  // the release point
    // Both belong to that update only.
    EXPECT_FALSE(in[1].pointer.pressed);
    EXPECT_FALSE(in[1].pointer.released);
}

TEST(InputCollector, HeldPointerFollowsMotionAcrossUpdates) {
    const auto in = run({{down(10, 10)}, {motion(50, 60)}, {up(70, 80)}});
    EXPECT_TRUE(in[0].pointer.pressed);
    EXPECT_TRUE(in[1].pointer.down);
    EXPECT_FALSE(in[1].pointer.pressed);
    EXPECT_DOUBLE_EQ(in[1].pointer.x, 100);
    EXPECT_DOUBLE_EQ(in[1].pointer.y, 120);
    EXPECT_DOUBLE_EQ(in[1].pointer.press_x, 20);  // still where it went down
    EXPECT_TRUE(in[2].pointer.released);
    EXPECT_DOUBLE_EQ(in[2].pointer.x, 140);
}

TEST(InputCollector, IgnoresWhatIsNotThePointerOrAnArrowKey) {
    const auto in = run({
        {mouse_button(SDL_MOUSEBUTTONDOWN, 5, 5, 0, SDL_BUTTON_RIGHT), up(5, 5)},  // right button; stray release
        {key(SDLK_LEFT), key(SDLK_LEFT, 1), key(SDLK_a), key(SDLK_UP), key(SDLK_RIGHT), key(SDLK_DOWN)},
        {},
    });
    EXPECT_FALSE(in[0].pointer.pressed);
    EXPECT_FALSE(in[0].pointer.released);
    EXPECT_FALSE(in[0].pointer.down);
    // Keys come out in the order they were pressed, and SDLK_a leaves no entry.
    EXPECT_EQ(in[1].keys, (std::vector<Key>{Key::Left, Key::Up, Key::Right, Key::Down}));  // repeat dropped
    EXPECT_TRUE(in[2].keys.empty());
}

// Without a board the arrows move the focus; Tab and Shift+Tab move it; Enter,
// the keypad's Enter and Space tap the focused button, Escape the way back,
// Backspace and Ctrl+Z undo: each a press at the button's centre and a
// release in the next update.
TEST(InputCollector, TheKeysOfPlayWithoutAPointerDriveTheFocus) {
    Runtime rt(button_sprites());
    auto* back = rt.create<named_button>(100, 100, Layer::Screen);
    back->label = "Back";
    back->role = TargetRole::Back;
    auto* undo = rt.create<named_button>(400, 100, Layer::Screen);
    undo->label = "Undo";
    undo->role = TargetRole::Undo;
    auto* play = rt.create<named_button>(200, 600, Layer::Screen);
    play->label = "Play";
    InputCollector c;
    auto take = [&](std::vector<SDL_Event> events) {
        for (const SDL_Event& e : events) c.handle(e, kHalf);
        return c.take(rt);
    };
    auto focused = [&] { return c.focus().focused() ? c.focus().focused()->name : std::string("(none)"); };
    struct Move {
        SDL_Event event;
        const char* focus;
    } moves[] = {
        {key(SDLK_TAB), "Back"},          {key(SDLK_TAB), "Undo"},   {key_mod(SDLK_TAB, KMOD_LSHIFT), "Back"},
        {key_mod(SDLK_TAB, KMOD_RSHIFT), "Play"}, {key(SDLK_DOWN), "Back"}, {key(SDLK_RIGHT), "Undo"},
        {key(SDLK_UP), "Back"},           {key(SDLK_LEFT), "Play"},  {key(SDLK_TAB, 1), "Play"},  // a repeat is dropped
    };
    for (const Move& m : moves) {
        const Input in = take({m.event});
        EXPECT_EQ(focused(), m.focus);
        EXPECT_TRUE(in.keys.empty());
        EXPECT_FALSE(in.pointer.pressed);
    }
    struct Tap {
        SDL_Event event;
        double x, y;
    } taps[] = {{key(SDLK_RETURN), 200, 600},     {key(SDLK_KP_ENTER), 200, 600}, {key(SDLK_SPACE), 200, 600},
                {key(SDLK_ESCAPE), 100, 100},     {key(SDLK_BACKSPACE), 400, 100},
                {key_mod(SDLK_z, KMOD_LCTRL), 400, 100}};
    for (const Tap& t : taps) {
        const Input in = take({t.event});
        EXPECT_TRUE(in.pointer.pressed);
        EXPECT_EQ(in.pointer.press_x, t.x);
        EXPECT_EQ(in.pointer.press_y, t.y);
        EXPECT_TRUE(c.pending()) << "the release waits for the next update";
        const Input next = take({});
        EXPECT_FALSE(next.pointer.pressed);
        EXPECT_TRUE(next.pointer.released);
        EXPECT_EQ(next.pointer.x, t.x);
        EXPECT_FALSE(next.pointer.down);
    }
    EXPECT_FALSE(take({key(SDLK_z)}).pointer.pressed) << "z alone is no undo";
    EXPECT_EQ(focused(), "Play");
}

}  // namespace
}  // namespace tf::sdl
