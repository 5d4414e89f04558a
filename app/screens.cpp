#include "app/screens.hpp"

#include <array>

#include "board3/control.hpp"
#include "board4/control.hpp"
#include "board/spawner.hpp"
#include "challenge/levels.hpp"
#include "challenge/play.hpp"
#include "game/fonts.hpp"
#include "game/globals.hpp"
#include "game/layers.hpp"
#include "score/home.hpp"
#include "score/panel.hpp"
#include "score/undo.hpp"
#include "menu/menu.hpp"
#include "menu/start.hpp"

namespace tf {
namespace {

// What the boards' set-up creates from the folders built on the boards.
const board_parts<control> kBoard4Parts{
    [](Runtime& r) -> Entity* { return r.create<button>(350, 160, Layer::CellsAndButtons); },
    [](Runtime& r, control& c) -> snapshot_keeper* { return r.create<button_last>(570, 160, Layer::CellsAndButtons, &c); },
    [](Runtime& r) -> Entity* { return r.create<control_play>(510, 930, Layer::Overlays); },
    count_move,
    marking_sprite,
};

const menu_parts kMenuParts{static_cast<int>(levels().size()), [] {
                                 std::vector<std::string_view> t;
                                 for (const Level& l : levels()) t.push_back(l.title);
                                 return t;
                             }()};

const board_parts<game3_control> kBoard3Parts{
    [](Runtime& r) -> Entity* { return r.create<game3_button>(350, 160, Layer::CellsAndButtons); },
    [](Runtime& r, game3_control& c) -> snapshot_keeper* {
        return r.create<game3_button_last>(570, 160, Layer::CellsAndButtons, &c);
    },
};

// A screen and what it holds from its start. A new screen is a row here and
// its name in game/screens.hpp.
struct ScreenRow {
    const char* name;
    void (*start)(Runtime&);
};

constexpr ScreenRow kScreens[] = {
    {kStartScreen, [](Runtime& r) { r.create<start>(0, 0, Layer::Screen); }},
    {kMenuScreen,
     [](Runtime& r) {
         r.create<game_control>(0, 0, Layer::Screen, kMenuParts);
         r.create<game_draw>(0, 0, Layer::Screen);
     }},
    // The 3x3 board: game3_control, game3_draw, game3_control_square.
    {kBoard3Screen,
     [](Runtime& r) {
         r.create<game3_control>(0, 0, Layer::Screen, kBoard3Parts);
         r.create<game3_draw>(0, 0, Layer::Screen);
         r.create<game3_control_square>(0, 0, Layer::Screen);
     }},
    // The 4x4 board: control, draw, control_square.
    {kBoard4Screen,
     [](Runtime& r) {
         r.create<control>(0, 0, Layer::Screen, kBoard4Parts);
         r.create<draw>(0, 0, Layer::Screen);
         r.create<control_square>(0, 0, Layer::Screen);
     }},
};

}  // namespace

void register_screens(Runtime& rt) {
    globals(rt);  // the game's state is there from the first frame on
    rt.set_font(kStartFont);
    for (const ScreenRow& s : kScreens) rt.add_screen(s.name, s.start);
}

std::span<const std::string_view> screen_names() {
    static constexpr auto kNames = [] {
        std::array<std::string_view, std::size(kScreens)> names{};
        for (std::size_t i = 0; i < names.size(); ++i) names[i] = kScreens[i].name;
        return names;
    }();
    return kNames;
}

void start_game(Runtime& rt) {
    register_screens(rt);
    rt.open_screen(kStartScreen);
}

void start_game_on(Runtime& rt, std::string_view screen) {
    register_screens(rt);
    globals(rt).music_started = 0;  // as the start screen leaves it
    rt.open_screen(screen);
}

}  // namespace tf
