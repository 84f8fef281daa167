#include <VqToolsFramework/AssetBundle/AssetFileDebugInfoList.h>

#include "AssetCatalog/PlatformCatalogFixture.h"

#include <gtest/gtest.h>

namespace
{
    using namespace VqToolsFramework;
    using VQ::PlatformDefaults::PlatformId;
    using VqTest::ProductId;

    using AssetFileDebugInfoListTest = VqTest::PlatformCatalogTest;

    VQStd::vector<VQ::Data::AssetId> Ids(const AssetFileDebugInfoList::DependencyOutcome& outcome)
    {
        VQStd::vector<VQ::Data::AssetId> ids;
        for (const VQ::Data::ProductDependency& dependency : outcome.GetValue())
        {
            ids.push_back(dependency.m_assetId);
        }
        return ids;
    }

    TEST_F(AssetFileDebugInfoListTest, ListsAChainDepthFirstAndExplainsEachProduct)
    {
        WriteCatalog("pc", { "s", "a", "b" }, { { "s", "a" }, { "a", "b" } });
        PlatformAddressedAssetCatalogManager catalogs;
        AssetFileDebugInfoList list;
        VQStd::unordered_set<VQ::Data::AssetId> path;
        const auto result = AssetFileDebugInfoList::GetAllProductDependenciesDebug(ProductId("s"), PlatformId::PC, list, &path, {}, {});
        ASSERT_TRUE(result.IsSuccess());
        EXPECT_EQ(Ids(result), (VQStd::vector<VQ::Data::AssetId>{ ProductId("a"), ProductId("b") }));
        EXPECT_TRUE(path.empty());
        ASSERT_EQ(list.m_fileDebugInfoList.size(), 2u);
        EXPECT_EQ(list.m_fileDebugInfoList[ProductId("a")].m_filesThatReferenceMe, (VQStd::set<VQ::Data::AssetId>{ ProductId("s") }));
        EXPECT_EQ(list.m_fileDebugInfoList[ProductId("b")].m_filesThatReferenceMe, (VQStd::set<VQ::Data::AssetId>{ ProductId("a") }));

        // The caller fills paths and sizes, the seed's entry included.
        for (const char* name : { "s", "a", "b" })
        {
            AssetFileDebugInfo& info = list.m_fileDebugInfoList[ProductId(name)];
            info.m_assetId = ProductId(name);
            info.m_assetRelativePath = VQStd::string(name) + ".bin";
            info.m_fileSize = 10;
        }
        list.BuildHumanReadableString();
        const std::string s = ProductId("s").ToString().c_str(), a = ProductId("a").ToString().c_str(), b = ProductId("b").ToString().c_str();
        std::map<std::string, std::string> blocks = {
            { a, "a.bin - " + a + " - 10 bytes\n  [SEED] s.bin - " + s + "\n\n" },
            { b, "b.bin - " + b + " - 10 bytes\n  a.bin - " + a + "\n    [SEED] s.bin - " + s + "\n\n" },
            { s, "[SEED] s.bin - " + s + " - 10 bytes\n\n" },
        };
        std::string expected = "\n\n";
        // In the order of the asset ids.
        std::vector<VQ::Data::AssetId> order = { ProductId("s"), ProductId("a"), ProductId("b") };
        std::sort(order.begin(), order.end());
        for (const VQ::Data::AssetId& id : order)
        {
            expected += blocks[id.ToString().c_str()];
        }
        EXPECT_EQ(list.m_humanReadableString, expected);
    }

    TEST_F(AssetFileDebugInfoListTest, ACycleIsListedOnceAndNotExpanded)
    {
        WriteCatalog("pc", { "a", "b" }, { { "a", "b" }, { "b", "a" } });
        PlatformAddressedAssetCatalogManager catalogs;
        AssetFileDebugInfoList list;
        VQStd::unordered_set<VQ::Data::AssetId> path;
        const auto result = AssetFileDebugInfoList::GetAllProductDependenciesDebug(ProductId("a"), PlatformId::PC, list, &path, {}, {});
        EXPECT_EQ(Ids(result), (VQStd::vector<VQ::Data::AssetId>{ ProductId("b"), ProductId("a") }));
        ASSERT_EQ(list.m_fileDebugInfoList.size(), 1u);
        EXPECT_EQ(list.m_fileDebugInfoList.begin()->first, ProductId("b"));

        // Both edges recorded, as when the two are reached along different paths.
        list.m_fileDebugInfoList[ProductId("a")].m_assetId = ProductId("a");
        list.m_fileDebugInfoList[ProductId("a")].m_filesThatReferenceMe.insert(ProductId("b"));
        list.BuildHumanReadableString();
        const std::string a = ProductId("a").ToString().c_str(), b = ProductId("b").ToString().c_str();
        EXPECT_NE(std::string(list.m_humanReadableString.c_str()).find(" - " + a + " - 0 bytes\n   - " + b + "\n    [CYCLICAL DEPENDENCY]  - " + a + "\n"),
            std::string::npos)
            << list.m_humanReadableString.c_str();
    }

    TEST_F(AssetFileDebugInfoListTest, ExclusionsAndPatternsAtTheFirstLevel)
    {
        WriteCatalog("pc", { "s", "a", "b" }, { { "s", "a" }, { "a", "b" } });
        PlatformAddressedAssetCatalogManager catalogs;
        VQStd::unordered_set<VQ::Data::AssetId> path;
        AssetFileDebugInfoList list;
        EXPECT_EQ(Ids(AssetFileDebugInfoList::GetAllProductDependenciesDebug(ProductId("s"), PlatformId::PC, list, &path, { ProductId("b") }, {})),
            (VQStd::vector<VQ::Data::AssetId>{ ProductId("a") }));
        // A pattern matching the requested asset empties the result; one matching a deeper product does nothing.
        EXPECT_TRUE(Ids(AssetFileDebugInfoList::GetAllProductDependenciesDebug(ProductId("s"), PlatformId::PC, list, &path, {}, { "s" })).empty());
        EXPECT_EQ(Ids(AssetFileDebugInfoList::GetAllProductDependenciesDebug(ProductId("s"), PlatformId::PC, list, &path, {}, { "b" })).size(), 2u);
        EXPECT_TRUE(AssetFileDebugInfoList::GetAllProductDependenciesDebug(ProductId("s"), PlatformId::PC, list, nullptr, {}, {}).GetValue().empty());
        EXPECT_TRUE(Ids(AssetFileDebugInfoList::GetAllProductDependenciesDebug(ProductId("s"), PlatformId::LINUX_ID, list, &path, {}, {})).empty());

        AssetFileDebugInfoList empty;
        empty.BuildHumanReadableString();
        EXPECT_EQ(empty.m_humanReadableString, "\n\n");
    }
} // namespace
