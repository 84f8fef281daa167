/*
 * Tests how seeds are expanded into the list of assets they need on a platform, and how that list
 * is hashed, saved and loaded. The fixture writes small dependency catalogs, a test adds seeds
 * with platform flags, and the manager walks from each seed through its dependencies. File-based
 * tests also put products into a cache folder, then compare the resulting list and the exact
 * messages caught by m_trace. Loading and saving are tried with wrong, damaged, read-only and FIFO
 * paths, which must be refused without harm to existing files.
 */
#include "SeedManagerFixture.h"

#include <Tests/Support/ReadBesideFifo.h>

#include <gtest/gtest.h>

namespace
{
    using namespace VqToolsFramework;
    using VqTest::ProductId;

    class AssetListTest : public VqTest::SeedManagerTest
    {
    protected:
        // The order matters: the base class prepares the test's surroundings, then the catalogs
        // are written, and the catalog manager is created last, when they are in place.
        void SetUp() override
        {
            SeedManagerTest::SetUp();
            // a -> b -> c, d -> b, e alone; linux knows a and b only.
            WriteCatalog("pc", { "a.bin", "b.bin", "c.bin", "d.bin", "e.bin" }, { { "a.bin", "b.bin" }, { "b.bin", "c.bin" }, { "d.bin", "b.bin" } });
            WriteCatalog("linux", { "a.bin", "b.bin" }, { { "a.bin", "b.bin" } });
            m_catalogs = std::make_unique<PlatformAddressedAssetCatalogManager>();
        }
        void TearDown() override
        {
            // Released before the base class takes down what SetUp built on.
            m_catalogs.reset();
            SeedManagerTest::TearDown();
        }

        void Seed(const char* name, PlatformFlags flags) { m_manager.AddSeedAsset(ProductId(name), flags, name); }

        // Reduces a walk to its paths, in the order found. An entry with an invalid id becomes
        // "<null>", so tests can see both that it exists and where it stands.
        std::vector<std::string> Walk(PlatformId platform, const AssetSeedManager::ExclusionList& exclusions = {},
            const AssetSeedManager::WildcardPatterns& patterns = {}) const
        {
            std::vector<std::string> paths;
            for (const VQ::Data::AssetInfo& info : m_manager.GetDependenciesInfo(platform, exclusions, nullptr, patterns))
            {
                paths.push_back(info.m_assetId.IsValid() ? info.m_relativePath.c_str() : "<null>");
            }
            return paths;
        }

        // A pointer, because the object has to be created after the catalogs are written and
        // destroyed before the base TearDown; a plain member would be built before SetUp and
        // outlive TearDown.
        std::unique_ptr<PlatformAddressedAssetCatalogManager> m_catalogs;
        AssetSeedManager m_manager;
    };

    TEST_F(AssetListTest, WalksEachSeedOnItsPlatformsAndListsEveryAssetOnce)
    {
        Seed("d.bin", Pc);
        Seed("a.bin", PlatformFlags::Platform_ALL);
        Seed("b.bin", Pc | Linux);
        Seed("e.bin", Linux);
        // Seeds are taken in the order added, each followed by its dependencies: d.bin brings
        // b.bin and c.bin, then a.bin adds only itself. The seed b.bin is already listed, and
        // e.bin is no seed on this platform.
        EXPECT_EQ(Walk(PlatformId::PC), (std::vector<std::string>{ "d.bin", "b.bin", "c.bin", "a.bin" }));
        // The linux catalog has no c.bin, so b.bin ends the chain. The seed e.bin is unknown there
        // and leaves the null entry.
        EXPECT_EQ(Walk(PlatformId::LINUX_ID), (std::vector<std::string>{ "a.bin", "b.bin", "<null>" }));
    }

    TEST_F(AssetListTest, ExcludedSeedsLeaveTheirDependenciesOut)
    {
        Seed("a.bin", Pc);
        Seed("e.bin", Pc);
        // With a.bin excluded the walk never enters it, so b.bin and c.bin are not reached either.
        EXPECT_EQ(Walk(PlatformId::PC, { ProductId("a.bin") }), std::vector<std::string>{ "e.bin" });
        EXPECT_EQ(Walk(PlatformId::PC, {}, { "a.*" }), std::vector<std::string>{ "e.bin" });
        // An exclusion also applies to an asset that is merely a dependency; here it removes c.bin
        // and keeps what leads to it.
        EXPECT_EQ(Walk(PlatformId::PC, { ProductId("c.bin") }), (std::vector<std::string>{ "a.bin", "b.bin", "e.bin" }));
    }

    TEST_F(AssetListTest, UnknownSeedsAreReportedAndOnlyTheFirstIsKeptAsANullEntry)
    {
        Seed("x.bin", Pc);
        Seed("y.bin", Pc);
        // Drops whatever was reported while seeding, so the count below belongs to the walk.
        m_trace.Clear();
        EXPECT_EQ(Walk(PlatformId::PC), std::vector<std::string>{ "<null>" });
        EXPECT_EQ(m_trace.Errors().size(), 2u);
        EXPECT_TRUE(Walk(PlatformId::PROVO).empty()); // no catalog file: nothing, silently
    }

    TEST_F(AssetListTest, ListsCachedFilesWithTheirHashesAndLeavesMissingOnesOut)
    {
        Seed("a.bin", Pc);
        // The walk yields a.bin, b.bin and c.bin, but c.bin gets no file, which is what the
        // warning below is about.
        WriteFile("Cache/pc/a.bin", "abc");
        WriteFile("Cache/pc/b.bin", "");
        m_fileIO.SetAlias("@products@", File("Cache/pc").c_str());
        m_trace.Clear();
        AssetFileDebugInfoList debug;
        const AssetFileInfoList list = m_manager.GetDependencyList(PlatformId::PC, {}, &debug, {});
        ASSERT_EQ(list.m_fileInfoList.size(), 2u);
        EXPECT_EQ(list.m_fileInfoList[0].m_assetRelativePath, "a.bin");
        // The SHA-1 digest of "abc", held as five 32-bit words.
        EXPECT_EQ(list.m_fileInfoList[0].m_hash, (AssetFileInfo::Hash{ 0xa9993e36, 0x4706816a, 0xba3e2571, 0x7850c26c, 0x9cd0d89d }));
        EXPECT_EQ(list.m_fileInfoList[0].m_modificationTime, m_fileIO.ModificationTime(File("Cache/pc/a.bin").c_str()));
        // Without this check the comparison above would also pass if both times were 0.
        EXPECT_NE(list.m_fileInfoList[0].m_modificationTime, 0u);
        // b.bin stays in the list with a zeroed hash, so a zero hash does not mark a missing file.
        EXPECT_EQ(list.m_fileInfoList[1].m_hash, (AssetFileInfo::Hash{}));
        EXPECT_EQ(m_trace.Warnings(), std::vector<std::string>{ "AssetSeedManager: Asset ( " + File("Cache/pc/c.bin") + " ) does not exist in the cache folder.\n" });
        EXPECT_EQ(debug.m_fileDebugInfoList[ProductId("a.bin")].m_fileSize, 3u);
        // References are stored backwards: a.bin depends on b.bin, so b.bin names a.bin.
        EXPECT_EQ(debug.m_fileDebugInfoList[ProductId("b.bin")].m_filesThatReferenceMe, (VQStd::set<VQ::Data::AssetId>{ ProductId("a.bin") }));
    }

    TEST_F(AssetListTest, SavesOnePlatformAtATimeAndLoadsItBack)
    {
        Seed("e.bin", Pc | Linux);
        WriteFile("Cache/pc/e.bin", "e");
        // The mixed-case extension is deliberate input: saving and loading must both accept it.
        const std::string listPath = File("out/robots.AssetList");
        const std::string debugPath = File("out/robots.assetlistdebug");
        // Both values cover more than one platform, and a list describes the products of just one.
        for (const PlatformFlags flags : { Pc | Linux, PlatformFlags::Platform_ALL })
        {
            m_trace.Clear();
            EXPECT_FALSE(m_manager.SaveAssetFileInfo(listPath, flags, {}));
            EXPECT_EQ(m_trace.Warnings(), std::vector<std::string>{ "AssetSeedManager: AssetSeedManager::SaveAssetFileInfo can only operate on one platform at a time.\n" });
        }
        ASSERT_TRUE(m_manager.SaveAssetFileInfo(listPath, Pc, {}, debugPath));
        EXPECT_NE(ReadFile(debugPath).find("humanReadableString"), std::string::npos);
        const auto loaded = AssetSeedManager::LoadAssetFileInfo(listPath);
        ASSERT_TRUE(loaded.IsSuccess());
        ASSERT_EQ(loaded.GetValue().m_fileInfoList.size(), 1u);
        EXPECT_EQ(loaded.GetValue().m_fileInfoList[0].m_assetId, ProductId("e.bin"));
        EXPECT_EQ(loaded.GetValue().m_fileInfoList[0].m_hash[0], 0x58e6b3a4u); // SHA-1("e") begins 58e6b3a4

        // Linux has no e.bin in its cache: the list comes out empty and nothing is written.
        m_trace.Clear();
        // The debug file must not appear either, so the empty list has to be noticed before the
        // first of the two files is written.
        EXPECT_FALSE(m_manager.SaveAssetFileInfo(File("out/linux.assetlist"), Linux, {}, File("out/linux.assetlistdebug")));
        EXPECT_FALSE(std::filesystem::exists(File("out/linux.assetlist")));
        EXPECT_FALSE(std::filesystem::exists(File("out/linux.assetlistdebug")));
        // Only the last warning is compared, because the missing e.bin may be reported before it.
        EXPECT_EQ(m_trace.Warnings().back(), "AssetFileInfoList: Unable to save Asset List file (" + File("out/linux.assetlist") + "): list is empty.\n");
    }

    TEST_F(AssetListTest, BadAssetListFilesAreRefusedWithTheirReason)
    {
        struct Case
        {
            std::string m_name;
            std::string m_bytes; //!< empty: no file
            std::string m_error;
        };
        // Each m_error needs one "%s", which the loop replaces with the path; without it, replace
        // would throw. The binary case gives its length, 6, because the literal starts with a NUL
        // and would otherwise be an empty string, which here means that no file is written.
        const Case cases[] = {
            { "a.assetlists", "", "Invalid Asset List file path ( %s ). Invalid file extension, Asset List files can only have ( .assetlist ) extension.\n" },
            { "missing.assetlist", "", "Unable to load Asset List file ( %s ): file does not exist." },
            { "garbage.assetlist", "not an object stream", "Unable to load Asset List file ( %s )." },
            { "truncated.assetlist", "<ObjectStream version=\"3\">\n<Class name=\"AssetFileInfoList\"", "Unable to load Asset List file ( %s )." },
            { "binary.assetlist", std::string("\x00\x00\x00\x03\xff\xff", 6), "Unable to load Asset List file ( %s )." },
        };
        for (const Case& c : cases)
        {
            const std::string path = c.m_bytes.empty() ? File(c.m_name) : WriteFile(c.m_name, c.m_bytes);
            const auto loaded = AssetSeedManager::LoadAssetFileInfo(path);
            ASSERT_FALSE(loaded.IsSuccess()) << c.m_name;
            std::string expected = c.m_error;
            expected.replace(expected.find("%s"), 2, path);
            EXPECT_EQ(loaded.GetError().c_str(), expected) << c.m_name;
        }
        EXPECT_TRUE(AssetFileInfoList::ValidateAssetListFileExtension("x.AssetList").IsSuccess());
        // The check looks at how the name ends, so the dot is not required.
        EXPECT_TRUE(AssetFileInfoList::ValidateAssetListFileExtension("xassetlist").IsSuccess());
    }

    TEST_F(AssetListTest, ReadOnlyAssetListsAreNotOverwritten)
    {
        const std::string path = WriteFile("locked.assetlist", "old");
        VqTest::ReadOnlyFileIO readOnly(path);
        AssetFileInfoList list;
        // The list needs an entry, since an empty one is refused for that reason and the read-only
        // check would go untested.
        list.m_fileInfoList.emplace_back(ProductId("a.bin"), "a.bin", 1, AssetFileInfo::Hash{});
        EXPECT_FALSE(AssetFileInfoList::Save(list, path));
        EXPECT_EQ(ReadFile(path), "old");
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ "AssetFileInfoList: Unable to save Asset List file (" + path + "): file is marked Read-Only.\n" });
    }

    // Opening a FIFO normally blocks until the other end is opened, so a load or save that opened
    // the path without checking its kind could hang.
    TEST_F(AssetListTest, AFifoNamedAsAnAssetListIsRefusedWithoutWaiting)
    {
        AssetFileInfoList list;
        list.m_fileInfoList.emplace_back(ProductId("a.bin"), "a.bin", 1, AssetFileInfo::Hash{});
        EXPECT_FALSE(VqTest::ReadBesideFifo(File("load.assetlist"), [&] { return AssetSeedManager::LoadAssetFileInfo(File("load.assetlist")).IsSuccess(); }));
        EXPECT_FALSE(VqTest::ReadBesideFifo(File("save.assetlist"), [&] { return AssetFileInfoList::Save(list, File("save.assetlist")); }));
    }

    // A product that can't be read costs only its own entry. Dependencies come from the catalog
    // and not from the file, so b.bin is still reached through a.bin.
    TEST_F(AssetListTest, ACachedProductThatIsAFifoIsLeftOutWithoutWaiting)
    {
        Seed("a.bin", Pc);
        WriteFile("Cache/pc/b.bin", "b");
        m_fileIO.SetAlias("@products@", File("Cache/pc").c_str());
        m_trace.Clear();
        const AssetFileInfoList list =
            VqTest::ReadBesideFifo(File("Cache/pc/a.bin"), [&] { return m_manager.GetDependencyList(PlatformId::PC, {}, nullptr, {}); });
        ASSERT_EQ(list.m_fileInfoList.size(), 1u);
        EXPECT_EQ(list.m_fileInfoList[0].m_assetRelativePath, "b.bin");
        ASSERT_FALSE(m_trace.Warnings().empty());
        // Compares the first warning only, since c.bin has no file in the cache either and can add
        // another.
        EXPECT_EQ(m_trace.Warnings().front(), "AssetSeedManager: Failed to open asset ( " + File("Cache/pc/a.bin") + " ).\n");
    }
} // namespace
