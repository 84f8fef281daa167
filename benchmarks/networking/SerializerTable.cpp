// The network serializers writing N records (a u32, a float, a bool and a
// short string) into a byte buffer and reading them back, through the
// ISerializer a packet's Serialize routine sees, beside memcpy of the same
// fields into and out of a plain byte buffer.

#include "SerializerTable.h"

#include <support/PairedTable.h>

#include <VqNetworking/PacketLayer/BoundedByteBuffer.h>
#include <VqNetworking/Serialization/NetworkSerializers.h>

#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace VqBenchmark
{
    namespace
    {
        using namespace VqNetworking;

        // One routine serves both directions: the serializer passed in decides whether the fields
        // are written or filled.
        struct Record
        {
            VQ::u32 m_id = 0;
            float m_weight = 0;
            bool m_active = false;
            BoundedByteBuffer<16> m_name;

            bool Serialize(ISerializer& serializer)
            {
                // The chain stops at the first field that fails. The ranges must cover what
                // MakeRecords produces: its weights run from -100 to 24899.75 at 100000 records.
                return serializer.Serialize(m_id, "id", 0u, std::numeric_limits<VQ::u32>::max()) &&
                    serializer.Serialize(m_weight, "weight", -1e6f, 1e6f) && serializer.Serialize(m_active, "active") &&
                    serializer.SerializeObject(m_name, "name");
            }

            bool operator==(const Record& other) const
            {
                // Compares the weight's bits, so the float must come back exactly; even 0 and -0
                // would count as different.
                return m_id == other.m_id && std::memcmp(&m_weight, &other.m_weight, sizeof(m_weight)) == 0 && m_active == other.m_active &&
                    m_name == other.m_name;
            }
        };

        // Depends on the index alone, so every run works on the same records.
        std::vector<Record> MakeRecords(std::size_t count)
        {
            std::vector<Record> records(count);
            for (std::size_t index = 0; index < count; ++index)
            {
                const std::string name = "entity-" + std::to_string(index);
                // The cast keeps the low 32 bits: index 2 gives 1013904226. As the factor is odd,
                // different indices below 2^32 give different ids.
                records[index].m_id = static_cast<VQ::u32>(index * 2654435761u);
                records[index].m_weight = static_cast<float>(index) * 0.25f - 100.0f;
                records[index].m_active = index % 3 == 0;
                // The names run from "entity-0" with 8 bytes to "entity-99999" with 12, within the
                // buffer's 16.
                records[index].m_name.CopyValues(reinterpret_cast<const VQ::u8*>(name.data()), static_cast<VQ::u32>(name.size()));
            }
            return records;
        }

        //! Writes every record, then reads them all back; false when either serializer failed.
        bool ThroughSerializers(std::vector<Record>& records, std::vector<VQ::u8>& bytes, std::vector<Record>& readBack)
        {
            // The input serializer is the one that fills the bytes, and the output serializer
            // below reads them.
            NetworkInputSerializer writer(bytes.data(), static_cast<VQ::u32>(bytes.size()));
            ISerializer& out = writer;
            for (Record& record : records)
            {
                record.Serialize(out);
            }
            // Given only the size that was written, not the whole buffer.
            NetworkOutputSerializer reader(bytes.data(), writer.GetSize());
            ISerializer& in = reader;
            // The record count is not in the bytes, so readBack must already hold as many records
            // as were written.
            for (Record& record : readBack)
            {
                record.Serialize(in);
            }
            // The results of the single Serialize calls are dropped above; failures are picked up
            // here, once for each direction. The sizes must match too, so that reading used as
            // much as writing produced.
            return out.IsValid() && in.IsValid() && reader.GetSize() == writer.GetSize();
        }

        // Advances the caller's pointer past the value. Copying through memcpy puts no alignment
        // demand on the position, which matters after the one-byte bool and the names of varying
        // length.
        template<class T>
        void Put(VQ::u8*& at, const T& value)
        {
            std::memcpy(at, &value, sizeof(value));
            at += sizeof(value);
        }

        // The mirror of Put: the same types must be taken in the same order, as the bytes carry no
        // tags.
        template<class T>
        void Take(const VQ::u8*& at, T& value)
        {
            std::memcpy(&value, at, sizeof(value));
            at += sizeof(value);
        }

        //! The same fields with memcpy and no checks: the floor of moving them through a byte buffer.
        void ThroughMemcpy(const std::vector<Record>& records, std::vector<VQ::u8>& bytes, std::vector<Record>& readBack)
        {
            VQ::u8* write = bytes.data();
            for (const Record& record : records)
            {
                Put(write, record.m_id);
                Put(write, record.m_weight);
                Put(write, record.m_active);
                // The length goes ahead of the name, so the reader knows how much to copy. The
                // first record takes 4 + 4 + 1 + 2 + 8 = 19 bytes.
                const VQ::u16 size = record.m_name.GetSize();
                Put(write, size);
                std::memcpy(write, record.m_name.GetBuffer(), size);
                write += size;
            }
            const VQ::u8* read = bytes.data();
            // As large as the longest name a record can hold.
            VQ::u8 name[16];
            for (Record& record : readBack)
            {
                Take(read, record.m_id);
                Take(read, record.m_weight);
                Take(read, record.m_active);
                VQ::u16 size = 0;
                Take(read, size);
                std::memcpy(name, read, size);
                read += size;
                record.m_name.CopyValues(name, size);
            }
        }
    } // namespace

    // Each size is timed, then checked for equal values; a mismatch is reported and counted, but
    // the remaining sizes and the table still follow.
    int RunSerializerTable()
    {
        int failures = 0;
        std::vector<PairedRow> rows;
        for (const std::size_t count : { std::size_t(1000), std::size_t(10000), std::size_t(100000) })
        {
            std::vector<Record> records = MakeRecords(count);
            // Room for the widest record on either side: 4 + 4 + 1 + 2 + 1 + 16 bytes.
            std::vector<VQ::u8> ourBytes(count * 28);
            // Each side has its own bytes and read-back records, so neither can pass the check on
            // the other's results.
            std::vector<VQ::u8> peerBytes(count * 28);
            std::vector<Record> ourReadBack(count);
            std::vector<Record> peerReadBack(count);
            bool valid = true;
            // The largest size gets 7 rounds instead of 21, as each of its rounds handles the most
            // records. The call stands before "&& valid", so an earlier failure never skips the
            // timed work and is still remembered.
            rows.push_back(TimeInTurn(
                "write and read back", double(count), count >= 100000 ? 7 : 21, []() {},
                { [&]() { valid = ThroughSerializers(records, ourBytes, ourReadBack) && valid; },
                  [&]() { ThroughMemcpy(records, peerBytes, peerReadBack); } }));
            // Every round overwrites the read-back records, so the comparison sees the last one,
            // while valid covers all rounds of the serializers.
            if (!valid || ourReadBack != records || peerReadBack != records)
            {
                std::fprintf(stderr, "serializers at %zu records: the values read back differ from those written\n", count);
                ++failures;
            }
        }
        PrintTable(
            "Network serializers beside memcpy (median ms of runs in turn; size in records of a u32, a float, a bool and a name of 8 to 12 bytes)",
            { "serializers", "memcpy" }, rows);
        return failures;
    }
} // namespace VqBenchmark
