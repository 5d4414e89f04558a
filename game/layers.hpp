// The game's draw layers, bottom to top. Entities a screen holds from its
// start draw below everything else; cells and buttons above them, then the
// slide animations, the challenge effects and the game-over panel, and the
// fades over everything.
#pragma once

namespace tf {

enum class Layer : int {
    Screen,       // what a screen holds from its start: score panels, the menu title
    Draw2,        // cells, buttons
    SquareImage,  // slide animations
    Draw1,        // challenge effects, the game-over panel
    Square,       // fades
};

}  // namespace tf
