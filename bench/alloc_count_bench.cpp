// Counts the allocations of each thread, for benchmarks that report them.
// In a file of its own, so that no call site sees malloc() behind the
// operator new it calls (the compiler would take that for a mismatch with
// the standard operator delete, which frees with free()).
#include <cstdint>
#include <cstdlib>
#include <new>

namespace {
thread_local std::uint64_t g_allocations = 0;  // per thread: counting costs one increment
}  // namespace

std::uint64_t allocations_so_far() { return g_allocations; }

void* operator new(std::size_t n) {
    ++g_allocations;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
