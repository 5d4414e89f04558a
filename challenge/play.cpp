#include "challenge/play.hpp"

#include "shell/settings.hpp"

namespace tf {

void control_play::on_create() {
    Runtime& r = rt();
    r.rng().seed_from_clock();
    x1 = x3 = tped = TP = timer = wind = 0;
    windnmb1 = windnmb2 = windnmb3 = 0;
    tp11 = tp12 = tp21 = tp22 = 0;
    ice1 = ice2 = 16;
    wind1 = wind2 = wind3 = 16;
    {
        IniFile f = open_settings(r, "type.ini");
        r.g.play = f.read("type", "play", 0);
    }
    if (r.g.play == 0) {
        r.remove(this);
        return;
    }
}

void control_play::fields(FieldVisitor& v) {
    v.field("x3", x3);
    v.field("x2", x2);
    v.field("x1", x1);
    v.field("tped", tped);
    v.field("tp1", tp1);
    v.field("tp2", tp2);
    v.field("tp3", tp3);
    v.field("n1", n1);
    v.field("ice1", ice1);
    v.field("ice2", ice2);
    v.field("tp11", tp11);
    v.field("tp12", tp12);
    v.field("tp21", tp21);
    v.field("tp22", tp22);
    v.field("wind", wind);
    v.field("windnmb1", windnmb1);
    v.field("windnmb2", windnmb2);
    v.field("windnmb3", windnmb3);
    v.field("wind1", wind1);
    v.field("wind2", wind2);
    v.field("wind3", wind3);
    v.field("TP", TP);
    v.field("timer", timer);
}

}  // namespace tf
