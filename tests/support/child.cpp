#include "tests/support/child.hpp"

#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace tf::test {

Child::Child(const std::vector<std::string>& argv, bool quiet) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (quiet) posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
}

Child::~Child() { kill_now(); }

bool Child::running() { return pid > 0 && ::waitpid(pid, nullptr, WNOHANG) == 0; }

int Child::wait_for(std::chrono::milliseconds patience) {
    if (pid <= 0) return -1;
    for (auto until = std::chrono::steady_clock::now() + patience; std::chrono::steady_clock::now() < until;) {
        int st = 0;
        if (::waitpid(pid, &st, WNOHANG) == pid) {
            pid = -1;
            return st;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
}

int Child::stop(int sig, std::chrono::milliseconds patience) {
    if (pid <= 0) return -1;
    ::kill(pid, sig);
    const int st = wait_for(patience);
    if (st == -1) {
        kill_now();
        return -1;
    }
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

void Child::kill_now() {
    if (pid <= 0) return;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    pid = -1;
}

}  // namespace tf::test
