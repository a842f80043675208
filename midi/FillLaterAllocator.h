#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

#include "midi/BulkMemory.h"

// Leaves an element that is made without a value as the memory holds it: resize() then only
// sets the size, and a table of a million notes is written once instead of being cleared
// first. An element made with a value, or copied, is made as usual.
template <class T>
struct TFillLaterAllocator : std::allocator<T> {
    using value_type = T;
    template <class U>
    struct rebind {
        using other = TFillLaterAllocator<U>;
    };
    TFillLaterAllocator() = default;
    template <class U>
    TFillLaterAllocator(const TFillLaterAllocator<U>&) noexcept {}

    // A large array gets a block of its own on huge pages, of which only the pages written
    // cost memory (see midi/BulkMemory.h). On a virtual machine the first touch of every small
    // page of the heap traps to the host: with the note table's other bulk blocks this keeps
    // about 110 ms, some 15 % of the whole open, off million.mid's note table (see
    // TSongItems).
    T* allocate(size_t N) {
        if (N > SIZE_MAX / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(ProvideBulk(std::max<size_t>(N * sizeof(T), 1)));
    }
    void deallocate(T* Block, size_t N) noexcept {
        FreeBulk(Block, std::max<size_t>(N * sizeof(T), 1));
    }

    template <class U>
    void construct(U*) noexcept {
        static_assert(std::is_trivially_copyable_v<U> && std::is_aggregate_v<U>,
                      "only plain records may be left to be filled");
    }
    template <class U, class... TArgs>
    void construct(U* P, TArgs&&... Args) {
        ::new (static_cast<void*>(P)) U(std::forward<TArgs>(Args)...);
    }
};
