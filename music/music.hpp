// The background tracks and the rule that starts one once per run.
#pragma once

#include <string_view>

namespace tf {

class Runtime;

inline constexpr int kTrackCount = 7;
// The stored track number while none was ever chosen (music.ini's default).
inline constexpr double kNoTrackChosen = 10;

// The track of a stored track number: 0 snd_bg, 1..6 snd_bg1..snd_bg6;
// anything else (among them kNoTrackChosen) plays snd_bg.
std::string_view track_name(double number);

// If no background track has been started in this run (global `music_started` 0),
// reads "music.ini" music/bgm (default kNoTrackChosen), starts that track looped and
// sets `music_started` to 1. Otherwise the running track goes on and nothing is read.
void start_music_if_silent(Runtime& rt);

// The same rule for a reader that already holds the stored number (the music
// button reads it on creation in any case): it is not read a second time.
void start_music_if_silent(Runtime& rt, double bgm);

}  // namespace tf
