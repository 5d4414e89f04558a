// twofold in a web page (platform/web/page lays the page out).
#include "app/twofold_game.hpp"
#include "platform/web/web.hpp"
#ifdef TWOFOLD_WEB_TEST_VIEW
#include <emscripten.h>

#include <string>

#include "platform/headless/trace.hpp"

// Test builds only: the frame as the simulator prints it, read-only.
extern "C" EMSCRIPTEN_KEEPALIVE const char* twofold_state() {
    static tf::TraceWriter trace;
    static std::string json;
    tf::Runtime* rt = tf::web::running();
    json = rt ? std::string(trace.frame(*rt, false)) : std::string("null");
    return json.c_str();
}
#endif

int main() { return tf::web::run(tf::twofold_game()); }
