// The simulator's trace: one frame as one line of JSON (frame number, screen,
// globals, every live entity with its fields, the frame's sounds and,
// optionally, its draw commands).
//
// The writer keeps one text buffer for its whole life and overwrites it every
// frame, so once the buffer has grown to the longest frame a traced run makes
// no allocation at all; tracing is most of the cost of a traced run.
#pragma once

#include <string>
#include <string_view>

#include "engine/runtime.hpp"

namespace tf {

// A whole value prints without a fraction, others as the shortest text that
// reads back exactly; not-a-number and infinities print as null.
void append_json_number(std::string& out, double v);
// A quoted JSON string with the characters JSON needs escaped.
void append_json_string(std::string& out, std::string_view s);

class TraceWriter {
public:
    // The frame the runtime ran last, ending in a newline. The text stays valid
    // until the next call.
    std::string_view frame(Runtime& rt, bool with_draws);

private:
    std::string buf_;  // grows to the longest frame, then stays
};

}  // namespace tf
