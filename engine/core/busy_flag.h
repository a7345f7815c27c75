// The engine's one lock: a test-and-set flag. Taking it free costs one atomic
// exchange and releasing it one store, which matters on a lookup of a few
// dozen nanoseconds. Every holder is short: a lookup, or a reload's swap of
// its slots (a reload reads its files before it takes the lock). So a waiter
// first watches the flag with the processor's pause hint, which catches the
// gap between one holder and the next even when a thread looks up back to
// back, rather than yielding, which on a busy machine can give the processor
// away for a whole time slice each time; only when the flag stays set that
// long (a holder taken off its processor) does it sleep a millisecond between
// tests.
#pragma once

#include <atomic>
#include <chrono>
#include <thread>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace tarnwell {

class BusyFlag {
public:
    void lock()
    {
        for (int tries = 0; busy_.test_and_set(std::memory_order_acquire); ++tries) {
            if (tries < kWatches)
                watch();
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    void unlock() { busy_.clear(std::memory_order_release); }

private:
    // Test-and-set attempts before the waiter sleeps, each after watching
    // the flag for up to kPauses pauses (some tens of microseconds in all).
    static constexpr int kWatches = 16;
    static constexpr int kPauses = 64;

    void watch() const
    {
        for (int i = 0; i < kPauses && busy_.test(std::memory_order_relaxed); ++i) {
#if defined(__SSE2__) || defined(_M_X64)
            _mm_pause();
#endif
        }
    }

    std::atomic_flag busy_ = ATOMIC_FLAG_INIT;
};

}  // namespace tarnwell
