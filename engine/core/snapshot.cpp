#include "snapshot.h"

#include <thread>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace tarnwell {
namespace {

// The hazard slot this thread found free last time; kept across lookups so
// that threads settle on slots of their own. Nothing to free when a thread
// ends: a slot is taken only for the span of one lookup.
thread_local unsigned preferredHazard = ~0u;
std::atomic<unsigned> nextHazard{0};

}  // namespace

PublishedSnapshot::PublishedSnapshot() : current_(new Snapshot) {}

PublishedSnapshot::Reader::Reader(PublishedSnapshot &published)
{
    unsigned i = preferredHazard;
    if (i >= kHazards)
        i = nextHazard.fetch_add(1, std::memory_order_relaxed) % kHazards;
    for (;;) {
        Snapshot *snapshot = published.current_.load(std::memory_order_acquire);
        std::atomic<Snapshot *> &held = published.hazards_[i].held;
        Snapshot *free = nullptr;
        if (held.load(std::memory_order_relaxed) == nullptr &&
            held.compare_exchange_strong(free, snapshot, std::memory_order_seq_cst, std::memory_order_relaxed)) {
            // Marked before it is checked: a publisher that replaced it before
            // the mark is seen here, one that replaces it after sees the mark.
            if (published.current_.load(std::memory_order_seq_cst) == snapshot) {
                preferredHazard = i;
                hazard_ = &held;
                snapshot_ = snapshot;
                return;
            }
            held.store(nullptr, std::memory_order_release);
            continue;
        }
        // Another thread's lookup is in this slot; the next one may be free.
        i = (i + 1) % kHazards;
    }
}

std::unique_ptr<Snapshot> PublishedSnapshot::publish(std::unique_ptr<Snapshot> next)
{
    return std::unique_ptr<Snapshot>(current_.exchange(next.release(), std::memory_order_seq_cst));
}

void PublishedSnapshot::waitForReaders(const Snapshot *replaced) const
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
}

}  // namespace tarnwell
