// The menu screen (rm_game): its controller, its title, the main buttons with
// the buttons of the size and custom panels, and the back button.
//
// The panels replace each other by sliding: a tapped main button sends every
// game_button (and the music button) out to the left while the new panel's
// buttons slide in from the right. The way back is always a fade that opens
// the menu afresh, so the main panel is only ever built by game_control.
#pragma once

#include <string_view>
#include <vector>

#include "engine/runtime.hpp"

namespace tf {

// The tap test every menu button shares: the pointer went down in this
// update, on the button's own image box, the button is released
// (`pressed` = 0), fully opaque (alpha exactly 1) and no fade to the menu is running.
bool menu_tap(const Entity& button, double pressed, double alpha);

// The cooldown of a button that takes taps again: counts while pressed and
// releases once the counter passes 15, so the pressed face shows on the tap's
// update and the 14 after it. Returns true on the update that releases.
bool menu_cooldown(double& pressed, double& timer);

// The click every accepted menu tap makes.
void menu_click(Runtime& rt);

// What the menu learns from the folders above it: the challenge levels live
// on the 4x4 board, which the menu does not build on, so the screen table
// counts them for it.
struct menu_parts {
    int levels;  // the challenge panel offers levels 1 to this
    std::vector<std::string_view> titles = {};  // their names, level 1 first (none: "Level N")
};

// Builds the main panel and the music button on creation; idle afterwards.
class game_control : public Entity {
public:
    TF_KIND("game_control")
    explicit game_control(const menu_parts& parts) : parts_(parts) {}
    const menu_parts& parts() const { return parts_; }
    void on_create() override;

private:
    const menu_parts& parts_;
};

// The note the menu shows above its title while progress cannot be saved
// (no settings folder, or a file that cannot be read); top-left corner.
inline constexpr const char* kNoSavingNote = "Progress cannot be saved";
// In its place while the settings folder cannot be locked (saving goes on,
// but two copies of the game at once could undo each other's progress).
inline constexpr const char* kNoLockNote = "Settings folder not locked";
// While a write waits for another copy of the game to finish its own.
inline constexpr const char* kWaitingNote = "Waiting to save";
inline constexpr double kNoSavingNoteX = 160, kNoSavingNoteY = 40;

// Draws the title while the oldest game_button stands at x >= 320, and the
// note above it while progress cannot be saved.
class game_draw : public Entity {
public:
    TF_KIND("game_draw")
    void on_draw() override;
};

// A main button (codes 0, 1, 2) or a button of the size panel (11 "3*3",
// 12 "4*4") or of the custom panel's value column (21 size, 22 blocked cells,
// 23 extra tiles).
class game_button : public Entity {
public:
    TF_KIND("game_button")
    double leaving = 0;  // 0 slides in and rests at x = 320, 1 slides out and goes
    double code = 0;     // caption and action, one of the codes below
    double pressed = 0;  // 1 pressed (cooldown); frame of the face
    double timer = 0;    // cooldown counter

    void on_create() override;
    void on_update() override;
    void on_draw() override;
    std::optional<TapTarget> tap_target() const override;  // while it is not sliding out
    TF_FIELDS((x1, leaving), (x2, code), (x4, pressed), timer)

    // Codes of `code`: the main panel's buttons, the size panel's, and the
    // custom panel's value column.
    static constexpr int kClassicButton = 0, kCustomButton = 1, kChallengesButton = 2;
    static constexpr int kBoard3x3Button = 11, kBoard4x4Button = 12;
    static constexpr int kSizeValue = 21, kWallsValue = 22, kExtraTilesValue = 23;

private:
    void act();
};

// The back button of every sub-panel: once tapped it stays pressed and, from
// the 15th update after the tap, starts a fade to the menu on every update.
class game_button3 : public Entity {
public:
    TF_KIND("game_button3")
    double pressed = 0;  // 1 pressed, for good; frame of the face
    double timer = 0;    // updates since the tap

    void on_create() override;
    void on_update() override;
    void on_draw() override;
    std::optional<TapTarget> tap_target() const override { return TapTarget{"Back", TargetRole::Back}; }
    TF_FIELDS((x4, pressed), timer)
};

// A button of the challenge panel: codes 0 to 4 start levels 1 to 5, code 5
// (the number of levels) the level it drew on creation. Left-column buttons slide in at 20 a
// update to x = 170, right-column ones at 10 to x = 470. Once tapped it
// stays pressed, and from the 15th update after the tap it marks the
// background track as started on every update.
class game_button4 : public Entity {
public:
    TF_KIND("game_button4")
    double column = 0;        // column: 0 left, 1 right
    double code = 0;          // code 0..5: label frame and level
    double pressed = 0;       // 1 pressed, for good; frame of the face
    double timer = 0;         // updates since the tap
    double random_level = 0;  // the level of code 5, drawn on creation (1..5)

    explicit game_button4(int levels) : levels_(levels) {}

    void on_create() override;
    void on_update() override;
    void on_draw() override;
    std::optional<TapTarget> tap_target() const override;  // the level's title
    TF_FIELDS((x1, column), (x2, code), (x4, pressed), timer, (play, random_level))

    // The level this button starts.
    double level() const;

private:
    int levels_;  // levels the panel offers
};

}  // namespace tf
