// The headless backend: runs the real game without a window or a sound
// device. Every frame's draw and sound lists are kept for tests and the
// simulator; pointer and key events come from a script; "seed from the clock"
// always gives the seed chosen by the caller, so a run replays exactly.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/runtime.hpp"
#include "platform/common/focus.hpp"
#include "platform/common/input_state.hpp"

namespace tf {

// One scripted event: in frame `frame` (1 = the first frame run) the game sees it.
struct ScriptEvent {
    enum class Kind { Press, Release, Key, Nav };
    std::uint64_t frame = 1;
    Kind kind = Kind::Press;
    double x = 0, y = 0;  // Press, Release
    Key key = Key::Left;  // Key: an arrow, a swipe on a board, else it moves the focus
    common::NavKey nav = common::NavKey::Next;  // Nav
};

// Parses an input script, one event a line: "F press X Y", "F release X Y",
// "F key left|right|up|down", and the keys that play without a pointer:
// "F key tab|shift-tab|enter|space|escape|backspace|ctrl-z"; '#' starts a comment anywhere on a line, and
// blank lines are skipped. A line longer than kMaxScriptLine characters is
// refused (no event line comes near it). On a bad line returns nothing and
// sets `error` to a message naming the line.
inline constexpr std::size_t kMaxScriptLine = 1024;
std::optional<std::vector<ScriptEvent>> parse_script(std::string_view text, std::string* error);

// The asset folder of the source checkout this was built from: what the
// simulator and the tests read when no other folder is given.
std::filesystem::path default_asset_dir();

class Headless {
public:
    struct Options {
        std::uint64_t seed = 1;                // what every "seed from the clock" gets
        std::filesystem::path settings_dir;    // folder of the settings files
        std::filesystem::path asset_dir;       // folder holding sprites.manifest; empty: the source tree's
        // Called after each settings file is replaced on the disk, with its
        // name (the store writes at once, so within the access that wrote).
        std::function<void(const std::string& file_name)> settings_written;
        // False for a folder thrown away after the run: files are written
        // whole but not flushed to the disk.
        bool durable = true;
        // What the store's messages on stderr begin with (the game's
        // program); empty: the store's own words.
        std::string_view program = {};
        // In place of `seed` for the clock's seeds (a replay's, or a recorder's).
        std::function<std::uint64_t()> clock_seed = {};
    };

    explicit Headless(Options options);

    Runtime& runtime() { return *rt_; }

    // Queue input for the next frame run.
    void press(double x, double y);
    void release(double x, double y);
    void key(Key k);  // straight to the game, as a board reads it
    // A key of play without a pointer (an arrow too), through the focus.
    void nav(common::NavKey k) { focus_.key(k); }
    const common::Focus& focus() const { return focus_; }
    common::Focus& focus() { return focus_; }
    // Queue the script's events; each is delivered in its frame.
    void script(std::vector<ScriptEvent> events);

    // Runs one frame with the input queued for it.
    const FrameOutput& step();
    // Runs n frames.
    void run(int n);

private:
    std::unique_ptr<Runtime> rt_;
    common::InputState input_;  // queued for the next frame
    common::Focus focus_;
    std::vector<ScriptEvent> script_;
    std::size_t next_event_ = 0;
};

}  // namespace tf
