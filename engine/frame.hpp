// What one frame hands to a backend: the draw list, the sound list, and the
// input the backend gathered for it. Plain data, so the headless backend can
// keep it and tests can compare it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tf {

struct Colour {
    std::uint8_t r = 255, g = 255, b = 255;
    bool operator==(const Colour&) const = default;
};

inline constexpr Colour kWhite{255, 255, 255};  // no tint: the image as it is

// The game's logical canvas, which the game names and every backend fits
// into its window: its size in canvas units (x right, y down) and the ground
// every frame is drawn on, which also fills the bars around it.
struct Canvas {
    int width = 0, height = 0;
    Colour ground{};
    bool operator==(const Canvas&) const = default;
};

// An image frame centred on (x, y) through the sprite's origin.
struct DrawSprite {
    std::string_view sprite;  // sprite name from the manifest; the runtime keeps the text
    int frame = 0;       // frame index, wrapped by the backend into the sprite's frame count
    double x = 0, y = 0; // canvas position of the sprite's origin
    double xscale = 1, yscale = 1;  // -1 mirrors
    double rot = 0;      // degrees, counter-clockwise
    Colour colour{};     // tint; white leaves the image as it is
    double alpha = 1;    // opacity; above 1 draws opaque, below 0 draws nothing
    bool operator==(const DrawSprite&) const = default;
};

// Text placed by its top-left corner.
struct DrawText {
    std::string text;
    std::string font;    // font name from the font manifest
    double x = 0, y = 0;
    Colour colour{};
    double alpha = 1;
    bool operator==(const DrawText&) const = default;
};

using DrawCommand = std::variant<DrawSprite, DrawText>;

struct SoundCommand {
    enum class Kind { Play, Stop };
    Kind kind = Kind::Play;
    std::string name;    // sound name, e.g. "snd_skr"
    bool loop = false;   // Play only: loop until stopped
    bool operator==(const SoundCommand&) const = default;
};

// A box in canvas units: [x0, x1) by [y0, y1).
struct Box {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    double centre_x() const { return (x0 + x1) / 2; }
    double centre_y() const { return (y0 + y1) / 2; }
    bool operator==(const Box&) const = default;
};

enum class Key { Left, Right, Up, Down };

// The one pointer (touch or mouse) as the game sees it in one frame.
struct Pointer {
    bool pressed = false;   // went down during this frame
    bool released = false;  // went up during this frame
    bool down = false;      // held at the end of this frame
    double x = 0, y = 0;    // latest position: the release point when released
    double press_x = 0, press_y = 0;  // where it went down (latest press)
};

struct Input {
    Pointer pointer;
    std::vector<Key> keys;  // arrow keys pressed during this frame, in order
};

struct FrameOutput {
    std::vector<DrawCommand> draws;
    std::vector<SoundCommand> sounds;
    bool operator==(const FrameOutput&) const = default;
};

}  // namespace tf
