// What lookups read: every slot as one reload left it, published as one unit.
//
// A lookup takes the current snapshot with no lock and reads it to the end,
// however many reloads publish after it began; a reload builds its new slots
// aside, publishes a new snapshot with one atomic step, and frees the one it
// replaced once no lookup holds it any more. A lookup marks the snapshot it
// holds in a hazard slot of its own (one of a fixed set, found by the thread
// and kept), so that taking one costs one atomic exchange on a line no other
// thread writes, and the reload's wait is a look at each slot.
#pragma once

#include "large_pages.h"
#include "lookup_tables.h"
#include "user_ranges.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace tarnwell {

constexpr int kSlotCount = 8;

// One slot's content as a load built it; shared by every snapshot until a
// later load of the slot replaces it. Only the kept answers change after it is
// published, as answer_table.h says.
struct SlotContent {
    ImageBytes image;
    LookupTables tables;
    UserRangeTable userRanges;
};

struct Snapshot {
    // The result of each slot's latest load: lookups consult a slot only when
    // it is 1. A slot whose latest load failed keeps its earlier content.
    uint32_t slotLoaded[kSlotCount] = {};
    std::shared_ptr<SlotContent> slotContent[kSlotCount];
};

class PublishedSnapshot {
public:
    PublishedSnapshot() = default;
    PublishedSnapshot(const PublishedSnapshot &) = delete;
    PublishedSnapshot &operator=(const PublishedSnapshot &) = delete;

    // The snapshot current when it was made, held until it is destroyed.
    // Not to be nested in one thread: the inner one would take another
    // hazard slot for nothing.
    class Reader {
    public:
        // Kept inline: every lookup takes one, and a call would cost it more
        // than the taking.
        explicit Reader(PublishedSnapshot &published)
        {
            if (const unsigned i = preferredHazard_; i >= kHazards || hold(published, i) != kHeld) [[unlikely]]
                enterSlowly(published);
        }
        ~Reader() { hazard_->store(nullptr, std::memory_order_release); }
        Reader(const Reader &) = delete;
        Reader &operator=(const Reader &) = delete;
        const Snapshot &operator*() const { return *snapshot_; }
        const Snapshot *operator->() const { return snapshot_; }

    private:
        enum Outcome { kHeld, kSlotTaken, kReplaced };

        // Takes hazard slot `i` for the current snapshot: marked before it is
        // checked, so that a publisher that replaced it before the mark is
        // seen here, and one that replaces it after sees the mark.
        Outcome hold(PublishedSnapshot &published, unsigned i)
        {
            Snapshot *snapshot = published.current_.load(std::memory_order_acquire);
            std::atomic<Snapshot *> &held = published.hazards_[i].held;
            Snapshot *free = nullptr;
            if (!held.compare_exchange_strong(free, snapshot, std::memory_order_seq_cst, std::memory_order_relaxed))
                return kSlotTaken;
            if (published.current_.load(std::memory_order_seq_cst) != snapshot) [[unlikely]] {
                held.store(nullptr, std::memory_order_release);
                return kReplaced;
            }
            hazard_ = &held;
            snapshot_ = snapshot;
            return kHeld;
        }

        // When this thread has no slot yet, its slot is taken by another
        // thread's lookup, or a reload published meanwhile.
        void enterSlowly(PublishedSnapshot &published);

        std::atomic<Snapshot *> *hazard_;
        const Snapshot *snapshot_;
    };

    // For a caller that holds busyFlag, under which snapshots are published:
    // the current snapshot, which stays current until the caller lets go.
    const Snapshot &current() const { return *current_.load(std::memory_order_relaxed); }

    // Makes `next` current (the caller holds busyFlag) and hands back the
    // snapshot it replaced, which lookups may still hold: give it to retire
    // once busyFlag is released.
    Snapshot *publish(std::unique_ptr<Snapshot> next) { return current_.exchange(next.release()); }
    // Makes the empty snapshot current, as after a detach.
    Snapshot *publishEmpty() { return current_.exchange(&empty_); }
    // Frees a snapshot publish replaced once no lookup holds it any more.
    void retire(Snapshot *replaced) const;

private:
    static constexpr unsigned kHazards = 128;
    struct alignas(64) Hazard {
        std::atomic<Snapshot *> held{nullptr};
    };

    // The hazard slot this thread found free last time; kept across lookups
    // so that threads settle on slots of their own. Nothing to free when a
    // thread ends: a slot is taken only for the span of one lookup. In the
    // static TLS block where the system has one (four bytes fit its room for
    // libraries loaded later): the general model calls a function on every
    // lookup.
#if defined(__ELF__)
    [[gnu::tls_model("initial-exec")]]
#endif
    static inline thread_local unsigned preferredHazard_ = ~0u;

    // What an engine starts and ends with: part of the engine's static state,
    // so that nothing is left on the heap once a detached library is unloaded.
    Snapshot empty_;
    std::atomic<Snapshot *> current_{&empty_};
    Hazard hazards_[kHazards];
};

}  // namespace tarnwell
