/*
 * Turns a stored number into a track name and loops that track, with the global music_started as
 * the guard both overloads share.
 */
#include "music/music.hpp"

#include "engine/runtime.hpp"
#include "game/globals.hpp"
#include "store/game_files.hpp"

namespace tf {

static_assert(kTrackKey.lo == 0 && kTrackKey.hi == kTrackCount - 1 && kTrackKey.fallback == kNoTrackChosen,
              "music.ini's row (store/game_files.hpp) holds the tracks 0 to kTrackCount - 1, and kNoTrackChosen "
              "until one is chosen");

std::string_view track_name(double number) {
    static constexpr std::string_view names[kTrackCount] = {"snd_bg",  "snd_bg1", "snd_bg2", "snd_bg3",
                                                            "snd_bg4", "snd_bg5", "snd_bg6"};
    // The number is compared as a double, so 2.5 matches no index and gets names[0], just as 10
    // does.
    for (int i = 0; i < kTrackCount; ++i)
        if (number == i) return names[i];
    return names[0];
}

void start_music_if_silent(Runtime& rt) {
    if (globals(rt).music_started != 0) return;
    double bgm = kNoTrackChosen;
    {
        IniFile f = open_settings(rt, kMusicFile);
        bgm = read_setting(f, kTrackKey);
    }
    start_music_if_silent(rt, bgm);
}

void start_music_if_silent(Runtime& rt, double bgm) {
    // Tested here too because button_music calls this overload directly; without it, reopening the
    // menu would start another loop.
    if (globals(rt).music_started != 0) return;
    rt.loop(track_name(bgm));
    globals(rt).music_started = 1;
}

}  // namespace tf
