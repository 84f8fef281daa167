#pragma once
// Maps the name of a shader input to its index in a layout's input list.
// Pairs are kept sorted by the name's 32-bit hash and found by binary
// search; names from different dictionaries may share a hash, so a lookup
// compares the names of every pair with the hash it finds. A map loaded from an object stream is sorted again after loading,
// because names are interned anew and their hashes may differ from the
// process that stored them. Its reflection lives in NameIdReflectionMapReflect.h.

#include <Lumora/RHI.Reflect/Handle.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Name/Name.h>
#include <VqCore/RTTI/TypeInfo.h>
#include <VqCore/std/containers.h>

#include <algorithm>
#include <cstddef>

namespace VQ::RHI
{
    template<class IndexType>
    struct ReflectionNamePair
    {
        VQ_TYPE_INFO_TEMPLATE(ReflectionNamePair, "{2E2722BE-9BE7-4D5C-8173-411AC20F20B8}", IndexType)

        ReflectionNamePair() = default;
        ReflectionNamePair(const VQ::Name& name, IndexType index)
            : m_name(name)
            , m_index(index)
        {
        }

        VQ::Name m_name;
        IndexType m_index;
    };

    template<class IndexType>
    class NameIdReflectionMap
    {
    public:
        VQ_TYPE_INFO_TEMPLATE(NameIdReflectionMap, "{153CEFAB-7781-4307-AC0E-41DEA51FADFC}", IndexType)
        using Pair = ReflectionNamePair<IndexType>;

        //! The pair and the map of this index type, with the event handler that sorts after loading.
        static void Reflect(VQ::ReflectContext* context);

        //! False, with an error, when the name is already there.
        bool Insert(const VQ::Name& name, IndexType index)
        {
            auto position = LowerBound(name.GetHash());
            for (; position != m_reflectionMap.end() && position->m_name.GetHash() == name.GetHash(); ++position)
            {
                if (position->m_name == name)
                {
                    VQ_Error("NameIdReflectionMap", false, "ID already exists in the map. It is not permitted to insert the same ID multiple times.");
                    return false;
                }
            }
            m_reflectionMap.insert(position, Pair(name, index));
            return true;
        }

        //! The index stored for the name, or the null index.
        IndexType Find(const VQ::Name& name) const
        {
            for (auto position = LowerBound(name.GetHash());
                 position != m_reflectionMap.end() && position->m_name.GetHash() == name.GetHash(); ++position)
            {
                if (position->m_name == name)
                {
                    return position->m_index;
                }
            }
            return IndexType();
        }

        void Reserve(std::size_t count) { m_reflectionMap.reserve(count); }
        void Clear() { m_reflectionMap.clear(); }
        std::size_t Size() const { return m_reflectionMap.size(); }
        bool IsEmpty() const { return m_reflectionMap.empty(); }
        const VQStd::vector<Pair>& GetPairs() const { return m_reflectionMap; }

        //! Restores the hash order; the loader's event handler calls it.
        void SortByNameHash()
        {
            // Stable, and a name stored twice (a damaged file: Insert refuses the second) keeps its first stored
            // entry only: otherwise a search would answer whichever entry the sort happened to put first.
            std::stable_sort(m_reflectionMap.begin(), m_reflectionMap.end(),
                [](const Pair& a, const Pair& b) { return a.m_name.GetHash() < b.m_name.GetHash(); });
            VQStd::vector<Pair> kept;
            kept.reserve(m_reflectionMap.size());
            size_t runBegin = 0;
            for (Pair& pair : m_reflectionMap)
            {
                if (!kept.empty() && kept.back().m_name.GetHash() != pair.m_name.GetHash())
                {
                    runBegin = kept.size();
                }
                const bool stored = std::any_of(kept.begin() + static_cast<std::ptrdiff_t>(runBegin), kept.end(),
                    [&pair](const Pair& earlier) { return earlier.m_name == pair.m_name; });
                if (stored)
                {
                    VQ_Error("NameIdReflectionMap", false, "%s is stored more than once: its first entry is kept.", pair.m_name.GetCStr());
                    continue;
                }
                kept.push_back(std::move(pair));
            }
            m_reflectionMap.swap(kept);
        }

        VQStd::vector<Pair> m_reflectionMap;

    private:
        auto LowerBound(VQ::Name::Hash hash) const
        {
            return std::lower_bound(
                m_reflectionMap.begin(), m_reflectionMap.end(), hash, [](const Pair& pair, VQ::Name::Hash key) { return pair.m_name.GetHash() < key; });
        }
        auto LowerBound(VQ::Name::Hash hash)
        {
            return std::lower_bound(
                m_reflectionMap.begin(), m_reflectionMap.end(), hash, [](const Pair& pair, VQ::Name::Hash key) { return pair.m_name.GetHash() < key; });
        }
    };
} // namespace VQ::RHI
