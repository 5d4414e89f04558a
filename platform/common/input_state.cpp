/*
 * Events gather here between updates: the calls write into one pointer and one key list, and take
 * hands over both, then resets what must count only once.
 */
#include "platform/common/input_state.hpp"

#include <utility>

namespace tf::common {

void InputState::press(double x, double y) {
    pointer_.pressed = true;
    pointer_.down = true;
    pointer_.x = pointer_.press_x = x;
    pointer_.y = pointer_.press_y = y;
}

void InputState::move(double x, double y) {
    pointer_.x = x;
    pointer_.y = y;
}

void InputState::release(double x, double y) {
    if (!pointer_.down) return;
    pointer_.released = true;
    pointer_.down = false;
    pointer_.x = x;
    pointer_.y = y;
}

void InputState::cancel() { release(pointer_.press_x, pointer_.press_y); }

void InputState::key(Key k) { keys_.push_back(k); }

Input InputState::take() {
    Input in;
    in.pointer = pointer_;
    in.keys = std::move(keys_);
    // A moved-from vector's contents are unspecified, so it is emptied explicitly.
    keys_.clear();
    // `down` and the position stay, so a hold spans several updates.
    pointer_.pressed = pointer_.released = false;
    return in;
}

void InputState::drop_pending() {
    pointer_.pressed = pointer_.released = false;
    keys_.clear();
}

}  // namespace tf::common
