// The fonts the game selects by name. Each needs a line in
// assets/fonts.manifest; the desktop checks that at start-up and names any
// that is missing. A new font is a name here and a line there.
#pragma once

#include <string_view>

namespace tf {

inline constexpr std::string_view kFontNames[] = {"fnt", "fnt_1", "fnt_2", "fnt_3", "fnt_4", "fnt_5"};
// The font text is drawn in until an entity selects another.
inline constexpr std::string_view kStartFont = kFontNames[0];

}  // namespace tf
