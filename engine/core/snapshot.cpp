#include "snapshot.h"

#include <thread>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace tarnwell {
namespace {

// Hands each thread's first lookup a slot of its own where threads are few.
std::atomic<unsigned> nextHazard{0};

}  // namespace

void PublishedSnapshot::Reader::enterSlowly(PublishedSnapshot &published)
{
    unsigned i = preferredHazard_;
    if (i >= kHazards)
        i = nextHazard.fetch_add(1, std::memory_order_relaxed) % kHazards;
    for (;;) {
        Snapshot *snapshot = published.current_.load(std::memory_order_acquire);
        std::atomic<Snapshot *> &held = published.hazards_[i].held;
        Snapshot *free = nullptr;
        if (held.compare_exchange_strong(free, snapshot, std::memory_order_seq_cst, std::memory_order_relaxed)) {
            if (published.current_.load(std::memory_order_seq_cst) == snapshot) {
                preferredHazard_ = i;
                hazard_ = &held;
                snapshot_ = snapshot;
                return;
            }
            // A reload published between the two reads: take the new one.
            held.store(nullptr, std::memory_order_release);
            continue;
        }
        // Another thread's lookup is in this slot; the next one may be free.
        i = (i + 1) % kHazards;
    }
}

void PublishedSnapshot::retire(Snapshot *replaced) const
{
    // A lookup takes well under a microsecond unless its thread is taken off
    // its processor; so watch briefly, then give the processor away.
    for (const Hazard &hazard : hazards_)
        for (unsigned looks = 0; hazard.held.load(std::memory_order_seq_cst) == replaced; ++looks) {
            if (looks < 64) {
#if defined(__SSE2__) || defined(_M_X64)
                _mm_pause();
#endif
            } else {
                std::this_thread::yield();
            }
        }
    if (replaced != &empty_)
        delete replaced;
}

}  // namespace tarnwell
