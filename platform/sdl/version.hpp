// The game's version: the release in the top CMakeLists.txt, a snapshot after
// it (1.0.0+git.<time>.<hash>) in a build from a later commit, or the one a
// distribution's build gives (cmake/version.cmake writes it at every build).
#pragma once

namespace tf::sdl {

extern const char kVersion[];

}  // namespace tf::sdl
