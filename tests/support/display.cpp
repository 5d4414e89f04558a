/*
 * Runs an X server for one test and looks for windows on it through shell commands. Each round of
 * the constructor starts a server, reads its display number and probes it; name is set only after
 * a probe succeeds, and that also ends the loop. The window search shares the command helper and
 * polls for as long as the program under test lives.
 */
#include "tests/support/display.hpp"

#include <csignal>
#include <cstdio>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace tf::test {
namespace {

// The command's standard output, and whether it exited with 0.
bool run(const std::string& command, std::string* out = nullptr) {
    FILE* p = ::popen((command + " 2>/dev/null").c_str(), "r");
    if (!p) return false;
    char buf[256];
    // Reads to the end even when out is null, so the command can finish writing before pclose
    // waits for it.
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;)
        if (out) out->append(buf, n);
    const int st = ::pclose(p);
    return WIFEXITED(st) && WEXITSTATUS(st) == 0;
}

}  // namespace

VirtualDisplay::VirtualDisplay(const std::string& size) {
    using namespace std::chrono_literals;
    for (int attempt = 0; attempt < 3 && name.empty(); ++attempt) {
        // A server left from the round before gave no number or failed the probe; it is ended
        // before its replacement starts.
        if (server) server->stop(SIGTERM, 2000ms);
        int fds[2];
        if (::pipe(fds) != 0) return;
        server = std::make_unique<Child>(
            std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", size + "x24", "-nolisten", "tcp"},
            true);
        ::close(fds[1]);
        // The parent's write end is closed by now, so a server that dies without writing ends the
        // read loop and number stays empty.
        std::string number;
        char c;
        while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(fds[0]);
        if (!number.empty() && run("DISPLAY=:" + number + " xdotool getmouselocation >/dev/null")) name = ":" + number;
    }
}

VirtualDisplay::~VirtualDisplay() {
    using namespace std::chrono_literals;
    if (server) server->stop(SIGTERM, 2000ms);
}

std::string VirtualDisplay::wait_for_window(Child& program, const std::string& title,
                                            std::chrono::milliseconds patience) const {
    return test::wait_for_window(name, program, title, patience);
}

std::string wait_for_window(const std::string& display, Child& program, const std::string& title,
                            std::chrono::milliseconds patience) {
    using namespace std::chrono_literals;
    const auto until = std::chrono::steady_clock::now() + patience;
    while (program.running()) {
        std::string ids;
        if (run("DISPLAY=" + display + " xdotool search --name '" + title + "'", &ids) && !ids.empty())
            return ids.substr(0, ids.find('\n'));
        // Checked after the search, so a running program gets at least one search even with zero
        // patience.
        if (std::chrono::steady_clock::now() >= until) break;
        std::this_thread::sleep_for(50ms);
    }
    return {};
}

}  // namespace tf::test
