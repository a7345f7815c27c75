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
    for (Outcome outcome; (outcome = hold(published, i)) != kHeld;)
        // Another thread's lookup is in this slot, and the next one may be
        // free; or a reload published between the two reads: take the new one.
        if (outcome == kSlotTaken)
            i = (i + 1) % kHazards;
    preferredHazard_ = i;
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
