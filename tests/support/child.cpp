#include "tests/support/child.hpp"

#include <mutex>
#include <set>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace tf::test {
namespace {

std::mutex g_live_mutex;
std::set<pid_t> g_live;  // spawned and not yet reaped

void forget(pid_t pid) {
    std::lock_guard<std::mutex> lock(g_live_mutex);
    g_live.erase(pid);
}

}  // namespace

void end_every_child() {
    std::lock_guard<std::mutex> lock(g_live_mutex);
    for (pid_t pid : g_live) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    g_live.clear();
}

Child::Child(const std::vector<std::string>& argv, bool quiet) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (quiet) posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // Every signal as it is by default: a harness started in the background
    // by a shell has SIGINT and SIGQUIT ignored, and a child would keep them
    // so, never ending on the signals its test sends.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t all;
    sigfillset(&all);
    sigdelset(&all, SIGKILL);
    sigdelset(&all, SIGSTOP);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
    if (::posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ) != 0) {
        pid = -1;
    } else {
        std::lock_guard<std::mutex> lock(g_live_mutex);
        g_live.insert(pid);
    }
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
}

Child::~Child() { kill_now(); }

bool Child::running() {
    if (pid <= 0) return false;
    if (::waitpid(pid, nullptr, WNOHANG) == 0) return true;
    forget(pid);  // reaped here (or gone): its id may be another process's now
    pid = -1;
    return false;
}

int Child::wait_for(std::chrono::milliseconds patience) {
    if (pid <= 0) return -1;
    for (auto until = std::chrono::steady_clock::now() + patience; std::chrono::steady_clock::now() < until;) {
        int st = 0;
        if (::waitpid(pid, &st, WNOHANG) == pid) {
            forget(pid);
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
    forget(pid);
    pid = -1;
}

}  // namespace tf::test
