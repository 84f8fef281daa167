/*
 * Checks the JSON report that AssetManager::DumpLoadedAssetsInfo writes about the assets in
 * memory. The fixture registers a settings registry whose project user path lies under m_folder,
 * so a report lands in user/log there. A test creates assets, holds their handles while the report
 * is written, then reads the parsed file, the folder contents or the recorded trace. Other tests
 * change the path, the files already present, the process's file-size limit or the catalog, to pin
 * down what happens when a report cannot be written or the asset table changes meanwhile.
 */
#include "Asset/AssetTestFixture.h"

#include <VqCore/Settings/SettingsRegistryImpl.h>

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <csignal>
#include <ctime>
#include <sstream>
#include <utility>

#include <sys/resource.h>

namespace
{
    using namespace VQ::Data;
    using VqAssetTest::TextAsset;

    // Two more types, named to sort on either side of TextAsset: one before it, one after it on their common prefix.
    class AlphaAsset : public AssetData
    {
    public:
        VQ_RTTI(AlphaAsset, "{6B0F1D5E-2A4C-4E0B-9C61-3E2F7A9D1C10}", AssetData)
    };
    class TextAssetArchive : public AssetData
    {
    public:
        // The name begins with the whole of "TextAsset", so a comparison that looked only at the
        // shared prefix could not put the two in order.
        VQ_RTTI(TextAssetArchive, "{0D7E3A42-91B8-4F6A-A2C5-5B8E4F1C7D22}", AssetData)
    };

    //! Creates data of one type; nothing is ever loaded through it.
    template<class Data>
    class CreatingHandler : public AssetHandler
    {
    public:
        AssetData* CreateAsset(const AssetId&, const AssetType&) override { return new Data(); }
        // Pairs with the new in CreateAsset. The pointer has the base type, so this relies on
        // AssetData having a virtual destructor.
        void DestroyAsset(AssetData* ptr) override { delete ptr; }
        void GetHandledAssetTypes(AssetTypeList& types) override { types.push_back(Data::RTTI_Type()); }
        LoadResult LoadAssetData(const Asset<AssetData>&, std::shared_ptr<AssetDataStream>, const AssetFilterCB&) override
        {
            return LoadResult::Error;
        }
    };

    class AssetReport : public VqAssetTest::AssetFixture
    {
    protected:
        void SetUp() override
        {
            // The base goes first because the path set next is built from m_folder, which this
            // class inherits.
            AssetFixture::SetUp();
            m_registry.Set("/ZENO/Runtime/FilePaths/SourceProjectUserPath", (m_folder / "user").string().c_str());
            // The interface is given the address of a member, so TearDown has to withdraw it
            // before the fixture object is destroyed.
            VQ::Interface<VQ::SettingsRegistryInterface>::Register(&m_registry);
        }
        void TearDown() override
        {
            VQ::Interface<VQ::SettingsRegistryInterface>::Unregister(&m_registry);
            AssetFixture::TearDown();
        }

        //! Writes a report and parses the one file in the log folder.
        rapidjson::Document WriteAndReadReport()
        {
            // Clears what an earlier call in the same test left, or the count of one file below
            // would fail. A missing folder is no error for remove_all.
            std::filesystem::remove_all(m_folder / "user" / "log");
            AssetManager::Instance().DumpLoadedAssetsInfo();
            rapidjson::Document document;
            std::vector<std::filesystem::path> files;
            // Without an error code this constructor throws if the folder is missing, so it also
            // depends on the dump having created user/log again.
            for (const auto& entry : std::filesystem::directory_iterator(m_folder / "user" / "log"))
            {
                files.push_back(entry.path());
            }
            EXPECT_EQ(files.size(), 1u);
            // EXPECT_EQ does not stop the function, so this guard keeps files[0] in range. With no
            // file or several, the document stays null and the caller's ASSERT_TRUE on IsObject()
            // fails.
            if (files.size() == 1)
            {
                // rfind with position 0 can match only at the start, which makes this a prefix
                // test. The rest of the name depends on the clock.
                EXPECT_EQ(files[0].filename().string().rfind("AssetMemoryLog_", 0), 0u);
                std::ifstream in(files[0]);
                std::stringstream text;
                text << in.rdbuf();
                document.Parse(text.str().c_str());
            }
            return document;
        }

        //! The name the report gives its file at that moment.
        std::filesystem::path ReportFileAt(std::time_t moment) const
        {
            std::tm local{};
            localtime_r(&moment, &local);
            char stamp[128] = {};
            std::strftime(stamp, sizeof(stamp), "%Y-%m-%d.%H-%M-%S", &local);
            return m_folder / "user" / "log" / ("AssetMemoryLog_" + std::string(stamp) + "." + std::to_string(static_cast<long>(moment)) + ".json");
        }

        VQ::SettingsRegistryImpl m_registry;
    };

    TEST_F(AssetReport, ListsAssetsWithSizesReferenceCountsAndTotalsPerType)
    {
        // With no asset created yet, the report is still a complete object: a zero total and two
        // empty arrays, not missing members.
        rapidjson::Document empty = WriteAndReadReport();
        ASSERT_TRUE(empty.IsObject());
        EXPECT_EQ(empty["Total Asset Size"].GetUint64(), 0u);
        EXPECT_EQ(empty["Total size per type"].Size(), 0u);
        EXPECT_EQ(empty["Assets"].Size(), 0u);

        // The size is the length of the text: 5 for this file and 3 for the next, which makes the
        // total of 8 expected below.
        const AssetId a = AddTextAsset("a.txt", "12345");
        const AssetId b = AddTextAsset("b.txt", "123");
        Asset<AssetData> first = AssetManager::Instance().FindOrCreateAsset(a, TextAsset::RTTI_Type(), AssetLoadBehavior::Default);
        // A second handle to the same asset. It raises the reference count to 2 but must add
        // neither another entry nor another 5 bytes.
        Asset<AssetData> second = first;
        Asset<AssetData> other = AssetManager::Instance().FindOrCreateAsset(b, TextAsset::RTTI_Type(), AssetLoadBehavior::Default);

        rapidjson::Document report = WriteAndReadReport();
        ASSERT_TRUE(report.IsObject());
        EXPECT_EQ(report["Total Asset Size"].GetUint64(), 8u);
        ASSERT_EQ(report["Total size per type"].Size(), 1u);
        const rapidjson::Value& type = report["Total size per type"][0];
        EXPECT_STREQ(type["AssetType"].GetString(), "TextAsset");
        EXPECT_EQ(type["TotalSize"].GetUint64(), 8u);
        EXPECT_EQ(type["Count"].GetUint64(), 2u);
        ASSERT_EQ(report["Assets"].Size(), 2u);
        // Keyed by file name so the test does not depend on the order of the listing. A file that
        // is absent would read as {0, 0} and fail the comparison.
        std::map<std::string, std::pair<VQ::u64, int>> byFile;
        for (const rapidjson::Value& asset : report["Assets"].GetArray())
        {
            EXPECT_STREQ(asset["Type"].GetString(), "TextAsset");
            const std::string file = std::filesystem::path(asset["Path"].GetString()).filename().string();
            byFile[file] = { asset["SizeInBytes"].GetUint64(), asset["RefCount"].GetInt() };
        }
        // The inner parentheses keep the comma of the template arguments from splitting the
        // macro's arguments. The 2 stands for first and second alone: whatever hold the report
        // itself has on the asset must not show.
        EXPECT_EQ(byFile["a.txt"], (std::pair<VQ::u64, int>(5, 2)));
        EXPECT_EQ(byFile["b.txt"], (std::pair<VQ::u64, int>(3, 1)));
    }

    TEST_F(AssetReport, WithoutAProjectUserFolderNothingIsWrittenAndAnErrorSaysWhy)
    {
        // No project: the folder would be "/log", at the root of the file system.
        m_registry.Set("/ZENO/Runtime/FilePaths/SourceProjectUserPath", "");
        // Counts the reports already in /log, since the machine may have such a folder. With the
        // error code, a missing or unreadable folder gives an end iterator and so 0 instead of an
        // exception.
        auto reports = [] {
            int count = 0;
            std::error_code error;
            for (const auto& entry : std::filesystem::directory_iterator("/log", error))
            {
                count += entry.path().filename().string().rfind("AssetMemoryLog_", 0) == 0 ? 1 : 0;
            }
            return count;
        };
        // Compared with a second count after the dump, so files that were there before do not fail
        // the test.
        const int before = reports();
        VqTest::RecordingTrace trace;
        AssetManager::Instance().DumpLoadedAssetsInfo();
        EXPECT_EQ(reports(), before);
        EXPECT_TRUE(trace.Asserts().empty()) << ::testing::PrintToString(trace.Asserts());
        ASSERT_EQ(trace.Errors().size(), 1u);
        EXPECT_NE(trace.Errors()[0].find("no project user folder"), std::string::npos) << trace.Errors()[0];
    }

    TEST_F(AssetReport, TypesAreTotalledInNameOrderAndAnAssetWithoutACatalogIsListedEmpty)
    {
        // Recording starts before the handlers and assets exist, so errors raised at creation and
        // errors raised by the report both count towards the two expected at the end.
        VqTest::RecordingTrace trace;
        // The types without a catalog: their assets have no file to name.
        AssetManager::Instance().RegisterHandler(new CreatingHandler<TextAssetArchive>(), TextAssetArchive::RTTI_Type());
        AssetManager::Instance().RegisterHandler(new CreatingHandler<AlphaAsset>(), AlphaAsset::RTTI_Type());
        const AssetId text = AddTextAsset("text.txt", "1234567");
        // The three are created in the reverse of name order: TextAssetArchive, TextAsset,
        // AlphaAsset. The order checked below therefore cannot come from creation.
        Asset<AssetData> archive = AssetManager::Instance().FindOrCreateAsset(
            AssetId(VQ::Uuid::CreateName("archive"), 0), TextAssetArchive::RTTI_Type(), AssetLoadBehavior::Default);
        Asset<AssetData> textAsset = AssetManager::Instance().FindOrCreateAsset(text, TextAsset::RTTI_Type(), AssetLoadBehavior::Default);
        Asset<AssetData> alpha = AssetManager::Instance().FindOrCreateAsset(
            AssetId(VQ::Uuid::CreateName("alpha"), 0), AlphaAsset::RTTI_Type(), AssetLoadBehavior::Default);
        ASSERT_TRUE(archive && textAsset && alpha);

        rapidjson::Document report = WriteAndReadReport();
        ASSERT_TRUE(report.IsObject());
        EXPECT_EQ(report["Total Asset Size"].GetUint64(), 7u);
        const rapidjson::Value& perType = report["Total size per type"];
        ASSERT_EQ(perType.Size(), 3u);
        // A name that is a prefix of another sorts before it, hence TextAsset ahead of
        // TextAssetArchive.
        const char* order[] = { "AlphaAsset", "TextAsset", "TextAssetArchive" };
        // Only "1234567" has a size, 7. The other two types total 0 yet still get a row with a
        // count of 1.
        const VQ::u64 sizes[] = { 0, 7, 0 };
        for (rapidjson::SizeType i = 0; i < 3; ++i)
        {
            EXPECT_STREQ(perType[i]["AssetType"].GetString(), order[i]) << i;
            EXPECT_EQ(perType[i]["TotalSize"].GetUint64(), sizes[i]) << i;
            EXPECT_EQ(perType[i]["Count"].GetUint64(), 1u) << i;
        }
        // Counting the matches proves both assets were listed; without it, the checks in the loop
        // would also pass if neither appeared.
        int withoutFile = 0;
        for (const rapidjson::Value& asset : report["Assets"].GetArray())
        {
            if (std::string(asset["Type"].GetString()) != "TextAsset")
            {
                ++withoutFile;
                EXPECT_STREQ(asset["Path"].GetString(), "");
                EXPECT_EQ(asset["SizeInBytes"].GetUint64(), 0u);
            }
        }
        EXPECT_EQ(withoutFile, 2);
        EXPECT_EQ(trace.Errors().size(), 2u) << "each asset without a catalog is reported";
    }

    TEST_F(AssetReport, AReportReplacesAnEarlierFileOfTheSameName)
    {
        // Files of the names the next ten seconds would give, longer than any report: what a report writes over one must not keep its tail.
        std::filesystem::create_directories(m_folder / "user" / "log");
        // Taken before the dump, so the names from now to now + 9 include the one it picks,
        // provided it starts within those ten seconds.
        const std::time_t now = std::time(nullptr);
        std::vector<std::filesystem::path> candidates;
        for (std::time_t moment = now; moment < now + 10; ++moment)
        {
            candidates.push_back(ReportFileAt(moment));
            // The unnamed stream is destroyed at the end of the statement, which flushes and
            // closes the file before the dump runs.
            std::ofstream(candidates.back(), std::ios::binary) << std::string(64 * 1024, 'x');
        }
        AssetManager::Instance().DumpLoadedAssetsInfo();

        int reports = 0;
        for (const std::filesystem::path& file : candidates)
        {
            std::ifstream in(file, std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            // An empty report contains no 'x', so one left anywhere means the file was either not
            // touched or not cut to its new length. A report written over the start of the filler
            // would thus not be counted, and the total of 1 below would fail.
            if (text.str().find('x') == std::string::npos)
            {
                ++reports;
                rapidjson::Document document;
                document.Parse(text.str().c_str());
                ASSERT_FALSE(document.HasParseError()) << file;
                EXPECT_EQ(document["Total Asset Size"].GetUint64(), 0u);
            }
        }
        EXPECT_EQ(reports, 1);
        // Still ten files: the report took over one of the names and added no eleventh.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_folder / "user" / "log"), std::filesystem::directory_iterator()),
            static_cast<std::ptrdiff_t>(candidates.size()))
            << "no new file beside the one replaced";
    }

    TEST_F(AssetReport, AFolderThatCannotBeCreatedIsReportedAndNothingIsWritten)
    {
        VqTest::RecordingTrace trace;
        // A plain file where a parent folder is needed makes creation fail for every user.
        // Withdrawn permissions would not stop a test run as root.
        std::ofstream(m_folder / "plain-file") << "not a folder";
        m_registry.Set("/ZENO/Runtime/FilePaths/SourceProjectUserPath", (m_folder / "plain-file" / "user").string().c_str());
        AssetManager::Instance().DumpLoadedAssetsInfo();
        const std::string folder = (m_folder / "plain-file" / "user" / "log").string();
        EXPECT_TRUE(trace.Saw("Failed to create destination folder for asset info dump '" + folder + "'"));
        // The message about the folder is not among the errors. The dump goes on to open the file,
        // and that failure is the single error.
        ASSERT_EQ(trace.Errors().size(), 1u);
        EXPECT_EQ(trace.Errors()[0].rfind("AssetManager: Failed to open file " + folder + "/AssetMemoryLog_", 0), 0u) << trace.Errors()[0];
        EXPECT_NE(trace.Errors()[0].find(".json for writing"), std::string::npos) << trace.Errors()[0];
    }

    TEST_F(AssetReport, AReportCutShortByAFailedWriteIsAnErrorAndLeavesNoFile)
    {
        const AssetId a = AddTextAsset("a.txt", "12345");
        Asset<AssetData> asset = AssetManager::Instance().FindOrCreateAsset(a, TextAsset::RTTI_Type(), AssetLoadBehavior::Default);
        // Made beforehand so that, once the cut-off report is gone, the directory iterator at the
        // end has an existing folder to look at.
        std::filesystem::create_directories(m_folder / "user" / "log");
        VQ::Debug::ITrace& traceLevel = VQ::Debug::ITrace::Instance();
        const int level = traceLevel.GetTraceLogLevel();
        // The empty Printfs() checked below has to hold at this level; the old one is put back
        // after the dump.
        traceLevel.SetTraceLogLevel(3);
        VqTest::RecordingTrace trace;
        {
            // A file-size limit far below the report makes the write stop short, as a full disk does.
            rlimit old{};
            ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
            rlimit tiny = old;
            // Only the soft limit is lowered. An unprivileged process cannot raise a hard limit
            // again, but it can move the soft one back up to it.
            tiny.rlim_cur = 16;
            // Writing past the limit raises SIGXFSZ, which ends the process by default. Ignored,
            // it lets the write return an error that the dump can report, so this has to come
            // before the limit is set.
            auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
            ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
            AssetManager::Instance().DumpLoadedAssetsInfo();
            // The limit holds for the whole process, test output included, so it is lifted before
            // any check runs, and before the signal gets its old handler back.
            setrlimit(RLIMIT_FSIZE, &old);
            std::signal(SIGXFSZ, oldHandler);
        }
        traceLevel.SetTraceLogLevel(level);
        EXPECT_TRUE(trace.Printfs().empty()) << ::testing::PrintToString(trace.Printfs());
        ASSERT_EQ(trace.Errors().size(), 1u) << ::testing::PrintToString(trace.Errors());
        EXPECT_EQ(trace.Errors()[0].rfind("AssetManager: Failed to write file " + (m_folder / "user" / "log").string() + "/AssetMemoryLog_", 0), 0u)
            << trace.Errors()[0];
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_folder / "user" / "log"), std::filesystem::directory_iterator()), 0)
            << "no cut-off report is left behind";
    }

    //! A catalog that, asked for the first time, creates more assets: the table the report walks grows under it.
    class CreatingCatalog : public VQ::Data::AssetCatalog
    {
    public:
        AssetStreamInfo GetStreamInfoForLoad(const AssetId&, const AssetType&) override
        {
            // The flag is set before the first asset is made, so a request that arrives during the
            // creation skips this block and does not start it again.
            if (!std::exchange(m_asked, true))
            {
                for (int i = 0; i < 200; ++i)
                {
                    // Kept in m_made so that the handles, and with them the new assets, outlive
                    // this call and are there while the report continues.
                    m_made.push_back(AssetManager::Instance().FindOrCreateAsset(
                        AssetId(VQ::Uuid::CreateName(("made" + std::to_string(i)).c_str()), 0), AlphaAsset::RTTI_Type(), AssetLoadBehavior::Default));
                }
            }
            AssetStreamInfo info;
            info.m_streamName = "alpha.bin";
            // Each asset of the type gets the same 4 bytes. Were the 200 new ones listed too, the
            // total would be 201 * 4 = 804 and not 4.
            info.m_dataLen = 4;
            return info;
        }
        bool m_asked = false;
        std::vector<Asset<AssetData>> m_made;
    };

    TEST_F(AssetReport, AssetsCreatedWhileTheReportAsksTheCatalogLeaveTheListingWhole)
    {
        CreatingCatalog catalog;
        AssetManager::Instance().RegisterHandler(new CreatingHandler<AlphaAsset>(), AlphaAsset::RTTI_Type());
        AssetManager::Instance().RegisterCatalog(&catalog, AlphaAsset::RTTI_Type());
        Asset<AssetData> alpha = AssetManager::Instance().FindOrCreateAsset(
            AssetId(VQ::Uuid::CreateName("alpha"), 0), AlphaAsset::RTTI_Type(), AssetLoadBehavior::Default);

        // The report lists the assets it began with, each once, with what the catalog said of it.
        rapidjson::Document report = WriteAndReadReport();
        ASSERT_TRUE(report.IsObject());
        // Shows that the catalog really was asked and the table really grew. The single entry
        // below would otherwise prove nothing.
        EXPECT_EQ(catalog.m_made.size(), 200u);
        ASSERT_EQ(report["Assets"].Size(), 1u);
        EXPECT_STREQ(report["Assets"][0]["Path"].GetString(), "alpha.bin");
        EXPECT_EQ(report["Total Asset Size"].GetUint64(), 4u);
        ASSERT_EQ(report["Total size per type"].Size(), 1u);
        EXPECT_EQ(report["Total size per type"][0]["Count"].GetUint64(), 1u);

        // The handles go first, then the catalog is unregistered. It is a local object, so the
        // manager must not keep its address beyond the end of the test.
        catalog.m_made.clear();
        alpha.Reset();
        AssetManager::Instance().UnregisterCatalog(&catalog);
    }
} // namespace
