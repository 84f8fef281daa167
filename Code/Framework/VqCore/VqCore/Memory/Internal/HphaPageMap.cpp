#include <VqCore/Memory/Internal/HphaPageMap.h>

#include <cstdlib>
#include <new>

namespace VQ
{
    namespace HphaPageMapDetail
    {
        // A lower level is made by whichever thread needs it first; a thread that
        // loses the race returns its copy and takes the winner's.
        template<class Node>
        Node* Publish(std::atomic<Node*>& slot)
        {
            Node* node = slot.load(std::memory_order_acquire);
            if (node)
            {
                return node;
            }
            void* memory = std::calloc(1, sizeof(Node));
            if (!memory)
            {
                return nullptr;
            }
            Node* made = new (memory) Node();
            if (slot.compare_exchange_strong(node, made, std::memory_order_acq_rel, std::memory_order_acquire))
            {
                return made;
            }
            made->~Node();
            std::free(memory);
            return node;
        }

        template<class Node>
        void Release(Node* node)
        {
            if (node)
            {
                node->~Node();
                std::free(node);
            }
        }
    } // namespace HphaPageMapDetail

    HphaPageMap::~HphaPageMap()
    {
        for (std::atomic<Middle*>& top : m_top)
        {
            Middle* middle = top.load(std::memory_order_relaxed);
            if (middle)
            {
                for (std::atomic<Leaf*>& leaf : middle->m_leaves)
                {
                    HphaPageMapDetail::Release(leaf.load(std::memory_order_relaxed));
                }
                HphaPageMapDetail::Release(middle);
            }
        }
    }

    std::atomic<u64>* HphaPageMap::WordFor(uintptr_t address)
    {
        if ((address >> AddressBits) != 0)
        {
            return nullptr;
        }
        Middle* middle = HphaPageMapDetail::Publish(m_top[address >> (AddressBits - TopBits)]);
        if (!middle)
        {
            return nullptr;
        }
        Leaf* leaf = HphaPageMapDetail::Publish(middle->m_leaves[(address >> (PageShift + LeafBits)) % (size_t(1) << MiddleBits)]);
        if (!leaf)
        {
            return nullptr;
        }
        return &leaf->m_words[((address >> PageShift) % (size_t(1) << LeafBits)) / 64];
    }

    const std::atomic<u64>* HphaPageMap::FindWord(uintptr_t address) const
    {
        if ((address >> AddressBits) != 0)
        {
            return nullptr;
        }
        const Middle* middle = m_top[address >> (AddressBits - TopBits)].load(std::memory_order_acquire);
        if (!middle)
        {
            return nullptr;
        }
        const Leaf* leaf =
            middle->m_leaves[(address >> (PageShift + LeafBits)) % (size_t(1) << MiddleBits)].load(std::memory_order_acquire);
        if (!leaf)
        {
            return nullptr;
        }
        return &leaf->m_words[((address >> PageShift) % (size_t(1) << LeafBits)) / 64];
    }

    bool HphaPageMap::Insert(const void* page)
    {
        const uintptr_t address = reinterpret_cast<uintptr_t>(page);
        std::atomic<u64>* word = WordFor(address);
        if (!word)
        {
            return false;
        }
        word->fetch_or(BitOf(address), std::memory_order_release);
        return true;
    }

    void HphaPageMap::Erase(const void* page)
    {
        const uintptr_t address = reinterpret_cast<uintptr_t>(page);
        // A page never marked has nothing to forget, and no level is made for it.
        auto* word = const_cast<std::atomic<u64>*>(FindWord(address));
        if (word)
        {
            word->fetch_and(~BitOf(address), std::memory_order_release);
        }
    }

    bool HphaPageMap::Contains(const void* address) const
    {
        const uintptr_t value = reinterpret_cast<uintptr_t>(address);
        const std::atomic<u64>* word = FindWord(value);
        return word && (word->load(std::memory_order_acquire) & BitOf(value)) != 0;
    }
} // namespace VQ
