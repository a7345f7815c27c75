// Memory for database images and their search tables.
//
// A lookup touches a handful of places scattered over several megabytes; with
// ordinary pages nearly every one of them also misses the address-translation
// cache, which on a virtual machine costs more than the read itself. Blocks
// this large are therefore asked for in 2 MiB pages where the system grants
// them, which also makes a fresh load fault in a few pages instead of
// thousands. Smaller blocks come from the ordinary heap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

namespace tarnwell {

constexpr std::size_t kLargeBlockBytes = std::size_t{256} << 10;

// Platform calls: a zero-filled block of at least `bytes` (kLargeBlockBytes
// or more), or null; and its release, given the same size.
void *AllocateLargeBlock(std::size_t bytes);
void FreeLargeBlock(void *block, std::size_t bytes);

template <class T>
struct LargePageAllocator {
    using value_type = T;

    LargePageAllocator() = default;
    template <class U>
    LargePageAllocator(const LargePageAllocator<U> &) noexcept
    {
    }

    T *allocate(std::size_t n)
    {
        if (n > SIZE_MAX / sizeof(T))
            throw std::bad_alloc();
        const std::size_t bytes = n * sizeof(T);
        if (bytes < kLargeBlockBytes)
            return static_cast<T *>(::operator new(bytes));
        if (void *block = AllocateLargeBlock(bytes))
            return static_cast<T *>(block);
        throw std::bad_alloc();
    }

    void deallocate(T *p, std::size_t n) noexcept
    {
        const std::size_t bytes = n * sizeof(T);
        if (bytes < kLargeBlockBytes)
            ::operator delete(p);
        else
            FreeLargeBlock(p, bytes);
    }

    template <class U>
    bool operator==(const LargePageAllocator<U> &) const noexcept
    {
        return true;
    }
};

// The bytes of a loaded database file.
using ImageBytes = std::vector<uint8_t, LargePageAllocator<uint8_t>>;

// A fixed array of zeros that costs nothing until it is written: a large one is
// mapped, and the system gives its pages as they are first touched, so a table
// sized at load for the worst case holds only memory that lookups have used.
template <class T>
class ZeroedArray {
public:
    ZeroedArray() = default;
    explicit ZeroedArray(std::size_t n) : size_(n)
    {
        if (n == 0)
            return;
        if (n > SIZE_MAX / sizeof(T))
            throw std::bad_alloc();
        if (n * sizeof(T) < kLargeBlockBytes)
            data_ = new T[n]();
        else if (!(data_ = static_cast<T *>(AllocateLargeBlock(n * sizeof(T)))))
            throw std::bad_alloc();
    }
    ZeroedArray(ZeroedArray &&other) noexcept : data_(other.data_), size_(other.size_)
    {
        other.data_ = nullptr;
        other.size_ = 0;
    }
    ZeroedArray &operator=(ZeroedArray &&other) noexcept
    {
        if (this != &other) {
            release();
            data_ = other.data_;
            size_ = other.size_;
            other.data_ = nullptr;
            other.size_ = 0;
        }
        return *this;
    }
    ~ZeroedArray() { release(); }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T &operator[](std::size_t i) { return data_[i]; }
    const T &operator[](std::size_t i) const { return data_[i]; }
    T *data() { return data_; }
    const T *data() const { return data_; }

private:
    void release()
    {
        if (!data_)
            return;
        if (size_ * sizeof(T) < kLargeBlockBytes)
            delete[] data_;
        else
            FreeLargeBlock(data_, size_ * sizeof(T));
        data_ = nullptr;
        size_ = 0;
    }

    T *data_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace tarnwell
