/*
 * Exercises AssetSeedManager, a list of assets with platform bits and path hints that is edited in
 * memory and kept in .seed files. Before a test runs, the fixture writes a pc and a linux catalog
 * and then creates the catalog manager, so a path resolves only on a platform whose catalog lists
 * it. The tests add, remove, look up, save and load seeds, then read the seed list back and
 * compare the messages recorded in m_trace, which pile up until it is cleared. Flags are compared
 * as raw bits, where pc is 1 and linux is 2.
 */
#include "SeedManagerFixture.h"

#include <VqFramework/FileTag/FileTag.h>

#include <VqCore/Serialization/ObjectStreamUtils.h>

#include <Tests/Support/ReadBesideFifo.h>

#include <gtest/gtest.h>

namespace
{
    using namespace VqToolsFramework;
    using VqTest::ProductId;

    // The arm asset is in both catalogs while the other two are on pc alone, so a request for Pc |
    // Linux can be met for one and not for the others.
    class AssetSeedManagerTest : public VqTest::SeedManagerTest
    {
    protected:
        void SetUp() override
        {
            SeedManagerTest::SetUp();
            WriteCatalog("pc", { "robots/arm.usdc", "robots/hand.usdc", "levels/a.dynamicslice" });
            WriteCatalog("linux", { "robots/arm.usdc" });
            m_catalogs = std::make_unique<PlatformAddressedAssetCatalogManager>();
        }
        // Releases in the reverse order of SetUp, so the catalog manager is gone before the base
        // fixture takes down what it was built on.
        void TearDown() override
        {
            m_catalogs.reset();
            SeedManagerTest::TearDown();
        }

        // Gives the platform bits in list order, so one comparison checks the number of seeds,
        // their order and their flags together.
        std::vector<VQ::u32> Flags() const
        {
            std::vector<VQ::u32> flags;
            for (const auto& seed : m_manager.GetAssetSeedList())
            {
                flags.push_back(seed.m_platformFlags);
            }
            return flags;
        }

        std::unique_ptr<PlatformAddressedAssetCatalogManager> m_catalogs;
        AssetSeedManager m_manager;
    };

    //! Marks files of some extensions as editor-only, as the exclude file tags would.
    class EditorOnlyTags : public VqFramework::FileTag::QueryFileTagsEventBus::Handler
    {
    public:
        // Connected for as long as the object lives, so a test turns the tagging on by declaring a
        // local and it ends with the scope.
        EditorOnlyTags() { BusConnect(1); }
        ~EditorOnlyTags() override { BusDisconnect(); }
        bool Load(const VQStd::string&) override { return true; }
        bool LoadEngineDependencies(const VQStd::string&) override { return true; }
        // The whole tag vector is compared, so a query that carries a further tag beside
        // "editoronly" gets false whatever the path is.
        bool Match(const VQStd::string& path, VQStd::vector<VQStd::string> tags) override
        {
            return tags == VQStd::vector<VQStd::string>{ "editoronly" } && (path.ends_with(".slice") || path.ends_with(".png"));
        }
        VqFramework::FileTag::TagSet GetTags(const VQStd::string&) override { return {}; }
    };

    TEST_F(AssetSeedManagerTest, AddingByIdWidensFlagsAndRefusesAnExactRepeat)
    {
        // The repeat is reported by a printf, which is recorded only from level 3 on. Clearing
        // afterwards leaves just the lines of this test to compare.
        m_trace.SetTraceLogLevel(3);
        m_trace.Clear();
        const auto arm = ProductId("robots/arm.usdc");
        EXPECT_TRUE(m_manager.AddSeedAsset(arm, Pc | Linux, ""));
        EXPECT_FALSE(m_manager.AddSeedAsset(arm, Pc | Linux, ""));
        EXPECT_EQ(m_trace.Printfs(),
            std::vector<std::string>{ "AssetSeedManager: Seed Asset ( " + std::string(arm.ToString().c_str()) + " ) is already present in the asset seed list.\n" });
        // Pc lies within the stored flags, yet this is no repeat, because only equal flags count
        // as one. The bits are merged, 3 | 1 = 3, and the new hint does not replace the path
        // already stored.
        EXPECT_TRUE(m_manager.AddSeedAsset(arm, Pc, "ignored"));
        ASSERT_EQ(m_manager.GetAssetSeedList().size(), 1u);
        EXPECT_EQ(m_manager.GetAssetSeedList()[0].m_assetRelativePath, "robots/arm.usdc"); // from the first catalog that knew it
        EXPECT_EQ(Flags(), std::vector<VQ::u32>{ 3u });

        m_trace.Clear();
        // An id that no catalog knows is still added, since the id alone identifies a seed. Its
        // path stays empty and a single warning says so.
        EXPECT_TRUE(m_manager.AddSeedAsset(ProductId("nowhere"), Linux, ""));
        EXPECT_EQ(m_manager.GetAssetSeedList()[1].m_assetRelativePath, "");
        ASSERT_EQ(m_trace.Warnings().size(), 1u);
        EXPECT_NE(m_trace.Warnings()[0].find("Unable to resolve path of Seed asset"), std::string::npos);
    }

    TEST_F(AssetSeedManagerTest, AddingByPathNeedsEveryPlatformToKnowIt)
    {
        // Only the pc catalog lists this asset, so nothing is added for either platform. One
        // warning names the platform that lacks it and a second one the refused request.
        EXPECT_FALSE(m_manager.AddSeedAsset(VQStd::string("robots/hand.usdc"), Pc | Linux));
        EXPECT_EQ(m_trace.Warnings(),
            (std::vector<std::string>{ "AssetSeedManager: Asset catalog does not know about the asset ( robots/hand.usdc ) on platform ( linux ).",
                "AssetSeedManager: Unable to add asset ( robots/hand.usdc ) to the seed list, could not find it on all requested platforms.\n" }));
        // The refusal above left no entry behind, so this seed lands at index 0. In the overload
        // that takes a path, the third argument is the seed list path; in the one that takes an id
        // it is the path hint.
        EXPECT_TRUE(m_manager.AddSeedAsset(VQStd::string("robots/hand.usdc"), Pc, "a.seed"));
        EXPECT_EQ(m_manager.GetAssetSeedList()[0].m_seedListPath, "a.seed");

        // This variant drops the platforms that do not know the asset instead of refusing, and
        // returns the bits it did use. SetUp writes no catalog for Provo, so three requested
        // platforms come back as two.
        const auto [id, added] = m_manager.AddSeedAssetForValidPlatforms("robots/arm.usdc", Pc | Linux | Provo);
        EXPECT_EQ(id, ProductId("robots/arm.usdc"));
        EXPECT_EQ(added, Pc | Linux);
        m_trace.Clear();
        // Having no platform at all is an error rather than a warning, and the returned id is
        // invalid.
        EXPECT_FALSE(m_manager.AddSeedAssetForValidPlatforms("robots/arm.usdc", PlatformFlags::Platform_NONE).first.IsValid());
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ "AssetSeedManager: Unable to add asset ( robots/arm.usdc ) to the seed list, no platforms were defined.\n" });
    }

    TEST_F(AssetSeedManagerTest, RemovingByIdErasesASeedLeftWithoutPlatformsAndOtherwiseClearsBits)
    {
        struct Case
        {
            VQ::u32 m_remove;
            // The flags expected in the list afterwards; an empty vector means that the seed
            // itself is gone, not that its flags are zero.
            std::vector<VQ::u32> m_left;
        };
        // Removed from all its platforms and more, a seed goes as it does when removed by its key: a seed wanted
        // nowhere would stay listed and be saved.
        const Case cases[] = { { 3, {} }, { 7, {} }, { 4, { 3 } }, { 1, { 2 } } };
        // A new manager for each case keeps the removals apart. From stored flags 3, removing 3 or
        // 7 leaves no bit and erases the seed, removing 4 hits no set bit and leaves 3, and
        // removing 1 leaves 2.
        for (const Case& c : cases)
        {
            AssetSeedManager manager;
            manager.AddSeedAsset(ProductId("robots/arm.usdc"), Pc | Linux, "robots/arm.usdc");
            manager.RemoveSeedAsset(ProductId("robots/arm.usdc"), static_cast<PlatformFlags>(c.m_remove));
            std::vector<VQ::u32> left;
            for (const auto& seed : manager.GetAssetSeedList())
            {
                left.push_back(seed.m_platformFlags);
            }
            EXPECT_EQ(left, c.m_left) << "removing " << c.m_remove;
        }
    }

    TEST_F(AssetSeedManagerTest, RemovingByKeyReadsDecimalSubIdsAndNormalisedPaths)
    {
        const VQ::Uuid guid = VQ::Uuid::CreateName("x");
        m_manager.AddSeedAsset(VQ::Data::AssetId(guid, 12), Pc, "x");
        // Normalised, the backslashes become slashes and "robots/.." folds away, giving
        // robots/a.usdc. The list holds the text as passed in until a removal by path visits the
        // seed.
        m_manager.AddSeedAsset(ProductId("a"), Pc, "robots\\..\\robots\\a.usdc");
        m_manager.AddSeedAsset(ProductId("b"), Pc | Linux, "robots/./b.usdc");
        m_manager.AddSeedAsset(ProductId("c"), Pc, "robots/../c.usdc");

        // The sub id after the colon is read as decimal. Taken as hexadecimal, "12" would mean 18
        // and the seed would stay.
        m_manager.RemoveSeedAsset(VQStd::string(guid.ToString<VQStd::string>().c_str()) + ":12", Pc);
        ASSERT_EQ(m_manager.GetAssetSeedList().size(), 3u);
        // The walk goes from the front, rewrites the hints it passes in normalised form and stops
        // at the match. The matched seed has flags 3, so taking pc away leaves 2 and the seed
        // stays listed.
        m_manager.RemoveSeedAsset(VQStd::string("robots/b.usdc"), Pc);
        EXPECT_EQ(m_manager.GetAssetSeedList()[0].m_assetRelativePath, "robots/a.usdc"); // visited on the way
        EXPECT_EQ(m_manager.GetAssetSeedList()[1].m_assetRelativePath, "robots/b.usdc");
        EXPECT_EQ(m_manager.GetAssetSeedList()[1].m_platformFlags, 2u);
        EXPECT_EQ(m_manager.GetAssetSeedList()[2].m_assetRelativePath, "robots/../c.usdc"); // after the match: untouched
        EXPECT_TRUE(m_trace.Warnings().empty());

        // A key that is neither an id nor a usable path draws two warnings, the first about the
        // key and the second about the removal, and the list keeps its size.
        m_manager.RemoveSeedAsset(VQStd::string("bad|key:"), Pc);
        ASSERT_EQ(m_trace.Warnings().size(), 2u);
        EXPECT_NE(m_trace.Warnings()[0].find("Invalid asset key ( bad|key: )"), std::string::npos);
        EXPECT_NE(m_trace.Warnings()[1].find("Unable to remove asset ( bad|key: )"), std::string::npos);
        EXPECT_EQ(m_manager.GetAssetSeedList().size(), 3u);
    }

    TEST_F(AssetSeedManagerTest, AKeyWhoseSubIdDoesNotFitNamesNoSeed)
    {
        const VQ::Uuid guid = VQ::Uuid::CreateName("x");
        const VQStd::string guidText(guid.ToString<VQStd::string>().c_str());
        m_manager.AddSeedAsset(VQ::Data::AssetId(guid, 12), Pc, "x");
        // 2^32 + 12 and 2^64 + 12: cut to their low bits, both would read as sub id 12.
        for (const char* subId : { "4294967308", "18446744073709551628" })
        {
            const VQStd::string key = guidText + ":" + subId;
            EXPECT_NE(m_manager.GetAssetIdByAssetKey(key, Pc), VQ::Data::AssetId(guid, 12)) << subId;
            m_manager.RemoveSeedAsset(key, Pc);
            // ASSERT ends the test at the first wrong removal; with the seed gone, the second key
            // would be tried against an empty list and prove nothing.
            ASSERT_EQ(m_manager.GetAssetSeedList().size(), 1u) << "sub id " << subId << " removed the seed with sub id 12";
        }
    }

    TEST_F(AssetSeedManagerTest, EditorOnlySourcesAreReplacedByTheirProductOrRefused)
    {
        // Has to exist before the first add, because the manager asks the tag bus about a path
        // while it is adding it.
        EditorOnlyTags tags;
        // The path names a source that neither catalog lists. It is tagged editor-only, so the
        // manager looks for the .dynamicslice of the same name, which the pc catalog has.
        EXPECT_TRUE(m_manager.AddSeedAsset(VQStd::string("levels/a.slice"), Pc));
        EXPECT_EQ(m_manager.GetAssetSeedList()[0].m_assetRelativePath, "levels/a.dynamicslice");
        EXPECT_EQ(m_trace.Warnings(),
            std::vector<std::string>{ "AssetSeedManager: ( levels/a.slice ) is an editor only asset. We wil use seed asset( levels/a.dynamicslice ) instead.\n" });
        // The .png is tagged as well but has no product to take its place, so the helper answers
        // with an empty string. An untagged path comes back unchanged.
        EXPECT_EQ(m_manager.AddAssetToSeedListHelper("ui/icon.png"), "");
        EXPECT_EQ(m_manager.AddAssetToSeedListHelper("robots/arm.usdc"), "robots/arm.usdc");
    }

    TEST_F(AssetSeedManagerTest, PlatformsAreAddedWhereKnownAndNeverRemovedToNothing)
    {
        m_manager.AddSeedAsset(ProductId("robots/arm.usdc"), Pc, "robots/arm.usdc");
        m_manager.AddSeedAsset(ProductId("robots/hand.usdc"), Pc, "robots/hand.usdc");
        // The linux bit goes only to seeds whose asset the linux catalog lists: arm goes from 1 to
        // 3, while hand stays at 1 and is reported with its seed list path, empty here, and its
        // hint.
        m_manager.AddPlatformToAllSeeds(PlatformId::LINUX_ID);
        EXPECT_EQ(Flags(), (std::vector<VQ::u32>{ 3u, 1u }));
        ASSERT_EQ(m_trace.Errors().size(), 1u);
        EXPECT_NE(m_trace.Errors()[0].find("on platform (linux) from Seed List () Asset Hint (robots/hand.usdc)"), std::string::npos);

        // SetUp writes no catalog for this id, yet both seeds receive its bit, 0x80000000, on top
        // of the bits they had.
        m_manager.AddPlatformToAllSeeds(PlatformId::ALL_CLIENT);
        EXPECT_EQ(Flags(), (std::vector<VQ::u32>{ 0x80000003u, 0x80000001u }));

        // Cuts the second seed down to pc alone, so that removing pc would leave it without a
        // platform. That is refused with a warning and the flags stay 1, whereas removal by id
        // erases such a seed. The first seed keeps its other bits and loses only bit 1.
        m_manager.SetSeedPlatformFlags(1, Pc);
        m_manager.RemovePlatformFromAllSeeds(PlatformId::PC);
        EXPECT_EQ(Flags(), (std::vector<VQ::u32>{ 0x80000002u, 1u }));
        ASSERT_EQ(m_trace.Warnings().size(), 1u);
        EXPECT_NE(m_trace.Warnings()[0].find("Cannot remove platform ( pc ) from Seed"), std::string::npos);
    }

    TEST_F(AssetSeedManagerTest, IndexFlagsAndReadableNames)
    {
        m_manager.AddSeedAsset(ProductId("a"), Pc, "a");
        // With one seed only index 0 is valid, so these two lie just outside the range on either
        // side.
        for (const int index : { -1, 1 })
        {
            const auto outcome = m_manager.SetSeedPlatformFlags(index, Linux);
            ASSERT_FALSE(outcome.IsSuccess());
            EXPECT_EQ(outcome.GetError(), "Index is out of range");
        }
        struct Case
        {
            PlatformFlags m_flags;
            std::string m_names;
        };
        // The text can say less than the flags: Provo is left out and Platform_ALL reads as
        // nothing. It is for display and cannot be turned back into flags.
        const Case cases[] = { { PlatformFlags::Platform_ALL, "" }, { Pc | Provo, "pc" }, { Pc | Linux | PlatformFlags::Platform_SERVER, "pc, linux, server" } };
        for (const Case& c : cases)
        {
            ASSERT_TRUE(m_manager.SetSeedPlatformFlags(0, c.m_flags).IsSuccess());
            EXPECT_EQ(m_manager.GetReadablePlatformList(m_manager.GetAssetSeedList()[0]).c_str(), c.m_names);
        }
    }

    TEST_F(AssetSeedManagerTest, KeysResolveAsIdThenCatalogPathThenPathHint)
    {
        m_manager.AddSeedAsset(ProductId("hinted"), Pc, "Robots/Hinted.usdc");
        const VQ::Uuid guid = VQ::Uuid::CreateName("k");
        // A key in the form of guid and sub id is accepted as it stands, although no catalog or
        // seed holds this guid.
        EXPECT_EQ(m_manager.GetAssetIdByAssetKey(VQStd::string(guid.ToString<VQStd::string>().c_str()) + ":7", Pc), VQ::Data::AssetId(guid, 7));
        EXPECT_EQ(m_manager.GetAssetIdByAssetKey("robots/arm.usdc", Pc), ProductId("robots/arm.usdc"));
        // Neither catalog lists this path, so the lookup falls through to the hints of the seeds,
        // which match without regard to case.
        EXPECT_EQ(m_manager.GetAssetIdByAssetKey("robots/hinted.USDC", Pc), ProductId("hinted"));
        EXPECT_FALSE(m_manager.GetAssetIdByAssetKey("unknown", Pc).IsValid());
    }

    TEST_F(AssetSeedManagerTest, SeedFilesRoundTripAndMerge)
    {
        m_manager.AddSeedAsset(ProductId("robots/arm.usdc"), Pc | Linux, "robots/arm.usdc", "memory only");
        m_manager.AddSeedAsset(ProductId("robots/hand.usdc"), Pc, "robots/hand.usdc");
        // The extension check ignores case, in Save as well as in Load.
        const std::string path = File("lists/robots.SEED");
        ASSERT_TRUE(m_manager.Save(path));
        const std::string text = ReadFile(path);
        EXPECT_NE(text.find("\"JsonSerialization\""), std::string::npos);
        EXPECT_NE(text.find("\"pathHint\": \"robots/hand.usdc\""), std::string::npos);
        // The seed list path tells where a seed was loaded from; it belongs to the list in memory
        // and is not written out.
        EXPECT_EQ(text.find("memory only"), std::string::npos);

        AssetSeedManager loaded;
        // This seed starts with linux, 2. Loading merges the pc bit from the file, 2 | 1 = 3, and
        // leaves the seed at index 0, while the seed known only to the file is appended.
        loaded.AddSeedAsset(ProductId("robots/hand.usdc"), Linux, "robots/hand.usdc");
        ASSERT_TRUE(loaded.Load(path));
        ASSERT_EQ(loaded.GetAssetSeedList().size(), 2u);
        EXPECT_EQ(loaded.GetAssetSeedList()[0].m_assetId, ProductId("robots/hand.usdc"));
        EXPECT_EQ(loaded.GetAssetSeedList()[0].m_platformFlags, 3u);
        EXPECT_EQ(loaded.GetAssetSeedList()[0].m_seedListPath, ""); // the seed was there before
        EXPECT_EQ(loaded.GetAssetSeedList()[1].m_seedListPath, path);

        AssetSeedManager twice;
        ASSERT_TRUE(twice.Load(path));
        m_trace.SetTraceLogLevel(3);
        m_trace.Clear();
        ASSERT_TRUE(twice.Load(path));
        EXPECT_EQ(m_trace.Printfs().size(), 2u); // both already present
        EXPECT_EQ(twice.GetAssetSeedList().size(), 2u);
    }

    TEST_F(AssetSeedManagerTest, AnEmptySeedListIsSavedAndLoaded)
    {
        const std::string path = File("empty.seed");
        // Save has to write a whole document even for no seeds, because Load refuses a file
        // without content.
        ASSERT_TRUE(m_manager.Save(path));
        AssetSeedManager loaded;
        EXPECT_TRUE(loaded.Load(path));
        EXPECT_TRUE(loaded.GetAssetSeedList().empty());
    }

    TEST_F(AssetSeedManagerTest, OlderXmlSeedFilesAreRead)
    {
        AssetSeedManager::SeedList seeds{ VqFramework::SeedInfo(ProductId("robots/arm.usdc"), Linux, "robots/arm.usdc") };
        const std::string path = File("old.seed");
        // Written through the serializer, since Save produces JSON. Load has to tell the two
        // formats apart by content, as both use the same extension.
        ASSERT_TRUE(VQ::Utils::SaveObjectToFile(
            path.c_str(), VQ::DataStream::StreamXml, &seeds, VQ::VqTypeInfo<AssetSeedManager::SeedList>::Uuid(), &m_application.Serialize()));
        ASSERT_TRUE(m_manager.Load(path));
        ASSERT_EQ(m_manager.GetAssetSeedList().size(), 1u);
        EXPECT_EQ(m_manager.GetAssetSeedList()[0].m_assetId, ProductId("robots/arm.usdc"));
        EXPECT_EQ(m_manager.GetAssetSeedList()[0].m_platformFlags, 2u);
    }

    TEST_F(AssetSeedManagerTest, BadSeedFilesLeaveTheListAsItWas)
    {
        // A seed that is there beforehand shows that a failed load neither clears the list nor
        // adds to it.
        m_manager.AddSeedAsset(ProductId("a"), Pc, "a");
        struct Case
        {
            std::string m_name;
            std::string m_text;
        };
        // The texts fail at different stages: no content, XML cut short, a leading "<" without XML
        // behind it, JSON cut short, data of the wrong shape, a root that is no object, and a
        // field of the wrong type.
        const Case cases[] = {
            { "empty.seed", "" },
            { "xml.seed", "<ObjectStream version=\"3\"><Class name=" },
            { "notxml.seed", "<<<<" },
            { "truncated.seed", "{\"Type\": \"JsonSerialization\", \"ClassData\": [" },
            { "wrongtype.seed", "{\"Type\": \"JsonSerialization\", \"Version\": 1, \"ClassName\": \"x\", \"ClassData\": {\"a\": 1}}" },
            { "array.seed", "[1, 2, 3]" },
            { "badfield.seed", "{\"Type\": \"JsonSerialization\", \"Version\": 1, \"ClassData\": [{\"platformFlags\": \"many\"}]}" },
        };
        for (const Case& c : cases)
        {
            EXPECT_FALSE(m_manager.Load(WriteFile(c.m_name, c.m_text))) << c.m_name;
            ASSERT_EQ(m_manager.GetAssetSeedList().size(), 1u) << c.m_name;
        }
        EXPECT_FALSE(m_manager.Load(File("missing.seed")));

        m_trace.Clear();
        // The file does not exist either, but the message is about the extension, so that check
        // comes first in both directions.
        EXPECT_FALSE(m_manager.Save(File("robots.seeds")));
        EXPECT_FALSE(m_manager.Load(File("robots.seeds")));
        const std::string expected = "AssetSeedManager: Invalid Seed List file path ( " + File("robots.seeds") +
            " ). Invalid file extension, Seed List files can only have ( .seed ) extension.\n";
        EXPECT_EQ(m_trace.Errors(), (std::vector<std::string>{ expected, expected }));
    }

    TEST_F(AssetSeedManagerTest, AFifoNamedAsASeedFileIsRefusedWithoutWaiting)
    {
        m_manager.AddSeedAsset(ProductId("a"), Pc, "a");
        // Opening a fifo normally blocks until its other end is opened, so both calls must notice
        // what kind of file it is instead of simply opening the path.
        EXPECT_FALSE(VqTest::ReadBesideFifo(File("load.seed").c_str(), [&] { return m_manager.Load(File("load.seed")); }));
        EXPECT_FALSE(VqTest::ReadBesideFifo(File("save.seed").c_str(), [&] { return m_manager.Save(File("save.seed")); }));
        EXPECT_EQ(m_manager.GetAssetSeedList().size(), 1u);
    }

    TEST_F(AssetSeedManagerTest, ReadOnlySeedFilesAreNotOverwritten)
    {
        const std::string path = WriteFile("locked.seed", "old");
        // Lives to the end of the test, so the file still counts as read-only when Save is called.
        VqTest::ReadOnlyFileIO readOnly(path);
        m_manager.AddSeedAsset(ProductId("a"), Pc, "a");
        EXPECT_FALSE(m_manager.Save(path));
        // The old content survives only if the check comes before the file is opened for writing,
        // since that would truncate it.
        EXPECT_EQ(ReadFile(path), "old");
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ "AssetSeedManager: Unable to save seed file (" + path + "): file is marked Read-Only.\n" });
    }
} // namespace
