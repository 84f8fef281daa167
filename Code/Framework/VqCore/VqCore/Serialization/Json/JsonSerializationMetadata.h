#pragma once
// Extra data a caller hands to one JSON load or store, filed by type id, for
// serializers that need more than the value itself (an entity-id mapper, for
// instance). The metadata owns what it holds; a pointer held here owns nothing.

#include <VqCore/Debug/Report.h>
#include <VqCore/Math/Uuid.h>
#include <VqCore/std/containers.h>

namespace VQ
{
    class JsonSerializationMetadata
    {
    public:
        //! Files the value under the id. A second value for an id is asserted
        //! and refused (false); the first one stays.
        bool Add(const Uuid& id, VQStd::any value)
        {
            const bool added = m_entries.try_emplace(id, std::move(value)).second;
            VQ_Assert(added, "Metadata object of type %s already added", id.ToString<VQStd::string>().c_str());
            return added;
        }

        //! The value filed under the id when it is a T, else null.
        template<class T>
        T* Find(const Uuid& id)
        {
            const auto found = m_entries.find(id);
            return found == m_entries.end() ? nullptr : VQStd::any_cast<T>(&found->second);
        }
        template<class T>
        const T* Find(const Uuid& id) const
        {
            const auto found = m_entries.find(id);
            return found == m_entries.end() ? nullptr : VQStd::any_cast<T>(&found->second);
        }

    private:
        VQStd::unordered_map<Uuid, VQStd::any> m_entries;
    };
} // namespace VQ
