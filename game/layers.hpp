// The game's draw layers, bottom to top. Entities a screen holds from its
// start draw below everything else; cells and buttons above them, then the
// slide animations, the challenge effects and the game-over panel, and the
// fades over everything.
#pragma once

namespace tf {

// (The design calls them "draw2", "square_image", "draw1" and "square".)
enum class Layer : int {
    Screen,           // what a screen holds from its start: score panels, the menu title
    CellsAndButtons,  // cells, buttons
    Slides,           // slide animations
    Overlays,         // challenge effects, the game-over panel
    Fades,            // fades over everything
};

}  // namespace tf
