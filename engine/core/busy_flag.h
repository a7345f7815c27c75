// The engine's one lock: a test-and-set flag. Taking it free costs one atomic
// exchange and releasing it one store, which matters on a lookup of a few
// hundred nanoseconds. A waiter spins briefly, since holders are short, then
// sleeps a millisecond between tests, so a long reload costs waiters nothing.
#pragma once

#include <atomic>
#include <chrono>
#include <thread>

namespace tarnwell {

class BusyFlag {
public:
    void lock()
    {
        for (int spins = 0; busy_.test_and_set(std::memory_order_acquire); ++spins) {
            if (spins < 64)
                std::this_thread::yield();
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    void unlock() { busy_.clear(std::memory_order_release); }

private:
    std::atomic_flag busy_ = ATOMIC_FLAG_INIT;
};

}  // namespace tarnwell
