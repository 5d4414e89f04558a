// A child process for the tests that run the real programs: started with
// posix_spawnp (the PATH searched), ended by its id and reaped, so a failing
// test never leaves a game or a server running.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include <sys/types.h>

namespace tf::test {

class Child {
public:
    // pid -1 when it could not start. quiet: its stderr goes nowhere (a
    // virtual server's notes on the displays it found taken).
    explicit Child(const std::vector<std::string>& argv, bool quiet = false);
    ~Child();  // killed and reaped if it still runs
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool running();
    // Waits up to `patience` for the end; its wait status, or -1.
    int wait_for(std::chrono::milliseconds patience);
    // Sends a signal and waits up to `patience` for the exit status (-1: none,
    // or ended by a signal); still running then, it is killed.
    int stop(int sig, std::chrono::milliseconds patience);
    void kill_now();

    pid_t pid = -1;
};

// Kills and reaps every child still running: for a harness that ends with
// exit() on a failure, where no destructor runs, so that no virtual server
// outlives it holding the test runner's output open.
void end_every_child();

}  // namespace tf::test
