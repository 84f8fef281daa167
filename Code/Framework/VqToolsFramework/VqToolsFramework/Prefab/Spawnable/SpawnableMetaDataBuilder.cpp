/*
 * Stores typed values under hashed string keys and later hands them over as a sorted list. The
 * public overloads wrap their argument in the variant and pass it to one generic routine for
 * single values or another for arrays, both working on the same hash map. An array of n elements
 * takes n + 1 entries: a head under the plain key hash, and elements under the hashes of the key
 * with index 0 to n - 1. Each change has to keep head and elements in step, because the key
 * strings are not stored and a stray element could not be traced back to its key.
 */
#include <VqToolsFramework/Prefab/Spawnable/SpawnableMetaDataBuilder.h>

#include <VqCore/Debug/Report.h>

#include <algorithm>

namespace VqToolsFramework::Prefab::PrefabConversionUtils
{
    using VqFramework::SpawnableMetaDataArraySize;

    namespace
    {
        // Tells an array head from a plain value: the result is null unless the variant holds the
        // size type. The pointer refers into the variant itself, so the size has to be read before
        // that entry is overwritten.
        const SpawnableMetaDataArraySize* AsArraySize(const SpawnableMetaDataBuilder::Value& value)
        {
            return std::get_if<SpawnableMetaDataArraySize>(&value);
        }
    } // namespace

    VQ::HashValue64 SpawnableMetaDataBuilder::HashKey(VQStd::string_view key)
    {
        return VqFramework::SpawnableMetaData::GetKeyHash(key);
    }

    VQ::HashValue64 SpawnableMetaDataBuilder::HashArrayKey(VQStd::string_view key, VQ::u64 index)
    {
        return VqFramework::SpawnableMetaData::GetKeyHash(key, index);
    }

    VQ::HashValue64 SpawnableMetaDataBuilder::HashArrayKey(VQStd::string_view key, SpawnableMetaDataArraySize index)
    {
        return HashArrayKey(key, static_cast<VQ::u64>(index));
    }

    // Erases the elements but leaves the head, which still reports the old size; the caller must
    // overwrite or erase it next. The key must be the one the entry was found with, since the
    // element hashes are rebuilt from it. A plain value or a size of 0 erases nothing.
    void SpawnableMetaDataBuilder::RemoveAllEntriesIfArray(VQStd::string_view key, Table::iterator entry)
    {
        const SpawnableMetaDataArraySize* size = AsArraySize(entry->second);
        if (size == nullptr)
        {
            return;
        }
        const VQ::u64 count = static_cast<VQ::u64>(*size);
        for (VQ::u64 index = 0; index < count; ++index)
        {
            // Indices 0 to count - 1 are all expected to be present, so a result of 0 means that
            // head and elements have drifted apart.
            const std::size_t removed = m_table.erase(HashArrayKey(key, index));
            VQ_Assert(removed == 1, "RemoveArrayEntry did not correctly detect an edge case.");
        }
    }

    // Replacing may change the stored type. Adding a bool over an array of three elements takes
    // the table from four entries for that key to one.
    SpawnableMetaDataBuilder& SpawnableMetaDataBuilder::AddGeneric(VQStd::string_view key, Value value)
    {
        const VQ::HashValue64 hash = HashKey(key);
        auto entry = m_table.find(hash);
        if (entry == m_table.end())
        {
            m_table.emplace(hash, std::move(value));
            return *this;
        }
        RemoveAllEntriesIfArray(key, entry);
        // The erasures above leave this entry's iterator valid.
        entry->second = std::move(value);
        return *this;
    }

    SpawnableMetaDataBuilder& SpawnableMetaDataBuilder::AppendArrayGeneric(VQStd::string_view key, Value value)
    {
        const VQ::HashValue64 hash = HashKey(key);
        VQ::u64 index = 0;
        auto entry = m_table.find(hash);
        if (entry == m_table.end())
        {
            m_table.emplace(hash, Value(SpawnableMetaDataArraySize{ 1 }));
        }
        else if (const SpawnableMetaDataArraySize* size = AsArraySize(entry->second))
        {
            // The old size is the index of the new element: with size 2, the value goes to index 2
            // and the head becomes 3. An array emptied earlier has size 0 and starts again at
            // index 0.
            index = static_cast<VQ::u64>(*size);
            entry->second = SpawnableMetaDataArraySize{ index + 1 };
        }
        else
        {
            // The plain value is lost, not kept as an element: a key holding 5 that gets 7
            // appended ends with 7 at index 0 and size 1.
            entry->second = SpawnableMetaDataArraySize{ 1 };
        }
        m_table.insert_or_assign(HashArrayKey(key, index), std::move(value));
        return *this;
    }

    // The overload decides which alternative the variant holds, so the same number added as
    // unsigned and as signed is stored as two different types.
    SpawnableMetaDataBuilder& SpawnableMetaDataBuilder::Add(VQStd::string_view key, bool value) { return AddGeneric(key, Value(value)); }
    SpawnableMetaDataBuilder& SpawnableMetaDataBuilder::Add(VQStd::string_view key, VQ::u64 value) { return AddGeneric(key, Value(value)); }
    SpawnableMetaDataBuilder& SpawnableMetaDataBuilder::Add(VQStd::string_view key, VQ::s64 value) { return AddGeneric(key, Value(value)); }
    SpawnableMetaDataBuilder& SpawnableMetaDataBuilder::Add(VQStd::string_view key, double value) { return AddGeneric(key, Value(value)); }
    SpawnableMetaDataBuilder& SpawnableMetaDataBuilder::Add(VQStd::string_view key, VQStd::string value)
    {
        return AddGeneric(key, Value(std::move(value)));
    }

    SpawnableMetaDataBuilder& SpawnableMetaDataBuilder::AppendArray(VQStd::string_view key, bool value)
    {
        return AppendArrayGeneric(key, Value(value));
    }
    SpawnableMetaDataBuilder& SpawnableMetaDataBuilder::AppendArray(VQStd::string_view key, VQ::u64 value)
    {
        return AppendArrayGeneric(key, Value(value));
    }
    SpawnableMetaDataBuilder& SpawnableMetaDataBuilder::AppendArray(VQStd::string_view key, VQ::s64 value)
    {
        return AppendArrayGeneric(key, Value(value));
    }
    SpawnableMetaDataBuilder& SpawnableMetaDataBuilder::AppendArray(VQStd::string_view key, double value)
    {
        return AppendArrayGeneric(key, Value(value));
    }
    SpawnableMetaDataBuilder& SpawnableMetaDataBuilder::AppendArray(VQStd::string_view key, VQStd::string value)
    {
        return AppendArrayGeneric(key, Value(std::move(value)));
    }

    bool SpawnableMetaDataBuilder::Remove(VQStd::string_view key)
    {
        auto entry = m_table.find(HashKey(key));
        if (entry == m_table.end())
        {
            return false;
        }
        // Elements go first, while the head can still tell how many there are.
        RemoveAllEntriesIfArray(key, entry);
        m_table.erase(entry);
        return true;
    }

    // Copies each later element one index down, then drops the last. With [a, b, c] and index 0, b
    // moves to 0, c moves to 1, entry 2 is erased and the head becomes 2. Removing the sole
    // element leaves a head of size 0, so the key itself still exists until it is removed.
    bool SpawnableMetaDataBuilder::RemoveArrayEntry(VQStd::string_view key, VQ::u64 index)
    {
        auto entry = m_table.find(HashKey(key));
        if (entry == m_table.end())
        {
            return false;
        }
        const SpawnableMetaDataArraySize* size = AsArraySize(entry->second);
        if (size == nullptr || index >= static_cast<VQ::u64>(*size))
        {
            return false;
        }
        const VQ::u64 count = static_cast<VQ::u64>(*size);
        for (VQ::u64 next = index + 1; next < count; ++next)
        {
            m_table[HashArrayKey(key, next - 1)] = m_table[HashArrayKey(key, next)];
        }
        // The highest index is the right one to erase in both cases: after a shift it is a
        // leftover duplicate, and when index was count - 1 the loop did not run and it is the
        // element itself.
        const std::size_t removed = m_table.erase(HashArrayKey(key, count - 1));
        VQ_Assert(removed == 1, "RemoveArrayEntry did not correctly detect an edge case.");
        // Element writes above may have rehashed the table.
        m_table[HashKey(key)] = SpawnableMetaDataArraySize{ count - 1 };
        return true;
    }

    bool SpawnableMetaDataBuilder::RemoveArrayEntry(VQStd::string_view key, SpawnableMetaDataArraySize index)
    {
        return RemoveArrayEntry(key, static_cast<VQ::u64>(index));
    }

    // Entries are copied, so the builder keeps its content and can be extended and built again.
    VqFramework::SpawnableMetaData SpawnableMetaDataBuilder::BuildMetaData() const
    {
        VqFramework::SpawnableMetaData::Table sorted;
        sorted.reserve(m_table.size());
        for (const auto& entry : m_table)
        {
            sorted.emplace_back(entry.first, entry.second);
        }
        // The hash map iterates in no fixed order. Its keys are unique, so sorting by them gives
        // one definite order.
        std::sort(sorted.begin(), sorted.end(), [](const auto& lhs, const auto& rhs) { return lhs.first < rhs.first; });
        return VqFramework::SpawnableMetaData(std::move(sorted));
    }
} // namespace VqToolsFramework::Prefab::PrefabConversionUtils
