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

namespace
{
    using VQ::IO::Internal::ReportFileMissingFromArchive;

    const VQ::Data::AssetId RockId(VQ::Uuid::CreateName("rock"), 0);
    const VQ::Data::AssetId TextureId(VQ::Uuid::CreateName("texture"), 0);

    //! Knows objects\rock.cgf, which depends on one product at m_dependencyPath.
    class FakeCatalog : public VQ::Data::AssetCatalogRequestBus::Handler
    {
    public:
        FakeCatalog() { BusConnect(); }
        ~FakeCatalog() override { BusDisconnect(); }

        VQ::Data::AssetId GetAssetIdByPath(const char* path, const VQ::Data::AssetType&, bool) override
        {
            // Slashes do not matter to the catalog.
            std::string key(path);
            std::replace(key.begin(), key.end(), '/', '\\');
            return key == "objects\\rock.cgf" ? RockId : VQ::Data::AssetId();
        }
        VQ::Data::ProductDependencyOutcome GetDirectProductDependencies(const VQ::Data::AssetId& id) override
        {
            VQ::Data::ProductDependencyList list;
            if (id == RockId)
            {
                list.emplace_back(TextureId, VQStd::bitset<64>());
            }
            return VQ::Data::ProductDependencyOutcome::Success(list);
        }
        VQ::Data::AssetInfo GetAssetInfoById(const VQ::Data::AssetId& id) override
        {
            VQ::Data::AssetInfo info;
            if (id == TextureId)
            {
                info.m_assetId = id;
                info.m_assetType = VQ::Uuid::CreateName("Texture");
                info.m_relativePath = m_dependencyPath.c_str();
            }
            return info;
        }

        std::string m_dependencyPath;
    };

    //! The exclusion rules: a path containing "ignored" carries the tag "ignore".
    class FakeExclusions : public VqFramework::FileTag::QueryFileTagsEventBus::Handler
    {
    public:
        FakeExclusions() { BusConnect(static_cast<int>(VqFramework::FileTag::FileTagType::Exclude)); }
        ~FakeExclusions() override { BusDisconnect(); }

        bool Load(const VQStd::string&) override { return true; }
        bool LoadEngineDependencies(const VQStd::string&) override { return true; }
        bool Match(const VQStd::string& filePath, VQStd::vector<VQStd::string> fileTags) override
        {
            m_askedTags = fileTags;
            return VQStd::string_view(filePath).find("ignored") != VQStd::string_view::npos;
        }
        VqFramework::FileTag::TagSet GetTags(const VQStd::string&) override { return {}; }

        VQStd::vector<VQStd::string> m_askedTags;
    };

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
        void TearDown() override { sys_report_files_not_found_in_paks = 0; }

        FakeCatalog m_catalog;
        FakeExclusions m_exclusions;
        MissingFiles m_missing;
        VqTest::RecordingTrace m_trace;
    };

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
        for (const char* path : { "@products@/objects/rock_lod2.cgf", "@products@\\objects\\tree_lod1.cgf" })
        {
            ReportFileMissingFromArchive(path);
        }
        EXPECT_EQ(m_missing.m_paths, (std::vector<std::string>{ "@products@/objects/rock_lod2.cgf", "@products@\\objects\\tree_lod1.cgf" }))
            << "no match of the pattern, and a base the catalog does not know, go on to the report";
        EXPECT_EQ(m_trace.Warnings().size(), 3u);
    }

    TEST_F(MissingFileReportTests, TaggedFilesAreNotReported)
    {
        sys_report_files_not_found_in_paks = 3;
        ReportFileMissingFromArchive("/game/ignored/model.xml");
        EXPECT_TRUE(m_missing.m_paths.empty());
        EXPECT_TRUE(m_trace.Errors().empty());
        EXPECT_EQ(m_exclusions.m_askedTags, (VQStd::vector<VQStd::string>{ "ignore", "productdependency" }));

        ReportFileMissingFromArchive("/game/model%s.xml");
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ "Archive: Missing from bundle: /game/model%s.xml" });

        sys_report_files_not_found_in_paks = 1;
        ReportFileMissingFromArchive("/game/quiet.xml");
        EXPECT_EQ(m_missing.m_paths.size(), 2u) << "listeners hear of it at every level";
    }
} // namespace
