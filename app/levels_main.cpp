// twofold-levels: the challenge level table as JSON, a row a line, for the
// tools that check the levels without a second list of them
// (tools/challenge_traces.py).
#include <cstdio>
#include <string>

#include "challenge/effects.hpp"
#include "challenge/levels.hpp"

int main() {
    using namespace tf;
    int number = 0;
    for (const Level& l : levels()) {
        const char* markings = l.markings == Markings::Pair ? "pair" : l.markings == Markings::Triple ? "triple" : "none";
        std::printf(
            "{\"level\": %d, \"name\": \"%s\", \"markings\": \"%s\", \"marking\": %g, \"period_min\": %g, "
            "\"period_max\": %g, \"freezes\": %s, \"renewal\": %s, \"after_move\": %s, \"animation\": %g}\n",
            ++number, std::string(l.name).c_str(), markings, l.marking, l.period_min, l.period_max,
            l.renewal == freeze ? "true" : "false", l.renewal ? "true" : "false", l.after_move ? "true" : "false",
            l.animation.code);
    }
    return 0;
}
