// The game's one pointer and its arrow keys, from the page's pointer and
// key events. The page passes only the first pointer that went down (a
// touch, a mouse's left button or a pen) and drops a second finger, so
// every kind of pointer reaches the game as one press and one release.
#pragma once

#include <utility>
#include <vector>

#include "engine/frame.hpp"

namespace tf::web {

class WebInput {
public:
    // Positions are in canvas units.
    void press(double x, double y) {
        pointer_.pressed = true;
        pointer_.down = true;
        pointer_.x = pointer_.press_x = x;
        pointer_.y = pointer_.press_y = y;
    }
    void move(double x, double y) {
        pointer_.x = x;
        pointer_.y = y;
    }
    // An up without our own down is no release.
    void release(double x, double y) {
        if (!pointer_.down) return;
        pointer_.released = true;
        pointer_.down = false;
        pointer_.x = x;
        pointer_.y = y;
    }
    void key(Key k) { keys_.push_back(k); }

    // The input of the next update: everything since the last take.
    Input take() {
        Input in;
        in.pointer = pointer_;
        in.keys = std::move(keys_);
        keys_.clear();
        pointer_.pressed = pointer_.released = false;
        return in;
    }
    // Forgets what was not taken yet (after the page was hidden).
    void drop_pending() {
        pointer_.pressed = pointer_.released = false;
        keys_.clear();
    }

private:
    Pointer pointer_;
    std::vector<Key> keys_;
};

}  // namespace tf::web
