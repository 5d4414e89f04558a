// The three fade entities that lead from screen to screen. A leaf of the
// game: every folder that leaves a screen through a fade may use it.
#pragma once

#include "engine/runtime.hpp"
#include "game/screens.hpp"

namespace tf {

// A cover that fades in over the screen and opens its screen on its 47th
// update (alpha 0.1 + 0.03 per update, opening once it exceeds 1.5).
class fade : public Entity {
public:
    double timer = 0;   // updates since creation
    double alpha = 0.1; // opacity of the cover; drawn opaque above 1

    void on_update() override;
    void on_draw() override;
    TF_FIELDS(timer, alpha)
    std::string_view leads_to() const override { return target(); }

protected:
    virtual const char* target() const = 0;
};

class game_room3 : public fade {  // opens the 3x3 board
public:
    TF_KIND("game_room3")
protected:
    const char* target() const override { return kBoard3Screen; }
};

class game_room4 : public fade {  // opens the 4x4 board
public:
    TF_KIND("game_room4")
protected:
    const char* target() const override { return kBoard4Screen; }
};

class game4_room : public fade {  // opens the menu
public:
    TF_KIND("game4_room")
protected:
    const char* target() const override { return kMenuScreen; }
};

}  // namespace tf
