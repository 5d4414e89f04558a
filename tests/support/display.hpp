// A virtual X server of its own, for the tests that run the desktop
// programs under Xvfb and drive them with xdotool.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "tests/support/child.hpp"

namespace tf::test {

struct VirtualDisplay {
    // Xvfb picks a free display and writes its number to a pipe. On a
    // machine where many virtual servers start and stop at once, a fresh
    // one now and then takes no clients: each is asked by xdotool, and
    // another is tried, three at the most. Its notes on the displays it
    // found taken go nowhere.
    explicit VirtualDisplay(const std::string& size = "320x568");
    ~VirtualDisplay();  // the server stopped
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // The command line of xdotool on this display.
    std::string xdotool(const std::string& args) const { return "DISPLAY=" + name + " xdotool " + args; }
    // The id of the first window whose name matches `title` (xdotool's
    // pattern, e.g. "^Twofold$"), as soon as it shows while `program` runs;
    // "" when it ends first or none shows within `patience`.
    std::string wait_for_window(Child& program, const std::string& title,
                                std::chrono::milliseconds patience = std::chrono::seconds(10)) const;

    std::string name;  // ":N"; empty when no server took clients
    std::unique_ptr<Child> server;
};

// The same on any display (":N").
std::string wait_for_window(const std::string& display, Child& program, const std::string& title,
                            std::chrono::milliseconds patience = std::chrono::seconds(10));

}  // namespace tf::test
