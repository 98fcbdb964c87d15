// Crashes on purpose, for a test that must fail: under wine a crashing
// program exits 0 unless wine's crash debugger is turned off, and then no
// crash anywhere in the suite would fail its test.
#include <cstdint>
#include <cstdio>

int main() {
    // An address no process has mapped, read back from a volatile so that
    // the compiler cannot drop the write.
    volatile std::uintptr_t nowhere = 16;
    *reinterpret_cast<volatile int*>(nowhere) = 1;
    std::puts("still running after a write to an unmapped address");
    return 0;
}
