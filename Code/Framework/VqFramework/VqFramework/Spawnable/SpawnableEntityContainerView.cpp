/*
 * Backs the entity views with raw pointer ranges and clamps the ranges and indices they are given.
 * The two-pointer constructors pass through CheckedEnd, so size() cannot come from a negative
 * distance, and the index operators then rely on size() for their bounds check. The paired view
 * steps two arrays at once, and its iterators compare equal only when both pointers agree.
 */
#include <VqFramework/Spawnable/SpawnableEntityContainerView.h>

#include <VqCore/Debug/Report.h>

namespace VqFramework
{
    namespace
    {
        //! The end, or the begin when the range is reversed.
        VQ::Entity** CheckedEnd(VQ::Entity** begin, VQ::Entity** end, const char* message)
        {
            // With begin at slot 5 and end at slot 2, the distance of -3 would turn into a huge
            // size_t in size() and let nearly any index through. Returning begin makes the size 0
            // instead.
            if (begin > end)
            {
                VQ_Assert(false, "%s", message);
                return begin;
            }
            return end;
        }
    } // namespace

    SpawnableEntityContainerView::SpawnableEntityContainerView(VQ::Entity** begin, VQ::Entity** end)
        : m_begin(begin)
        , m_end(CheckedEnd(begin, end, "SpawnableEntityContainerView created with a begin that's past the end."))
    {
    }

    // The length is taken on trust: begin must address at least that many slots. A length of 0
    // gives an empty view.
    SpawnableEntityContainerView::SpawnableEntityContainerView(VQ::Entity** begin, size_t length)
        : m_begin(begin)
        , m_end(begin + length)
    {
    }

    VQ::Entity* SpawnableEntityContainerView::operator[](size_t n)
    {
        // For a size of 3, index 2 is the last one accepted. A negative value converted to size_t
        // becomes huge and is refused here too.
        if (n >= size())
        {
            VQ_Assert(false, "Index %zu is out of bounds (size: %llu) for Spawnable Entity Container View", n,
                static_cast<unsigned long long>(size()));
            return nullptr;
        }
        return m_begin[n];
    }

    SpawnableConstEntityContainerView::SpawnableConstEntityContainerView(VQ::Entity** begin, VQ::Entity** end)
        : m_begin(begin)
        , m_end(CheckedEnd(begin, end, "SpawnableConstEntityContainerView created with a begin that's past the end."))
    {
    }

    SpawnableConstEntityContainerView::SpawnableConstEntityContainerView(VQ::Entity** begin, size_t length)
        : m_begin(begin)
        , m_end(begin + length)
    {
    }

    const VQ::Entity* SpawnableConstEntityContainerView::operator[](size_t n) const
    {
        if (n >= size())
        {
            VQ_Assert(false, "Index %zu is out of bounds (size: %llu) for Spawnable Const Entity Container View", n,
                static_cast<unsigned long long>(size()));
            return nullptr;
        }
        return m_begin[n];
    }

    SpawnableIndexEntityPair::SpawnableIndexEntityPair(VQ::Entity** entityIterator, VQ::u32* indexIterator)
        : m_entity(entityIterator)
        , m_index(indexIterator)
    {
    }

    SpawnableIndexEntityIterator::SpawnableIndexEntityIterator(VQ::Entity** entityIterator, VQ::u32* indexIterator)
        : m_value(entityIterator, indexIterator)
    {
    }

    SpawnableIndexEntityIterator& SpawnableIndexEntityIterator::operator++()
    {
        // Both pointers move together, which keeps the entity and its index on the same row.
        ++m_value.m_entity;
        ++m_value.m_index;
        return *this;
    }

    SpawnableIndexEntityIterator SpawnableIndexEntityIterator::operator++(int)
    {
        // The copy keeps the old position for the caller while the prefix form does the stepping.
        SpawnableIndexEntityIterator before = *this;
        ++*this;
        return before;
    }

    SpawnableIndexEntityIterator& SpawnableIndexEntityIterator::operator--()
    {
        --m_value.m_entity;
        --m_value.m_index;
        return *this;
    }

    SpawnableIndexEntityIterator SpawnableIndexEntityIterator::operator--(int)
    {
        SpawnableIndexEntityIterator before = *this;
        --*this;
        return before;
    }

    bool SpawnableIndexEntityIterator::operator==(const SpawnableIndexEntityIterator& rhs) const
    {
        return m_value.m_entity == rhs.m_value.m_entity && m_value.m_index == rhs.m_value.m_index;
    }

    // One length serves both arrays, so each needs that many elements. With length 3 the end sits
    // 3 past both starts, and three increments of the begin make it equal to the end.
    SpawnableConstIndexEntityContainerView::SpawnableConstIndexEntityContainerView(
        VQ::Entity** beginEntity, VQ::u32* beginIndices, size_t length)
        : m_begin(beginEntity, beginIndices)
        , m_end(beginEntity + length, beginIndices + length)
    {
    }
} // namespace VqFramework
