/*
 * Builds SDL events by hand, passes them through an InputCollector and checks the Input it gives
 * back for each update. The small builders make single events, and run() groups them into updates:
 * it handles one list of events, takes the input, then goes on to the next list with the same
 * collector. Index i of the result therefore belongs to list i. Mouse positions go in as window
 * points and are expected back in canvas units, twice as large under kHalf.
 */
#include "game/canvas.hpp"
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

// Feeds each inner list of events and takes one update's input after it.
std::vector<Input> run(const std::vector<std::vector<SDL_Event>>& updates) {
    // One collector serves all the updates, so a button held in one list is still held in the
    // next.
    InputCollector c;
    std::vector<Input> out;
    for (const auto& events : updates) {
        for (const SDL_Event& e : events) c.handle(e, kHalf);
        // Taken even after an empty list, which lets a test see what carries over when nothing
        // happens.
        out.push_back(c.take());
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

}  // namespace
}  // namespace tf::sdl
