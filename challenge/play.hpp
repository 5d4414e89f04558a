// The challenge controller `control_play` of the 4x4 board. It reads the
// challenge level on creation and removes itself at once on an ordinary
// board; the levels themselves live with the challenge effects.
#pragma once

#include "engine/runtime.hpp"

namespace tf {

class control_play final : public Entity {
public:
    TF_KIND("control_play")

    double x3 = 0;    // counted moves since creation or the last renewal (the spawner adds 1 per move)
    double x2 = 0;    // period: counted moves between renewals
    double x1 = 0;    // renewal latch: 1 due, waiting for the board to be still
    double tped = 0;  // after-move signal raised by the spawner
    double tp1 = 0, tp2 = 0, tp3 = 0;  // marking slots: cell indices, 16 names no cell
    double n1 = 0;    // markings drawn at the latest placement
    double ice1 = 16, ice2 = 16;       // cells frozen at the latest renewal
    double tp11 = 0, tp21 = 0;         // values taken from the two portals
    double tp12 = 0, tp22 = 0;         // whether a tile was taken from each portal
    double wind = 0;                   // a tile was taken from the slot's cell
    double windnmb1 = 0, windnmb2 = 0, windnmb3 = 0;  // values taken per slot
    double wind1 = 16, wind2 = 16, wind3 = 16;        // landing / partner cells per slot
    double TP = 0;     // effect animation code
    double timer = 0;  // animation frame counter

    void on_create() override;
    void fields(FieldVisitor& v) override;
};

}  // namespace tf
