// The game's version, as the desktop's --version gives it (written by
// cmake/version.cmake at every build): a replay names the version that
// recorded it.
#pragma once

namespace tf::headless {

extern const char kVersion[];

}  // namespace tf::headless
