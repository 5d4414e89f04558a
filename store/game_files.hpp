// The game's settings files and the keys it keeps in them, named once: every
// reader and writer of the game opens its file and reaches its values by these
// names. They live beside the store because a key means nothing without it,
// and every folder that reads or writes a setting already builds on store/.
#pragma once

#include <string_view>

#include "store/settings.hpp"

namespace tf {

// Where a value is kept within its file.
struct SettingKey {
    std::string_view section, key;
};

// "type.ini": the board the next game opens, as the menu chose it.
inline constexpr std::string_view kBoardFile = "type.ini";
inline constexpr SettingKey kBoardSizeKey{"type", "type"};    // kBoard3x3, kBoard4x4, anything else the menu
inline constexpr SettingKey kBlockedKey{"type", "type1"};     // the custom board's blocked cells 0..4
inline constexpr SettingKey kExtraTilesKey{"type", "type2"};  // the custom board's extra tiles per spawn 0..4
inline constexpr SettingKey kLevelKey{"type", "play"};        // the challenge level, 0 none
inline constexpr double kBoard3x3 = 1;
inline constexpr double kBoard4x4 = 2;

// "top.ini": best scores and coins.
inline constexpr std::string_view kTopFile = "top.ini";
inline constexpr SettingKey kCoinsKey{"gold", "one"};
inline constexpr SettingKey kBest4x4Key{"top", "one"};  // the classic and the custom 4x4 boards
inline constexpr SettingKey kBest3x3Key{"top", "3X3"};
inline constexpr std::string_view kLevelBestSection = "play";  // each level's best under its own key

// "music.ini": the background track the player chose.
inline constexpr std::string_view kMusicFile = "music.ini";
inline constexpr SettingKey kTrackKey{"music", "bgm"};

inline double read_setting(const IniFile& f, SettingKey k, double fallback) { return f.read(k.section, k.key, fallback); }
inline void write_setting(IniFile& f, SettingKey k, double value) { f.write(k.section, k.key, value); }
inline void raise_setting(IniFile& f, SettingKey k, double value) { f.raise(k.section, k.key, value); }
inline double add_setting(IniFile& f, SettingKey k, double amount) { return f.add(k.section, k.key, amount); }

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
