/*
 * Checks the dependency walks, delta catalogs and bundle files of AssetCatalog. Depends builds a
 * product graph by stacking small delta catalogs on m_catalog, and Names turns the ids that a walk
 * returns back into a line of text, so that expected results can be read in order. Later tests
 * add, insert and remove deltas directly, then write delta catalogs and bundle manifests to disk
 * and load them again. Refused calls are judged by their return value and, in several tests, by
 * the warnings or errors a RecordingTrace picks up.
 */
#include <Tests/Support/CatalogFixture.h>

#include <Common/RecordingTrace.h>

#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/IO/Path/PathReflect.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>

#include <fstream>
#include <iterator>
#include <memory>

#include <string>
#include <vector>

namespace
{
    using namespace VqFrameworkTest;
    using VqFramework::AssetCatalog;
    using VqFramework::AssetRegistry;

    //! Only the registry is used: what dependency walks and deltas see.
    class DependencyTest : public CatalogTest
    {
    protected:
        // Adds one product with its direct dependencies as a delta of its own, so each call
        // extends the graph. The targets may still be unknown at this point: "a" can name "b"
        // before "b" is added.
        void Depends(const char* from, std::vector<VQ::Data::ProductDependency> to)
        {
            VQ::Data::AssetInfo info = ProductInfo(from);
            VQStd::shared_ptr<AssetRegistry> delta = VQStd::make_shared<AssetRegistry>();
            delta->RegisterAsset(info.m_assetId, info);
            delta->SetAssetDependencies(info.m_assetId, VQStd::vector<VQ::Data::ProductDependency>(to.begin(), to.end()));
            m_catalog.AddDeltaCatalog(delta);
        }

        // Keeps the order of the outcome and joins the names with spaces: the ids of b and c give
        // "b c". Each id is compared with the ids of the known names, and one that matches none is
        // left out, so known must list every product a test expects to see. A failed outcome gives
        // "error: " and its message, which tells it from an empty success.
        static std::string Names(const AssetCatalog::DependencyOutcome& outcome, const std::vector<const char*>& known)
        {
            if (!outcome.IsSuccess())
            {
                return std::string("error: ") + outcome.GetError().c_str();
            }
            std::string names;
            for (const VQ::Data::ProductDependency& dependency : outcome.GetValue())
            {
                for (const char* name : known)
                {
                    if (ProductId(name) == dependency.m_assetId)
                    {
                        names += names.empty() ? name : std::string(" ") + name;
                    }
                }
            }
            return names;
        }

        AssetCatalog m_catalog{ false };
    };

    // From a the walk takes b and c, then d from b, whose c is already listed, and then a from c:
    // "b c d a". The root shows up because the cycle leads back to it.
    TEST_F(DependencyTest, WalksAreBreadthFirstAndListEveryAssetOnce)
    {
        Depends("a", { DependsOn("b"), DependsOn("c") });
        Depends("b", { DependsOn("d"), DependsOn("c") });
        Depends("c", { DependsOn("a") });
        Depends("d", {});
        const std::vector<const char*> names{ "a", "b", "c", "d" };

        EXPECT_EQ(Names(m_catalog.GetDirectProductDependencies(ProductId("a")), names), "b c");
        EXPECT_EQ(Names(m_catalog.GetDirectProductDependencies(ProductId("d")), names), "");
        // An unknown product is an error for the direct query but an empty success for the full
        // walk.
        EXPECT_EQ(Names(m_catalog.GetDirectProductDependencies(ProductId("unknown")), names), "error: Failed to find asset in dependency map");
        EXPECT_EQ(Names(m_catalog.GetAllProductDependencies(ProductId("unknown")), names), "");
        EXPECT_EQ(Names(m_catalog.GetAllProductDependencies(ProductId("a")), names), "b c d a") << "a cycle lists the root once";
    }

    // The graph is a chain: a needs b, and b needs the material. Excluding b therefore also drops
    // the material, which nothing else reaches.
    TEST_F(DependencyTest, ExclusionsByIdAndPatternCutTheWalk)
    {
        Depends("objects/a.model", { DependsOn("objects/b.model") });
        Depends("objects/b.model", { DependsOn("objects/box.material") });
        Depends("objects/box.material", {});
        const std::vector<const char*> names{ "objects/a.model", "objects/b.model", "objects/box.material" };
        const VQ::Data::AssetId a = ProductId("objects/a.model");

        struct Case
        {
            std::vector<const char*> m_excluded;
            std::vector<VQStd::string> m_patterns;
            const char* m_expected;
        };
        // An exclusion that hits the root, by id or by pattern, empties the whole result. An empty
        // pattern excludes nothing, and the letter case of a pattern is ignored.
        const Case cases[] = {
            { {}, {}, "objects/b.model objects/box.material" },
            { { "objects/b.model" }, {}, "" },
            { {}, { "*.MATERIAL" }, "objects/b.model" },
            { {}, { "objects/?.model" }, "" }, // matches the root itself
            { {}, { "" }, "objects/b.model objects/box.material" },
            { { "objects/a.model" }, {}, "" },
            { {}, { "*a.model" }, "" },
        };
        for (const Case& c : cases)
        {
            VQStd::unordered_set<VQ::Data::AssetId> excluded;
            for (const char* name : c.m_excluded)
            {
                excluded.insert(ProductId(name));
            }
            const VQStd::vector<VQStd::string> patterns(c.m_patterns.begin(), c.m_patterns.end());
            EXPECT_EQ(Names(m_catalog.GetAllProductDependenciesFilter(a, excluded, patterns), names), c.m_expected)
                << "first pattern: " << (c.m_patterns.empty() ? "" : c.m_patterns[0].c_str());
        }
    }

    // A pattern has to cover the full path: "box.material" fails on "objects/box.material", where
    // "*box*" succeeds. '?' stands for exactly one character, so it matches "x" but not a longer
    // path. An unknown id does not match even "*".
    TEST_F(DependencyTest, WildcardPatternsMatchTheWholePathIgnoringCase)
    {
        Depends("objects/box.material", {});
        Depends("x", {});
        const struct
        {
            const char* m_asset;
            const char* m_pattern;
            bool m_matches;
        } cases[] = {
            { "objects/box.material", "*.MATERIAL", true },
            { "objects/box.material", "objects/*", true },
            { "objects/box.material", "*box*", true },
            { "objects/box.material", "box.material", false },
            { "objects/box.material", "", false },
            { "x", "?", true },
            { "objects/box.material", "?", false },
            { "unknown", "*", false },
        };
        for (const auto& c : cases)
        {
            EXPECT_EQ(m_catalog.DoesAssetIdMatchWildcardPattern(ProductId(c.m_asset), c.m_pattern), c.m_matches) << c.m_asset << " " << c.m_pattern;
        }
    }

    // The second argument of DependsOn is the load behaviour: 2 lands in the no-load set, 0 in the
    // preload set of the product that has the dependency, and 1 in neither.
    TEST_F(DependencyTest, LoadBehavioursSplitIntoNoLoadAndPreloadSets)
    {
        Depends("a", { DependsOn("b", 2), DependsOn("c", 0), DependsOn("e", 1) });
        Depends("b", { DependsOn("d", 0) });
        Depends("c", { DependsOn("b", 1) });
        const std::vector<const char*> names{ "a", "b", "c", "d", "e" };

        VQStd::unordered_set<VQ::Data::AssetId> noLoad;
        VQ::Data::PreloadAssetListType preloads;
        // Here a gives c and e while b goes to noLoad; c then gives b with behaviour 1, so b is
        // walked and gives d. That makes "c e b d".
        EXPECT_EQ(Names(m_catalog.GetLoadBehaviorProductDependencies(ProductId("a"), noLoad, preloads), names), "c e b d")
            << "b, reached again through c, is walked after all";
        // b stays in the set although it was walked later through c.
        EXPECT_EQ(noLoad.size(), 1u);
        EXPECT_EQ(noLoad.count(ProductId("b")), 1u);
        ASSERT_EQ(preloads[ProductId("a")].size(), 1u);
        EXPECT_EQ(preloads[ProductId("a")].count(ProductId("c")), 1u);
        EXPECT_EQ(preloads[ProductId("b")].count(ProductId("d")), 1u);
    }

    // All the registries describe the same product id with a different size, so the size read back
    // tells which one won: 1 for the base, and 2, 3 or 4 for the deltas.
    TEST_F(DependencyTest, DeltasStackInListOrderOverTheBaseCatalog)
    {
        AssetRegistry base;
        const VQ::Data::AssetInfo baseInfo = ProductInfo("level.model", 1);
        base.RegisterAsset(baseInfo.m_assetId, baseInfo);
        const std::string basePath = File("assetcatalog.xml");
        ASSERT_TRUE(AssetCatalog::SaveCatalog(basePath.c_str(), &base));
        ASSERT_TRUE(m_catalog.LoadCatalog(basePath.c_str()));

        const auto sized = [](VQ::u64 size)
        {
            auto delta = VQStd::make_shared<AssetRegistry>();
            VQ::Data::AssetInfo info = ProductInfo("level.model", size);
            delta->RegisterAsset(info.m_assetId, info);
            return delta;
        };
        const VQ::Data::AssetId id = baseInfo.m_assetId;
        auto two = sized(2);
        auto three = sized(3);
        auto four = sized(4);
        EXPECT_FALSE(m_catalog.AddDeltaCatalog(nullptr));
        EXPECT_TRUE(m_catalog.AddDeltaCatalog(two));
        EXPECT_EQ(m_catalog.GetAssetInfoById(id).m_sizeBytes, 2u);
        // Slot 0 puts the new delta at the front, where the delta behind it overrides it.
        EXPECT_TRUE(m_catalog.InsertDeltaCatalog(three, 0));
        EXPECT_EQ(m_catalog.GetAssetInfoById(id).m_sizeBytes, 2u) << "[3, 2]: the later delta wins";
        EXPECT_TRUE(m_catalog.InsertDeltaCatalogBefore(four, two));
        EXPECT_EQ(m_catalog.GetAssetInfoById(id).m_sizeBytes, 2u) << "[3, 4, 2]";
        EXPECT_TRUE(m_catalog.RemoveDeltaCatalog(two));
        EXPECT_EQ(m_catalog.GetAssetInfoById(id).m_sizeBytes, 4u) << "[3, 4]";
        EXPECT_TRUE(m_catalog.InsertDeltaCatalog(two, 2));
        EXPECT_EQ(m_catalog.GetAssetInfoById(id).m_sizeBytes, 2u) << "a slot equal to the length appends";
        EXPECT_TRUE(m_catalog.RemoveDeltaCatalog(two));
        EXPECT_TRUE(m_catalog.RemoveDeltaCatalog(four));
        EXPECT_TRUE(m_catalog.RemoveDeltaCatalog(three));
        EXPECT_EQ(m_catalog.GetAssetInfoById(id).m_sizeBytes, 1u) << "the base file alone";
        // With nullptr as the place, the delta is appended. The list is empty by now, so it lies
        // straight over the base.
        EXPECT_TRUE(m_catalog.InsertDeltaCatalogBefore(four, nullptr));
        EXPECT_EQ(m_catalog.GetAssetInfoById(id).m_sizeBytes, 4u);
    }

    TEST_F(DependencyTest, ANullDeltaIsNeverInsertedAndTheCatalogStaysUsable)
    {
        VqTest::RecordingTrace trace;
        auto delta = VQStd::make_shared<AssetRegistry>();
        const VQ::Data::AssetInfo info = ProductInfo("kept.model", 7);
        delta->RegisterAsset(info.m_assetId, info);
        ASSERT_TRUE(m_catalog.AddDeltaCatalog(delta));
        // With one delta in the list, slot 0 is its front and slot 1 its end; null is refused at
        // both.
        EXPECT_FALSE(m_catalog.InsertDeltaCatalog(nullptr, 0));
        EXPECT_FALSE(m_catalog.InsertDeltaCatalog(nullptr, 1));
        EXPECT_FALSE(m_catalog.InsertDeltaCatalogBefore(nullptr, delta));
        EXPECT_FALSE(m_catalog.InsertDeltaCatalogBefore(nullptr, nullptr)) << "appended, it is refused as AddDeltaCatalog refuses it";
        // The rebuilds above merged every entry of the list again: all of them are registries.
        EXPECT_EQ(m_catalog.GetAssetInfoById(info.m_assetId).m_sizeBytes, 7u);
        // Without a base catalog file the rebuilds read none (not the working folder an empty name resolves to).
        EXPECT_TRUE(trace.Errors().empty()) << ::testing::PrintToString(trace.Errors());
    }

    TEST_F(DependencyTest, RefusedDeltaOperationsAreReportedAndFail)
    {
        VqTest::RecordingTrace trace;
        auto delta = VQStd::make_shared<AssetRegistry>();
        auto stranger = VQStd::make_shared<AssetRegistry>();
        EXPECT_FALSE(m_catalog.RemoveDeltaCatalog(stranger));
        EXPECT_FALSE(m_catalog.InsertDeltaCatalogBefore(delta, stranger));
        EXPECT_FALSE(m_catalog.InsertDeltaCatalog(delta, 1)) << "a slot beyond the end inserts nothing";
        const std::vector<std::string> warnings = trace.Warnings();
        // Three refused calls give four warnings. After the refused insert the list is still
        // rebuilt, and as it has no entries the rebuild adds the last warning.
        ASSERT_EQ(warnings.size(), 4u);
        EXPECT_EQ(warnings[0].rfind("AssetCatalog: Failed to remove delta catalog ", 0), 0u);
        EXPECT_EQ(warnings[1].rfind("AssetCatalog: Failed to find catalog ", 0), 0u);
        EXPECT_NE(warnings[2].find("can't be inserted at slot 1"), std::string::npos);
        EXPECT_EQ(warnings[3], "AssetCatalog: CatalogList is empty - Failed to reload catalog list");
    }

    TEST_F(DependencyTest, ADeltaCatalogCarriesTheListedProductsAndTheirDependencies)
    {
        Depends("robots/arm.usd", { DependsOn("meshes/arm.obj", 0) });
        Depends("meshes/arm.obj", {});
        // This product is not listed in either case, so the entry counts below show that a delta
        // takes in nothing it was not asked for.
        Depends("other.usd", {});
        struct Case
        {
            VQStd::vector<VQStd::string> paths;
            // The number of entries expected in the delta. It also goes into the file name, so it
            // must differ between the cases.
            std::size_t products;
        };
        // Two seeds of a bundle may reach one product: it is listed once, with its dependencies once.
        const Case cases[] = { { { "Robots/Arm.usd", "meshes/arm.obj" }, 2 }, { { "robots/arm.usd", "Robots/Arm.usd" }, 1 } };
        for (const Case& c : cases)
        {
            const std::string path = File("bundle/delta" + std::to_string(c.products) + ".xml");
            ASSERT_TRUE(m_catalog.CreateDeltaCatalog(c.paths, path));
            VQStd::shared_ptr<AssetRegistry> delta = AssetCatalog::LoadCatalogFromFile(path.c_str());
            ASSERT_TRUE(delta);
            EXPECT_EQ(delta->m_assetIdToInfo.size(), c.products);
            // In the second case the mesh is not listed, yet the arm keeps its dependency on it:
            // the delta holds the dependency without the product.
            EXPECT_EQ(delta->GetAssetDependencies(ProductId("robots/arm.usd")).size(), 1u) << c.products;
        }
        EXPECT_EQ(AssetCatalog::LoadCatalogFromFile(File("bundle/delta2.xml").c_str())->GetAssetIdByPath("meshes/arm.obj"),
            ProductId("meshes/arm.obj"));

        VqTest::RecordingTrace trace;
        const std::string refused = File("bundle/refused.xml");
        // One unknown path refuses the whole delta, even though the path before it is valid.
        EXPECT_FALSE(m_catalog.CreateDeltaCatalog({ "robots/arm.usd", "nowhere.usd" }, refused));
        EXPECT_FALSE(m_fileIO.Exists(refused.c_str())) << "nothing is written";
        ASSERT_EQ(trace.Errors().size(), 1u);
        EXPECT_NE(trace.Errors()[0].find("Failed to add asset \"nowhere.usd\""), std::string::npos);
    }

    TEST_F(DependencyTest, BundleManifestsCarryWhatTheirVersionKnows)
    {
        VQ::IO::PathReflect(&m_context.Get());
        VqFramework::AssetBundleManifest::ReflectSerialize(&m_context.Get());
        const auto read = [this](const std::string& folder)
        {
            std::ifstream file(File(folder + "/manifest.xml"), std::ios::binary);
            // The doubled parentheses around the first argument keep this line from being read as
            // the declaration of a function.
            VQStd::vector<VQ::u8> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
            VQ::IO::ByteContainerStream stream(&bytes);
            return std::unique_ptr<VqFramework::AssetBundleManifest>(
                VQ::Utils::LoadObjectFromStream<VqFramework::AssetBundleManifest>(stream, &m_context.Get()));
        };
        const VQStd::vector<VQStd::string> dependents = { "base.pak" };
        const VQStd::vector<VQ::IO::Path> levels = { VQ::IO::Path("levels/yard") };

        struct Case
        {
            int m_version;
            bool m_names;
            bool m_levels;
        };
        // Version 0 carries just its number; version 1 adds the catalog name and the dependent
        // bundles; version 2 adds the level folders, and 3 carries the same as 2.
        for (const Case& c : { Case{ 0, false, false }, Case{ 1, true, false }, Case{ 2, true, true }, Case{ 3, true, true } })
        {
            SCOPED_TRACE(c.m_version);
            const std::string folder = "v" + std::to_string(c.m_version);
            ASSERT_TRUE(m_catalog.CreateBundleManifest("bundle/delta.xml", dependents, VQStd::string(File(folder).c_str()), c.m_version, levels));
            const std::unique_ptr<VqFramework::AssetBundleManifest> manifest = read(folder);
            ASSERT_TRUE(manifest);
            EXPECT_EQ(manifest->m_bundleVersion, c.m_version);
            EXPECT_EQ(manifest->m_catalogName, c.m_names ? "bundle/delta.xml" : "");
            EXPECT_EQ(manifest->m_dependentBundleNames.size(), c.m_names ? 1u : 0u);
            ASSERT_EQ(manifest->GetLevelDirectories().size(), c.m_levels ? 1u : 0u);
            if (c.m_levels)
            {
                EXPECT_STREQ(manifest->GetLevelDirectories()[0].c_str(), "levels/yard");
            }
        }

        // Starts after the successful writes, so that the counts below cover the refused ones
        // alone.
        VqTest::RecordingTrace trace;
        // -1 and 4 lie just outside the accepted range of 0 to 3.
        for (int version : { -1, 4 })
        {
            EXPECT_FALSE(m_catalog.CreateBundleManifest("bundle/delta.xml", dependents, VQStd::string(File("bad").c_str()), version, levels));
        }
        ASSERT_EQ(trace.Errors().size(), 2u);
        EXPECT_NE(trace.Errors()[0].find("Invalid bundle version (-1), Current bundle version is (3)."), std::string::npos);
        EXPECT_FALSE(m_fileIO.Exists(File("bad/manifest.xml").c_str()));

        // A folder that cannot be written to: the save's warning, then the catalog's error naming the delta catalog.
        EXPECT_FALSE(m_catalog.CreateBundleManifest("bundle/delta.xml", dependents, VQStd::string(File("v0/manifest.xml").c_str()), 3, levels));
        // The version loop wrote v0/manifest.xml as a file, so it cannot serve as a folder here;
        // this check depends on that loop having run.
        ASSERT_EQ(trace.Errors().size(), 3u);
        EXPECT_NE(trace.Errors()[2].find("Failed to serialize bundle manifest bundle/delta.xml."), std::string::npos);
        ASSERT_FALSE(trace.Warnings().empty());
        // Other warnings may come first, so the last one is checked.
        EXPECT_NE(trace.Warnings().back().find("Failed to save manifest file"), std::string::npos);
    }
} // namespace
