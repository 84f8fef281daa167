#pragma once
// Maps names to small tag indices shared by the whole renderer (the draw-list
// tags: 8-bit indices, 64 of them). Acquiring a name that holds a tag counts
// one more user of it; a tag is free again when its last user releases it,
// and a new name takes the lowest free index. Acquire and release run under
// the registry's writer lock from any thread, reading a tag's name under its
// reader lock. With every index in use, acquiring a new name yields the null tag.

#include <Lumora/RHI.Reflect/Handle.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/Name/Name.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/parallel/shared_spin_mutex.h>
#include <Lumora/RHI/Ptr.h>

#include <array>
#include <cstdint>
#include <mutex>
#include <shared_mutex>

namespace VQ::RHI
{
    template<class IndexType, size_t MaxTagCount>
    class TagRegistry final : public VQStd::intrusive_base
    {
    public:
        VQ_CLASS_ALLOCATOR(TagRegistry, VQ::SystemAllocator)

        using TagType = Handle<IndexType>;

        static Ptr<TagRegistry> Create() { return Ptr<TagRegistry>(new TagRegistry()); }

        //! The name's tag, shared with earlier users of the name; the null tag for an empty name or a full registry.
        TagType AcquireTag(const VQ::Name& name)
        {
            if (name.IsEmpty())
            {
                return TagType();
            }
            std::lock_guard<VQStd::shared_spin_mutex> lock(m_lock);
            size_t freeIndex = MaxTagCount;
            for (size_t i = 0; i < MaxTagCount; ++i)
            {
                Entry& entry = m_entries[i];
                if (entry.m_refCount == 0)
                {
                    // Free entries hold the empty name, which no acquired name equals.
                    freeIndex = freeIndex == MaxTagCount ? i : freeIndex;
                }
                else if (entry.m_name == name)
                {
                    ++entry.m_refCount;
                    return TagType(i);
                }
            }
            if (freeIndex == MaxTagCount)
            {
                return TagType();
            }
            m_entries[freeIndex].m_refCount = 1;
            m_entries[freeIndex].m_name = name;
            ++m_allocatedTagCount;
            return TagType(freeIndex);
        }

        //! Drops one user of the tag; the last one frees it. The null tag is ignored.
        void ReleaseTag(TagType tag)
        {
            if (tag.IsNull())
            {
                return;
            }
            std::lock_guard<VQStd::shared_spin_mutex> lock(m_lock);
            if (tag.GetIndex() >= MaxTagCount)
            {
                VQ_Assert(false, "index out of range");
                return;
            }
            Entry& entry = m_entries[tag.GetIndex()];
            if (entry.m_refCount == 0)
            {
                VQ_Assert(false, "Attempted to forfeit a tag that is not valid. Tag{%d},Name{'%s'}", static_cast<int>(tag.GetIndex()),
                    entry.m_name.GetCStr());
                return;
            }
            if (--entry.m_refCount == 0)
            {
                entry.m_name = VQ::Name();
                --m_allocatedTagCount;
            }
        }

        //! The tag that the name already holds, or the null tag; registers nothing. Takes the reader lock.
        TagType FindTag(const VQ::Name& name) const
        {
            if (name.IsEmpty())
            {
                return TagType();
            }
            std::shared_lock<VQStd::shared_spin_mutex> lock(m_lock);
            for (size_t i = 0; i < MaxTagCount; ++i)
            {
                if (m_entries[i].m_refCount != 0 && m_entries[i].m_name == name)
                {
                    return TagType(i);
                }
            }
            return TagType();
        }

        //! The name of the tag's entry, empty for a free entry or an index out of range. Takes the reader lock: the
        //! name is written when a tag is acquired or freed on another thread, and a copy read meanwhile is torn.
        VQ::Name GetName(TagType tag) const
        {
            if (tag.GetIndex() >= MaxTagCount)
            {
                return VQ::Name();
            }
            std::shared_lock<VQStd::shared_spin_mutex> lock(m_lock);
            return m_entries[tag.GetIndex()].m_name;
        }

        uint64_t GetAllocatedTagCount() const
        {
            std::shared_lock<VQStd::shared_spin_mutex> lock(m_lock);
            return m_allocatedTagCount;
        }

    private:
        struct Entry
        {
            VQ::Name m_name;
            uint64_t m_refCount = 0;
        };

        TagRegistry() = default;

        mutable VQStd::shared_spin_mutex m_lock;
        std::array<Entry, MaxTagCount> m_entries;
        uint64_t m_allocatedTagCount = 0;
    };
} // namespace VQ::RHI
