/*
 * Ties each board's undo button to its own score panel, and takes a challenge as running while its
 * controller exists.
 */
#include "score/undo.hpp"

#include "challenge/play.hpp"
#include "score/game_over.hpp"
#include "score/panel.hpp"

namespace tf {
namespace {

template <class Panel>
void close_panel(Runtime& r) {
    game4_ui* ui = r.first<game4_ui>();
    if (!ui) return;
    r.remove(ui);
    // Back to kWatching, so the panel tests for the board's end again.
    if (Panel* p = r.first<Panel>()) p->x3 = 0;
}

}  // namespace

bool button_last::challenge_running() const { return rt().exists<control_play>(); }
void button_last::close_game_over() { close_panel<draw>(rt()); }

void game3_button_last::close_game_over() { close_panel<game3_draw>(rt()); }

}  // namespace tf
