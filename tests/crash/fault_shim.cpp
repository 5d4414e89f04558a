// Faults of a slow or limited disk for the crash tests, loaded with
// LD_PRELOAD into the game or the store's test programs:
//   TWOFOLD_FAULT_FSYNC_MS=N   every fsync and fdatasync first waits N ms
//                              (a disk that takes its time to flush)
//   TWOFOLD_FAULT_FSYNC_EVERY=K  only one flush in K waits (the first, then
//                              every K-th), so that flushes of seconds can
//                              be many without a run taking hours
//   TWOFOLD_FAULT_NO_FLOCK=1   flock fails with ENOLCK (=EINVAL: with EINVAL),
//                              as on a file system without locks
//   TWOFOLD_FAULT_FORK_LOG=F   each fork appends to F a line with the number
//                              of threads the process had then (a child
//                              forked beside other threads can hang on a
//                              lock one of them held)
#include <dirent.h>
#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <ctime>

namespace {

std::atomic<long> g_flushes{0};

void stall() {
    const char* ms = std::getenv("TWOFOLD_FAULT_FSYNC_MS");
    if (!ms || !*ms) return;
    const char* every = std::getenv("TWOFOLD_FAULT_FSYNC_EVERY");
    const long k = every && *every ? std::strtol(every, nullptr, 10) : 1;
    if (k > 1 && g_flushes.fetch_add(1) % k != 0) return;
    const long n = std::strtol(ms, nullptr, 10);
    timespec t{n / 1000, (n % 1000) * 1000000L};
    while (::nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}

template <typename F>
F real(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int fsync(int fd) {
    static const auto next = real<int (*)(int)>("fsync");
    stall();
    return next(fd);
}

extern "C" int fdatasync(int fd) {
    static const auto next = real<int (*)(int)>("fdatasync");
    stall();
    return next(fd);
}

extern "C" int flock(int fd, int operation) {
    static const auto next = real<int (*)(int, int)>("flock");
    const char* no = std::getenv("TWOFOLD_FAULT_NO_FLOCK");
    if (no && *no && std::strcmp(no, "0") != 0) {
        errno = std::strcmp(no, "EINVAL") == 0 ? EINVAL : ENOLCK;
        return -1;
    }
    return next(fd, operation);
}

extern "C" pid_t fork() {
    static const auto next = real<pid_t (*)()>("fork");
    if (const char* log = std::getenv("TWOFOLD_FAULT_FORK_LOG"); log && *log) {
        int threads = 0;
        if (DIR* d = ::opendir("/proc/self/task")) {
            while (const dirent* e = ::readdir(d))
                if (e->d_name[0] != '.') ++threads;
            ::closedir(d);
        }
        if (std::FILE* f = std::fopen(log, "ae")) {
            std::fprintf(f, "fork with %d threads\n", threads);
            std::fclose(f);
        }
    }
    return next();
}
