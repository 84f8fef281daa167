/*
 * Fills one slot of the look-up cache with the serialize context's current answers for a type id,
 * replacing what the slot held.
 */
#include <VqCore/Serialization/ClassLookupCache.h>

namespace VQ::Serialize
{
    ClassLookupCache::ClassLookupCache(const SerializeContext& context)
        : m_context(context)
    {
    }

    const ClassLookupCache::Entry& ClassLookupCache::Fill(Entry& entry, const Uuid& typeId)
    {
        auto registered = m_context.m_uuidMap.find(typeId);
        entry.m_typeId = typeId;
        entry.m_revision = m_context.m_tableRevision;
        // Points into the context's table, so it is good only while the revision stored above is
        // current. Null is remembered too, for ids the table lacks.
        entry.m_registered = registered != m_context.m_uuidMap.end() ? &registered->second : nullptr;
        entry.m_generic = m_context.FindGenericClassInfo(typeId);
        return entry;
    }
} // namespace VQ::Serialize
