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
#include "platform/common/focus.hpp"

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

// An entity as the trace wrote it last, to write it again unchanged.
struct Memo {
    struct Field {
        const char* at;      // where its name's text lay
        std::size_t size;    // the name's length
        std::size_t offset;  // of the name in text; npos when it was escaped
        std::uint64_t bits;  // of its value
    };
    int number = -1;
    std::size_t kind_size = 0;
    bool valid = false;
    std::uint64_t x = 0, y = 0;  // bits of the position
    std::vector<Field> fields;
    std::string text;
};
}  // namespace trace_detail

class TraceWriter {
public:
    TraceWriter();

    // The frame the runtime ran last, ending in a newline. The text stays valid
    // until the next call. Once a key has shown the focus, the frame also
    // names the focused target ("focus": null while none has it); a run that
    // never shows it traces as it did before focus existed.
    std::string_view frame(Runtime& rt, bool with_draws, const common::Focus* focus = nullptr);

private:
    std::string buf_;  // grows to the longest frame, then stays
    // The same few hundred names come every frame from the same literals and
    // tables: found by where their text lies and checked against it, they
    // are copied whole instead of escaped a character at a time.
    std::vector<trace_detail::Piece> pieces_;
    // Most entities do not change from one frame to the next: the text of
    // the k-th entity of the frame before is written again when the k-th
    // entity now has the same kind, number, position, field names and values.
    std::vector<trace_detail::Memo> memos_;
};

}  // namespace tf
