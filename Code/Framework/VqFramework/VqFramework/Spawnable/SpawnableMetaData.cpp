/*
 * Turns a list of hash and value pairs into two parallel arrays and answers typed lookups on them.
 * A named lookup runs from GetKeyHash to Find, which does the binary search, and then to GetAs,
 * which checks the stored type and fills the caller's variable. The type queries share the hash
 * and search steps but report which alternative is stored. Everything depends on two invariants:
 * the keys are in ascending order, and the value at a position belongs to the key at that
 * position.
 */
#include <VqFramework/Spawnable/SpawnableMetaData.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <algorithm>

namespace VqFramework
{
    namespace
    {
        // Element hashes are seeded apart from the key hash so that no element
        // lands under its array's own entry.
        constexpr VQ::u64 ElementSeedOffset = 0x84FD3F410631ull;

        // A default-constructed view has a null data pointer. The placeholder is static so that
        // the returned pointer outlives this call, and callers pass key.size() separately, so
        // names need no terminator.
        const VQ::u8* Bytes(VQStd::string_view key)
        {
            // The hash refuses a null buffer even for an empty key.
            static const VQ::u8 empty = 0;
            return key.data() ? reinterpret_cast<const VQ::u8*>(key.data()) : &empty;
        }
    } // namespace

    SpawnableMetaData::SpawnableMetaData(Table&& table)
    {
        // Starts at 1 to compare each key with its predecessor; tables of zero or one entry skip
        // the loop. Keys 3, 1, 2 fail at i = 1, are sorted to 1, 2, 3, and the loop ends because
        // the whole table is now in order.
        for (size_t i = 1; i < table.size(); ++i)
        {
            if (table[i].first < table[i - 1].first)
            {
                VQ_Assert(false, "The key/value table provided to SpawnableMetaData needs to be sorted by key.");
                // Kept as given, the binary search would miss keys that are there. Stable: of equal keys the
                // first given is still the one found.
                std::stable_sort(table.begin(), table.end(), [](const auto& lhs, const auto& rhs) { return lhs.first < rhs.first; });
                break;
            }
        }
        m_keys.reserve(table.size());
        m_values.reserve(table.size());
        // Entries are copied, so the caller's table keeps its values, possibly reordered by the
        // sort above. Both pushes must stay together, since the position is the only link between
        // a key and its value.
        for (const auto& [key, value] : table)
        {
            m_keys.push_back(key);
            m_values.push_back(value);
        }
    }

    void SpawnableMetaData::Reflect(VQ::ReflectContext* context)
    {
        // The cast gives null for other kinds of context, and the call then does nothing.
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Enum<SpawnableMetaDataArraySize>();
            // Both arrays are serialized as they are. Loading fills the fields without going
            // through the sorting constructor, so the saved keys must already be in order.
            serialize->Class<SpawnableMetaData>()
                ->Version(1)
                ->Field("Keys", &SpawnableMetaData::m_keys)
                ->Field("Values", &SpawnableMetaData::m_values);
        }
    }

    VQ::HashValue64 SpawnableMetaData::GetKeyHash(VQStd::string_view key) { return VQ::TypeHash64(Bytes(key), key.size()); }

    VQ::HashValue64 SpawnableMetaData::GetKeyHash(VQStd::string_view key, VQ::u64 index)
    {
        // Element 0 uses the offset itself as its seed and element 1 the offset plus one, so the
        // same name gives a different seed for each index. Whatever builds the table must use this
        // same scheme or its elements will not be found.
        return VQ::TypeHash64(Bytes(key), key.size(), index + ElementSeedOffset);
    }

    VQ::HashValue64 SpawnableMetaData::GetKeyHash(VQStd::string_view key, SpawnableMetaDataArraySize index)
    {
        // Both index types must give one hash, so index 2 finds the same element whichever
        // overload is called.
        return GetKeyHash(key, static_cast<VQ::u64>(index));
    }

    const SpawnableMetaData::Value* SpawnableMetaData::Find(VQ::HashValue64 hash) const
    {
        // With keys 10, 20, 20, 40, a search for 20 stops at position 1, the first of the
        // duplicates. A search for 30 stops at 40 and fails the equality test, and one for 50
        // reaches the end, which is tested before the dereference.
        const auto it = std::lower_bound(m_keys.begin(), m_keys.end(), hash);
        if (it == m_keys.end() || *it != hash)
        {
            return nullptr;
        }
        const size_t index = static_cast<size_t>(it - m_keys.begin());
        // The size check covers loaded data with fewer values than keys. The pointer refers into
        // m_values and is owned by the table.
        return index < m_values.size() ? &m_values[index] : nullptr;
    }

    // T is the stored alternative and Out the caller's type. They differ only for strings, where a
    // string_view is made over the stored string without copying it. An unsigned 5 requested as
    // signed gives a null pointer from get_if, so the result is false and the output stays
    // untouched.
    template<class T, class Out>
    bool SpawnableMetaData::GetAs(VQ::HashValue64 hash, Out& value) const
    {
        const Value* found = Find(hash);
        const T* held = found ? std::get_if<T>(found) : nullptr;
        if (!held)
        {
            return false;
        }
        value = Out(*held);
        return true;
    }

    bool SpawnableMetaData::Get(VQStd::string_view key, bool& value) const { return GetAs<bool>(GetKeyHash(key), value); }
    bool SpawnableMetaData::Get(VQStd::string_view key, VQ::u64& value) const { return GetAs<VQ::u64>(GetKeyHash(key), value); }
    bool SpawnableMetaData::Get(VQStd::string_view key, VQ::s64& value) const { return GetAs<VQ::s64>(GetKeyHash(key), value); }
    bool SpawnableMetaData::Get(VQStd::string_view key, double& value) const { return GetAs<double>(GetKeyHash(key), value); }
    bool SpawnableMetaData::Get(VQStd::string_view key, VQStd::string_view& value) const
    {
        return GetAs<VQStd::string>(GetKeyHash(key), value);
    }
    // Reads the element count of an array. For a count of 3, the indexed overloads are then called
    // with 0, 1 and 2.
    bool SpawnableMetaData::Get(VQStd::string_view key, SpawnableMetaDataArraySize& value) const
    {
        return GetAs<SpawnableMetaDataArraySize>(GetKeyHash(key), value);
    }

    bool SpawnableMetaData::Get(VQStd::string_view key, VQ::u64 index, bool& value) const
    {
        return GetAs<bool>(GetKeyHash(key, index), value);
    }
    bool SpawnableMetaData::Get(VQStd::string_view key, VQ::u64 index, VQ::u64& value) const
    {
        return GetAs<VQ::u64>(GetKeyHash(key, index), value);
    }
    bool SpawnableMetaData::Get(VQStd::string_view key, VQ::u64 index, VQ::s64& value) const
    {
        return GetAs<VQ::s64>(GetKeyHash(key, index), value);
    }
    bool SpawnableMetaData::Get(VQStd::string_view key, VQ::u64 index, double& value) const
    {
        return GetAs<double>(GetKeyHash(key, index), value);
    }
    bool SpawnableMetaData::Get(VQStd::string_view key, VQ::u64 index, VQStd::string_view& value) const
    {
        return GetAs<VQStd::string>(GetKeyHash(key, index), value);
    }
    bool SpawnableMetaData::Get(VQStd::string_view key, SpawnableMetaDataArraySize index, bool& value) const
    {
        return Get(key, static_cast<VQ::u64>(index), value);
    }
    bool SpawnableMetaData::Get(VQStd::string_view key, SpawnableMetaDataArraySize index, VQ::u64& value) const
    {
        return Get(key, static_cast<VQ::u64>(index), value);
    }
    bool SpawnableMetaData::Get(VQStd::string_view key, SpawnableMetaDataArraySize index, VQ::s64& value) const
    {
        return Get(key, static_cast<VQ::u64>(index), value);
    }
    bool SpawnableMetaData::Get(VQStd::string_view key, SpawnableMetaDataArraySize index, double& value) const
    {
        return Get(key, static_cast<VQ::u64>(index), value);
    }
    bool SpawnableMetaData::Get(VQStd::string_view key, SpawnableMetaDataArraySize index, VQStd::string_view& value) const
    {
        return Get(key, static_cast<VQ::u64>(index), value);
    }

    SpawnableMetaData::ValueType SpawnableMetaData::GetType(VQStd::string_view key) const { return GetTypeGeneric(GetKeyHash(key)); }
    SpawnableMetaData::ValueType SpawnableMetaData::GetType(VQStd::string_view key, VQ::u64 index) const
    {
        return GetTypeGeneric(GetKeyHash(key, index));
    }
    SpawnableMetaData::ValueType SpawnableMetaData::GetType(VQStd::string_view key, SpawnableMetaDataArraySize index) const
    {
        return GetTypeGeneric(GetKeyHash(key, index));
    }

    // bool is alternative 0 and is reported as 1 (Boolean); the array size is alternative 5 and is
    // reported as 6 (Array). The added one leaves 0 free for Unknown, so the variant and the enum
    // must be reordered or extended together.
    SpawnableMetaData::ValueType SpawnableMetaData::GetTypeGeneric(VQ::HashValue64 hash) const
    {
        const Value* found = Find(hash);
        // The alternatives are in the order of the reported types, from Boolean on.
        return found ? static_cast<ValueType>(found->index() + 1) : ValueType::Unknown;
    }
} // namespace VqFramework
