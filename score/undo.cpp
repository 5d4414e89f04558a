#include "score/undo.hpp"

#include "board4/slide.hpp"
#include "board4/spawner.hpp"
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
    if (Panel* p = r.first<Panel>()) p->x3 = 0;
}

}  // namespace

bool button_last::sliding() const { return rt().exists<image_square>(); }
bool button_last::challenge_running() const { return rt().exists<control_play>(); }
void button_last::cancel_pending_spawn() {
    if (control_square* s = rt().first<control_square>()) s->x1 = 0;
}
void button_last::close_game_over() { close_panel<draw>(rt()); }

bool game3_button_last::sliding() const { return rt().exists<game3_image_square>(); }
void game3_button_last::cancel_pending_spawn() {
    if (game3_control_square* s = rt().first<game3_control_square>()) s->x1 = 0;
}
void game3_button_last::close_game_over() { close_panel<game3_draw>(rt()); }

}  // namespace tf
