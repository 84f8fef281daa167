#include "Asset/AssetTestFixture.h"

#include <VqCore/Settings/SettingsRegistryImpl.h>

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <sstream>

namespace
{
    using namespace VQ::Data;
    using VqAssetTest::TextAsset;

    class AssetReport : public VqAssetTest::AssetFixture
    {
    protected:
        void SetUp() override
        {
            AssetFixture::SetUp();
            m_registry.Set("/ZENO/Runtime/FilePaths/SourceProjectUserPath", (m_folder / "user").string().c_str());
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
            std::filesystem::remove_all(m_folder / "user" / "log");
            AssetManager::Instance().DumpLoadedAssetsInfo();
            rapidjson::Document document;
            std::vector<std::filesystem::path> files;
            for (const auto& entry : std::filesystem::directory_iterator(m_folder / "user" / "log"))
            {
                files.push_back(entry.path());
            }
            EXPECT_EQ(files.size(), 1u);
            if (files.size() == 1)
            {
                EXPECT_EQ(files[0].filename().string().rfind("AssetMemoryLog_", 0), 0u);
                std::ifstream in(files[0]);
                std::stringstream text;
                text << in.rdbuf();
                document.Parse(text.str().c_str());
            }
            return document;
        }

        VQ::SettingsRegistryImpl m_registry;
    };

    TEST_F(AssetReport, ListsAssetsWithSizesReferenceCountsAndTotalsPerType)
    {
        rapidjson::Document empty = WriteAndReadReport();
        ASSERT_TRUE(empty.IsObject());
        EXPECT_EQ(empty["Total Asset Size"].GetUint64(), 0u);
        EXPECT_EQ(empty["Total size per type"].Size(), 0u);
        EXPECT_EQ(empty["Assets"].Size(), 0u);

        const AssetId a = AddTextAsset("a.txt", "12345");
        const AssetId b = AddTextAsset("b.txt", "123");
        Asset<AssetData> first = AssetManager::Instance().FindOrCreateAsset(a, TextAsset::RTTI_Type(), AssetLoadBehavior::Default);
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
        std::map<std::string, std::pair<VQ::u64, int>> byFile;
        for (const rapidjson::Value& asset : report["Assets"].GetArray())
        {
            EXPECT_STREQ(asset["Type"].GetString(), "TextAsset");
            const std::string file = std::filesystem::path(asset["Path"].GetString()).filename().string();
            byFile[file] = { asset["SizeInBytes"].GetUint64(), asset["RefCount"].GetInt() };
        }
        EXPECT_EQ(byFile["a.txt"], (std::pair<VQ::u64, int>(5, 2)));
        EXPECT_EQ(byFile["b.txt"], (std::pair<VQ::u64, int>(3, 1)));
    }
} // namespace
