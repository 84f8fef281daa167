/*
 * Checks how memory statistics are built, turned into JSON, read back and dumped to capture files.
 * A builder fills heaps and pools between Begin and End, the writer turns pools into a JSON
 * document, and the loader rebuilds pools from it and sums them into one Host and one Device heap.
 * The dump tests register a statistics source with the interface registry, trigger a dump under a
 * temporary home and inspect the files it leaves. Log and assert texts are captured by a recording
 * trace in the shared fixture, so misuse and failures are compared as exact strings in the order
 * they occurred. Registered sources are locals of a test and have to be unregistered before they
 * go out of scope.
 */
#include <Lumora/RHI/MemoryCaptures.h>
#include <Lumora/RHI/MemoryStatisticsBuilder.h>
#include <Lumora/RHI/RHISystemInterface.h>

#include <Tests/Common/NameDictionaryScope.h>
#include <Tests/Common/RecordingTrace.h>
#include <Tests/Common/TempFolder.h>
#include <Tests/Support/BoundedFileSize.h>
#include <Tests/Support/ScopedSettingsRegistry.h>

#include <gtest/gtest.h>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
    using namespace VQ::RHI;
    using Pools = VQStd::vector<MemoryStatistics::Pool>;
    using Heaps = VQStd::vector<MemoryStatistics::Heap>;

    // Gives both levels recognisable numbers so that a mixed-up level or field shows in the
    // results. Used bytes are derived with a different divisor per level: MakePool("both", 100,
    // 400) has 50 used on Host and 100 on Device. Fragmentation and unique bytes are set for Host
    // alone; the device side keeps its defaults, which the writer test expects to see as 0.
    // Passing 0 for both levels yields a pool that holds no memory, although its budgets are still
    // set.
    MemoryStatistics::Pool MakePool(const char* name, uint64_t hostResident, uint64_t deviceResident)
    {
        MemoryStatistics::Pool pool;
        pool.m_name = VQ::Name(name);
        HeapMemoryUsage& host = pool.m_memoryUsage.GetHeapMemoryUsage(HeapMemoryLevel::Host);
        host.m_budgetInBytes = 1000;
        host.m_totalResidentInBytes = hostResident;
        host.m_usedResidentInBytes = hostResident / 2;
        host.m_fragmentation = 0.25f;
        host.m_uniqueAllocationBytes = 7;
        HeapMemoryUsage& device = pool.m_memoryUsage.GetHeapMemoryUsage(HeapMemoryLevel::Device);
        device.m_budgetInBytes = 2000;
        device.m_totalResidentInBytes = deviceResident;
        device.m_usedResidentInBytes = deviceResident / 4;
        return pool;
    }

    // Uses the compact writer, so the text has no whitespace and a comparison covers member order
    // as well as values. GetString points into the local buffer; the conversion to std::string
    // copies it before the buffer is destroyed.
    std::string ToText(const rapidjson::Document& doc)
    {
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        doc.Accept(writer);
        return buffer.GetString();
    }

    // Members are destroyed in reverse order and after the locals of the test body, so the name
    // dictionary scope outlives both the trace and the pools, heaps and names a test creates. Keep
    // m_names first.
    class MemoryStatisticsTest : public ::testing::Test
    {
    protected:
        VqTest::NameDictionaryScope m_names;
        VqTest::RecordingTrace m_trace;
    };

    TEST_F(MemoryStatisticsTest, BuilderFillsHeapsPoolsAndEntriesInOrder)
    {
        MemoryStatistics statistics;
        statistics.m_pools.emplace_back(); // a previous frame's entries are dropped
        MemoryStatisticsBuilder builder;
        // Begin has to discard the pool put in above; otherwise the size checks further down would
        // count two pools instead of one.
        builder.Begin(statistics, MemoryStatisticsReportFlags::Detail);
        EXPECT_EQ(builder.GetReportFlags(), MemoryStatisticsReportFlags::Detail);
        EXPECT_TRUE(statistics.m_pools.empty());
        // The Add and BeginPool calls return a pointer to the new entry, which the caller fills in
        // place. There is no separate commit step, so the values written here are what the checks
        // below find in the statistics.
        builder.AddHeap()->m_name = VQ::Name("Device Heap");
        builder.BeginPool()->m_name = VQ::Name("pool");
        builder.AddBuffer()->m_sizeInBytes = 64;
        builder.AddImage()->m_bindFlags = 3;
        // The pool has to be closed before End; ending with a pool still open raises an assert, as
        // the next test shows, and this test expects none.
        builder.EndPool();
        builder.End();

        ASSERT_EQ(statistics.m_heaps.size(), 1u);
        EXPECT_EQ(statistics.m_heaps[0].m_name.GetStringView(), "Device Heap");
        ASSERT_EQ(statistics.m_pools.size(), 1u);
        EXPECT_EQ(statistics.m_pools[0].m_name.GetStringView(), "pool");
        ASSERT_EQ(statistics.m_pools[0].m_buffers.size(), 1u);
        EXPECT_EQ(statistics.m_pools[0].m_buffers[0].m_sizeInBytes, 64u);
        ASSERT_EQ(statistics.m_pools[0].m_images.size(), 1u);
        EXPECT_EQ(statistics.m_pools[0].m_images[0].m_bindFlags, 3u);
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(MemoryStatisticsTest, BuilderReportsCallsOutOfOrder)
    {
        MemoryStatistics statistics;
        MemoryStatisticsBuilder builder;
        // Nothing has been begun yet, so there is neither a pool nor a statistics object. The
        // asserts are recorded instead of stopping the run, which lets one test walk through a
        // whole series of wrong calls.
        EXPECT_EQ(builder.AddBuffer(), nullptr);
        EXPECT_EQ(builder.AddImage(), nullptr);
        builder.EndPool();
        builder.End();
        builder.Begin(statistics, MemoryStatisticsReportFlags::Basic);
        // Begin without an End in between: the builder still holds the statistics from the call
        // above and reports that.
        builder.Begin(statistics, MemoryStatisticsReportFlags::Basic);
        builder.BeginPool()->m_name = VQ::Name("open");
        // The pool named "open" has not been ended, so this call reports it; the End that follows
        // finds a pool under construction and reports that too.
        builder.BeginPool();
        builder.End();
        // Seven wrong calls, seven messages, in call order: AddBuffer, AddImage, EndPool, End, the
        // second Begin, the second BeginPool and the last End. The final message ends after its
        // colon, without the name "open" that was given to the first pool.
        EXPECT_EQ(m_trace.Asserts(), (std::vector<std::string>{
                                         "Pool is null. Make sure to call BeginPool before using this method.",
                                         "Pool is null. Make sure to call BeginPool before using this method.",
                                         "Pool is null. Did you forget to call BeginPool?",
                                         "MemoryStatistics is null. Did you forget to call Begin?",
                                         "Memory statistics is not null. Did you forget to call End?",
                                         "Currently processing a pool! Did you forget to call EndPool?",
                                         "Currently building pool: ",
                                     }));
    }

    // A Begin while a pool is open empties the pools under that pool, and an entry added before Begin has no
    // statistics to go to: neither may be written through.
    TEST_F(MemoryStatisticsTest, BuilderRefusesEntriesWithNothingToHoldThem)
    {
        MemoryStatistics statistics;
        MemoryStatisticsBuilder builder;
        // Before Begin, heaps and pools fail for lack of statistics, while a buffer fails for lack
        // of a pool. The expected messages below keep these two reasons apart.
        EXPECT_EQ(builder.AddHeap(), nullptr);
        EXPECT_EQ(builder.BeginPool(), nullptr);
        EXPECT_EQ(builder.AddBuffer(), nullptr);
        builder.Begin(statistics, MemoryStatisticsReportFlags::Detail);
        // ASSERT_NE, because the rest of the test is about an open pool that already holds an
        // entry; without that state the second Begin would have nothing to invalidate.
        ASSERT_NE(builder.BeginPool(), nullptr);
        ASSERT_NE(builder.AddBuffer(), nullptr);
        // Starts over on the same statistics while a pool is open. The pool list is emptied, so a
        // pool pointer kept from before would refer to a destroyed element; the builder has to
        // forget it along with the list.
        builder.Begin(statistics, MemoryStatisticsReportFlags::Detail);
        EXPECT_TRUE(statistics.m_pools.empty());
        EXPECT_EQ(builder.AddBuffer(), nullptr) << "the pool went with the second Begin";
        EXPECT_EQ(builder.AddImage(), nullptr);
        // After the refusals the builder must still be usable: a new BeginPool gives entries a
        // place again, and End then finds no pool open. Just this pool and its one image remain in
        // the statistics.
        MemoryStatistics::Pool* pool = builder.BeginPool();
        ASSERT_NE(pool, nullptr);
        ASSERT_NE(builder.AddImage(), nullptr);
        builder.EndPool();
        builder.End();
        ASSERT_EQ(statistics.m_pools.size(), 1u);
        EXPECT_EQ(statistics.m_pools[0].m_images.size(), 1u);
        // The second Begin contributes one message of its own between the three early refusals and
        // the two that follow it. The successful calls after that add none, which makes six.
        EXPECT_EQ(m_trace.Asserts(), (std::vector<std::string>{
                                         "MemoryStatistics is null. Did you forget to call Begin?",
                                         "MemoryStatistics is null. Did you forget to call Begin?",
                                         "Pool is null. Make sure to call BeginPool before using this method.",
                                         "Memory statistics is not null. Did you forget to call End?",
                                         "Pool is null. Make sure to call BeginPool before using this method.",
                                         "Pool is null. Make sure to call BeginPool before using this method.",
                                     }));
    }

    TEST_F(MemoryStatisticsTest, WritesOnePoolObjectPerPoolHoldingMemory)
    {
        // Three situations in one list: no resident memory at all, memory on both levels, and
        // memory on Device alone with an empty name. The first must vanish from the output, the
        // second must yield a single object rather than two, and the third must get a placeholder
        // name.
        Pools pools{ MakePool("empty", 0, 0), MakePool("both", 100, 400), MakePool("", 0, 800) };
        // The initialiser order is name, bind flags, size, whereas the JSON lists the size before
        // the flags. So 2 is the BindFlags and 48 the SizeInBytes in the expected text.
        pools[1].m_buffers.push_back({ VQ::Name("vb"), 2, 48 });
        pools[1].m_images.push_back({ VQ::Name(), 5, 96 });
        rapidjson::Document doc;
        WritePoolsToJson(pools, doc);
        // "both" is described by its Host numbers, 100 resident and 100 / 2 = 50 used; its 400
        // device bytes do not appear. The unnamed pool has no Host memory, so its Device numbers
        // are written: 800 resident and 800 / 4 = 200 used. The version members come after the
        // pools.
        EXPECT_EQ(ToText(doc),
            R"({"Pools":[)"
            R"({"PoolName":"both","MemoryType":"Host","BudgetInBytes":1000,"TotalResidentInBytes":100,"UsedResidentInBytes":50,)"
            R"("Fragmentation":0.25,"UniqueAllocationsInBytes":7,"BufferCount":1,"ImageCount":1,)"
            R"("BuffersList":[{"BufferName":"vb","SizeInBytes":48,"BindFlags":2}],)"
            R"("ImagesList":[{"ImageName":"Unnamed DeviceImage","SizeInBytes":96,"BindFlags":5}]},)"
            R"({"PoolName":"Unnamed Pool","MemoryType":"Device","BudgetInBytes":2000,"TotalResidentInBytes":800,"UsedResidentInBytes":200,)"
            R"("Fragmentation":0.0,"UniqueAllocationsInBytes":0,"BufferCount":0,"ImageCount":0,"BuffersList":[],"ImagesList":[]}],)"
            R"("MemoryDataVersionMajor":1,"MemoryDataVersionMinor":0,"MemoryDataVersionRevision":0})");

        // Writes into the document that already holds the result above. The old members must be
        // replaced, not added to, and with no pool left to report the array is still present, just
        // empty.
        WritePoolsToJson(Pools{ MakePool("empty", 0, 0) }, doc);
        EXPECT_EQ(ToText(doc), R"({"Pools":[],"MemoryDataVersionMajor":1,"MemoryDataVersionMinor":0,"MemoryDataVersionRevision":0})");
    }

    TEST_F(MemoryStatisticsTest, AWrittenCaptureLoadsBackWithHeapSums)
    {
        // Two Host pools and one Device pool, so that one heap is a real sum and the other comes
        // from a single pool.
        Pools written{ MakePool("a", 100, 0), MakePool("b", 0, 400), MakePool("c", 60, 0) };
        written[0].m_buffers.push_back({ VQ::Name("vb"), 2, 48 });
        written[1].m_images.push_back({ VQ::Name("albedo"), 5, 96 });
        rapidjson::Document doc;
        WritePoolsToJson(written, doc);

        // Starts with a pool that is not in the capture. Loading has to replace the list, so
        // "stale" must be gone and the count must be 3, not 4.
        Pools pools{ MakePool("stale", 1, 1) };
        Heaps heaps;
        const auto loaded = LoadPoolsFromJson(pools, heaps, doc, "capture.json");
        ASSERT_TRUE(loaded.IsSuccess()) << loaded.GetError().c_str();
        ASSERT_EQ(pools.size(), 3u);
        EXPECT_EQ(pools[0].m_name.GetStringView(), "a");
        EXPECT_EQ(pools[0].m_memoryUsage.GetHeapMemoryUsage(HeapMemoryLevel::Host).m_totalResidentInBytes.load(), 100u);
        EXPECT_EQ(pools[0].m_memoryUsage.GetHeapMemoryUsage(HeapMemoryLevel::Host).m_budgetInBytes, 1000u);
        EXPECT_EQ(pools[0].m_memoryUsage.GetHeapMemoryUsage(HeapMemoryLevel::Host).m_fragmentation, 0.25f);
        EXPECT_EQ(pools[0].m_memoryUsage.GetHeapMemoryUsage(HeapMemoryLevel::Host).m_uniqueAllocationBytes.load(), 7u);
        // Zero bytes alone would also match what was written; the point is that a capture carries
        // one level per pool, so nothing is available to fill the other one with.
        EXPECT_EQ(pools[0].m_memoryUsage.GetHeapMemoryUsage(HeapMemoryLevel::Device).m_totalResidentInBytes.load(), 0u)
            << "only the written level comes back";
        ASSERT_EQ(pools[0].m_buffers.size(), 1u);
        EXPECT_EQ(pools[0].m_buffers[0].m_name.GetStringView(), "vb");
        EXPECT_EQ(pools[0].m_buffers[0].m_bindFlags, 2u);
        EXPECT_EQ(pools[0].m_buffers[0].m_sizeInBytes, 48u);
        // Pool "b" has 400 resident device bytes, and MakePool sets a quarter of that as used,
        // hence 100.
        EXPECT_EQ(pools[1].m_memoryUsage.GetHeapMemoryUsage(HeapMemoryLevel::Device).m_usedResidentInBytes.load(), 100u);
        ASSERT_EQ(pools[1].m_images.size(), 1u);
        EXPECT_EQ(pools[1].m_images[0].m_name.GetStringView(), "albedo");

        // The heaps are not in the JSON at all; the loader creates them and adds up the pools per
        // level. Their order is fixed, Host first.
        ASSERT_EQ(heaps.size(), 2u);
        EXPECT_EQ(heaps[0].m_name.GetStringView(), "Host Heap");
        EXPECT_EQ(heaps[0].m_heapMemoryType, HeapMemoryLevel::Host);
        // Pools "a" and "c" are on Host: 100 + 60 = 160 resident, and 50 + 30 = 80 used. Pool "b"
        // is the only one on Device, so that heap shows its 400 unchanged.
        EXPECT_EQ(heaps[0].m_memoryUsage.m_totalResidentInBytes.load(), 160u);
        EXPECT_EQ(heaps[0].m_memoryUsage.m_usedResidentInBytes.load(), 80u);
        EXPECT_EQ(heaps[1].m_name.GetStringView(), "Device Heap");
        EXPECT_EQ(heaps[1].m_heapMemoryType, HeapMemoryLevel::Device);
        EXPECT_EQ(heaps[1].m_memoryUsage.m_totalResidentInBytes.load(), 400u);
        EXPECT_TRUE(m_trace.Errors().empty());
    }

    TEST_F(MemoryStatisticsTest, LoadRefusesBadCapturesWithTheirReason)
    {
        // The scalar members of a valid pool without surrounding braces and without its two lists,
        // so that a case can append good lists, broken ones, or leave one out.
        const std::string pool = R"("PoolName":"p","MemoryType":"Host","BudgetInBytes":1,"TotalResidentInBytes":2,)"
                                 R"("UsedResidentInBytes":1,"Fragmentation":0.5,"UniqueAllocationsInBytes":0)";
        // The general parse failure. Once a pool's name has been read, the loader appends " at
        // pool " and that name; a pool that fails before it has a name gets this text alone.
        const std::string parse = "Attempted to load memory data from f.json but a parse error occurred (indicating invalid file format)";
        struct Case
        {
            std::string m_json;
            std::string m_error; //!< empty: loads
            // Pools expected in the list afterwards, also for a failed load: those read completely
            // before the bad one stay, and the bad one is not among them.
            size_t m_poolsKept = 0;
        };
        // A missing version member counts as its part of 1.0.0: giving only Minor 1 is reported as
        // 1.1.0. Major 0 is accepted, while newer versions are refused. MemoryType is case
        // sensitive, so "host" fails. In the two overflow cases 18446744073709551615 + 2 would
        // wrap to 1; the first tests resident bytes on Host, the second used bytes on Device. The
        // second pool is refused and the first kept. Both lists must be present, even if empty,
        // and each must be an array.
        const Case cases[] = {
            { R"([])", "File f.json doesn't contain saved memory state" },
            { R"({"Other":1})", "File f.json doesn't contain saved memory state" },
            { R"({"Pools":{}})", "File f.json doesn't contain saved memory state" },
            { R"({"Pools":[],"MemoryDataVersionMajor":2})", "File f.json contains an unsupported data format (2.0.0), expected (1.0.0)" },
            { R"({"Pools":[],"MemoryDataVersionMinor":1})", "File f.json contains an unsupported data format (1.1.0), expected (1.0.0)" },
            { R"({"Pools":[],"MemoryDataVersionRevision":3})", "File f.json contains an unsupported data format (1.0.3), expected (1.0.0)" },
            { R"({"Pools":[],"MemoryDataVersionMajor":"1"})", parse },
            { R"({"Pools":[]})", "" },
            { R"({"Pools":[],"MemoryDataVersionMajor":0})", "" },
            { R"({"Pools":[7]})", parse },
            { R"({"Pools":[{"MemoryType":"Host"}]})", parse },
            { R"({"Pools":[{)" + pool + R"(,"BuffersList":[],"ImagesList":[]}]})", "", 1 },
            { R"({"Pools":[{)" + pool + R"(,"BuffersList":[],"ImagesList":[]},{"PoolName":"q","MemoryType":"host"}]})", parse + " at pool q", 1 },
            { R"({"Pools":[{"PoolName":"q","MemoryType":"Host","BudgetInBytes":-1}]})", parse + " at pool q" },
            // A fragmentation past a float's range has no float to become: it would come back as infinity, which JSON
            // cannot write again.
            { R"({"Pools":[{"PoolName":"q","MemoryType":"Host","BudgetInBytes":1,"TotalResidentInBytes":2,"UsedResidentInBytes":1,)"
              R"("Fragmentation":1e300,"UniqueAllocationsInBytes":0,"BuffersList":[],"ImagesList":[]}]})",
                parse + " at pool q" },
            // Nor has a NaN or an infinity, which a reader that takes such words (rapidjson's own flag) hands over.
            { R"({"Pools":[{"PoolName":"q","MemoryType":"Host","BudgetInBytes":1,"TotalResidentInBytes":2,"UsedResidentInBytes":1,)"
              R"("Fragmentation":NaN,"UniqueAllocationsInBytes":0,"BuffersList":[],"ImagesList":[]}]})",
                parse + " at pool q" },
            { R"({"Pools":[{"PoolName":"q","MemoryType":"Host","BudgetInBytes":1,"TotalResidentInBytes":2,"UsedResidentInBytes":1,)"
              R"("Fragmentation":-Infinity,"UniqueAllocationsInBytes":0,"BuffersList":[],"ImagesList":[]}]})",
                parse + " at pool q" },
            // Two pools whose resident bytes sum past 64 bits: added, the heap's total would wrap to a small one.
            { R"({"Pools":[{"PoolName":"p","MemoryType":"Host","BudgetInBytes":1,"TotalResidentInBytes":18446744073709551615,)"
              R"("UsedResidentInBytes":1,"Fragmentation":0.5,"UniqueAllocationsInBytes":0,"BuffersList":[],"ImagesList":[]},{"PoolName":"q",)"
              R"("MemoryType":"Host","BudgetInBytes":1,"TotalResidentInBytes":2,"UsedResidentInBytes":1,"Fragmentation":0.5,)"
              R"("UniqueAllocationsInBytes":0,"BuffersList":[],"ImagesList":[]}]})",
                parse + " at pool q", 1 },
            { R"({"Pools":[{"PoolName":"p","MemoryType":"Device","BudgetInBytes":1,"TotalResidentInBytes":2,"UsedResidentInBytes":2,)"
              R"("Fragmentation":0.5,"UniqueAllocationsInBytes":0,"BuffersList":[],"ImagesList":[]},{"PoolName":"q","MemoryType":"Device",)"
              R"("BudgetInBytes":1,"TotalResidentInBytes":2,"UsedResidentInBytes":18446744073709551615,"Fragmentation":0.5,)"
              R"("UniqueAllocationsInBytes":0,"BuffersList":[],"ImagesList":[]}]})",
                parse + " at pool q", 1 },
            { R"({"Pools":[{)" + pool + R"(,"ImagesList":[]}]})", parse + " at pool p" },
            { R"({"Pools":[{)" + pool + R"(,"BuffersList":[],"ImagesList":{}}]})", parse + " at pool p" },
            { R"({"Pools":[{)" + pool + R"(,"BuffersList":[1],"ImagesList":[]}]})",
                "Attempted to load buffer memory data from f.json but a parse error occurred (indicating invalid file format) at pool p" },
            { R"({"Pools":[{)" + pool + R"(,"BuffersList":[{"BufferName":"b","SizeInBytes":1}],"ImagesList":[]}]})",
                "Attempted to load buffer memory data from f.json but a parse error occurred (indicating invalid file format) at pool p" },
            { R"({"Pools":[{)" + pool + R"(,"BuffersList":[],"ImagesList":[{"ImageName":3,"SizeInBytes":1,"BindFlags":0}]}]})",
                "Attempted to load image memory data from f.json but a parse error occurred (indicating invalid file format) at pool p" },
        };
        for (const Case& c : cases)
        {
            // The trace is shared by the whole table, and the last check in the loop compares the
            // complete list of errors, so what the previous case logged has to go first.
            m_trace.Clear();
            rapidjson::Document doc;
            // Plain JSON parsing would stop at NaN and -Infinity. With this flag the document
            // parses and the value reaches the loader, whose own refusal is what those cases test.
            doc.Parse<rapidjson::kParseNanAndInfFlag>(c.m_json.c_str());
            ASSERT_FALSE(doc.HasParseError()) << c.m_json;
            Pools pools;
            Heaps heaps;
            const auto loaded = LoadPoolsFromJson(pools, heaps, doc, "f.json");
            // Both heaps exist after any of these loads, including one that fails on the root
            // value, so a caller that shows heaps finds the same two entries either way.
            EXPECT_EQ(heaps.size(), 2u) << c.m_json;
            EXPECT_EQ(pools.size(), c.m_poolsKept) << c.m_json;
            if (c.m_error.empty())
            {
                EXPECT_TRUE(loaded.IsSuccess()) << c.m_json << ": " << loaded.GetError().c_str();
                EXPECT_TRUE(m_trace.Errors().empty());
                continue;
            }
            ASSERT_FALSE(loaded.IsSuccess()) << c.m_json;
            EXPECT_EQ(loaded.GetError().c_str(), c.m_error) << c.m_json;
            // A failure is both returned and logged, exactly once, with the same reason text
            // behind a fixed prefix.
            EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ "RHI: RHI::LoadPoolsFromJson failed with error " + c.m_error }) << c.m_json;
        }
    }

    //! Answers the memory statistics it is given; the rest of the interface is not used by a dump.
    class StatisticsSource : public RHIMemoryStatisticsInterface
    {
    public:
        VQStd::unordered_map<int, TransientAttachmentStatistics> GetTransientAttachmentStatistics() const override { return {}; }
        // Hands out the test's own object without a copy. A test that changes its statistics
        // between two dumps therefore changes what the next dump sees.
        const MemoryStatistics* GetMemoryStatistics() const override { return m_statistics; }
        void WriteResourcePoolInfoToJson(const Pools&, rapidjson::Document&) const override {}
        VQ::Outcome<void, VQStd::string> LoadResourcePoolInfoFromJson(Pools&, Heaps&, rapidjson::Document&, const VQStd::string&) const override
        {
            return VQ::Outcome<void, VQStd::string>::Success();
        }
        void TriggerResourcePoolAllocInfoDump() const override {}

        // Not owned. The object pointed to has to stay alive for as long as this source is
        // registered.
        const MemoryStatistics* m_statistics = nullptr;
    };

    //! An engine home of its own whose logs folder takes the dumps; they land in its captures folder.
    struct CaptureHome
    {
        // The root folder setting has to be in place before the first dump, or the capture would
        // not land under the temporary home. Only Logs is created here; the captures folder
        // beneath it is left to the dump.
        CaptureHome()
        {
            m_settings->Set("/ZENO/Runtime/FilePaths/ZenoManifestRootFolder", m_home.Path().string());
            std::filesystem::create_directories(m_home.Path() / "Logs");
        }

        VqTest::TempFolder m_home;
        VqFrameworkTest::ScopedSettingsRegistry m_settings;
        // Initialised from m_home, so it has to be declared after it: members are initialised in
        // declaration order.
        const std::filesystem::path m_captures = m_home.Path() / "Logs" / "MemoryCaptures";
    };

    // A folder that does not exist gives an empty list instead of the exception directory_iterator
    // would throw, so "no captures" looks the same whether or not the folder was made. The order
    // of the entries is unspecified; callers with several files have to sort what they get from
    // them.
    std::vector<std::filesystem::path> Captures(const std::filesystem::path& folder)
    {
        std::vector<std::filesystem::path> files;
        if (std::filesystem::is_directory(folder))
        {
            for (const auto& entry : std::filesystem::directory_iterator(folder))
            {
                files.push_back(entry.path());
            }
        }
        return files;
    }

    TEST_F(MemoryStatisticsTest, DumpWritesATimeStampedCaptureOfTheSystemsStatistics)
    {
        const CaptureHome home;
        const std::filesystem::path& captures = home.m_captures;

        // Without a registered system the file is made but stays empty.
        DumpPoolInfoToJson();
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ "RHI: Failed to capture RHI gpu memory statistics" });
        std::vector<std::filesystem::path> files = Captures(captures);
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(std::filesystem::file_size(files[0]), 0u);
        // Removed so that the second dump can be checked with the same count of one file, and so
        // that files[0] is certain to be the new capture.
        std::filesystem::remove(files[0]);

        MemoryStatistics statistics;
        statistics.m_pools.push_back(MakePool("pool", 100, 0));
        StatisticsSource source;
        source.m_statistics = &statistics;
        ASSERT_TRUE(VQ::Interface<RHIMemoryStatisticsInterface>::Register(&source).IsSuccess());
        DumpPoolInfoToJson();
        // No ASSERT stands between Register and this call. An early return there would leave the
        // registry pointing at a source that has gone out of scope.
        VQ::Interface<RHIMemoryStatisticsInterface>::Unregister(&source);

        files = Captures(captures);
        ASSERT_EQ(files.size(), 1u);
        const std::string name = files[0].filename().string();
        // The name is a date, a time and a further run of digits, all separated by dots. Digits of
        // the date and time have fixed widths, so names sort by time down to the second.
        EXPECT_TRUE(std::regex_match(name, std::regex(R"(GpuMemoryLog_\d{4}-\d\d-\d\d\.\d\d-\d\d-\d\d\.\d+\.json)"))) << name;
        std::ifstream in(files[0]);
        std::stringstream text;
        text << in.rdbuf();
        // The capture is indented by four spaces per level, unlike the compact text ToText gives.
        // The twentieth character falls inside the eight-space indentation of the first pool, so
        // no pool content is part of this check.
        EXPECT_EQ(text.str().substr(0, 20), "{\n    \"Pools\": [\n   ");
        EXPECT_NE(text.str().back(), '\n');
        // Reading the file back through the loader shows that the indented text is a complete
        // capture, not just one that starts correctly.
        rapidjson::Document doc;
        doc.Parse(text.str().c_str());
        Pools pools;
        Heaps heaps;
        ASSERT_TRUE(LoadPoolsFromJson(pools, heaps, doc, name.c_str()).IsSuccess());
        ASSERT_EQ(pools.size(), 1u);
        EXPECT_EQ(pools[0].m_name.GetStringView(), "pool");
    }

    // Dumps come in bursts (one per failed allocation): one made in the same second as the one before must not
    // truncate it.
    TEST_F(MemoryStatisticsTest, DumpsWithinOneSecondKeepEveryCapture)
    {
        const CaptureHome home;
        const std::filesystem::path& captures = home.m_captures;

        MemoryStatistics statistics;
        StatisticsSource source;
        source.m_statistics = &statistics;
        ASSERT_TRUE(VQ::Interface<RHIMemoryStatisticsInterface>::Register(&source).IsSuccess());
        const char* names[] = { "first", "second", "third" };
        for (const char* name : names)
        {
            // Replaces the single pool, so each capture carries a name of its own. The name later
            // tells which dump a file came from, even though the file names cannot be predicted.
            statistics.m_pools.assign(1, MakePool(name, 100, 0));
            DumpPoolInfoToJson();
        }
        VQ::Interface<RHIMemoryStatisticsInterface>::Unregister(&source);

        std::vector<std::string> seen;
        for (const std::filesystem::path& file : Captures(captures))
        {
            // Allows one more group of digits than the single dump test does, since a name that is
            // already taken needs something to tell the new file apart.
            EXPECT_TRUE(std::regex_match(file.filename().string(),
                std::regex(R"(GpuMemoryLog_\d{4}-\d\d-\d\d\.\d\d-\d\d-\d\d\.\d+(\.\d+)?\.json)")))
                << file.filename().string();
            std::ifstream in(file);
            std::stringstream text;
            text << in.rdbuf();
            rapidjson::Document doc;
            doc.Parse(text.str().c_str());
            Pools pools;
            Heaps heaps;
            ASSERT_TRUE(LoadPoolsFromJson(pools, heaps, doc, file.string().c_str()).IsSuccess()) << file;
            ASSERT_EQ(pools.size(), 1u);
            seen.emplace_back(pools[0].m_name.GetStringView());
        }
        // Directory order is unspecified, so the names are sorted before comparing. Sorted
        // alphabetically they are also in dump order. An overwritten capture would show up as a
        // missing name.
        std::sort(seen.begin(), seen.end());
        EXPECT_EQ(seen, (std::vector<std::string>{ "first", "second", "third" }));
        EXPECT_TRUE(m_trace.Errors().empty()) << ::testing::PrintToString(m_trace.Errors());
    }

    // A capture cut short (a full disk, a value JSON cannot hold) would pass for a whole one until someone loads it.
    TEST_F(MemoryStatisticsTest, ADumpThatCannotBeWrittenWholeIsReportedAndLeavesNoFile)
    {
        struct Case
        {
            const char* m_what;
            float m_fragmentation;
            rlim_t m_fileSizeBound;
        };
        // One cause of failure per row. 64 bytes is less than the text of a single pool, so the
        // write is cut off. The second row has a bound of 1 << 20 = 1048576 bytes, ample for the
        // capture, which leaves the NaN as the one thing that can fail.
        const Case cases[] = {
            { "the disk fills", 0.5f, 64 },
            { "a fragmentation that is not a number", std::numeric_limits<float>::quiet_NaN(), 1 << 20 },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_what);
            // A new home for each case, so a file left by one cannot be counted against the other.
            const CaptureHome home;
            const std::filesystem::path& captures = home.m_captures;

            MemoryStatistics statistics;
            statistics.m_pools.push_back(MakePool("pool", 100, 0));
            // Overrides the Host value because the pool has Host memory, and that is the level the
            // writer reports; a NaN on the Device level would not reach the file.
            statistics.m_pools.back().m_memoryUsage.GetHeapMemoryUsage(HeapMemoryLevel::Host).m_fragmentation = c.m_fragmentation;
            StatisticsSource source;
            source.m_statistics = &statistics;
            ASSERT_TRUE(VQ::Interface<RHIMemoryStatisticsInterface>::Register(&source).IsSuccess());
            m_trace.Clear();
            // The lambda judges the errors itself and hands back a single bool. An empty optional
            // means there is no verdict at all, which the ASSERT below keeps apart from a dump
            // that ran but reported the wrong thing.
            const std::optional<bool> reported = VqTest::RunWithFileSizeBound(c.m_fileSizeBound,
                [this]
                {
                    DumpPoolInfoToJson();
                    const std::vector<std::string> errors = m_trace.Errors();
                    // rfind with position 0 tests whether the text starts with the prefix. The
                    // remainder is not compared, as it differs from run to run. Exactly one error
                    // is wanted, so a dump that reports the same failure twice does not pass.
                    return errors.size() == 1 && errors[0].rfind("RHI: Failed to write the gpu memory capture ", 0) == 0;
                });
            VQ::Interface<RHIMemoryStatisticsInterface>::Unregister(&source);
            ASSERT_TRUE(reported.has_value());
            EXPECT_TRUE(*reported) << "the dump told no one";
            EXPECT_TRUE(Captures(captures).empty()) << "a cut-off capture was left behind";
        }
    }
} // namespace

namespace
{
    // The document points at the names of the pools it was written from; loading it back into those same pools
    // must not free the names before they are read. Names of many lengths, so that the memory of one of them is
    // taken again by what the load allocates on its way.
    TEST_F(MemoryStatisticsTest, ACaptureLoadsBackIntoThePoolsItWasWrittenFrom)
    {
        // Lengths run 1, 8, 15 and so on up to 295, which makes 43 rounds. With the prefixes, pool
        // names have 6 to 300 characters and buffer names 8 to 302, covering a range of allocation
        // sizes.
        for (std::size_t length = 1; length <= 300; length += 7)
        {
            const std::string poolName = "pool-" + std::string(length, 'p');
            const std::string bufferName = "buffer-" + std::string(length, 'b');
            VQStd::vector<MemoryStatistics::Pool> pools{ MakePool(poolName.c_str(), 100, 0) };
            pools[0].m_buffers.push_back({ VQ::Name(bufferName), 2, 48 });
            rapidjson::Document doc;
            WritePoolsToJson(pools, doc);
            VQStd::vector<MemoryStatistics::Heap> heaps;
            // The same vector is the source of the document and the target of the load. Clearing
            // it first would release the names the document still refers to, so they have to be
            // read, or kept alive, before the old pools go.
            const auto loaded = LoadPoolsFromJson(pools, heaps, doc, "capture.json");
            ASSERT_TRUE(loaded.IsSuccess()) << loaded.GetError().c_str();
            ASSERT_EQ(pools.size(), 1u);
            // Compares the full text: a name read from reused memory could still have the right
            // length.
            EXPECT_EQ(pools[0].m_name.GetStringView(), poolName) << length;
            ASSERT_EQ(pools[0].m_buffers.size(), 1u);
            EXPECT_EQ(pools[0].m_buffers[0].m_name.GetStringView(), bufferName) << length;
        }
        EXPECT_TRUE(m_trace.Errors().empty());
    }
} // namespace

namespace
{
    // A back end dumps on a failed allocation, on whichever thread failed, while the frame's thread may be compiling
    // the very statistics the dump copies: the builder empties and refills their pools meanwhile. A dump taken then
    // used to copy them half built (here: the first of two pools), or as they were being emptied. It is refused
    // now, as a dump without statistics is, and the dump after the build holds them whole.
    TEST_F(MemoryStatisticsTest, ADumpBesideABuildOfItsStatisticsIsRefusedNotTakenHalfBuilt)
    {
        const CaptureHome home;
        MemoryStatistics statistics;
        StatisticsSource source;
        source.m_statistics = &statistics;
        ASSERT_TRUE(VQ::Interface<RHIMemoryStatisticsInterface>::Register(&source).IsSuccess());
        // Adds one finished pool. The 100 resident bytes matter: a pool without memory is left out
        // of the JSON, and the searches for its name below would fail for the wrong reason.
        const auto addPool = [](MemoryStatisticsBuilder& builder, const char* name)
        {
            MemoryStatistics::Pool* pool = builder.BeginPool();
            pool->m_name = VQ::Name(name);
            pool->m_memoryUsage.GetHeapMemoryUsage(HeapMemoryLevel::Host).m_totalResidentInBytes = 100;
            builder.EndPool();
        };
        // Returns the text of the one capture present and deletes it, so the next call again
        // expects exactly one file. ASSERT cannot be used in a lambda that returns a string, so
        // at(0) throws if the list is empty. The stream is closed first, because some platforms
        // refuse to remove an open file.
        const auto capture = [&home]()
        {
            std::vector<std::filesystem::path> files = Captures(home.m_captures);
            EXPECT_EQ(files.size(), 1u);
            std::ifstream in(files.at(0));
            std::stringstream text;
            text << in.rdbuf();
            in.close();
            std::filesystem::remove(files[0]);
            return text.str();
        };

        MemoryStatisticsBuilder builder;
        builder.Begin(statistics, MemoryStatisticsReportFlags::Basic);
        addPool(builder, "first");
        // The build is open on this thread with one of its two pools finished. Joining at once
        // means the two threads do not actually overlap: the refusal depends on the build being
        // open on another thread, not on timing, so the result is the same in each run.
        std::thread([] { DumpPoolInfoToJson(); }).join();
        // A refused dump still creates its file but leaves it empty, and logs the same error as a
        // dump with no registered source.
        EXPECT_EQ(capture(), "") << "taken while its statistics were half built";
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ "RHI: Failed to capture RHI gpu memory statistics" });
        addPool(builder, "second");
        builder.End();

        m_trace.Clear();
        // Again from another thread, so the one difference from the refused dump is that End has
        // been called.
        std::thread([] { DumpPoolInfoToJson(); }).join();
        const std::string whole = capture();
        // The quotes are part of the search, so the name must appear as a complete JSON string.
        EXPECT_NE(whole.find("\"first\""), std::string::npos) << whole;
        EXPECT_NE(whole.find("\"second\""), std::string::npos) << whole;
        EXPECT_TRUE(m_trace.Errors().empty());

        // On the building thread itself nothing changes under the copy: a dump there is taken as the pools stand.
        builder.Begin(statistics, MemoryStatisticsReportFlags::Basic);
        addPool(builder, "third");
        // Called directly instead of through a new thread, with the build still open. Begin has
        // emptied the earlier pools, so at this moment the statistics hold "third" alone.
        DumpPoolInfoToJson();
        builder.End();
        EXPECT_NE(capture().find("\"third\""), std::string::npos);
        VQ::Interface<RHIMemoryStatisticsInterface>::Unregister(&source);
    }
} // namespace
