#pragma once
// Remembers a serialize context's answers by type id for one reader that asks
// about the same few types over and over: an object stream load asks for the
// class data and the generic class info of every element it reads, and a
// graph of 10^5 elements has only a handful of types.
//
// The answers are the context's own. What is remembered is a pure function of
// the type id: the class table's entry (never an answer that depended on the
// parent element; such look-ups go to the context every time) and the generic
// class info. Every registration or removal of a class, generic class info or
// enum advances the context's table revision, which voids everything
// remembered, so that a removed class is never handed out, also when a
// converter, an event handler or a ready callback changes the context in the
// middle of a load.
//
// One thread: the cache changes on every look-up, while the context itself may
// be read by several threads at once.

#include <VqCore/Serialization/SerializeContext.h>

#include <cstddef>
#include <cstring>

namespace VQ::Serialize
{
    class ClassLookupCache
    {
    public:
        explicit ClassLookupCache(const SerializeContext& context);

        //! The context's FindClassData for the same arguments. The class table's entry wins whatever the parent
        //! is; only the other answers depend on it, and those are asked of the context each time.
        const ClassData* FindClassData(const Uuid& typeId, const ClassData* parent = nullptr, u32 elementNameCrc = 0)
        {
            const ClassData* registered = Lookup(typeId).m_registered;
            return registered ? registered : m_context.FindClassData(typeId, parent, elementNameCrc);
        }
        //! The context's FindGenericClassInfo.
        GenericClassInfo* FindGenericClassInfo(const Uuid& typeId) { return Lookup(typeId).m_generic; }

    private:
        struct Entry
        {
            Uuid m_typeId;
            //! 0: empty; the context's revisions start at 1.
            u64 m_revision = 0;
            const ClassData* m_registered = nullptr;
            GenericClassInfo* m_generic = nullptr;
        };

        //! Direct-mapped: a type whose slot another type took is looked up again.
        static constexpr std::size_t SlotCount = 32;

        const Entry& Lookup(const Uuid& typeId)
        {
            Entry& entry = m_entries[Slot(typeId)];
            return entry.m_revision == m_context.m_tableRevision && entry.m_typeId == typeId ? entry : Fill(entry, typeId);
        }
        const Entry& Fill(Entry& entry, const Uuid& typeId);
        //! Every byte counts: ids written by hand often differ only in their last one.
        static std::size_t Slot(const Uuid& typeId)
        {
            u64 low = 0;
            u64 high = 0;
            std::memcpy(&low, typeId.m_data, 8);
            std::memcpy(&high, typeId.m_data + 8, 8);
            u64 folded = low ^ high;
            folded ^= folded >> 32;
            folded ^= folded >> 16;
            folded ^= folded >> 8;
            return static_cast<std::size_t>(folded & (SlotCount - 1));
        }

        const SerializeContext& m_context;
        Entry m_entries[SlotCount];
    };
} // namespace VQ::Serialize
