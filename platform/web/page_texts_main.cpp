// The other half of a game's page-texts program: linked with the game's own
// web main in place of the backend, its run() prints what the page says of
// the game (the description's name, tagline, spoken screens, ...) as JSON,
// and the site's layout writes them into the page (tools/web_page.py). So
// the page names each game from its description, and the game's module
// holds none of these words. Run under Node.js.
#include <cstdio>
#include <string>

#include "engine/game.hpp"
#include "platform/common/trace.hpp"
#include "platform/web/web.hpp"

namespace tf::web {

int run(const GameDescription& desc) {
    std::string out = "{";
    const auto field = [&out](const char* key, std::string_view value) {
        out += out.size() > 1 ? ", \"" : "\"";
        out += key;
        out += "\": ";
        append_json_string(out, value);
    };
    field("name", desc.name);
    field("program", desc.program);
    field("tagline", desc.tagline);
    field("score_word", desc.score_word);
    field("read_aloud", desc.read_aloud);
    field("upright_hint", desc.upright_hint);
    out += ", \"canvas\": [" + std::to_string(desc.canvas.width) + ", " + std::to_string(desc.canvas.height) + "]";
    out += ", \"screens\": [";
    for (const SpokenScreen& s : desc.spoken_screens) {
        if (out.back() != '[') out += ", ";
        out += "{\"screen\": ";
        append_json_string(out, s.screen);
        out += ", \"name\": ";
        append_json_string(out, s.name);
        out += s.with_score ? ", \"with_score\": true}" : ", \"with_score\": false}";
    }
    out += "], \"ready_sounds\": [";
    for (const std::string_view name : desc.ready_sounds) {
        if (out.back() != '[') out += ", ";
        append_json_string(out, name);
    }
    out += "]}\n";
    std::fputs(out.c_str(), stdout);
    return 0;
}

}  // namespace tf::web
