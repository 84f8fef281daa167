/*
 * Turns memory pool statistics into a JSON document and back, and writes such a document to a
 * time-stamped file in the logs folder. The dump opens its file, copies the current pools, builds
 * a document from the copy and prints it; the document borrows the name text of those pools, so
 * they have to outlive it. Loading goes the other way: members are read through checked helpers,
 * the first bad one ends the load with an error string, and the totals of the two heaps are summed
 * from the pools along the way.
 */
#include <Lumora/RHI/MemoryCaptures.h>
#include <Lumora/RHI/RHISystemInterface.h>

#include "StatisticsInBuild.h"

#include <VqCore/Debug/Report.h>
#include <VqCore/IO/SystemFile.h>
#include <VqCore/Utils/EnginePaths.h>

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <cmath>
#include <ctime>
#include <limits>

VQ_CVAR(bool, r_EnableAutoGpuMemDump, false, nullptr, static_cast<VQ::ConsoleFunctorFlags>(1),
    "If true VQ_RHI_DUMP_POOL_INFO_ON_FAIL will write a json file containing all gpu mem allocations. By default it is false.");

namespace VQ::RHI
{
    namespace
    {
        // Written into each document and used by ReadPools as the highest version it accepts. The
        // error text there spells out 1.0.0 by hand, so a change here needs one there as well.
        constexpr uint32_t MemoryDataVersionMajor = 1;
        constexpr uint32_t MemoryDataVersionMinor = 0;
        constexpr uint32_t MemoryDataVersionRevision = 0;

        // StringRef stores a pointer and a length without copying, which is why no allocator is
        // passed. The fallback is borrowed in the same way and has to outlive the document; the
        // callers pass string literals.
        rapidjson::Value NameOr(const VQ::Name& name, const char* fallback)
        {
            // The interned text of a name lives as long as the name; the document only points at it.
            const std::string_view text = name.GetStringView();
            if (text.empty())
            {
                return rapidjson::Value(rapidjson::StringRef(fallback));
            }
            return rapidjson::Value(rapidjson::StringRef(text.data(), static_cast<rapidjson::SizeType>(text.size())));
        }

        // Buffers and images share this layout and differ only in the key of the name and in the
        // text for an unnamed entry. Both strings are stored by reference, so they must be
        // literals or outlive the document.
        template<class Entry>
        rapidjson::Value WriteEntries(const VQStd::vector<Entry>& entries, const char* nameKey, const char* unnamed,
            rapidjson::Document::AllocatorType& allocator)
        {
            rapidjson::Value list(rapidjson::kArrayType);
            for (const Entry& entry : entries)
            {
                rapidjson::Value object(rapidjson::kObjectType);
                object.AddMember(rapidjson::StringRef(nameKey), NameOr(entry.m_name, unnamed), allocator);
                object.AddMember("SizeInBytes", rapidjson::Value(entry.m_sizeInBytes), allocator);
                object.AddMember("BindFlags", rapidjson::Value(entry.m_bindFlags), allocator);
                // PushBack moves its argument and leaves object null, so each round of the loop
                // starts with a new one.
                list.PushBack(object, allocator);
            }
            return list;
        }

        // The failure exits of ReadPools go through here, so an error is logged once and the
        // caller gets the same text. The text is moved out only after the log line has read it.
        VQ::Outcome<void, VQStd::string> Fail(VQStd::string text)
        {
            VQ_Error("RHI", false, "RHI::LoadPoolsFromJson failed with error %s", text.c_str());
            return VQ::Outcome<void, VQStd::string>::Failure(std::move(text));
        }

        // Checked reads: a capture is outside input, and a missing or mistyped member must fail the
        // load instead of reaching the JSON library's unchecked accessors.
        const rapidjson::Value* Member(const rapidjson::Value& object, const char* key)
        {
            // FindMember answers an absent key with MemberEnd, where operator[] would assert. It
            // may only be called on a JSON object, so callers test IsObject first. The returned
            // pointer leads into the document and lasts only while that is left unchanged.
            const auto member = object.FindMember(key);
            return member == object.MemberEnd() ? nullptr : &member->value;
        }

        // This reader and the integer and float readers below share one contract: a missing or
        // mistyped member gives false and leaves out untouched. An empty string counts as present
        // and is accepted.
        bool ReadString(const rapidjson::Value& object, const char* key, VQ::Name& out)
        {
            const rapidjson::Value* value = Member(object, key);
            if (value == nullptr || !value->IsString())
            {
                return false;
            }
            out = VQ::Name(std::string_view(value->GetString(), value->GetStringLength()));
            return true;
        }

        // IsUint64 takes non-negative integers only: 5 passes, while -1, 5.0 and the string "5"
        // fail.
        bool ReadUint64(const rapidjson::Value& object, const char* key, uint64_t& out)
        {
            const rapidjson::Value* value = Member(object, key);
            if (value == nullptr || !value->IsUint64())
            {
                return false;
            }
            out = value->GetUint64();
            return true;
        }

        // The counters are not plain integers, so they cannot be bound to the uint64_t reference
        // of ReadUint64. The value is read into a local first and assigned only when the read
        // succeeded.
        template<class Counter>
        bool ReadCounter(const rapidjson::Value& object, const char* key, Counter& out)
        {
            uint64_t value = 0;
            if (!ReadUint64(object, key, value))
            {
                return false;
            }
            out = value;
            return true;
        }

        // IsUint is false above 4294967295, so a larger number fails the load instead of losing
        // its upper bits.
        bool ReadUint32(const rapidjson::Value& object, const char* key, uint32_t& out)
        {
            const rapidjson::Value* value = Member(object, key);
            if (value == nullptr || !value->IsUint())
            {
                return false;
            }
            out = value->GetUint();
            return true;
        }

        // IsNumber also takes integers, so a fragmentation written as 0 or 1 loads as well as 0.5.
        // A value such as 1e39 is finite as a double but beyond the largest float, about 3.4e38,
        // and is refused.
        bool ReadFloat(const rapidjson::Value& object, const char* key, float& out)
        {
            const rapidjson::Value* value = Member(object, key);
            // A number past a float's range has no float to become, and NaN none that JSON can write again: the
            // range test alone lets NaN through, as every comparison with it is false.
            if (value == nullptr || !value->IsNumber() || !std::isfinite(value->GetDouble()) ||
                std::fabs(value->GetDouble()) > std::numeric_limits<float>::max())
            {
                return false;
            }
            out = static_cast<float>(value->GetDouble());
            return true;
        }

        //! A version part that is absent takes its default; one that is not an integer fails.
        bool ReadVersionPart(const rapidjson::Value& doc, const char* key, int absent, int& out)
        {
            const rapidjson::Value* value = Member(doc, key);
            if (value == nullptr)
            {
                out = absent;
                return true;
            }
            if (!value->IsInt())
            {
                return false;
            }
            out = value->GetInt();
            return true;
        }

        // The chain stops at the first member that fails, so the entry may be left partly filled;
        // callers must drop it on false.
        template<class Entry>
        bool ReadEntry(const rapidjson::Value& object, const char* nameKey, Entry& entry)
        {
            return ReadString(object, nameKey, entry.m_name) && ReadUint64(object, "SizeInBytes", entry.m_sizeInBytes) &&
                ReadUint32(object, "BindFlags", entry.m_bindFlags);
        }
    } // namespace

    // Replaces what doc held before. A pool is written with the usage of one memory level only,
    // and one with nothing resident on either level is left out, so the list may be shorter than
    // pools. Since names are borrowed, neither pools nor the names in it may change or go away
    // while doc is in use.
    void WritePoolsToJson(const VQStd::vector<MemoryStatistics::Pool>& pools, rapidjson::Document& doc)
    {
        doc.SetObject();
        auto& allocator = doc.GetAllocator();
        rapidjson::Value poolList(rapidjson::kArrayType);
        for (const MemoryStatistics::Pool& pool : pools)
        {
            const HeapMemoryUsage& host = pool.m_memoryUsage.GetHeapMemoryUsage(HeapMemoryLevel::Host);
            const HeapMemoryUsage& device = pool.m_memoryUsage.GetHeapMemoryUsage(HeapMemoryLevel::Device);
            const HeapMemoryUsage* usage = nullptr;
            const char* memoryType = nullptr;
            // Host is tested first: 4096 resident bytes on the host give "Host" whatever the
            // device holds, and "Device" needs 0 on the host and a device total other than 0.
            if (host.m_totalResidentInBytes.load() != 0)
            {
                usage = &host;
                memoryType = "Host";
            }
            else if (device.m_totalResidentInBytes.load() != 0)
            {
                usage = &device;
                memoryType = "Device";
            }
            else
            {
                continue;
            }

            rapidjson::Value object(rapidjson::kObjectType);
            object.AddMember("PoolName", NameOr(pool.m_name, "Unnamed Pool"), allocator);
            // Stored by reference, which holds because memoryType points at one of the two
            // literals above.
            object.AddMember("MemoryType", rapidjson::StringRef(memoryType), allocator);
            object.AddMember("BudgetInBytes", rapidjson::Value(usage->m_budgetInBytes), allocator);
            object.AddMember("TotalResidentInBytes", rapidjson::Value(usage->m_totalResidentInBytes.load()), allocator);
            object.AddMember("UsedResidentInBytes", rapidjson::Value(usage->m_usedResidentInBytes.load()), allocator);
            object.AddMember("Fragmentation", rapidjson::Value(static_cast<double>(usage->m_fragmentation)), allocator);
            object.AddMember("UniqueAllocationsInBytes", rapidjson::Value(usage->m_uniqueAllocationBytes.load()), allocator);
            // ReadPools does not look at the two counts: it rebuilds the lists from their
            // elements, so changing a count in a file has no effect on loading.
            object.AddMember("BufferCount", rapidjson::Value(static_cast<uint64_t>(pool.m_buffers.size())), allocator);
            object.AddMember("ImageCount", rapidjson::Value(static_cast<uint64_t>(pool.m_images.size())), allocator);
            object.AddMember("BuffersList", WriteEntries(pool.m_buffers, "BufferName", "Unnamed DeviceBuffer", allocator), allocator);
            object.AddMember("ImagesList", WriteEntries(pool.m_images, "ImageName", "Unnamed DeviceImage", allocator), allocator);
            poolList.PushBack(object, allocator);
        }
        // The member is added even when no pool was written. The empty array then loads as a
        // capture without pools, whereas a document lacking the member is refused.
        doc.AddMember("Pools", poolList, allocator);
        doc.AddMember("MemoryDataVersionMajor", rapidjson::Value(MemoryDataVersionMajor), allocator);
        doc.AddMember("MemoryDataVersionMinor", rapidjson::Value(MemoryDataVersionMinor), allocator);
        doc.AddMember("MemoryDataVersionRevision", rapidjson::Value(MemoryDataVersionRevision), allocator);
    }

    namespace
    {
        // Declared ahead because LoadPoolsFromJson calls it before its definition. The unnamed
        // namespace reopened further down is the same one, so both refer to one function.
        VQ::Outcome<void, VQStd::string> ReadPools(VQStd::vector<MemoryStatistics::Pool>& pools,
            VQStd::vector<MemoryStatistics::Heap>& heaps, const rapidjson::Document& doc, const VQStd::string& fileName);
    } // namespace

    // Both output vectors are replaced whatever the outcome. After a failure pools holds the ones
    // completed before the bad one, and the heap totals may already include the pool that failed,
    // so check the outcome before using either.
    VQ::Outcome<void, VQStd::string> LoadPoolsFromJson(VQStd::vector<MemoryStatistics::Pool>& pools,
        VQStd::vector<MemoryStatistics::Heap>& heaps, rapidjson::Document& doc, const VQStd::string& fileName)
    {
        // A written document points at the names of the pools it was written from: loaded back into those pools,
        // emptying them first would free the names it is still to read. They are replaced once it has been read.
        VQStd::vector<MemoryStatistics::Pool> loaded;
        auto outcome = ReadPools(loaded, heaps, doc, fileName);
        pools = std::move(loaded);
        return outcome;
    }

    namespace
    {
    // Checks the overall shape and the version before it touches a pool, then reads the pools in
    // order and stops at the first error.
    VQ::Outcome<void, VQStd::string> ReadPools(VQStd::vector<MemoryStatistics::Pool>& pools,
        VQStd::vector<MemoryStatistics::Heap>& heaps, const rapidjson::Document& doc, const VQStd::string& fileName)
    {
        heaps.clear();
        // The heaps are later indexed by the numeric value of the memory level, so their order
        // here has to match the values of HeapMemoryLevel.
        heaps.resize(2);
        heaps[0].m_name = VQ::Name("Host Heap");
        heaps[0].m_heapMemoryType = HeapMemoryLevel::Host;
        heaps[1].m_name = VQ::Name("Device Heap");
        heaps[1].m_heapMemoryType = HeapMemoryLevel::Device;
        pools.clear();

        if (!doc.IsObject() || !doc.HasMember("Pools"))
        {
            return Fail(VQStd::string::format("File %s doesn't contain saved memory state", fileName.c_str()));
        }
        const VQStd::string parseError = VQStd::string::format(
            "Attempted to load memory data from %s but a parse error occurred (indicating invalid file format)", fileName.c_str());
        int major = 0;
        int minor = 0;
        int revision = 0;
        // A document without version members counts as 1.0.0 and is accepted.
        if (!ReadVersionPart(doc, "MemoryDataVersionMajor", 1, major) || !ReadVersionPart(doc, "MemoryDataVersionMinor", 0, minor) ||
            !ReadVersionPart(doc, "MemoryDataVersionRevision", 0, revision))
        {
            return Fail(parseError);
        }
        // Each part has its own upper limit: 1.0.1 is refused for its revision and 0.1.0 for its
        // minor part.
        if (major > static_cast<int>(MemoryDataVersionMajor) || minor > static_cast<int>(MemoryDataVersionMinor) ||
            revision > static_cast<int>(MemoryDataVersionRevision))
        {
            return Fail(VQStd::string::format(
                "File %s contains an unsupported data format (%d.%d.%d), expected (1.0.0)", fileName.c_str(), major, minor, revision));
        }
        // operator[] requires the member to exist, which the HasMember test above has settled.
        const rapidjson::Value& poolList = doc["Pools"];
        if (!poolList.IsArray())
        {
            return Fail(VQStd::string::format("File %s doesn't contain saved memory state", fileName.c_str()));
        }
        pools.reserve(poolList.Size());

        for (const rapidjson::Value& poolObject : poolList.GetArray())
        {
            // The name is read before the other members so that later errors can say which pool
            // they concern.
            MemoryStatistics::Pool pool;
            if (!poolObject.IsObject() || !ReadString(poolObject, "PoolName", pool.m_name))
            {
                return Fail(parseError);
            }
            const VQStd::string poolError = VQStd::string::format("%s at pool %s", parseError.c_str(), pool.m_name.GetCStr());

            // Only the two exact spellings pass, case included. This lets the choice of level
            // below treat whatever is not "Host" as "Device".
            VQ::Name memoryType;
            if (!ReadString(poolObject, "MemoryType", memoryType) ||
                (memoryType.GetStringView() != "Host" && memoryType.GetStringView() != "Device"))
            {
                return Fail(poolError);
            }
            const HeapMemoryLevel level = memoryType.GetStringView() == "Host" ? HeapMemoryLevel::Host : HeapMemoryLevel::Device;
            // A reference into the pool: the reads below fill this level directly, and the other
            // level keeps its initial state, matching the single level the writer stores.
            HeapMemoryUsage& usage = pool.m_memoryUsage.GetHeapMemoryUsage(level);
            if (!ReadUint64(poolObject, "BudgetInBytes", usage.m_budgetInBytes) ||
                !ReadCounter(poolObject, "TotalResidentInBytes", usage.m_totalResidentInBytes) ||
                !ReadCounter(poolObject, "UsedResidentInBytes", usage.m_usedResidentInBytes) ||
                !ReadFloat(poolObject, "Fragmentation", usage.m_fragmentation) ||
                !ReadCounter(poolObject, "UniqueAllocationsInBytes", usage.m_uniqueAllocationBytes))
            {
                return Fail(poolError);
            }
            // A heap's counters are the sums of its pools': a sum past 64 bits would wrap to a small total.
            HeapMemoryUsage& heapUsage = heaps[static_cast<size_t>(level)].m_memoryUsage;
            const uint64_t total = usage.m_totalResidentInBytes.load();
            const uint64_t used = usage.m_usedResidentInBytes.load();
            // Tested by subtraction, because the sum itself is what could wrap: with room for 10
            // more bytes in the heap, a pool of 10 fits and one of 11 fails. Both counters are
            // tested before either sum is changed.
            if (total > std::numeric_limits<uint64_t>::max() - heapUsage.m_totalResidentInBytes.load() ||
                used > std::numeric_limits<uint64_t>::max() - heapUsage.m_usedResidentInBytes.load())
            {
                return Fail(poolError);
            }
            // Only these two counters are summed; the budget, fragmentation and unique bytes of a
            // heap are not set by loading.
            heapUsage.m_totalResidentInBytes += total;
            heapUsage.m_usedResidentInBytes += used;

            // The list has to be present even for a pool without buffers; the writer stores an
            // empty array in that case.
            const rapidjson::Value* buffers = Member(poolObject, "BuffersList");
            if (buffers == nullptr || !buffers->IsArray())
            {
                return Fail(poolError);
            }
            for (const rapidjson::Value& bufferObject : buffers->GetArray())
            {
                MemoryStatistics::Buffer buffer;
                if (!bufferObject.IsObject() || !ReadEntry(bufferObject, "BufferName", buffer))
                {
                    return Fail(VQStd::string::format(
                        "Attempted to load buffer memory data from %s but a parse error occurred (indicating invalid file format) at pool %s",
                        fileName.c_str(), pool.m_name.GetCStr()));
                }
                pool.m_buffers.push_back(buffer);
            }

            // The same rules as for buffers, with a message of its own so that the error tells
            // which list was bad.
            const rapidjson::Value* images = Member(poolObject, "ImagesList");
            if (images == nullptr || !images->IsArray())
            {
                return Fail(poolError);
            }
            for (const rapidjson::Value& imageObject : images->GetArray())
            {
                MemoryStatistics::Image image;
                if (!imageObject.IsObject() || !ReadEntry(imageObject, "ImageName", image))
                {
                    return Fail(VQStd::string::format(
                        "Attempted to load image memory data from %s but a parse error occurred (indicating invalid file format) at pool %s",
                        fileName.c_str(), pool.m_name.GetCStr()));
                }
                pool.m_images.push_back(image);
            }
            // Appended only after both lists were read, so a pool in the result is complete.
            pools.push_back(std::move(pool));
        }
        return VQ::Outcome<void, VQStd::string>::Success();
    }
    } // namespace

    // Returns nothing: a failure shows only as a logged error or an assert.
    void DumpPoolInfoToJson()
    {
        IO::FixedMaxPath folder = Utils::GetZenoLogsDirectory();
        if (folder.empty())
        {
            VQ_Assert(false, "No logs folder is known for the gpu pool dump: the manifest folder is missing");
            return;
        }
        folder /= "MemoryCaptures";
        // A failure here does not end the dump; whether the file below can be opened decides that.
        if (!IO::SystemFile::CreateDir(folder.c_str()))
        {
            VQ_Assert(false, "Failed to create a MemoryCaptures directory for gpu pool dump, requested path = %s", folder.c_str());
        }

        const std::time_t seconds = std::time(nullptr);
        std::tm localTime{};
        // localtime_r fills the caller's own structure, so dumps on several threads do not share
        // the static buffer of localtime.
        localtime_r(&seconds, &localTime);
        char timeText[128];
        std::strftime(timeText, sizeof(timeText), "%Y-%m-%d.%H-%M-%S", &localTime);
        // The local time makes the name readable, and the raw seconds behind it keep names apart
        // when local time repeats, as when clocks are set back.
        const VQStd::string stem = VQStd::string::format("%s/GpuMemoryLog_%s.%ld", folder.c_str(), timeText, static_cast<long>(seconds));
        VQStd::string fileName = VQStd::string::format("%s.json", stem.c_str());

        // Dumps come in bursts, one per failed allocation: a capture of the same second as an earlier one takes a
        // number instead of truncating that one.
        constexpr int OpenMode = IO::SystemFile::OpenCreateNew | IO::SystemFile::OpenWriteOnly;
        IO::SystemFile file;
        bool opened = file.Open(fileName.c_str(), OpenMode);
        // Goes on only while the failed open can be put down to an existing file; with no file of
        // that name, the failure has another cause and the loop ends. The names run from stem.json
        // through stem.1.json up to stem.999.json.
        for (unsigned number = 1; !opened && number < 1000 && IO::SystemFile::Exists(fileName.c_str()); ++number)
        {
            fileName = VQStd::string::format("%s.%u.json", stem.c_str(), number);
            opened = file.Open(fileName.c_str(), OpenMode);
        }
        if (!opened)
        {
            VQ_Error("RHI", false, "Failed to open file %s for writing", fileName.c_str());
            return;
        }
        RHIMemoryStatisticsInterface* statisticsInterface = RHIMemoryStatisticsInterface::Get();
        // A missing interface and missing statistics both end up as a null pointer here, so one
        // test below covers the two.
        const MemoryStatistics* statistics = statisticsInterface != nullptr ? statisticsInterface->GetMemoryStatistics() : nullptr;
        // The document points into the pools' names: work on a copy that outlives it. Statistics that another
        // thread is compiling are being emptied and refilled: they are not there to capture.
        VQStd::vector<MemoryStatistics::Pool> pools;
        // The null test must come first, as the call dereferences the pointer. The copy is made
        // inside the callback, so reading m_pools outside it would bypass the guard.
        if (statistics == nullptr || !Internal::CopyUnlessBuilt(*statistics, [&pools, statistics] { pools = statistics->m_pools; }))
        {
            VQ_Error("RHI", false, "Failed to capture RHI gpu memory statistics");
            return;
        }
        // Must stay declared after pools: locals are destroyed in reverse order, so the document
        // goes before the names it points at.
        rapidjson::Document doc;
        WritePoolsToJson(pools, doc);
        // The whole text is built in memory, which leaves a single write whose result can be
        // compared with the full size.
        rapidjson::StringBuffer text;
        rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(text);
        writer.SetIndent(' ', 4);
        // The writer stops at a value JSON cannot hold (a fragmentation that is not a number), and the disk may fill:
        // either leaves a cut-off document that would pass for a capture until someone loads it.
        const bool written = doc.Accept(writer) && file.Write(text.GetString(), text.GetSize()) == text.GetSize();
        // Closed before the delete below, since some platforms refuse to remove a file that is
        // still open.
        file.Close();
        if (!written)
        {
            IO::SystemFile::Delete(fileName.c_str());
            VQ_Error("RHI", false, "Failed to write the gpu memory capture %s", fileName.c_str());
        }
    }
} // namespace VQ::RHI
