/*
 * Checks the asset registry in memory, then its round trip through a catalog file. The registry
 * keeps separate maps for infos, path keys and dependencies, and the tests follow how registering,
 * unregistering and merging keep them in step. The file tests use a temporary folder from the
 * shared fixture and cover saving, loading and the ways either can fail. Failures are expected as
 * an empty pointer or false together with a recorded message.
 */
#include <Tests/Support/CatalogFixture.h>

#include <Common/DecimalCommaLocale.h>
#include <Common/RecordingTrace.h>

#include <fstream>
#include <iterator>

namespace
{
    using namespace VqFrameworkTest;
    using VqFramework::AssetCatalog;
    using VqFramework::AssetRegistry;

    // A path key is the name UUID of the path in lower case with forward slashes, as the
    // comparison with CreateName() shows. Registering and looking up both go through this folding,
    // so "Objects\\Box.Model" finds "objects/box.model". A null or empty path gives an invalid id
    // rather than an entry.
    TEST(AssetRegistry, PathsDifferingInCaseOrSlashesReachOneEntry)
    {
        AssetRegistry registry;
        const VQ::Data::AssetInfo box = ProductInfo("objects/box.model");
        registry.RegisterAsset(box.m_assetId, box);
        EXPECT_EQ(registry.GetAssetIdByPath("Objects\\Box.Model"), box.m_assetId);
        EXPECT_EQ(AssetRegistry::CreateUuidForName("Textures\\Stone.DDS"), AssetRegistry::CreateUuidForName("textures/stone.dds"));
        EXPECT_EQ(AssetRegistry::CreateUuidForName("textures/stone.dds"), VQ::Uuid::CreateName("textures/stone.dds"));
        EXPECT_FALSE(registry.GetAssetIdByPath("").IsValid());
        EXPECT_FALSE(registry.GetAssetIdByPath(nullptr).IsValid());
        EXPECT_TRUE(AssetRegistry::CreateUuidForName("").IsNull());
    }

    // The keys are stored in the catalog file by the asset processor: a process whose locale folds letters its own
    // way (a host that adopted a Turkish user's locale, where 'I' stays 'I') must reach the same keys.
    TEST(AssetRegistry, PathKeysFoldOnlyAToZWhateverTheProcessLocale)
    {
        // Both reference keys are made before the locale changes. Made afterwards, they would go
        // through the same folding as the keys they are compared with, and a locale-dependent
        // result could go unnoticed.
        const VQ::Uuid icon = AssetRegistry::CreateUuidForName("images/icon.png");
        const VQ::Uuid latin = AssetRegistry::CreateUuidForName("b\xc4r.png");
        const VqTest::ScopedTurkishLocale turkish;
        ASSERT_TRUE(turkish.Active()) << turkish.WhyNot();
        AssetRegistry registry;
        const VQ::Data::AssetInfo info = ProductInfo("images/icon.png");
        registry.RegisterAsset(info.m_assetId, info);
        EXPECT_EQ(AssetRegistry::CreateUuidForName("Images\\ICON.png"), icon);
        EXPECT_EQ(registry.GetAssetIdByPath("IMAGES/Icon.PNG"), info.m_assetId);
        EXPECT_EQ(AssetRegistry::CreateUuidForName("b\xc4r.png"), latin) << "bytes beyond ASCII are kept";
    }

    // Two assets share one path: the path map holds a single entry, naming the later one, while
    // the info map holds both. Unregistering removes the path entry only if it still names the
    // asset being removed, so removing the first leaves the second reachable.
    TEST(AssetRegistry, TheLastRegistrationOfAPathOwnsItsEntryAndOnlyItsUnregisteringRemovesIt)
    {
        AssetRegistry registry;
        VQ::Data::AssetInfo first = ProductInfo("shared/path.model");
        VQ::Data::AssetInfo second = first;
        second.m_assetId = ProductId("other");
        registry.RegisterAsset(first.m_assetId, first);
        registry.RegisterAsset(second.m_assetId, second);
        // Gives the first asset a dependency so that the check after its unregistering can show
        // that the list went with it.
        registry.RegisterAssetDependency(first.m_assetId, DependsOn("mesh"));
        EXPECT_EQ(registry.GetAssetIdByPath("shared/path.model"), second.m_assetId);
        EXPECT_EQ(registry.m_assetIdToInfo.size(), 2u);

        registry.UnregisterAsset(first.m_assetId);
        EXPECT_EQ(registry.GetAssetIdByPath("shared/path.model"), second.m_assetId) << "the entry names the later asset, still registered";
        EXPECT_TRUE(registry.GetAssetDependencies(first.m_assetId).empty());
        EXPECT_EQ(registry.m_assetIdToInfo.count(second.m_assetId), 1u);
        registry.UnregisterAsset(second.m_assetId);
        EXPECT_FALSE(registry.GetAssetIdByPath("shared/path.model").IsValid());
    }

    // Registering a known id under a new path also drops its old path entry, provided that entry
    // still names this id. The arm's old entry goes; the hand's old path stays, because the taker
    // owns it by then.
    TEST(AssetRegistry, AnAssetRegisteredUnderANewPathIsNoLongerFoundByItsOldOne)
    {
        AssetRegistry registry;
        VQ::Data::AssetInfo arm = ProductInfo("robots/arm.model");
        VQ::Data::AssetInfo taker = ProductInfo("robots/taker.model");
        VQ::Data::AssetInfo hand = ProductInfo("robots/hand.model");
        registry.RegisterAsset(arm.m_assetId, arm);
        registry.RegisterAsset(taker.m_assetId, taker);
        registry.RegisterAsset(hand.m_assetId, hand);
        // The hand's path is taken over by another asset before the hand moves: that entry is not the hand's to remove.
        taker.m_relativePath = hand.m_relativePath;
        registry.RegisterAsset(taker.m_assetId, taker);
        arm.m_relativePath = "robots/moved/arm.model";
        hand.m_relativePath = "robots/moved/hand.model";
        registry.RegisterAsset(arm.m_assetId, arm);
        registry.RegisterAsset(hand.m_assetId, hand);
        EXPECT_EQ(registry.GetAssetIdByPath("robots/moved/arm.model"), arm.m_assetId);
        EXPECT_FALSE(registry.GetAssetIdByPath("robots/arm.model").IsValid());
        EXPECT_EQ(registry.GetAssetIdByPath("robots/hand.model"), taker.m_assetId);

        registry.UnregisterAsset(arm.m_assetId);
        EXPECT_FALSE(registry.GetAssetIdByPath("robots/moved/arm.model").IsValid());
        EXPECT_FALSE(registry.GetAssetIdByPath("robots/arm.model").IsValid()) << "no path names the removed asset";
        // What remains is "robots/hand.model" for the taker and "robots/moved/hand.model" for the
        // hand. The taker's first path went when it was registered again.
        EXPECT_EQ(registry.m_assetPathToIdMap.size(), 2u);
    }

    // A null path and an invalid id are each refused with their own message, and neither leaves an
    // entry in the path map. The trailing newline belongs to the compared message text.
    TEST(AssetRegistry, InvalidInputToSetAssetIdByPathChangesNothing)
    {
        VqTest::RecordingTrace trace;
        AssetRegistry registry;
        registry.SetAssetIdByPath(nullptr, ProductId("a"));
        registry.SetAssetIdByPath("a.model", VQ::Data::AssetId());
        EXPECT_TRUE(registry.m_assetPathToIdMap.empty());
        EXPECT_TRUE(trace.Saw("Invalid asset path provided to SetAssetID!\n"));
        EXPECT_TRUE(trace.Saw("Invalid asset id provided to SetAssetID!\n"));
    }

    // Merging replaces an asset's dependency list instead of adding to it. Asset b goes from "old"
    // to "new1" and "new2", two entries and not three; asset a has no list in the delta and so
    // loses the one it had.
    TEST(AssetRegistry, AMergedAssetKeepsOnlyTheDependenciesTheMergedRegistryLists)
    {
        AssetRegistry base;
        const VQ::Data::AssetInfo a = ProductInfo("a.model");
        const VQ::Data::AssetInfo b = ProductInfo("b.model");
        base.RegisterAsset(a.m_assetId, a);
        base.RegisterAsset(b.m_assetId, b);
        base.SetAssetDependencies(a.m_assetId, { DependsOn("old") });
        base.SetAssetDependencies(b.m_assetId, { DependsOn("old") });

        auto delta = VQStd::make_shared<AssetRegistry>();
        VQ::Data::AssetInfo movedA = a;
        movedA.m_relativePath = "moved/a.model";
        delta->RegisterAsset(a.m_assetId, movedA);
        delta->RegisterAsset(b.m_assetId, b);
        delta->SetAssetDependencies(b.m_assetId, { DependsOn("new1"), DependsOn("new2") });
        base.AddRegistry(delta);

        // Looks in the map itself, because GetAssetDependencies() on an asset without an entry
        // also gives an empty list and could not tell the two apart.
        EXPECT_EQ(base.m_assetDependencies.count(a.m_assetId), 0u);
        ASSERT_EQ(base.GetAssetDependencies(b.m_assetId).size(), 2u);
        EXPECT_EQ(base.GetAssetDependencies(b.m_assetId)[1].m_assetId, ProductId("new2"));
        EXPECT_EQ(base.m_assetIdToInfo[a.m_assetId].m_relativePath, "moved/a.model");
        // This differs from RegisterAsset(), which drops the old path of a moved asset: after a
        // merge both "a.model" and "moved/a.model" lead to the same id.
        EXPECT_EQ(base.GetAssetIdByPath("a.model"), a.m_assetId) << "a merge never removes a path entry";
        EXPECT_EQ(base.GetAssetIdByPath("moved/a.model"), a.m_assetId);
    }

    // Since a merge replaces dependency lists, a registry that is both source and target could
    // lose its own list while it is being read. The single dependency must survive that call, and
    // a null registry must be accepted as nothing to merge.
    TEST(AssetRegistry, MergingARegistryIntoItselfOrNothingChangesNothing)
    {
        auto registry = VQStd::make_shared<AssetRegistry>();
        const VQ::Data::AssetInfo a = ProductInfo("a.model");
        registry->RegisterAsset(a.m_assetId, a);
        registry->SetAssetDependencies(a.m_assetId, { DependsOn("mesh.obj") });
        registry->AddRegistry(registry);
        registry->AddRegistry(nullptr);
        ASSERT_EQ(registry->GetAssetDependencies(a.m_assetId).size(), 1u);
        EXPECT_EQ(registry->GetAssetDependencies(a.m_assetId)[0].m_assetId, ProductId("mesh.obj"));
        EXPECT_EQ(registry->m_assetIdToInfo.size(), 1u);
        EXPECT_EQ(registry->GetAssetIdByPath("a.model"), a.m_assetId);
    }

    // Adds nothing to the shared fixture; it gives the file tests a suite name of their own.
    class CatalogFileTest : public CatalogTest
    {
    };

    TEST_F(CatalogFileTest, ASavedRegistryLoadsBackWithPathsInfosAndDependencies)
    {
        AssetRegistry registry;
        VQ::Data::AssetInfo robot = ProductInfo("Robots/Arm.usd", 4096, "Stage");
        // A sub id and a size other than zero, and two dependencies with different flags, make a
        // field lost on the way through the file show up as a difference.
        robot.m_assetId.m_subId = 7;
        registry.RegisterAsset(robot.m_assetId, robot);
        registry.SetAssetDependencies(robot.m_assetId, { DependsOn("mesh.obj", 0), DependsOn("tex.png", 2) });

        const std::string path = File("assetcatalog.xml");
        ASSERT_TRUE(AssetCatalog::SaveCatalog(path.c_str(), &registry));
        std::ifstream file(path, std::ios::binary);
        // The extra parentheses around the first iterator keep this from being parsed as a
        // function declaration.
        const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(bytes[0], '\0') << "the binary form, whatever the file is named";

        VQStd::shared_ptr<AssetRegistry> loaded = AssetCatalog::LoadCatalogFromFile(path.c_str());
        ASSERT_TRUE(loaded);
        ASSERT_EQ(loaded->m_assetIdToInfo.size(), 1u);
        const VQ::Data::AssetInfo& info = loaded->m_assetIdToInfo.begin()->second;
        EXPECT_EQ(info.m_assetId, robot.m_assetId);
        EXPECT_EQ(info.m_assetType, robot.m_assetType);
        EXPECT_EQ(info.m_sizeBytes, 4096u);
        // The stored path keeps its upper case letters; folding applies to the lookup key, which
        // is why the lower case path in the next check finds it.
        EXPECT_EQ(info.m_relativePath, "Robots/Arm.usd");
        EXPECT_EQ(loaded->GetAssetIdByPath("robots/arm.usd"), robot.m_assetId);
        const auto dependencies = loaded->GetAssetDependencies(robot.m_assetId);
        ASSERT_EQ(dependencies.size(), 2u);
        EXPECT_EQ(dependencies[1].m_assetId, ProductId("tex.png"));
        EXPECT_EQ(dependencies[1].m_flags.to_ullong(), 2u);
    }

    // An empty file and a missing one have the same outcome: no registry and one error each. The
    // first error has to name the empty file, because that one is loaded first.
    TEST_F(CatalogFileTest, AnEmptyOrMissingFileGivesNoRegistry)
    {
        VqTest::RecordingTrace trace;
        m_temp.Write("empty.xml", "");
        EXPECT_FALSE(AssetCatalog::LoadCatalogFromFile(File("empty.xml").c_str()));
        EXPECT_FALSE(AssetCatalog::LoadCatalogFromFile(File("missing.xml").c_str()));
        EXPECT_EQ(trace.Errors().size(), 2u);
        EXPECT_EQ(trace.Errors().front(), "AssetCatalog: Failed to load catalog " + File("empty.xml"));
    }

    // The size comes from the file IO, across the network when the asset processor serves the files: an answer no
    // buffer can hold is a catalog that cannot be read, not the end of the program.
    TEST_F(CatalogFileTest, ACatalogWhoseSizeNoBufferHoldsIsNotLoaded)
    {
        // Reports a size of 2 to the power 62 together with success, so a loader that checks just
        // the result code goes on to ask for that much memory. Other operations stay those of the
        // local file IO.
        class AbsurdSizeFileIO : public VQ::IO::LocalFileIO
        {
        public:
            using LocalFileIO::Size;
            VQ::IO::Result Size(const char*, VQ::u64& size) override
            {
                size = VQ::u64(1) << 62;
                return VQ::IO::ResultCode::Success;
            }
        };
        VqTest::RecordingTrace trace;
        m_temp.Write("assetcatalog.xml", std::string(16, 'x'));
        AbsurdSizeFileIO absurd;
        VQ::IO::FileIOBase::SetInstance(nullptr);
        VQ::IO::FileIOBase::SetInstance(&absurd);
        VQStd::shared_ptr<AssetRegistry> loaded;
        // The checks up to the restoring of the file IO are EXPECTs: a failing ASSERT would return
        // at once and leave the global instance pointing at a destroyed local.
        EXPECT_NO_THROW(loaded = AssetCatalog::LoadCatalogFromFile(File("assetcatalog.xml").c_str()));
        EXPECT_FALSE(loaded);
        EXPECT_FALSE(trace.Errors().empty());
        VQ::IO::FileIOBase::SetInstance(nullptr);
        // Puts the fixture's own file IO back before the local one is destroyed and before
        // teardown runs.
        VQ::IO::FileIOBase::SetInstance(&m_fileIO);
    }

    // A plain file stands where the path needs a folder, so the catalog file cannot be created.
    // The save returns false and gives exactly one warning, which carries the full path.
    TEST_F(CatalogFileTest, ASaveThatCannotBeWrittenIsReportedAndFails)
    {
        VqTest::RecordingTrace trace;
        m_temp.Write("blocker", "a file where a folder should be");
        AssetRegistry registry;
        const std::string path = File("blocker/assetcatalog.xml");
        EXPECT_FALSE(AssetCatalog::SaveCatalog(path.c_str(), &registry));
        ASSERT_EQ(trace.Warnings().size(), 1u);
        EXPECT_EQ(trace.Warnings()[0], "AssetCatalog: Failed to save catalog file " + path);
    }
} // namespace
