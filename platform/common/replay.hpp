// A replay: what a run needs to be played again update for update, as text a
// person can read and a script can write. Every backend records the same
// way (ReplayRecorder around each update); the simulator plays it back
// (ReplayPlayer) and checks the game's state against the digests.
//
// The format, one item a line, '#' lines are comments (docs/architecture.md
// shows an example):
//
//   twofold-replay 2                  the game's program, "-replay", the format
//   version 1.0.0+git.20270103.abc    the game's version that recorded it
//   rules 1                           the game's rules (GameDescription::rules)
//   every 120                         a digest at least every this many updates
//   globals nmb pnt play ...          the names of the digest's globals, in order
//   file top.ini [play]\nbest4=16\n   a settings file at the start, escaped
//   absent music.ini                  one that was not there
//   U press X Y                       input of update U (1 = the first), in the
//   U release X Y                     order it came; positions in canvas units,
//                                     exact: a decimal or a fraction P/Q (163584/511)
//   U move X Y                        the pointer's position, where no press or release gave it
//   U key left|right|up|down
//   U nav tab|shift-tab|enter|escape|backspace|left|right|up|down
//                                     a key of play without a pointer, as the
//                                     focus got it before update U (its taps and
//                                     arrows are in the input lines already)
//   U seed N                          a seed drawn from the clock in update U (0: at the start)
//   U digest SCREEN G1,G2,... N HASH  the state after update U: the screen, the
//                                     globals' values ('=': those of the digest
//                                     before), the live entities and a 32-bit
//                                     hash of their kinds, positions and fields
//   U end                             the run's last update
//
// Lines come in the order of their updates; within one, input in the order
// it came. A digest follows every update after one that took a press, a
// release or a key (where what it started shows: a swipe resolves there),
// at least every `every` updates, and the last one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/frame.hpp"
#include "engine/game.hpp"
#include "engine/runtime.hpp"
#include "platform/common/focus.hpp"
#include "platform/common/input_state.hpp"

namespace tf::common {

// 2: positions may be fractions P/Q (format 1 wrote decimals only, which
// it still reads).
inline constexpr int kReplayFormat = 2;
inline constexpr std::uint64_t kDigestEvery = 120;
// A long game is a few kilobytes; past this the recording stops (the file
// says at which update) rather than grow without bound.
inline constexpr std::size_t kMaxReplayBytes = 4u << 20;
// A settings file larger than this is not one the game wrote.
inline constexpr std::size_t kMaxReplayFile = 1u << 20;

struct ReplayDigest {
    std::uint64_t update = 0;
    std::string screen;
    std::vector<std::string> globals;  // each value as text
    std::uint64_t entities = 0;
    std::uint64_t hash = 0;
    bool operator==(const ReplayDigest&) const = default;
};

// The digest of the state the runtime is in.
ReplayDigest replay_digest(Runtime& rt, std::uint64_t update);
// The names of the globals a digest holds, in its order.
std::vector<std::string> replay_global_names(Runtime& rt);
// What differs between two digests of one update, in words ("" if none).
std::string digest_difference(const ReplayDigest& recorded, const ReplayDigest& replayed,
                              const std::vector<std::string>& global_names);

struct ReplayFile {
    std::string name;
    std::optional<std::string> text;  // none: absent
};

struct ReplayEvent {
    enum class Kind { Press, Release, Move, Key, Nav };
    std::uint64_t update = 0;
    Kind kind = Kind::Press;
    double x = 0, y = 0;
    Key key = Key::Left;
    NavKey nav = NavKey::Next;
};

struct Replay {
    std::string game;  // program
    int format = kReplayFormat;
    std::string version;
    int rules = 0;
    std::uint64_t every = kDigestEvery;
    std::vector<std::string> global_names;
    std::vector<ReplayFile> files;
    std::vector<ReplayEvent> events;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> seeds;  // update, seed
    std::vector<ReplayDigest> digests;
    std::uint64_t end = 0;
};

// Parses a replay of `game`; on failure returns nothing and says why (the
// line, or a newer format, another game, a file name the game has not).
std::optional<Replay> parse_replay(std::string_view text, const GameDescription& game, std::string* error);

// Escapes a settings file's bytes onto one line, and back.
std::string escape_line(std::string_view bytes);
std::optional<std::string> unescape_line(std::string_view text);

// Reads the game's settings files from `dir` as they are now.
std::vector<ReplayFile> read_settings_files(const GameDescription& game, const std::filesystem::path& dir);

// Records a run. Reads nothing and writes nothing of its own: the backend
// hands it the settings files at the start and writes its text (off the
// frame) at the end.
class ReplayRecorder {
public:
    ReplayRecorder(const GameDescription& game, std::string_view version, std::vector<ReplayFile> files);
    // The backend's "seed from the clock", recording each seed it gives.
    std::function<std::uint64_t()> seeds(std::function<std::uint64_t()> clock);
    // Around every update: before it, and after it with the runtime that ran it.
    void begin() { ++update_; }
    // A key given to the focus between two updates.
    void nav(NavKey k);
    void end(Runtime& rt);
    // The whole text, with the last digest and the end line; recording stops.
    std::string finish(Runtime& rt);
    // The same text as of now, while the recording goes on (a page hidden
    // mid-game keeps its run so far).
    std::string text(Runtime& rt) const;
    std::uint64_t update() const { return update_; }

private:
    void input_lines(const Input& in);
    void digest_line(Runtime& rt);
    std::string digest_text(const ReplayDigest& d) const;

    std::string text_;
    std::string header_;
    std::string seeds_;  // drawn in the current update, written after its input
    std::vector<NavKey> navs_;  // given to the focus since the last update
    std::uint64_t update_ = 0;
    std::uint64_t digested_ = 0;  // the last update with a digest
    bool had_input_ = false;      // the update before took input
    bool stopped_ = false;        // at the bound
    bool named_globals_ = false;
    Pointer last_{};
    std::vector<std::string> last_globals_;  // of the last digest
};

// Plays a replay: the input of each update, the seeds in their updates, and
// the digests checked.
class ReplayPlayer {
public:
    explicit ReplayPlayer(const Replay& replay) : replay_(replay) {}
    // The "seed from the clock" of the replayed run.
    std::function<std::uint64_t()> seeds();
    // The input of update `update` (from 1, in order); its keys of play
    // without a pointer go to `focus`, which the caller settles before the
    // update as the backend did (its taps go nowhere: they are in the input).
    Input input(std::uint64_t update, Focus* focus = nullptr);
    // After update `update`: "" or what went wrong (a digest or a seed).
    std::string check(Runtime& rt);
    // After the last: whether every seed was drawn.
    std::string finish() const;

private:
    const Replay& replay_;
    InputState state_;
    std::uint64_t update_ = 0;
    std::size_t next_event_ = 0, next_seed_ = 0, next_digest_ = 0;
    std::string seed_problem_;
};

// Writes `text` to `path` whole or not at all: a temporary file beside it,
// flushed, then renamed over it. False (and `error` set) on failure.
bool write_file_atomically(const std::filesystem::path& path, std::string_view text, std::string* error);

}  // namespace tf::common
