// The game's one pointer and its arrow keys between two updates, kept the
// same way by every backend: each turns its own events (SDL's mouse, the
// page's pointer events, a script) into these calls, and each update takes
// what came since the last.
#pragma once

#include <vector>

#include "engine/frame.hpp"

namespace tf::common {

class InputState {
public:
    // Positions are in canvas units.
    void press(double x, double y);
    void move(double x, double y);
    // An up without our own down (a press that began outside the window or
    // the page) is no release.
    void release(double x, double y);
    // A gesture the system took over (a cancelled touch, a lost pointer
    // capture) ends where it began: a tap, which no board takes for a swipe.
    void cancel();
    void key(Key k);

    // The input of the next update: everything since the last take. A press
    // and a release in between both count.
    Input take();
    // A press, a release or a key not yet taken (a move alone changes
    // nothing the game reads before a release, so it wakes no update).
    bool pending() const { return pointer_.pressed || pointer_.released || !keys_.empty(); }
    // Forgets presses, releases and keys not yet taken (the pointer's
    // position and whether it is held stay).
    void drop_pending();

private:
    Pointer pointer_;
    std::vector<Key> keys_;
};

}  // namespace tf::common
