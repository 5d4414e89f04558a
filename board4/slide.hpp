// The 4x4 board's slide animation.
#pragma once

#include "board/slide.hpp"
#include "board4/cell.hpp"

namespace tf {

class image_square final : public slide_animation<square, 16> {
public:
    TF_KIND("image_square")
    using slide_animation::slide_animation;
};

}  // namespace tf
