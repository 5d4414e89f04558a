// The window as the desktop knows it: its class, which is the id its desktop
// entry, icon and AppStream metadata carry (so that a taskbar matches the
// running window with its entry), and the game's icon on it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

struct SDL_Window;

namespace tf::sdl {

// Names the windows' class the game's application id on X11 and Wayland;
// before SDL_Init, and only where the player's environment does not name
// another one.
void name_window_class(std::string_view application_id);

// Shows the icon (an SVG, rasterised at 64 pixels) on the window's frame.
// Returns "" or what is wrong; the game plays on without it.
std::string set_window_icon(SDL_Window* window, const std::filesystem::path& svg);

}  // namespace tf::sdl
