// Decides whether a frame needs presenting. A frame is a plain list of draw
// commands, so a frame equal to the one on screen changes nothing and a
// puzzle at rest costs next to nothing; a resize, an exposure or a lost
// device makes the next frame present whatever it holds.
#pragma once

#include <vector>

#include "engine/frame.hpp"

namespace tf::common {

class PresentGate {
public:
    // True when `draws` must be drawn and presented; remembers it as shown.
    bool should_present(const std::vector<DrawCommand>& draws) {
        if (!stale_ && draws == shown_) return false;
        shown_ = draws;
        stale_ = false;
        return true;
    }
    // The screen no longer shows the last presented list.
    void invalidate() { stale_ = true; }

private:
    std::vector<DrawCommand> shown_;
    bool stale_ = true;
};

}  // namespace tf::common
