#include <VqToolsFramework/AssetBundle/AssetFileDebugInfoList.h>

#include "AssetCatalog/PlatformCatalogFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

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
        // The referencers of a are written in full once: in its own entry, or in b's when that comes first.
        const bool aFirst = ProductId("a") < ProductId("b");
        std::map<std::string, std::string> blocks = {
            { a, "a.bin - " + a + " - 10 bytes\n  [SEED] s.bin - " + s + "\n\n" },
            { b, "b.bin - " + b + " - 10 bytes\n" + (aFirst ? "  [LISTED ABOVE] a.bin - " + a + "\n\n" : "  a.bin - " + a + "\n    [SEED] s.bin - " + s + "\n\n") },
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

    // A chain of diamonds (n0 -> l0, r0 -> n1 -> l1, r1 -> ...) of the depth: its names and edges.
    struct DiamondChain
    {
        explicit DiamondChain(int depth);
        //! The texts the catalog fixture takes, pointing into names and edges.
        std::vector<const char*> NameTexts() const;
        std::vector<std::pair<const char*, const char*>> EdgeTexts() const;
        std::vector<std::string> names;
        std::vector<std::pair<std::string, std::string>> edges;
    };

    std::vector<const char*> DiamondChain::NameTexts() const
    {
        std::vector<const char*> texts;
        for (const std::string& name : names)
        {
            texts.push_back(name.c_str());
        }
        return texts;
    }

    std::vector<std::pair<const char*, const char*>> DiamondChain::EdgeTexts() const
    {
        std::vector<std::pair<const char*, const char*>> texts;
        for (const auto& [from, to] : edges)
        {
            texts.emplace_back(from.c_str(), to.c_str());
        }
        return texts;
    }

    DiamondChain::DiamondChain(int depth)
    {
        for (int level = 0; level < depth; ++level)
        {
            const std::string n = "n" + std::to_string(level), next = "n" + std::to_string(level + 1);
            const std::string l = "l" + std::to_string(level), r = "r" + std::to_string(level);
            names.insert(names.end(), { n, l, r });
            edges.insert(edges.end(), { { n, l }, { n, r }, { l, next }, { r, next } });
        }
        names.push_back("n" + std::to_string(depth));
    }

    // The chain reaches each asset along two to the power of its depth paths, and so the bottom one is
    // referenced along as many: its entry in the text names each asset above it once, not once per path.
    TEST_F(AssetFileDebugInfoListTest, TheTextOfAChainOfDiamondsGrowsWithItsAssetsNotItsPaths)
    {
        const DiamondChain chain(16);
        WriteCatalog("pc", chain.NameTexts(), chain.EdgeTexts());
        PlatformAddressedAssetCatalogManager catalogs;
        AssetFileDebugInfoList list;
        VQStd::unordered_set<VQ::Data::AssetId> path;
        ASSERT_TRUE(AssetFileDebugInfoList::GetAllProductDependenciesDebug(ProductId("n0"), PlatformId::PC, list, &path, {}, {}).IsSuccess());

        const auto start = std::chrono::steady_clock::now();
        list.BuildHumanReadableString();
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_LT(took, std::chrono::seconds(2));

        const std::string text = list.m_humanReadableString.c_str();
        const std::size_t lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
        const std::size_t entries = list.m_fileDebugInfoList.size();
        // Two leading lines; per entry its line and a blank one; per edge its referencer under the entry, and
        // once more where that referencer's own referencers are written in full.
        EXPECT_LE(lines, 2 + 2 * entries + 2 * chain.edges.size()) << "of " << chain.names.size() << " assets";
        for (const std::string& name : chain.names)
        {
            const std::string id = ProductId(name.c_str()).ToString().c_str();
            EXPECT_NE(text.find(" - " + id), std::string::npos) << name << " is listed";
        }
        // The top one is the seed of every chain of referencers.
        EXPECT_NE(text.find("[SEED]  - " + std::string(ProductId("n0").ToString().c_str())), std::string::npos);
        EXPECT_NE(text.find("[LISTED ABOVE] "), std::string::npos);
    }

    // The walk expands each asset once and still explains every edge.
    TEST_F(AssetFileDebugInfoListTest, AChainOfDiamondsIsWalkedOncePerAsset)
    {
        constexpr int Depth = 16;
        const DiamondChain chain(Depth);
        const std::vector<std::string>& names = chain.names;
        const std::vector<std::pair<std::string, std::string>>& edges = chain.edges;
        WriteCatalog("pc", chain.NameTexts(), chain.EdgeTexts());
        PlatformAddressedAssetCatalogManager catalogs;
        AssetFileDebugInfoList list;
        VQStd::unordered_set<VQ::Data::AssetId> path;
        const auto result = AssetFileDebugInfoList::GetAllProductDependenciesDebug(ProductId("n0"), PlatformId::PC, list, &path, {}, {});
        ASSERT_TRUE(result.IsSuccess());
        EXPECT_EQ(result.GetValue().size(), edges.size()) << "each edge listed once, not once per path";
        EXPECT_TRUE(path.empty());
        EXPECT_EQ(list.m_fileDebugInfoList.size(), names.size() - 1) << "every product but the seed is explained";
        for (int level = 1; level <= Depth; ++level)
        {
            const std::string n = "n" + std::to_string(level);
            EXPECT_EQ(list.m_fileDebugInfoList[ProductId(n.c_str())].m_filesThatReferenceMe,
                (VQStd::set<VQ::Data::AssetId>{ ProductId(("l" + std::to_string(level - 1)).c_str()), ProductId(("r" + std::to_string(level - 1)).c_str()) }))
                << n;
        }
    }

    // A catalog is a file: a chain of products as long as it likes is walked without the stack growing
    // with its length.
    TEST_F(AssetFileDebugInfoListTest, AVeryLongChainIsWalkedInOrder)
    {
        constexpr int Length = 100000;
        std::vector<std::string> names;
        for (int i = 0; i <= Length; ++i)
        {
            names.push_back("c" + std::to_string(i));
        }
        std::vector<const char*> nameTexts;
        std::vector<std::pair<const char*, const char*>> edges;
        for (int i = 0; i <= Length; ++i)
        {
            nameTexts.push_back(names[i].c_str());
            if (i > 0)
            {
                edges.emplace_back(names[i - 1].c_str(), names[i].c_str());
            }
        }
        WriteCatalog("pc", nameTexts, edges);
        PlatformAddressedAssetCatalogManager catalogs;
        AssetFileDebugInfoList list;
        VQStd::unordered_set<VQ::Data::AssetId> path;
        const auto result = AssetFileDebugInfoList::GetAllProductDependenciesDebug(ProductId("c0"), PlatformId::PC, list, &path, {}, {});
        ASSERT_TRUE(result.IsSuccess());
        ASSERT_EQ(result.GetValue().size(), std::size_t(Length));
        for (int i = 1; i <= Length; i += 9973)
        {
            EXPECT_EQ(result.GetValue()[i - 1].m_assetId, ProductId(names[i].c_str())) << "depth first, in chain order";
        }
        EXPECT_EQ(result.GetValue().back().m_assetId, ProductId(names.back().c_str()));
        EXPECT_TRUE(path.empty());
        ASSERT_EQ(list.m_fileDebugInfoList.size(), std::size_t(Length));
        EXPECT_EQ(list.m_fileDebugInfoList[ProductId(names.back().c_str())].m_filesThatReferenceMe,
            (VQStd::set<VQ::Data::AssetId>{ ProductId(names[Length - 1].c_str()) }));
    }

    // A walk lists chains of any length (above); the text of one, whose blocks start at the far end, is written
    // too, a bounded number of levels deep: deeper referencers are written in the block of the asset where the
    // text breaks off, tagged as following below.
    TEST_F(AssetFileDebugInfoListTest, TheTextOfAVeryLongChainIsWrittenAFewLevelsDeepPerBlock)
    {
        constexpr VQ::u32 Length = 100000;
        // c(i) references c(i + 1); the ids sort from the far end of the chain.
        const auto chain = [](VQ::u32 i) { return VQ::Data::AssetId(VQ::Uuid::CreateName("chain"), Length - i); };
        AssetFileDebugInfoList list;
        for (VQ::u32 i = 1; i <= Length; ++i)
        {
            AssetFileDebugInfo& info = list.m_fileDebugInfoList[chain(i)];
            info.m_assetId = chain(i);
            info.m_filesThatReferenceMe.insert(chain(i - 1));
        }
        list.BuildHumanReadableString();
        const std::string text(list.m_humanReadableString.c_str(), list.m_humanReadableString.size());
        EXPECT_LT(text.size(), std::size_t(Length) * 300) << "the text grows with the chain, not with its square";
        EXPECT_GT(std::count(text.begin(), text.end(), '\n'), std::ptrdiff_t(2 * Length)) << "a line per asset and its referencer";
        // The first block starts at the far end and breaks off; the asset there is the root of a block below.
        const std::size_t cut = text.find("[LISTED BELOW] ");
        ASSERT_NE(cut, std::string::npos);
        const std::size_t idAt = text.find(" - ", cut) + 3;
        const std::string id = text.substr(idAt, text.find('\n', idAt) - idAt);
        EXPECT_NE(text.find("\n - " + id + " - 0 bytes\n", cut), std::string::npos) << id;
        EXPECT_NE(text.find("[SEED]  - " + std::string(chain(0).ToString(VQ::Data::AssetId::SubIdDisplayType::Hex).c_str())), std::string::npos);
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

    TEST_F(AssetFileDebugInfoListTest, TheCallersSetKeepsWhatItHeldBefore)
    {
        WriteCatalog("pc", { "s", "a", "b" }, { { "s", "a" }, { "a", "b" } });
        PlatformAddressedAssetCatalogManager catalogs;
        struct Case
        {
            const char* what;
            VQStd::unordered_set<VQ::Data::AssetId> before;
            VQStd::vector<VQ::Data::AssetId> listed;
        };
        const Case cases[] = {
            { "empty", {}, { ProductId("a"), ProductId("b") } },
            { "the requested asset", { ProductId("s") }, { ProductId("a"), ProductId("b") } },
            { "a deeper asset, a cycle to the walk", { ProductId("s"), ProductId("b") }, { ProductId("a"), ProductId("b") } },
        };
        for (const Case& c : cases)
        {
            AssetFileDebugInfoList list;
            VQStd::unordered_set<VQ::Data::AssetId> path = c.before;
            const auto result = AssetFileDebugInfoList::GetAllProductDependenciesDebug(ProductId("s"), PlatformId::PC, list, &path, {}, {});
            ASSERT_TRUE(result.IsSuccess()) << c.what;
            EXPECT_EQ(Ids(result), c.listed) << c.what;
            EXPECT_EQ(path, c.before) << c.what;
        }
    }

} // namespace
