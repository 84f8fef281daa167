/*
 * Each view stores a begin and a one-past-the-end pointer and derives size and emptiness from
 * them, so copying a view copies two positions and no entities. The mutable and const views differ
 * in what they let a caller change through them. For the indexed view, an iterator wraps a pair of
 * pointers, moves them in step and exposes the pair on dereference.
 */
#pragma once
// Non-owning views of the entities a spawn request affected, handed to its
// callbacks and valid only during the call. Indexing out of bounds is asserted
// and yields null. The index views pair each entity with its index in the
// spawnable's entity list.

#include <VqCore/Component/Entity.h>
#include <VqCore/base.h>

#include <cstddef>

namespace VqFramework
{
    // begin(), end() and operator[] are non-const, so a const object of this type can be walked
    // only through cbegin() and cend().
    class SpawnableEntityContainerView
    {
    public:
        //! A begin past the end is asserted and gives an empty view.
        SpawnableEntityContainerView(VQ::Entity** begin, VQ::Entity** end);
        SpawnableEntityContainerView(VQ::Entity** begin, size_t length);

        VQ::Entity** begin() { return m_begin; }
        VQ::Entity** end() { return m_end; }
        const VQ::Entity* const* cbegin() const { return m_begin; }
        const VQ::Entity* const* cend() const { return m_end; }
        VQ::Entity* operator[](size_t n);
        size_t size() const { return static_cast<size_t>(m_end - m_begin); }
        bool empty() const { return m_begin == m_end; }

    private:
        VQ::Entity** m_begin;
        VQ::Entity** m_end;
    };

    // Takes the same Entity** input as the mutable view but stores it with const added at both
    // levels, so neither the slots nor the entities can be changed through it.
    class SpawnableConstEntityContainerView
    {
    public:
        SpawnableConstEntityContainerView(VQ::Entity** begin, VQ::Entity** end);
        SpawnableConstEntityContainerView(VQ::Entity** begin, size_t length);

        const VQ::Entity* const* begin() const { return m_begin; }
        const VQ::Entity* const* end() const { return m_end; }
        const VQ::Entity* const* cbegin() const { return m_begin; }
        const VQ::Entity* const* cend() const { return m_end; }
        const VQ::Entity* operator[](size_t n) const;
        size_t size() const { return static_cast<size_t>(m_end - m_begin); }
        bool empty() const { return m_begin == m_end; }

    private:
        const VQ::Entity* const* m_begin;
        const VQ::Entity* const* m_end;
    };

    // Holds positions in the two arrays, not values: each getter reads the array when called. A
    // default-constructed pair holds null positions and must be assigned real ones before either
    // getter is used.
    class SpawnableIndexEntityPair
    {
    public:
        SpawnableIndexEntityPair() = default;
        SpawnableIndexEntityPair(VQ::Entity** entityIterator, VQ::u32* indexIterator);

        VQ::Entity* GetEntity() { return *m_entity; }
        const VQ::Entity* GetEntity() const { return *m_entity; }
        VQ::u32 GetIndex() const { return *m_index; }

    private:
        // The iterator moves the two pointers directly; other code can only read through them.
        friend class SpawnableIndexEntityIterator;
        VQ::Entity** m_entity = nullptr;
        VQ::u32* m_index = nullptr;
    };

    class SpawnableIndexEntityIterator
    {
    public:
        SpawnableIndexEntityIterator(VQ::Entity** entityIterator, VQ::u32* indexIterator);

        SpawnableIndexEntityIterator& operator++();
        SpawnableIndexEntityIterator operator++(int);
        SpawnableIndexEntityIterator& operator--();
        SpawnableIndexEntityIterator operator--(int);
        //! Both positions must match.
        bool operator==(const SpawnableIndexEntityIterator& rhs) const;
        bool operator!=(const SpawnableIndexEntityIterator& rhs) const { return !(*this == rhs); }
        // Refers to the pair inside the iterator, so it changes when the iterator moves; copy the
        // pair to keep a position. Being const, it selects the GetEntity overload that returns a
        // const entity.
        const SpawnableIndexEntityPair& operator*() const { return m_value; }
        const SpawnableIndexEntityPair* operator->() const { return &m_value; }

    private:
        SpawnableIndexEntityPair m_value;
    };

    class SpawnableConstIndexEntityContainerView
    {
    public:
        SpawnableConstIndexEntityContainerView(VQ::Entity** beginEntity, VQ::u32* beginIndices, size_t length);

        // Returns a reference to the stored start. Copy it before incrementing, as a range-based
        // for loop does.
        const SpawnableIndexEntityIterator& begin() const { return m_begin; }
        const SpawnableIndexEntityIterator& end() const { return m_end; }
        const SpawnableIndexEntityIterator& cbegin() const { return m_begin; }
        const SpawnableIndexEntityIterator& cend() const { return m_end; }

    private:
        SpawnableIndexEntityIterator m_begin;
        SpawnableIndexEntityIterator m_end;
    };
} // namespace VqFramework
