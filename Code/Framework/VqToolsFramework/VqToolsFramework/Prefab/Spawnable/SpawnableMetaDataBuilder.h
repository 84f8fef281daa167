#pragma once
// Collects the metadata of a spawnable under plain string keys while a
// conversion runs and builds the key-sorted table that travels with it. The
// keys are hashed exactly as the reading side hashes them; an array is a head
// entry holding its size plus one entry per element.

#include <VqFramework/Spawnable/SpawnableMetaData.h>

#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

namespace VqToolsFramework::Prefab::PrefabConversionUtils
{
    class SpawnableMetaDataBuilder
    {
    public:
        using Value = VqFramework::SpawnableMetaData::Value;
        using Table = VQStd::unordered_map<VQ::HashValue64, Value>;

        //! A key holding an array loses its elements first.
        SpawnableMetaDataBuilder& Add(VQStd::string_view key, bool value);
        SpawnableMetaDataBuilder& Add(VQStd::string_view key, VQ::u64 value);
        SpawnableMetaDataBuilder& Add(VQStd::string_view key, VQ::s64 value);
        SpawnableMetaDataBuilder& Add(VQStd::string_view key, double value);
        SpawnableMetaDataBuilder& Add(VQStd::string_view key, VQStd::string value);

        //! A key holding a plain value becomes an array of one element.
        SpawnableMetaDataBuilder& AppendArray(VQStd::string_view key, bool value);
        SpawnableMetaDataBuilder& AppendArray(VQStd::string_view key, VQ::u64 value);
        SpawnableMetaDataBuilder& AppendArray(VQStd::string_view key, VQ::s64 value);
        SpawnableMetaDataBuilder& AppendArray(VQStd::string_view key, double value);
        SpawnableMetaDataBuilder& AppendArray(VQStd::string_view key, VQStd::string value);

        bool Remove(VQStd::string_view key);
        //! The later elements move down by one.
        bool RemoveArrayEntry(VQStd::string_view key, VQ::u64 index);
        bool RemoveArrayEntry(VQStd::string_view key, VqFramework::SpawnableMetaDataArraySize index);

        static VQ::HashValue64 HashKey(VQStd::string_view key);
        static VQ::HashValue64 HashArrayKey(VQStd::string_view key, VQ::u64 index);
        static VQ::HashValue64 HashArrayKey(VQStd::string_view key, VqFramework::SpawnableMetaDataArraySize index);

        //! Element entries included.
        VQ::u64 GetEntryCount() const { return m_table.size(); }
        VqFramework::SpawnableMetaData BuildMetaData() const;

    private:
        void RemoveAllEntriesIfArray(VQStd::string_view key, Table::iterator entry);
        SpawnableMetaDataBuilder& AddGeneric(VQStd::string_view key, Value value);
        SpawnableMetaDataBuilder& AppendArrayGeneric(VQStd::string_view key, Value value);

        Table m_table;
    };
} // namespace VqToolsFramework::Prefab::PrefabConversionUtils
