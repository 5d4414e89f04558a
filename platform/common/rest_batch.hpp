// Rest: once the game has gone a while with nothing new to show and no
// input, the loop stops waking for every update. It waits for input with a
// timeout and runs the updates that fell due in one batch; any input, and
// any frame that needs presenting, wakes it to one update a turn again.
//
// A change that starts by itself (a timer running out on a still screen) is
// then shown at the end of the batch it starts in: at most kBatch updates
// late, 67 ms at 60 updates a second, well under a tenth of a second.
#pragma once

namespace tf::common {

class RestBatch {
public:
    // Half a second of still frames before resting; four updates a batch.
    static constexpr int kQuietUpdates = 30;
    static constexpr int kBatch = 4;

    // After a loop turn: the updates it ran, whether it presented, whether
    // any event arrived.
    void turn(int updates, bool presented, bool input) {
        if (presented || input) quiet_ = 0;
        else if (quiet_ < kQuietUpdates) quiet_ += updates;
    }
    bool resting() const { return quiet_ >= kQuietUpdates; }
    // How many updates may fall due before the next turn.
    int batch() const { return resting() ? kBatch : 1; }

private:
    static_assert(kBatch * 1000 / 60 < 100, "a change starting at rest must show within 100 ms");
    int quiet_ = 0;  // updates in a row with nothing to show and no input
};

}  // namespace tf::common
