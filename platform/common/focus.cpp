/*
 * Turns queued keys into a focus that moves over the screen's tap targets, and into presses and
 * releases of the pointer. before_update() drives it: it either releases the tap it pressed the
 * time before, or lists the targets afresh, settles the focus against that list and works through
 * the queue until a key presses. The focus is a copy of its target, matched to the list by the
 * entity's serial.
 */
#include "platform/common/focus.hpp"

#include <algorithm>

namespace tf::common {
namespace {

bool takes_arrows(const Runtime& rt) {
    bool any = false;
    rt.for_each_live([&](const Entity& e) { any = any || e.takes_arrows(); });
    return any;
}

const FocusTarget* with_role(const std::vector<FocusTarget>& targets, TargetRole role) {
    for (const FocusTarget& t : targets)
        if (t.role == role) return &t;
    return nullptr;
}

}  // namespace

std::vector<FocusTarget> focus_targets(const Runtime& rt) {
    std::vector<FocusTarget> out;
    rt.for_each_live([&](const Entity& e) {
        std::optional<TapTarget> t = e.tap_target();
        if (!t) return;
        const std::optional<Box> box = rt.box(e);
        if (!box) return;  // nothing a tap could land on
        out.push_back({e.serial(), std::move(t->name), t->role, *box});
    });
    // Reading order; creation order breaks a tie, so the order is stable.
    std::stable_sort(out.begin(), out.end(), [](const FocusTarget& a, const FocusTarget& b) {
        // Centres are compared exactly, so a target at (200, 100) comes before one at (10, 100.5):
        // half a unit lower is already a later row.
        if (a.box.centre_y() != b.box.centre_y()) return a.box.centre_y() < b.box.centre_y();
        return a.box.centre_x() < b.box.centre_x();
    });
    return out;
}

void Focus::settle(const std::vector<FocusTarget>& targets) {
    if (!focused_) return;
    for (const FocusTarget& t : targets) {
        if (t.serial == focused_->serial) {
            // The copy is renewed even for the same entity: its box may have moved, and a tap goes
            // to the centre of this copy.
            focused_ = t;
            return;
        }
    }
    focused_.reset();
}

void Focus::focus_on(const Runtime& rt, std::uint64_t serial) {
    for (FocusTarget& t : focus_targets(rt)) {
        if (t.serial == serial) {
            focused_ = std::move(t);
            shown_ = true;
            return;
        }
    }
}

void Focus::refresh(const Runtime& rt) {
    if (focused_) settle(focus_targets(rt));
}

void Focus::move(const std::vector<FocusTarget>& targets, int by) {
    if (targets.empty()) return;
    const auto n = static_cast<long long>(targets.size());
    long long at = by > 0 ? 0 : n - 1;
    if (focused_) {
        for (long long i = 0; i < n; ++i) {
            if (targets[static_cast<std::size_t>(i)].serial == focused_->serial) {
                // In C++ -1 % 3 is -1, so going back from the first of three gives (-1 + 3) % 3 =
                // 2, the last.
                at = ((i + by) % n + n) % n;  // wraps round at both ends
                break;
            }
        }
    }
    focused_ = targets[static_cast<std::size_t>(at)];
    shown_ = true;
}

void Focus::tap(const FocusTarget& t, InputState& input) {
    // Kept for the release, which must land where the press did even if the target has moved or
    // gone by then.
    release_x_ = t.box.centre_x();
    release_y_ = t.box.centre_y();
    input.press(release_x_, release_y_);
    releasing_ = true;
}

void Focus::before_update(const Runtime& rt, InputState& input) {
    if (releasing_) {
        input.release(release_x_, release_y_);
        releasing_ = false;
        return;  // the next key's press waits for an update of its own
    }
    if (keys_.empty() && !focused_) return;  // the common case costs nothing
    const std::vector<FocusTarget> targets = focus_targets(rt);
    settle(targets);
    // Tab, Tab, Enter queued together move twice and press in one update; a key behind the Enter
    // stays queued.
    while (!keys_.empty() && !releasing_) {
        const NavKey k = keys_.front();
        keys_.pop_front();
        switch (k) {
            case NavKey::Next: move(targets, 1); break;
            case NavKey::Previous: move(targets, -1); break;
            case NavKey::Activate:
                if (focused_) tap(*focused_, input);
                break;
            case NavKey::Back:
                if (const FocusTarget* t = with_role(targets, TargetRole::Back)) tap(*t, input);
                break;
            case NavKey::Undo:
                if (const FocusTarget* t = with_role(targets, TargetRole::Undo)) tap(*t, input);
                break;
            case NavKey::Left:
            case NavKey::Right:
            case NavKey::Up:
            case NavKey::Down:
                if (takes_arrows(rt)) {
                    static constexpr Key kArrow[] = {Key::Left, Key::Right, Key::Up, Key::Down};
                    // The subtraction works only while Left, Right, Up and Down stand together in
                    // NavKey, in the order of kArrow.
                    input.key(kArrow[static_cast<int>(k) - static_cast<int>(NavKey::Left)]);
                } else {
                    move(targets, k == NavKey::Left || k == NavKey::Up ? -1 : 1);
                }
                break;
        }
    }
}

}  // namespace tf::common
