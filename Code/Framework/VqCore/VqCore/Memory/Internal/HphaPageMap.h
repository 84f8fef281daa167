#pragma once
// The set of 64 KiB pages a heap uses as bucket pages, so that a pointer is
// classified as a bucket element or a tree block without reading anything at
// its page boundary. For a tree block that boundary lies inside some other
// block, whose owner may be writing it at that moment, and whose bytes may look
// like a page header; only the heap's own memory can decide.
//
// Contract: Insert is called for a page before any of its elements is handed
// out and Erase before the page goes back to the system; Contains is safe from
// any thread at any time and never blocks. A page seen by Contains after
// Insert has its header written (Insert publishes it). Addresses of 2^48 and
// above are not kept: Insert returns false for them, as it does when the
// map's own memory cannot be had, and Contains answers false.
//
// Three levels of 128, 512 and 65,536 entries; the two lower levels are taken
// from the C library on first use and returned when the map is destroyed
// (about 12 KiB for every 4 GiB of address space holding bucket pages).

#include <VqCore/base.h>

#include <atomic>
#include <cstddef>

namespace VQ
{
    class HphaPageMap
    {
    public:
        static constexpr unsigned PageShift = 16;
        static constexpr unsigned AddressBits = 48;

        HphaPageMap() = default;
        HphaPageMap(const HphaPageMap&) = delete;
        HphaPageMap& operator=(const HphaPageMap&) = delete;
        ~HphaPageMap();

        //! Marks the page starting at page (aligned to 64 KiB); false when it cannot.
        bool Insert(const void* page);
        //! Forgets the page starting at page.
        void Erase(const void* page);
        //! Whether the 64 KiB page holding address is marked.
        bool Contains(const void* address) const;

    private:
        static constexpr unsigned LeafBits = 16;
        static constexpr unsigned MiddleBits = 9;
        static constexpr unsigned TopBits = AddressBits - PageShift - MiddleBits - LeafBits;

        struct Leaf
        {
            std::atomic<u64> m_words[(size_t(1) << LeafBits) / 64];
        };
        struct Middle
        {
            std::atomic<Leaf*> m_leaves[size_t(1) << MiddleBits];
        };

        //! The word holding a page's entry, made when missing; null when it cannot be.
        std::atomic<u64>* WordFor(uintptr_t address);
        //! The word holding a page's entry; null when none was ever made.
        const std::atomic<u64>* FindWord(uintptr_t address) const;
        static u64 BitOf(uintptr_t address) { return u64(1) << ((address >> PageShift) % 64); }

        std::atomic<Middle*> m_top[size_t(1) << TopBits] = {};
    };
} // namespace VQ
