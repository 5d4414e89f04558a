// The start screen's entity and the three fade entities that lead from
// screen to screen.
#pragma once

#include "engine/runtime.hpp"

namespace tf {

// Waits 61 updates, then opens the board last started from the menu
// ("type.ini" type: 1 the 3x3 board, 2 the 4x4 board) or the menu.
class start : public Entity {
public:
    TF_KIND("start")
    double x1 = 0;     // "type" read on creation
    double timer = 0;  // updates since creation

    void on_create() override;
    void on_update() override;
    void on_draw() override;
    void fields(FieldVisitor& v) override {
        v.field("x1", x1);
        v.field("timer", timer);
    }
};

// A cover that fades in over the screen and opens its screen on its 47th
// update (alpha 0.1 + 0.03 per update, opening once it exceeds 1.5).
class fade : public Entity {
public:
    double timer = 0;   // updates since creation
    double alpha = 0.1; // opacity of the cover; drawn opaque above 1

    void on_update() override;
    void on_draw() override;
    void fields(FieldVisitor& v) override {
        v.field("timer", timer);
        v.field("alpha", alpha);
    }

protected:
    virtual const char* target() const = 0;
};

class game_room3 : public fade {  // opens the 3x3 board
public:
    TF_KIND("game_room3")
protected:
    const char* target() const override { return "rm_game_3"; }
};

class game_room4 : public fade {  // opens the 4x4 board
public:
    TF_KIND("game_room4")
protected:
    const char* target() const override { return "rm_game_4"; }
};

class game4_room : public fade {  // opens the menu
public:
    TF_KIND("game4_room")
protected:
    const char* target() const override { return "rm_game"; }
};

}  // namespace tf
