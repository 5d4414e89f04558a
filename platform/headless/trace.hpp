// The simulator's trace: one frame as one line of JSON (frame number, screen,
// globals, every live entity with its fields, the frame's sounds and,
// optionally, its draw commands).
//
// The writer keeps one text buffer for its whole life and overwrites it every
// frame, so once the buffer has grown to the longest frame a traced run makes
// no allocation at all; tracing is most of the cost of a traced run.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/runtime.hpp"

namespace tf {

// A whole value prints without a fraction, others as the shortest text that
// reads back exactly; not-a-number and infinities print as null.
void append_json_number(std::string& out, double v);
// A quoted JSON string with the characters JSON needs escaped.
void append_json_string(std::string& out, std::string_view s);

namespace trace_detail {
// A name the trace wrote before, as the text that goes before its value
// (`, "x2": ` for a field, `{"kind": "square` for an entity).
struct Piece {
    static constexpr std::size_t kText = 46;
    const char* at = nullptr;  // where the name's text lay
    std::uint32_t size = 0;    // its length
    std::uint8_t length = 0;   // of text
    std::uint8_t tag = 0;      // which kind of piece
    char text[kText];
};
}  // namespace trace_detail

class TraceWriter {
public:
    TraceWriter();

    // The frame the runtime ran last, ending in a newline. The text stays valid
    // until the next call.
    std::string_view frame(Runtime& rt, bool with_draws);

private:
    std::string buf_;  // grows to the longest frame, then stays
    // The same few hundred names come every frame from the same literals and
    // tables: found by where their text lies and checked against it, they
    // are copied whole instead of escaped a character at a time.
    std::vector<trace_detail::Piece> pieces_;
};

}  // namespace tf
