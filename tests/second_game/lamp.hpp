// A second game, as small as a game can be: one screen with one lamp that a
// tap switches on and off, the taps counted in its own settings file. It
// builds on the engine and the settings store alone, so that it shows what
// every backend needs of a game (its description) and nothing more; the
// tests run it on the headless, desktop and web backends.
#pragma once

#include "engine/game.hpp"
#include "engine/runtime.hpp"

namespace tf::second {

inline constexpr std::string_view kScreen = "room";
inline constexpr std::string_view kFile = "lamp.ini";  // [lamp] taps

class lamp : public Entity {
public:
    TF_KIND("lamp")
    double lit = 0;   // 1 while on
    double taps = 0;  // every tap on it, in this run and the runs before
    TF_FIELDS(lit, taps)

    void on_create() override;
    void on_update() override;
    void on_draw() override;
};

const GameDescription& game();

}  // namespace tf::second
