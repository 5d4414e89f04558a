// Play without a pointer: the focus over a screen's tap targets, and the keys
// (or gamepad buttons) that move it and tap. Every backend feeds its keys
// here and calls before_update() ahead of taking the update's input, so a
// key is only another way to tap: Enter presses the pointer at the focused
// target's centre and releases it on the next update, through the same
// InputState a mouse or a finger uses, and every rule of a tap holds.
//
// The targets are the live entities that name themselves (Entity::tap_target),
// in reading order: top to bottom by their box's centre, then left to right.
// Focus follows its entity; when the entity goes or stops being a target (a
// panel's buttons sliding out, a new screen), nothing has focus and the next
// Tab or Shift+Tab starts from the first or the last target again.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/runtime.hpp"
#include "platform/common/input_state.hpp"

namespace tf::common {

enum class NavKey {
    Next,      // Tab
    Previous,  // Shift+Tab
    Activate,  // Enter, Space: a tap at the focused target
    Back,      // Escape: the tap of the screen's way back
    Undo,      // Backspace, Ctrl+Z: the tap of undo
    Left,
    Right,
    Up,
    Down,  // swipes where an entity takes the arrows, else focus moves
};

struct FocusTarget {
    std::uint64_t serial = 0;  // of its entity
    std::string name;
    TargetRole role = TargetRole::Plain;
    Box box;
};

// The screen's targets in reading order.
std::vector<FocusTarget> focus_targets(const Runtime& rt);

class Focus {
public:
    void key(NavKey k) {
        keys_.push_back(k);
        if (on_key) on_key(k);
    }
    // Told of every key as it comes (a replay's recorder).
    std::function<void(NavKey)> on_key;
    // Whether a key or a tap's release waits for the next update.
    bool pending() const { return releasing_ || !keys_.empty(); }
    // Forgets the keys not yet acted on; a tap already down is still released.
    void drop_pending() { keys_.clear(); }

    // Settles the focus against the screen as it is, then acts on the keys
    // queued since the last update, feeding taps and arrows into `input`. A
    // tap's release comes on the next update; keys after a tap wait for
    // the update after its release, so two taps never share an update.
    void before_update(const Runtime& rt, InputState& input);

    // Whether any key has ever put the focus on a target: until then nothing
    // is drawn and the simulator's trace says nothing of it.
    bool shown() const { return shown_; }
    // The focused target as it stood at the last before_update() or
    // refresh(); nothing when nothing has focus.
    const std::optional<FocusTarget>& focused() const { return focused_; }
    // Puts the focus on the target of entity `serial` (a page's element took
    // the focus); nothing changes if it is no target now.
    void focus_on(const Runtime& rt, std::uint64_t serial);
    // Where a backend draws the ring: the focused target's box, if any.
    std::optional<Box> ring() const {
        if (!focused_) return std::nullopt;
        return focused_->box;
    }
    // Follows the focused entity after an update (it may have moved or
    // gone), for drawing the ring over the frame just made.
    void refresh(const Runtime& rt);

private:
    void settle(const std::vector<FocusTarget>& targets);
    void move(const std::vector<FocusTarget>& targets, int by);
    void tap(const FocusTarget& t, InputState& input);

    std::deque<NavKey> keys_;
    std::optional<FocusTarget> focused_;
    bool shown_ = false;
    bool releasing_ = false;  // a key's tap is down: release it on the next update
    double release_x_ = 0, release_y_ = 0;
};

}  // namespace tf::common
