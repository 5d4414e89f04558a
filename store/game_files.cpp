/*
 * Collects the board choice in one IniFile, whose destructor submits the changes as a single batch
 * when the function returns.
 */
#include "store/game_files.hpp"

namespace tf {

void write_board_choice(const Runtime& rt, const BoardChoice& choice) {
    IniFile f = open_settings(rt, kBoardFile);
    write_setting(f, kBoardSizeKey, choice.size);
    if (choice.size != kBoard3x3) {
        write_setting(f, kBlockedKey, choice.blocked);
        write_setting(f, kExtraTilesKey, choice.extra_tiles);
    }
    write_setting(f, kLevelKey, choice.level);
}

}  // namespace tf
