#pragma once
// The small read-only table of typed values that travels with a spawnable:
// booleans, integers, floating point, strings and arrays of them. Names are
// never stored; a value is found by the 64-bit hash of its name in a key-sorted
// array (one hash and a binary search per lookup). An array named k is one
// entry under k holding its element count and one entry per element under the
// element hash of (k, i).
//
// A Get succeeds only for exactly the stored type (no conversion between the
// integer kinds, booleans and floating point) and writes its out argument only
// then; a missing key or another type is not an error. The table is immutable
// after construction, so any number of threads may read it; string views
// returned by Get live as long as the table.

#include <VqCore/RTTI/TypeInfo.h>
#include <VqCore/Utils/TypeHash.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

namespace VQ
{
    class ReflectContext;
}

namespace VqFramework
{
    //! As a stored value, marks an array entry and holds its element count; as an
    //! argument of the indexed operations, an element index.
    enum class SpawnableMetaDataArraySize : VQ::u64
    {
    };

    inline VQ::Uuid GetZenoTypeId(VQ::Adl, VQStd::type_identity<SpawnableMetaDataArraySize>)
    {
        static const VQ::Uuid s_id = VQ::Uuid::CreateString("{5E4F6E0C-7A8B-4C02-9B4E-1D2F3A6C8E10}");
        return s_id;
    }
    inline VQ::TypeNameString GetZenoTypeName(VQ::Adl, VQStd::type_identity<SpawnableMetaDataArraySize>)
    {
        return VQ::TypeNameString("VqFramework::SpawnableMetaDataArraySize");
    }

    class SpawnableMetaData
    {
    public:
        VQ_TYPE_INFO(VqFramework::SpawnableMetaData, "{3832FA08-B10B-49AF-A81E-8E2FC1FF98B1}");

        enum class ValueType
        {
            Unknown = 0, //!< no entry under the key
            Boolean = 1,
            UnsignedInteger = 2,
            SignedInteger = 3,
            FloatingPoint = 4,
            String = 5,
            Array = 6,
        };

        using Value = VQStd::variant<bool, VQ::u64, VQ::s64, double, VQStd::string, SpawnableMetaDataArraySize>;
        using Table = VQStd::vector<VQStd::pair<VQ::HashValue64, Value>>;

        SpawnableMetaData() = default;
        //! The pairs must be sorted by key (equal neighbours are fine); an unsorted
        //! table is asserted once and stored in its given order.
        explicit SpawnableMetaData(Table&& table);

        static void Reflect(VQ::ReflectContext* context);

        static VQ::HashValue64 GetKeyHash(VQStd::string_view key);
        static VQ::HashValue64 GetKeyHash(VQStd::string_view key, VQ::u64 index);
        static VQ::HashValue64 GetKeyHash(VQStd::string_view key, SpawnableMetaDataArraySize index);

        bool Get(VQStd::string_view key, bool& value) const;
        bool Get(VQStd::string_view key, VQ::u64& value) const;
        bool Get(VQStd::string_view key, VQ::s64& value) const;
        bool Get(VQStd::string_view key, double& value) const;
        bool Get(VQStd::string_view key, VQStd::string_view& value) const;
        bool Get(VQStd::string_view key, SpawnableMetaDataArraySize& value) const;

        bool Get(VQStd::string_view key, VQ::u64 index, bool& value) const;
        bool Get(VQStd::string_view key, VQ::u64 index, VQ::u64& value) const;
        bool Get(VQStd::string_view key, VQ::u64 index, VQ::s64& value) const;
        bool Get(VQStd::string_view key, VQ::u64 index, double& value) const;
        bool Get(VQStd::string_view key, VQ::u64 index, VQStd::string_view& value) const;
        bool Get(VQStd::string_view key, SpawnableMetaDataArraySize index, bool& value) const;
        bool Get(VQStd::string_view key, SpawnableMetaDataArraySize index, VQ::u64& value) const;
        bool Get(VQStd::string_view key, SpawnableMetaDataArraySize index, VQ::s64& value) const;
        bool Get(VQStd::string_view key, SpawnableMetaDataArraySize index, double& value) const;
        bool Get(VQStd::string_view key, SpawnableMetaDataArraySize index, VQStd::string_view& value) const;

        ValueType GetType(VQStd::string_view key) const;
        ValueType GetType(VQStd::string_view key, VQ::u64 index) const;
        ValueType GetType(VQStd::string_view key, SpawnableMetaDataArraySize index) const;
        ValueType GetTypeGeneric(VQ::HashValue64 hash) const;

    private:
        //! The value stored under the hash, or null.
        const Value* Find(VQ::HashValue64 hash) const;
        template<class T, class Out>
        bool GetAs(VQ::HashValue64 hash, Out& value) const;

        VQStd::vector<VQ::HashValue64> m_keys;
        VQStd::vector<Value> m_values;
    };
} // namespace VqFramework
