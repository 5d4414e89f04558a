// The game's settings files and the keys it keeps in them, named once: every
// reader and writer of the game opens its file and reaches its values by these
// names. They live beside the store because a key means nothing without it,
// and every folder that reads or writes a setting already builds on store/.
#pragma once

#include <string_view>

#include "store/settings.hpp"

namespace tf {

// A value the game keeps, in one row: its file, section and key, what it
// reads as while it is not stored (a missing file, section or key, or no
// number), and the whole values the game writes in it. The game reads and
// writes it through the functions below, which take the default from the
// row; the soak's settings check holds every written value to the row's
// range (tests/support/invariants.cpp).
struct SettingKey {
    std::string_view file, section, key;
    double fallback = 0;
    double lo = 0, hi = 0;
    bool never_lower = false;  // best scores and coins: no write lowers it
};

// "type.ini": the board the next game opens, as the menu chose it.
inline constexpr std::string_view kBoardFile = "type.ini";
inline constexpr double kBoard3x3 = 1;
inline constexpr double kBoard4x4 = 2;
// The most challenge levels the game has room for (the menu's picker lays
// out this many and the random button; the level table is held to it).
inline constexpr int kMaxLevels = 7;
// "top.ini": best scores and coins.
inline constexpr std::string_view kTopFile = "top.ini";
inline constexpr double kMostCounted = 1e15;  // no best score or coin count comes near
inline constexpr std::string_view kLevelBestSection = "play";  // each level's best under its own key (its row's)
// "music.ini": the background track the player chose.
inline constexpr std::string_view kMusicFile = "music.ini";

// Every value the game keeps but the challenge levels' bests, whose keys are
// the level table's (level_best_key).
inline constexpr SettingKey kSettingKeys[] = {
    // the board size: kBoard3x3, kBoard4x4; anything else opens the menu
    {.file = kBoardFile, .section = "type", .key = "type", .fallback = 0, .lo = kBoard3x3, .hi = kBoard4x4},
    // the custom board's blocked cells and extra tiles per spawn
    {.file = kBoardFile, .section = "type", .key = "type1", .fallback = 0, .lo = 0, .hi = 4},
    {.file = kBoardFile, .section = "type", .key = "type2", .fallback = 0, .lo = 0, .hi = 4},
    // the challenge level, 0 none, else its place in the level table from 1
    {.file = kBoardFile, .section = "type", .key = "play", .fallback = 0, .lo = 0, .hi = kMaxLevels},
    {.file = kTopFile, .section = "gold", .key = "one", .fallback = 0, .lo = 0, .hi = kMostCounted, .never_lower = true},
    // the classic and the custom 4x4 boards' best, and the 3x3 board's
    {.file = kTopFile, .section = "top", .key = "one", .fallback = 0, .lo = 0, .hi = kMostCounted, .never_lower = true},
    {.file = kTopFile, .section = "top", .key = "3X3", .fallback = 0, .lo = 0, .hi = kMostCounted, .never_lower = true},
    // the track: 0 to 6; 10 until one was ever chosen
    {.file = kMusicFile, .section = "music", .key = "bgm", .fallback = 10, .lo = 0, .hi = 6},
};

// The row of a key, by its place: a name below that no row has does not compile.
consteval SettingKey setting_key(std::string_view file, std::string_view section, std::string_view key) {
    for (const SettingKey& k : kSettingKeys)
        if (k.file == file && k.section == section && k.key == key) return k;
    throw "no row of kSettingKeys holds this key";
}
inline constexpr SettingKey kBoardSizeKey = setting_key(kBoardFile, "type", "type");
inline constexpr SettingKey kBlockedKey = setting_key(kBoardFile, "type", "type1");
inline constexpr SettingKey kExtraTilesKey = setting_key(kBoardFile, "type", "type2");
inline constexpr SettingKey kLevelKey = setting_key(kBoardFile, "type", "play");
inline constexpr SettingKey kCoinsKey = setting_key(kTopFile, "gold", "one");
inline constexpr SettingKey kBest4x4Key = setting_key(kTopFile, "top", "one");
inline constexpr SettingKey kBest3x3Key = setting_key(kTopFile, "top", "3X3");
inline constexpr SettingKey kTrackKey = setting_key(kMusicFile, "music", "bgm");

// A challenge level's best score, under the key of its row in the level table.
constexpr SettingKey level_best_key(std::string_view key) {
    return {.file = kTopFile, .section = kLevelBestSection, .key = key, .fallback = 0, .lo = 0, .hi = kMostCounted,
            .never_lower = true};
}

inline double read_setting(const IniFile& f, const SettingKey& k) { return f.read(k.section, k.key, k.fallback); }
inline void write_setting(IniFile& f, const SettingKey& k, double value) { f.write(k.section, k.key, value); }
inline void raise_setting(IniFile& f, const SettingKey& k, double value) { f.raise(k.section, k.key, value); }
inline double add_setting(IniFile& f, const SettingKey& k, double amount) { return f.add(k.section, k.key, amount); }

// The menu's choice of the next board, in one access to "type.ini": the size,
// the custom options and the level. The options belong to the 4x4 board; a
// 3x3 choice leaves them as they are stored.
struct BoardChoice {
    double size = kBoard4x4;
    double blocked = 0;
    double extra_tiles = 0;
    double level = 0;
};
void write_board_choice(const Runtime& rt, const BoardChoice& choice);

}  // namespace tf
