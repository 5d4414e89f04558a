// The music button of the menu's main panel: each tap switches to another of
// the seven background tracks and stores the choice in "music.ini".
#pragma once

#include "engine/runtime.hpp"
#include "music/music.hpp"

namespace tf {

class button_music : public Entity {
public:
    TF_KIND("button_music")
    double track = kNoTrackChosen;  // current track number
    double previous_track = 0;      // the previous tap's choice (0 on creation)
    double pressed = 0;             // 1 pressed (cooldown); frame of the face
    double leaving = 0;             // 1 slides out (set by a sliding-out game_button)
    double timer = 0;               // cooldown counter

    void on_create() override;
    void on_update() override;
    void on_draw() override;
    // A target until it slides out with the main panel.
    std::optional<TapTarget> tap_target() const override {
        if (leaving != 0) return std::nullopt;
        return TapTarget{"Change the music"};
    }
    TF_FIELDS((sound, track), (sound1, previous_track), (x1, pressed), (x3, leaving), timer)
};

}  // namespace tf
