/*
 * Drives ReportFileMissingFromArchive with made-up paths and checks who hears of each one. The
 * fixture puts a fake asset catalog, fake exclusion rules and a listener on their buses and
 * records the trace. A test sets the console variable that holds the report level, passes in a
 * path, then compares the paths heard and the messages traced with what that level and path should
 * give. The last test applies the same scheme to IsZipDirCacheVerbose. Both console variables are
 * shared by the whole process, so the fixture puts them back to 0 after each test.
 */
#include <VqFramework/Archive/MissingFileReport.h>
#include <VqFramework/FileTag/FileTag.h>

#include <Common/RecordingTrace.h>

#include <VqCore/Asset/AssetCatalogBus.h>
#include <VqCore/Console/ConsoleDataWrapper.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

VQ_CVAR_EXTERNED(int, sys_report_files_not_found_in_paks);
VQ_CVAR_EXTERNED(int, vq_archive_zip_directory_cache_verbosity);

namespace
{
    using VQ::IO::Internal::ReportFileMissingFromArchive;

    // Ids are built from names, so the fakes and the test tables can refer to the same asset
    // without a real catalog behind them.
    const VQ::Data::AssetId RockId(VQ::Uuid::CreateName("rock"), 0);
    const VQ::Data::AssetId TextureId(VQ::Uuid::CreateName("texture"), 0);
    const VQ::Data::AssetId UntypedId(VQ::Uuid::CreateName("untyped"), 0);

    //! Knows objects\rock.cgf, which depends on one product at m_dependencyPath.
    class FakeCatalog : public VQ::Data::AssetCatalogRequestBus::Handler
    {
    public:
        // Connecting in the constructor means the fake already answers when a test body starts,
        // since the fixture holds it as a member.
        FakeCatalog() { BusConnect(); }
        ~FakeCatalog() override { BusDisconnect(); }

        // After the slash replacement the comparison is exact. For
        // "@products@\objects\rock_lod2.cgf" the catalog therefore yields RockId only if it is
        // asked for the base asset without the alias and without "_lod2". Any other path gets an
        // invalid id, which stands for a base the catalog does not know.
        VQ::Data::AssetId GetAssetIdByPath(const char* path, const VQ::Data::AssetType&, bool) override
        {
            // Slashes do not matter to the catalog.
            std::string key(path);
            std::replace(key.begin(), key.end(), '/', '\\');
            return key == "objects\\rock.cgf" ? RockId : VQ::Data::AssetId();
        }
        VQ::Data::ProductDependencyOutcome GetDirectProductDependencies(const VQ::Data::AssetId& id) override
        {
            // A failed request and a successful one with an empty list are kept apart on purpose:
            // the first leads to a report of the variant, the second to silence.
            if (m_dependenciesFail)
            {
                return VQ::Data::ProductDependencyOutcome::Failure("no dependency information");
            }
            VQ::Data::ProductDependencyList list;
            // An id other than RockId still succeeds, with an empty list.
            if (id == RockId)
            {
                for (const VQ::Data::AssetId& dependency : m_dependencies)
                {
                    list.emplace_back(dependency, VQStd::bitset<64>());
                }
            }
            return VQ::Data::ProductDependencyOutcome::Success(list);
        }
        VQ::Data::AssetInfo GetAssetInfoById(const VQ::Data::AssetId& id) override
        {
            VQ::Data::AssetInfo info;
            if (id == TextureId || id == UntypedId)
            {
                info.m_assetId = id;
                // An info without a type is not a product: its path must not count.
                info.m_assetType = id == TextureId ? VQ::Data::AssetType(VQ::Uuid::CreateName("Texture")) : VQ::Data::AssetType();
                // Both ids share one path, so only the type set above can make the code treat them
                // differently.
                info.m_relativePath = m_dependencyPath.c_str();
            }
            return info;
        }

        std::string m_dependencyPath;
        std::vector<VQ::Data::AssetId> m_dependencies{ TextureId };
        bool m_dependenciesFail = false;
    };

    //! The exclusion rules: a path containing "ignored" carries the tag "ignore".
    class FakeExclusions : public VqFramework::FileTag::QueryFileTagsEventBus::Handler
    {
    public:
        // The bus is addressed by tag type. Connected under Exclude, this handler receives the
        // queries sent to the exclusion rules.
        FakeExclusions() { BusConnect(static_cast<int>(VqFramework::FileTag::FileTagType::Exclude)); }
        ~FakeExclusions() override { BusDisconnect(); }

        bool Load(const VQStd::string&) override { return true; }
        bool LoadEngineDependencies(const VQStd::string&) override { return true; }
        // The answer depends on the path alone; the tags are merely stored for the test to
        // inspect. As each call overwrites them, m_askedTags holds those of the latest query, and
        // an empty vector means that no query with tags came in.
        bool Match(const VQStd::string& filePath, VQStd::vector<VQStd::string> fileTags) override
        {
            m_askedTags = fileTags;
            return VQStd::string_view(filePath).find("ignored") != VQStd::string_view::npos;
        }
        VqFramework::FileTag::TagSet GetTags(const VQStd::string&) override { return {}; }

        VQStd::vector<VQStd::string> m_askedTags;
    };

    // Collects the announced paths in order of arrival. Each is copied into a string, so the list
    // does not depend on how long the sender's pointer stays valid.
    class MissingFiles : public VqFramework::MissingAssetNotificationBus::Handler
    {
    public:
        MissingFiles() { BusConnect(); }
        ~MissingFiles() override { BusDisconnect(); }
        void FileMissing(const char* filePath) override { m_paths.emplace_back(filePath); }
        std::vector<std::string> m_paths;
    };

    class MissingFileReportTests : public ::testing::Test
    {
    protected:
        void TearDown() override
        {
            sys_report_files_not_found_in_paks = 0;
            vq_archive_zip_directory_cache_verbosity = 0;
        }

        FakeCatalog m_catalog;
        FakeExclusions m_exclusions;
        MissingFiles m_missing;
        VqTest::RecordingTrace m_trace;
    };

    // A variant whose base is known is reported only if a dependency's path occurs in the
    // variant's own path. Here "textures\rock.dds" does not occur in it and gives silence, while
    // "objects\rock_lod2" does and gives a report.
    TEST_F(MissingFileReportTests, LevelOfDetailVariantsAreReportedOnlyWhenTheirBaseDependsOnThem)
    {
        sys_report_files_not_found_in_paks = 2;
        const char* lod = "@products@\\objects\\rock_lod2.cgf";
        m_catalog.m_dependencyPath = "textures\\rock.dds";
        ReportFileMissingFromArchive(lod);
        EXPECT_TRUE(m_missing.m_paths.empty()) << "no dependency of the base asset occurs in the path";

        m_catalog.m_dependencyPath = "objects\\rock_lod2";
        const char* mixed = "@products@\\objects/rock_lod2.cgf";
        ReportFileMissingFromArchive(mixed);
        EXPECT_EQ(m_missing.m_paths, std::vector<std::string>{ mixed }) << "the dependency's path, with '/' for '\\\\', occurs in it";
        m_missing.m_paths.clear();

        m_catalog.m_dependencyPath = "textures\\rock.dds";
        // Two ways round the dependency check: the first path has '/' after the alias and so does
        // not fit the pattern, the second leads to a tree.cgf that FakeCatalog answers with an
        // invalid id.
        for (const char* path : { "@products@/objects/rock_lod2.cgf", "@products@\\objects\\tree_lod1.cgf" })
        {
            ReportFileMissingFromArchive(path);
        }
        EXPECT_EQ(m_missing.m_paths, (std::vector<std::string>{ "@products@/objects/rock_lod2.cgf", "@products@\\objects\\tree_lod1.cgf" }))
            << "no match of the pattern, and a base the catalog does not know, go on to the report";
        // The trace is not cleared between the steps, unlike m_paths, so this counts the whole
        // test: one warning for the mixed path and two from the loop, none for the silent first
        // call.
        EXPECT_EQ(m_trace.Warnings().size(), 3u);
    }

    TEST_F(MissingFileReportTests, AVeryLongPathIsReportedWithoutRunningOutOfStack)
    {
        sys_report_files_not_found_in_paks = 2;
        m_catalog.m_dependencyPath = "textures\\rock.dds";
        // The name fits the variant pattern after 200,000 characters, so a matcher that recursed
        // once per character would need about that many stack frames. The base is unknown to the
        // catalog, hence the path must come out as reported.
        const std::string path = "@products@\\" + std::string(200000, 'a') + "_lod2.cgf";
        ReportFileMissingFromArchive(path.c_str());
        EXPECT_EQ(m_missing.m_paths, std::vector<std::string>{ path });
    }

    TEST_F(MissingFileReportTests, AnExtensionLongerThanAnyPathIsLookedAtWithoutComplaint)
    {
        // The archive hands on whatever name it was asked for: its extension may be longer than a path can be.
        sys_report_files_not_found_in_paks = 2;
        const std::string path = "/game/model." + std::string(1500, 'x');
        ReportFileMissingFromArchive(path.c_str());
        EXPECT_EQ(m_missing.m_paths, std::vector<std::string>{ path });
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{});

        m_missing.m_paths.clear();
        // Upper case and 1,500 characters at once: the extension must still be recognised. The
        // temporary string lives until the end of the full expression, so its pointer is valid
        // during the call.
        ReportFileMissingFromArchive(("/game/" + std::string(1500, 'a') + ".CGFM").c_str());
        EXPECT_TRUE(m_missing.m_paths.empty()) << "a .cgfm file is never reported, however long its name";
    }

    TEST_F(MissingFileReportTests, TaggedFilesAreNotReported)
    {
        sys_report_files_not_found_in_paks = 3;
        ReportFileMissingFromArchive("/game/ignored/model.xml");
        EXPECT_TRUE(m_missing.m_paths.empty());
        EXPECT_TRUE(m_trace.Errors().empty());
        // The comparison covers the order of the tags as well as their presence.
        EXPECT_EQ(m_exclusions.m_askedTags, (VQStd::vector<VQStd::string>{ "ignore", "productdependency" }));

        // The path holds a format specifier. It has to reach the trace as an argument and not as
        // the format itself, or "%s" would be expanded from an argument nobody passed.
        ReportFileMissingFromArchive("/game/model%s.xml");
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ "Archive: Missing from bundle: /game/model%s.xml" });

        sys_report_files_not_found_in_paks = 1;
        ReportFileMissingFromArchive("/game/quiet.xml");
        // The list has been growing since the start of the test: "model%s.xml" at level 3 and
        // "quiet.xml" at level 1 make two, and the ignored path added nothing.
        EXPECT_EQ(m_missing.m_paths.size(), 2u) << "listeners hear of it at every level";
    }

    TEST_F(MissingFileReportTests, LevelZeroReportsNothingWhateverThePath)
    {
        sys_report_files_not_found_in_paks = 0;
        // At a higher level these would part ways: a plain file, a level of detail variant, a path
        // the exclusion rules match and an empty string. Level 0 has to stop all four before any
        // of that is decided.
        for (const char* path : { "/game/model.xml", "@products@\\objects\\tree_lod1.cgf", "/game/ignored/a.xml", "" })
        {
            ReportFileMissingFromArchive(path);
        }
        EXPECT_TRUE(m_missing.m_paths.empty());
        EXPECT_TRUE(m_trace.Reports().empty());
        EXPECT_TRUE(m_exclusions.m_askedTags.empty()) << "the rules are not even consulted";
    }

    TEST_F(MissingFileReportTests, TheLevelSelectsTheSeverityAndListenersHearAtEveryLevel)
    {
        struct Case
        {
            int m_level;
            int m_traceLogLevel;
            const char* m_kind; //!< the one report expected, or null for none
        };
        // Level 1 prints, but only from trace level 3 up; level 2 warns and level 3 raises an
        // error, even at trace level 0. Values outside that range, such as 7 and -1, count as
        // errors too, so a negative level does not switch the report off.
        const Case cases[] = {
            { 1, 3, "printf" },
            { 1, 4, "printf" },
            { 1, 2, nullptr },
            { 2, 0, "warning" },
            { 3, 0, "error" },
            { 7, 3, "error" },
            { -1, 3, "error" },
        };
        // Each case overwrites the trace level, so the initial one is kept here and put back after
        // the loop.
        const int traceLogLevel = m_trace.GetTraceLogLevel();
        for (const Case& c : cases)
        {
            m_trace.Clear();
            m_missing.m_paths.clear();
            sys_report_files_not_found_in_paks = c.m_level;
            m_trace.SetTraceLogLevel(c.m_traceLogLevel);
            ReportFileMissingFromArchive("/game/model.xml");
            const std::vector<VqTest::RecordingTrace::Report> reports = m_trace.Reports();
            EXPECT_EQ(m_missing.m_paths, std::vector<std::string>{ "/game/model.xml" }) << c.m_level;
            // Fatal on a mismatch, because the checks below index reports[0] and an empty vector
            // has no such element.
            ASSERT_EQ(reports.size(), c.m_kind ? 1u : 0u) << c.m_level << " at trace level " << c.m_traceLogLevel;
            if (c.m_kind)
            {
                EXPECT_EQ(reports[0].m_kind, c.m_kind) << c.m_level;
                EXPECT_EQ(reports[0].m_window, "Archive");
                EXPECT_EQ(reports[0].m_message, "Missing from bundle: /game/model.xml");
            }
        }
        m_trace.SetTraceLogLevel(traceLogLevel);
    }

    TEST_F(MissingFileReportTests, CgfmFilesAreNeverReportedInAnyCase)
    {
        sys_report_files_not_found_in_paks = 3;
        // The last path also looks like a level of detail variant, yet its extension alone settles
        // the matter. Level 3 is used so that a report would show up as an error as well.
        for (const char* path : { "/game/rock.cgfm", "/game/ROCK.CGFM", "/game/Rock.CgFm", "@products@\\objects\\rock_lod2.cgfm" })
        {
            ReportFileMissingFromArchive(path);
        }
        EXPECT_TRUE(m_missing.m_paths.empty());
        EXPECT_TRUE(m_trace.Errors().empty());

        // Only the final extension counts: ".cgfm" in the middle of a name does not suppress the
        // report, nor does ".cgf", which is one letter shorter.
        ReportFileMissingFromArchive("/game/rock.cgfm.bak");
        ReportFileMissingFromArchive("/game/rock.cgf");
        EXPECT_EQ(m_missing.m_paths, (std::vector<std::string>{ "/game/rock.cgfm.bak", "/game/rock.cgf" }));
    }

    TEST_F(MissingFileReportTests, WhatTheCatalogSaysOfTheBaseAssetDecidesALevelOfDetailVariant)
    {
        sys_report_files_not_found_in_paks = 2;
        const char* lod = "@products@\\objects\\rock_lod2.cgf";
        struct Case
        {
            const char* m_name;
            std::vector<VQ::Data::AssetId> m_dependencies;
            bool m_fail;
            const char* m_dependencyPath;
            bool m_reported;
        };
        // Each path is chosen so that it cannot explain the result by itself. The two silent cases
        // use a path that would match, so the silence comes from the absent or untyped dependency;
        // the failing request uses one that would not match, so the report comes from the failure.
        const Case cases[] = {
            { "no dependencies at all", {}, false, "objects\\rock_lod2", false },
            { "a dependency without a type is skipped", { UntypedId }, false, "objects\\rock_lod2", false },
            { "a typed dependency after an untyped one still counts", { UntypedId, TextureId }, false, "objects\\rock_lod2", true },
            { "separators do not matter to the comparison", { TextureId }, false, "objects\\rock_lod2.cgf", true },
            { "a failed dependency request falls through to the report", { TextureId }, true, "textures\\rock.dds", true },
        };
        for (const Case& c : cases)
        {
            m_missing.m_paths.clear();
            m_catalog.m_dependencies = c.m_dependencies;
            m_catalog.m_dependenciesFail = c.m_fail;
            m_catalog.m_dependencyPath = c.m_dependencyPath;
            ReportFileMissingFromArchive(lod);
            EXPECT_EQ(m_missing.m_paths.size(), c.m_reported ? 1u : 0u) << c.m_name;
        }

        // With no catalog answering, the base asset is unknown and the variant is reported.
        m_missing.m_paths.clear();
        m_catalog.BusDisconnect();
        ReportFileMissingFromArchive(lod);
        EXPECT_EQ(m_missing.m_paths, std::vector<std::string>{ lod });
    }

    TEST_F(MissingFileReportTests, ZipDirectoryCacheIsVerboseOnlyWhenAskedAndTheTraceShowsInformation)
    {
        struct Case
        {
            int m_verbosity;
            int m_traceLogLevel;
            bool m_verbose;
        };
        const int traceLogLevel = m_trace.GetTraceLogLevel();
        // Verbose needs both a verbosity other than 0 and a trace level of at least 3. Hence { 0,
        // 5 } and { 1, 2 } are false, each lacking one half, while -1 counts as switched on.
        for (const Case& c : { Case{ 0, 5, false }, Case{ 1, 3, true }, Case{ 2, 4, true }, Case{ -1, 3, true }, Case{ 1, 2, false } })
        {
            vq_archive_zip_directory_cache_verbosity = c.m_verbosity;
            m_trace.SetTraceLogLevel(c.m_traceLogLevel);
            EXPECT_EQ(VQ::IO::Internal::IsZipDirCacheVerbose(), c.m_verbose) << c.m_verbosity << " at trace level " << c.m_traceLogLevel;
        }
        m_trace.SetTraceLogLevel(traceLogLevel);
    }
} // namespace
