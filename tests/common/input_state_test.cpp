#include "platform/common/input_state.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace tf::common {
namespace {

TEST(InputState, AReleaseWithoutItsOwnPressIsNoRelease) {
    InputState s;
    s.release(10, 20);  // the press began outside the window or the page
    Input in = s.take();
    EXPECT_FALSE(in.pointer.released);
    EXPECT_FALSE(in.pointer.down);
    EXPECT_EQ(in.pointer.x, 0);
    // After a press the release counts once, and a second up is stray again.
    s.press(1, 2);
    s.take();
    s.release(3, 4);
    s.release(5, 6);
    in = s.take();
    EXPECT_TRUE(in.pointer.released);
    EXPECT_DOUBLE_EQ(in.pointer.x, 3);
    EXPECT_DOUBLE_EQ(in.pointer.y, 4);
}

TEST(InputState, DroppingPendingInputKeepsWhereThePointerIsAndWhetherItIsHeld) {
    InputState s;
    s.press(100, 200);
    s.move(120, 210);
    s.key(Key::Up);
    s.drop_pending();  // the window or the page was hidden meanwhile
    const Input in = s.take();
    EXPECT_FALSE(in.pointer.pressed);
    EXPECT_TRUE(in.keys.empty());
    EXPECT_TRUE(in.pointer.down);
    EXPECT_DOUBLE_EQ(in.pointer.x, 120);
    EXPECT_DOUBLE_EQ(in.pointer.press_y, 200);
    // Its release still counts.
    s.release(130, 220);
    EXPECT_TRUE(s.take().pointer.released);
}

TEST(InputState, ACancelledGestureEndsWhereItBeganAndOnlyOnce) {
    InputState s;
    s.press(100, 200);
    s.take();
    s.move(260, 210);  // 160 units along: a swipe, had the finger lifted here
    s.cancel();
    const Input in = s.take();
    EXPECT_TRUE(in.pointer.released);
    EXPECT_FALSE(in.pointer.down);
    EXPECT_DOUBLE_EQ(in.pointer.x, 100);
    EXPECT_DOUBLE_EQ(in.pointer.y, 200);
    // The lifted finger's late up, or a second cancel, is no release.
    s.cancel();
    s.release(260, 210);
    EXPECT_FALSE(s.take().pointer.released);
}

TEST(InputState, KeysComeInOrderOnceEach) {
    InputState s;
    for (Key k : {Key::Left, Key::Down, Key::Left}) s.key(k);
    EXPECT_EQ(s.take().keys, (std::vector<Key>{Key::Left, Key::Down, Key::Left}));
    EXPECT_TRUE(s.take().keys.empty());
}

}  // namespace
}  // namespace tf::common
