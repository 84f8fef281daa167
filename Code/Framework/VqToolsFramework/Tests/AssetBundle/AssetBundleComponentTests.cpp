/*
 * Builds asset bundles from products in a temporary pc cache and checks the result on disk: which
 * bundle files appear, which entries each archive holds, and which companions the manifest names.
 * The fixture brings up the archive component before the bundle component, because bundle work
 * travels over ArchiveCommandsBus to whichever handler is connected. A build test first calls
 * Products, which writes the files, the pc catalog and the list to pack, then starts the build and
 * reads the archives back through the same bus. Reported errors and warnings are compared through
 * m_trace, so the wording of the messages is part of what is fixed here. Tests clear m_trace just
 * before the call whose messages they check.
 */
#include "Asset/SeedManagerFixture.h"

#include <Archive/ZipTestImage.h>
#include <Tests/Support/BoundedFileSize.h>
#include <Tests/Support/ReadBesideFifo.h>

#include <VqToolsFramework/Archive/ArchiveComponent.h>
#include <VqToolsFramework/AssetBundle/AssetBundleComponent.h>

#include <VqFramework/Archive/Archive.h>
#include <VqFramework/Asset/AssetBundleManifest.h>

#include <VqCore/Interface/Interface.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>

#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <optional>
#include <random>

namespace
{
    using namespace VqToolsFramework;
    using VqTest::ProductId;

    // Two make 900000 bytes, which leaves room below 1048576 for the catalog, the manifest and the
    // archive's own records; three make 1350000.
    constexpr std::size_t LargeFile = 450000; // two fit into a bundle of 1 MiB, three do not

    class AssetBundleComponentTest : public VqTest::SeedManagerTest
    {
    protected:
        // The order matters: the base fixture first, then the reflected manifest type and the
        // settings, then the archive interface, and the two components last because they work on
        // top of all of it.
        void SetUp() override
        {
            SeedManagerTest::SetUp();
            // The manifest is reflected into both serialize contexts, that of the application and
            // that of m_context; one test also saves a manifest by hand through the application's.
            VqFramework::AssetBundleManifest::ReflectSerialize(&m_application.Serialize());
            VqFramework::AssetBundleManifest::ReflectSerialize(&m_context.Get());
            // Relative bundle and list paths resolve against this folder, so "out/game.pak" is
            // looked for at engine/out/game.pak in the tests.
            m_settings->Set("/ZENO/Runtime/FilePaths/EngineRootFolder", File("engine"));
            VQ::Interface<VQ::IO::IArchive>::Register(&m_archive);
            // The archive component works on the direct file IO, which an earlier test may have cleared.
            VQ::IO::FileIOBase::SetDirectInstance(&m_fileIO);
            m_archiveComponent.Activate();
            m_component.Activate();
        }
        // Undoes SetUp in reverse, so neither component is active once the file IO and the archive
        // interface are withdrawn.
        void TearDown() override
        {
            m_component.Deactivate();
            m_archiveComponent.Deactivate();
            VQ::IO::FileIOBase::SetDirectInstance(nullptr);
            VQ::Interface<VQ::IO::IArchive>::Unregister(&m_archive);
            // The fixture's members are destroyed only after TearDown has returned, so the catalog
            // manager is released by hand while the base fixture is still up.
            m_catalogs.reset();
            SeedManagerTest::TearDown();
        }

        //! Products in the pc cache, of the given sizes (random bytes, so that the archive cannot shrink them), and the pc catalog.
        AssetFileInfoList Products(std::initializer_list<std::pair<const char*, std::size_t>> products)
        {
            std::vector<const char*> names;
            AssetFileInfoList list;
            // The fixed seed gives the same bytes on each run, and a repeated call with the same
            // products writes identical files.
            std::mt19937 random(7);
            for (const auto& [name, size] : products)
            {
                std::string bytes(size, '\0');
                for (char& byte : bytes)
                {
                    byte = static_cast<char>(random());
                }
                WriteFile(std::string("Cache/pc/") + name, bytes);
                names.push_back(name);
                // The list keeps the caller's order. The splitting tests depend on it, since
                // products fill the bundles in that order.
                list.m_fileInfoList.emplace_back(ProductId(name), name, 0, AssetFileInfo::Hash{});
            }
            // Assigning a new manager directly would construct it while the old one still lives.
            // Dropping the old one first avoids two at once, and the new one is made only after
            // the catalog file has been saved.
            m_catalogs.reset();
            VqFramework::AssetRegistry registry;
            // The catalog holds just the products of this call, while product files from earlier
            // calls stay in the cache folder. A test that calls Products twice therefore gets a
            // fresh catalog but not an empty cache.
            for (const char* name : names)
            {
                registry.RegisterAsset(ProductId(name), VqTest::ProductInfo(name));
            }
            // With an empty product list no file has been written, so the folder may not exist yet
            // when the catalog is saved.
            std::filesystem::create_directories(File("Cache/pc"));
            EXPECT_TRUE(VqFramework::AssetCatalog::SaveCatalog(File("Cache/pc/assetcatalog.xml").c_str(), &registry));
            m_catalogs = std::make_unique<PlatformAddressedAssetCatalogManager>();
            return list;
        }

        // The limit of 1 means 1 MiB, or 1048576 bytes. Tests that need another platform, limit or
        // list path change the returned copy.
        AssetBundleSettings Settings(const char* bundle = "out/game.pak") const
        {
            AssetBundleSettings settings;
            settings.m_platform = "pc";
            settings.m_bundleFilePath = bundle;
            settings.m_maxBundleSizeInMB = 1;
            return settings;
        }

        // Sorted, so the expectations do not depend on the order inside the archive. The
        // comparison is by byte value, which puts "DeltaCatalog.xml" ahead of names in lower case.
        std::vector<std::string> Entries(const std::string& archive)
        {
            VQStd::vector<VQStd::string> entries;
            bool listed = false;
            ArchiveCommandsBus::BroadcastResult(listed, &ArchiveCommands::ListFilesInArchive, VQStd::string(archive.c_str()), entries);
            std::vector<std::string> result(entries.begin(), entries.end());
            std::sort(result.begin(), result.end());
            return result;
        }

        // A bundle without a readable manifest yields a placeholder name instead of an empty list;
        // otherwise a check that there are no dependents would also pass when the manifest is
        // missing. The names keep the order they have in the manifest.
        std::vector<std::string> Dependents(const std::string& bundle)
        {
            const auto manifest = AssetBundleComponent::GetManifestFromBundle(bundle.c_str());
            EXPECT_TRUE(manifest) << bundle;
            return manifest ? std::vector<std::string>(manifest->m_dependentBundleNames.begin(), manifest->m_dependentBundleNames.end())
                            : std::vector<std::string>{ "<no manifest>" };
        }

        // Lists one level and includes folders as well as files, so a leftover scratch folder
        // shows up too. The iterator throws if the folder does not exist.
        std::vector<std::string> FilesIn(const std::string& folder) const
        {
            std::vector<std::string> names;
            for (const auto& entry : std::filesystem::directory_iterator(File(folder)))
            {
                names.push_back(entry.path().filename().string());
            }
            std::sort(names.begin(), names.end());
            return names;
        }

        // Filled by the tests that call CreateDeltaCatalog on a finished archive; it is separate
        // from the pc catalog file that Products saves.
        VqFramework::AssetCatalog m_processCatalog{ true };
        // Held by pointer so that Products can replace it after each new catalog file.
        std::unique_ptr<PlatformAddressedAssetCatalogManager> m_catalogs;
        VQ::IO::Archive m_archive;
        ArchiveComponent m_archiveComponent;
        AssetBundleComponent m_component;
    };

    TEST_F(AssetBundleComponentTest, AListThatFitsMakesOneBundleWithCatalogAndManifest)
    {
        // 300 bytes in all stay far below the limit, so no companion is needed. The second name
        // has a folder in it, to show that entries keep their path relative to the platform cache.
        const AssetFileInfoList list = Products({ { "a.bin", 100 }, { "sub/b.bin", 200 } });
        ASSERT_TRUE(m_component.CreateAssetBundleFromList(Settings(), list));
        const std::string bundle = File("engine/out/game.pak");
        EXPECT_EQ(Entries(bundle), (std::vector<std::string>{ "DeltaCatalog.xml", "a.bin", "manifest.xml", "sub/b.bin" }));
        EXPECT_TRUE(Dependents(bundle).empty());
        EXPECT_EQ(FilesIn("engine/out"), std::vector<std::string>{ "game.pak" }); // no working or scratch files left
    }

    TEST_F(AssetBundleComponentTest, ProductsBeyondTheLimitGoToNumberedCompanions)
    {
        const AssetFileInfoList list =
            Products({ { "a", LargeFile }, { "b", LargeFile }, { "c", LargeFile }, { "d", LargeFile }, { "e", LargeFile } });
        // a and b fill 900000 bytes and c would make 1350000, so c opens the first companion; c
        // and d fill that one, and e opens the second. The main bundle has no number and
        // companions count from 1.
        ASSERT_TRUE(m_component.CreateAssetBundleFromList(Settings(), list));
        EXPECT_EQ(FilesIn("engine/out"), (std::vector<std::string>{ "game.pak", "game__1.pak", "game__2.pak" }));
        EXPECT_EQ(Entries(File("engine/out/game.pak")), (std::vector<std::string>{ "DeltaCatalog.xml", "a", "b", "manifest.xml" }));
        EXPECT_EQ(Entries(File("engine/out/game__1.pak")), (std::vector<std::string>{ "DeltaCatalog.xml", "c", "d", "manifest.xml" }));
        EXPECT_EQ(Entries(File("engine/out/game__2.pak")), (std::vector<std::string>{ "DeltaCatalog.xml", "e", "manifest.xml" }));
        // Only the main bundle's manifest names the companions; the first companion's own manifest
        // names none.
        EXPECT_EQ(Dependents(File("engine/out/game.pak")), (std::vector<std::string>{ "game__1.pak", "game__2.pak" }));
        EXPECT_TRUE(Dependents(File("engine/out/game__1.pak")).empty());

        // A rebuild replaces the bundle and its companions.
        ASSERT_TRUE(m_component.CreateAssetBundleFromList(Settings(), Products({ { "a", 10 } })));
        // The 10 bytes fit into the main bundle, so both companions of the five-product build have
        // to be gone and not merely unlisted.
        EXPECT_EQ(FilesIn("engine/out"), std::vector<std::string>{ "game.pak" });
    }

    TEST_F(AssetBundleComponentTest, LimitsTooLargeToCountInBytesMeanNoLimitRatherThanASmallOne)
    {
        // 2^44 MiB shifted into bytes wraps to 0 and 2^44 + 1 MiB to 1 MiB.
        for (const VQ::u64 limit : { VQ::u64{ 1 } << 44, (VQ::u64{ 1 } << 44) + 1, std::numeric_limits<VQ::u64>::max() })
        {
            SCOPED_TRACE(limit);
            // 1350000 bytes in total: enough to split if the limit were taken as 1 MiB, and with a
            // limit of 0 each product would count as oversized.
            const AssetFileInfoList list = Products({ { "a", LargeFile }, { "b", LargeFile }, { "c", LargeFile } });
            AssetBundleSettings settings = Settings();
            settings.m_maxBundleSizeInMB = limit;
            m_trace.Clear();
            ASSERT_TRUE(m_component.CreateAssetBundleFromList(settings, list));
            EXPECT_EQ(FilesIn("engine/out"), std::vector<std::string>{ "game.pak" });
            EXPECT_EQ(Entries(File("engine/out/game.pak")), (std::vector<std::string>{ "DeltaCatalog.xml", "a", "b", "c", "manifest.xml" }));
            // Catches a limit that wrapped to a tiny value, because a product larger than the
            // limit is reported as a warning.
            EXPECT_TRUE(m_trace.Warnings().empty());
        }
    }

    TEST_F(AssetBundleComponentTest, StrayWorkingFilesAndOversizedProductsAreStepsAround)
    {
        // There is no game__1.pak, only its working file, yet that is enough to make the build
        // pass over number 1.
        WriteFile("engine/out/game__1.pak_temp", "left by an interrupted build");
        // The order is deliberate: the oversized product comes first, while the main bundle is
        // still empty, and the three after it show that normal splitting resumes.
        const AssetFileInfoList list = Products({ { "huge", 1100000 }, { "a", LargeFile }, { "b", LargeFile }, { "c", LargeFile } });
        m_trace.Clear();
        ASSERT_TRUE(m_component.CreateAssetBundleFromList(Settings(), list));
        // The oversized product closes the empty first bundle and sits alone in the first free companion.
        EXPECT_EQ(FilesIn("engine/out"),
            (std::vector<std::string>{ "game.pak", "game__1.pak_temp", "game__2.pak", "game__3.pak", "game__4.pak" }));
        // A bundle that received no products gets a manifest but no catalog.
        EXPECT_EQ(Entries(File("engine/out/game.pak")), std::vector<std::string>{ "manifest.xml" });
        // huge takes number 2, since number 1 is occupied. a and b go to number 3, and c, which no
        // longer fits beside them, to number 4.
        EXPECT_EQ(Entries(File("engine/out/game__2.pak")), (std::vector<std::string>{ "DeltaCatalog.xml", "huge", "manifest.xml" }));
        EXPECT_EQ(Entries(File("engine/out/game__3.pak")), (std::vector<std::string>{ "DeltaCatalog.xml", "a", "b", "manifest.xml" }));
        EXPECT_EQ(Entries(File("engine/out/game__4.pak")), (std::vector<std::string>{ "DeltaCatalog.xml", "c", "manifest.xml" }));
        EXPECT_EQ(Dependents(File("engine/out/game.pak")), (std::vector<std::string>{ "game__2.pak", "game__3.pak", "game__4.pak" }));
        ASSERT_FALSE(m_trace.Warnings().empty());
        // The limit of 1 from the settings is reported in bytes, as 1048576. Being oversized is a
        // warning, so the build still succeeds.
        EXPECT_EQ(m_trace.Warnings()[0], "AssetBundle: File (huge) size (1100000) is bigger than the max bundle size (1048576).\n");
    }

    TEST_F(AssetBundleComponentTest, AWorkingBundleLeftByAFailedBuildIsNotPackedIntoTheNextOne)
    {
        // The third product opens a companion, so the first bundle's working file holds a and b when the missing
        // product ends the build.
        AssetFileInfoList failing = Products({ { "a", LargeFile }, { "b", LargeFile }, { "c", LargeFile }, { "gone", 10 } });
        // Removed after Products has run, so the list and the catalog still name the product while
        // its file is missing. That makes the build fail partway instead of at the start.
        std::filesystem::remove(File("Cache/pc/gone"));
        ASSERT_FALSE(m_component.CreateAssetBundleFromList(Settings(), failing));
        // Proves the starting point for the second build; without a leftover working file the
        // checks below would show nothing.
        ASSERT_TRUE(std::filesystem::exists(File("engine/out/game.pak_temp")));

        ASSERT_TRUE(m_component.CreateAssetBundleFromList(Settings(), Products({ { "x", 10 } })));
        // a and b, which lay in the old working file, must not appear beside x.
        EXPECT_EQ(Entries(File("engine/out/game.pak")), (std::vector<std::string>{ "DeltaCatalog.xml", "manifest.xml", "x" }));
        EXPECT_TRUE(Dependents(File("engine/out/game.pak")).empty());
    }

    TEST_F(AssetBundleComponentTest, AFailedBuildTakesItsCompanionWorkingFilesAway)
    {
        // c and d reach the first companion's working file when e opens a second one; the missing product then ends
        // the build. Working files left behind push every later build's companions to higher numbers, and once
        // nineteen of them are in the way no build that needs a companion succeeds again.
        AssetFileInfoList failing =
            Products({ { "a", LargeFile }, { "b", LargeFile }, { "c", LargeFile }, { "d", LargeFile }, { "e", LargeFile }, { "gone", 10 } });
        std::filesystem::remove(File("Cache/pc/gone"));
        ASSERT_FALSE(m_component.CreateAssetBundleFromList(Settings(), failing));
        // The first bundle's working file has one name only; the next build removes it before it starts.
        EXPECT_EQ(FilesIn("engine/out"), std::vector<std::string>{ "game.pak_temp" });

        ASSERT_TRUE(m_component.CreateAssetBundleFromList(Settings(), Products({ { "a", LargeFile }, { "b", LargeFile }, { "c", LargeFile } })));
        // c lands in number 1, which shows that the failed build left no working file holding that
        // number.
        EXPECT_EQ(FilesIn("engine/out"), (std::vector<std::string>{ "game.pak", "game__1.pak" }));
    }

    TEST_F(AssetBundleComponentTest, AFolderThatHasTheScratchFoldersNameKeepsItsContent)
    {
        // "game_temp" is where the build of game.pak writes its catalog, list and manifest for a moment.
        WriteFile("engine/out/game_temp/notes.txt", "not the build's");
        WriteFile("engine/out/game_temp/manifest.xml", "not the build's either");
        ASSERT_TRUE(m_component.CreateAssetBundleFromList(Settings(), Products({ { "a", 100 } })));
        EXPECT_EQ(Entries(File("engine/out/game.pak")), (std::vector<std::string>{ "DeltaCatalog.xml", "a", "manifest.xml" }));
        // Dependents parses the manifest inside the bundle, so this also shows that the bundle got
        // the build's manifest and not the plain text lying in the folder.
        EXPECT_TRUE(Dependents(File("engine/out/game.pak")).empty());
        EXPECT_EQ(FilesIn("engine/out"), (std::vector<std::string>{ "game.pak", "game_temp" }));
        // FilesIn throws on a missing folder, so the test stops here with a clear failure if the
        // build has removed it.
        ASSERT_TRUE(std::filesystem::exists(File("engine/out/game_temp")));
        EXPECT_EQ(FilesIn("engine/out/game_temp"), (std::vector<std::string>{ "manifest.xml", "notes.txt" }));
        std::ifstream manifest(File("engine/out/game_temp/manifest.xml"));
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(manifest), {}), "not the build's either");
    }

    TEST_F(AssetBundleComponentTest, OnlyKnownPlatformNamesBuild)
    {
        // The list is valid, which leaves the platform name as the one reason for the builds in
        // the loop to fail.
        const AssetFileInfoList list = Products({ { "a", 10 } });
        // "PC" differs from the accepted "pc" only in case, so the match is case-sensitive.
        for (const char* platform : { "PC", "", "desktop" })
        {
            AssetBundleSettings settings = Settings();
            settings.m_platform = platform;
            m_trace.Clear();
            EXPECT_FALSE(m_component.CreateAssetBundleFromList(settings, list)) << platform;
            // An unknown platform is refused through the return value alone, without any report.
            EXPECT_TRUE(m_trace.Reports().empty()) << platform;
        }
        // An empty list is not an error: it gives a bundle that holds only a manifest.
        ASSERT_TRUE(m_component.CreateAssetBundleFromList(Settings(), AssetFileInfoList()));
        EXPECT_EQ(Entries(File("engine/out/game.pak")), std::vector<std::string>{ "manifest.xml" });

        // Index 0 stands for the main bundle and adds no number; others go before the extension
        // after two underscores. The folder part is dropped in both cases.
        EXPECT_EQ(AssetBundleComponent::CreateAssetBundleFileName("x/y/data.pak", 0), "data.pak");
        EXPECT_EQ(AssetBundleComponent::CreateAssetBundleFileName("x/y/data.pak", 7), "data__7.pak");
    }

    TEST_F(AssetBundleComponentTest, BundlesAreMadeFromTheSettingsAssetList)
    {
        const AssetFileInfoList list = Products({ { "a", 10 } });
        ASSERT_TRUE(AssetFileInfoList::Save(list, File("engine/lists/game_pc.assetlist")));
        AssetBundleSettings settings = Settings();
        // Relative to the engine folder, where the list was saved above. The expected messages
        // below carry the full path even though the setting is relative.
        settings.m_assetFileInfoListPath = "lists/game_pc.assetlist";
        ASSERT_TRUE(m_component.CreateAssetBundle(settings));
        EXPECT_EQ(Entries(File("engine/out/game.pak")), (std::vector<std::string>{ "DeltaCatalog.xml", "a", "manifest.xml" }));

        WriteFile("engine/lists/garbage.assetlist", "garbage");
        struct Case
        {
            std::string m_list;
            std::string m_error;
        };
        // One case for each stage that can stop the load: no path at all, a path without a file,
        // and a file that does not parse.
        const Case cases[] = {
            { "", "AssetBundle: AssetFileInfo List path is empty. \n" },
            { "lists/missing.assetlist", "AssetBundle: AssetFileInfoList file (" + File("engine/lists/missing.assetlist") + ") does not exist. \n" },
            { "lists/garbage.assetlist", "AssetBundle: Failed to deserialize file (" + File("engine/lists/garbage.assetlist") + ").\n" },
        };
        for (const Case& c : cases)
        {
            settings.m_assetFileInfoListPath = c.m_list.c_str();
            m_trace.Clear();
            EXPECT_FALSE(m_component.CreateAssetBundle(settings)) << c.m_list;
            // back() on an empty vector is undefined, so this has to stop the test first. Only the
            // last error is compared, which leaves room for earlier ones reported while the file
            // is parsed.
            ASSERT_FALSE(m_trace.Errors().empty());
            EXPECT_EQ(m_trace.Errors().back(), c.m_error);
        }
    }

    TEST_F(AssetBundleComponentTest, AFifoNamedAsTheSettingsAssetListIsRefusedWithoutWaiting)
    {
        AssetBundleSettings settings = Settings();
        settings.m_assetFileInfoListPath = "lists/fifo.assetlist";
        // The folder must exist before the FIFO can be created in it.
        std::filesystem::create_directories(File("engine/lists"));
        m_trace.Clear();
        // Opening a FIFO for reading normally blocks until something opens it for writing, so a
        // plain open here could hang the build instead of failing it.
        EXPECT_FALSE(VqTest::ReadBesideFifo(File("engine/lists/fifo.assetlist"), [&] { return m_component.CreateAssetBundle(settings); }));
        // The whole error list is compared: exactly one message, with the same wording as for a
        // file that does not parse.
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ "AssetBundle: Failed to deserialize file (" + File("engine/lists/fifo.assetlist") + ").\n" });
    }

    TEST_F(AssetBundleComponentTest, InjectionIsTriedFourTimes)
    {
        // With the archive component deactivated, each attempt to insert the file fails.
        m_archiveComponent.Deactivate();
        m_trace.Clear();
        EXPECT_FALSE(AssetBundleComponent::InjectFile("a.bin", File("x.pak").c_str(), File("").c_str()));
        const std::string retry = "AssetBundle: Failed to insert file (a.bin) into bundle (" + File("x.pak") + "). Retrying.";
        // Four attempts give three messages that announce a retry and a last one that gives up.
        EXPECT_EQ(m_trace.Errors(),
            (std::vector<std::string>{ retry, retry, retry, "AssetBundle: Failed to insert file (a.bin) into bundle (" + File("x.pak") + ") after 4 retries." }));
        // TearDown deactivates the component again, so it has to be active when the test ends.
        m_archiveComponent.Activate();
    }

    //! Passes the archive commands on to the archive component, first ending a file size bound on the list's writer:
    //! the bundle itself is then written whole, so only the list file meets the bound.
    class BoundEndingArchive : public ArchiveCommandsBus::Handler
    {
    public:
        BoundEndingArchive(ArchiveComponent& archive, std::optional<VqTest::ScopedFileSizeBound>& bound)
            : m_archive(archive)
            , m_bound(bound)
        {
            // The component leaves the bus before the wrapper joins; with both connected, a
            // broadcast would run each command twice. The component must outlive the wrapper,
            // which still calls it directly.
            m_archive.ArchiveCommandsBus::Handler::BusDisconnect();
            BusConnect();
        }
        // Restores the bus in reverse, so later commands reach the component itself again.
        ~BoundEndingArchive() override
        {
            BusDisconnect();
            m_archive.ArchiveCommandsBus::Handler::BusConnect();
        }
        std::future<bool> CreateArchive(const VQStd::string& archivePath, const VQStd::string& folder) override
        {
            return Unbound().CreateArchive(archivePath, folder);
        }
        std::future<bool> ExtractArchive(const VQStd::string& archivePath, const VQStd::string& destination) override
        {
            return Unbound().ExtractArchive(archivePath, destination);
        }
        std::future<bool> ExtractFile(const VQStd::string& archivePath, const VQStd::string& file, const VQStd::string& destination) override
        {
            return Unbound().ExtractFile(archivePath, file, destination);
        }
        bool ListFilesInArchive(const VQStd::string& archivePath, VQStd::vector<VQStd::string>& entries) override
        {
            return Unbound().ListFilesInArchive(archivePath, entries);
        }
        std::future<bool> AddFileToArchive(const VQStd::string& archivePath, const VQStd::string& folder, const VQStd::string& file) override
        {
            return Unbound().AddFileToArchive(archivePath, folder, file);
        }
        std::future<bool> AddFilesToArchive(const VQStd::string& archivePath, const VQStd::string& folder, const VQStd::string& listFile) override
        {
            return Unbound().AddFilesToArchive(archivePath, folder, listFile);
        }

    private:
        // Each override fetches the component through here, so the bound ends before any command
        // writes. Resetting an empty optional does nothing, so later commands can pass through as
        // well.
        ArchiveComponent& Unbound()
        {
            m_bound.reset();
            return m_archive;
        }

        ArchiveComponent& m_archive;
        // A reference to the caller's optional, because the test sets the bound only after this
        // object exists.
        std::optional<VqTest::ScopedFileSizeBound>& m_bound;
    };

    TEST_F(AssetBundleComponentTest, AListFileCutShortFailsTheBundleInsteadOfLeavingEntriesOut)
    {
        Products({ { "a.bin", 10 }, { "sub/b.bin", 20 } });
        // Declared outside the inner block because the wrapper keeps a reference to it and must be
        // destroyed first.
        std::optional<VqTest::ScopedFileSizeBound> bound;
        {
            BoundEndingArchive archive(m_archiveComponent, bound);
            // The list "a.bin\nsub/b.bin\n" stops after its first line.
            bound.emplace(6);
            // "a.bin" and its line break take 6 bytes and the whole list 16. The cut falls exactly
            // at the end of a line, so the shortened file still reads as a proper list of one
            // name, and only the failed write can reveal the loss.
            ASSERT_TRUE(bound->Holds());
            m_trace.Clear();
            EXPECT_FALSE(AssetBundleComponent::InjectFiles({ "a.bin", "sub/b.bin" }, File("engine/out/game.pak").c_str(), File("Cache/pc").c_str()));
            // If InjectFiles gives up before it sends an archive command, the wrapper has not
            // ended the bound, so it is ended here before anything else writes a file.
            bound.reset();
        }
        const std::string scratch = File("engine/out/game_temp/ListFile.txt");
        // The stream reports the failed write first, then the component names the list file and
        // the bundle. No further error follows, so the failure is not retried with more messages.
        EXPECT_EQ(m_trace.Errors(), (std::vector<std::string>{ "FileIOStream: Write failed.",
                                      "AssetBundle: Failed to write list file (" + scratch + ") for adding files in the bundle (" + File("engine/out/game.pak") + ").\n" }));
        EXPECT_FALSE(std::filesystem::exists(File("engine/out/game.pak"))) << "no bundle short of an entry";
    }

    TEST_F(AssetBundleComponentTest, AnExistingArchiveGetsACatalogAndAManifestOnce)
    {
        m_fileIO.SetAlias("@products@", File("scratch").c_str());
        std::filesystem::create_directories(File("scratch"));
        Products({ { "a.bin", 10 }, { "b.bin", 20 } });
        Register(m_processCatalog, "a.bin");
        Register(m_processCatalog, "b.bin");
        // The archive is made from this folder, so it holds the two products and neither a catalog
        // nor a manifest.
        WriteFile("plain/a.bin", "a");
        WriteFile("plain/b.bin", "b");
        std::future<bool> created;
        ArchiveCommandsBus::BroadcastResult(created, &ArchiveCommands::CreateArchive, VQStd::string(File("old.pak").c_str()), VQStd::string(File("plain").c_str()));
        // Creation is handed back as a future; get() waits until the archive is complete, before
        // the next call opens it.
        ASSERT_TRUE(created.get());

        // False asks for a catalog only where one is still needed; the calls further down show
        // what it and true do once the archive has one.
        ASSERT_TRUE(m_component.CreateDeltaCatalog(File("old.pak").c_str(), false));
        const std::string catalogEntry = AssetBundleComponent::DeltaCatalogName;
        EXPECT_EQ(Entries(File("old.pak")), (std::vector<std::string>{ catalogEntry, "a.bin", "b.bin", "manifest.xml" }));
        const auto manifest = AssetBundleComponent::GetManifestFromBundle(File("old.pak").c_str());
        ASSERT_TRUE(manifest);
        EXPECT_EQ(manifest->m_catalogName.c_str(), catalogEntry); // an entry of the bundle itself
        EXPECT_EQ(manifest->m_bundleVersion, 3);
        EXPECT_EQ(FilesIn(""), (std::vector<std::string>{ "Cache", "old.pak", "plain", "scratch" })); // no artifacts left
        EXPECT_FALSE(std::filesystem::exists(File("manifest.xml")));

        m_trace.Clear();
        EXPECT_TRUE(m_component.CreateDeltaCatalog(File("old.pak").c_str(), false)); // already has one: left alone
        EXPECT_TRUE(m_trace.Errors().empty());
        EXPECT_TRUE(m_component.CreateDeltaCatalog(File("old.pak").c_str(), true)); // rebuilt under the manifest's name
        EXPECT_TRUE(m_trace.Errors().empty());
        // The entries are the same as before, so the rebuild replaced the catalog and did not add
        // a second one.
        EXPECT_EQ(Entries(File("old.pak")), (std::vector<std::string>{ catalogEntry, "a.bin", "b.bin", "manifest.xml" }));

        m_trace.Clear();
        EXPECT_FALSE(m_component.CreateDeltaCatalog(File("none.pak").c_str(), false));
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ "AssetBundle: Invalid Arg: Source Pak does not exist at \"" + File("none.pak") + "\"." });
        // This file exists, so it passes the check for a missing source and fails only when its
        // entries are read.
        WriteFile("bad.pak", "not an archive");
        m_trace.Clear();
        EXPECT_FALSE(m_component.CreateDeltaCatalog(File("bad.pak").c_str(), false));
        EXPECT_EQ(m_trace.Errors().back(), "AssetBundle: Failed to read archive \"" + File("bad.pak") + "\" for file entries.");
    }

    // A catalog injected by a call whose manifest step then failed stays in the archive. The next call is the one
    // that gives the archive its manifest: the old catalog is no product to list, it is the entry being replaced.
    TEST_F(AssetBundleComponentTest, AnArchiveLeftWithACatalogButNoManifestGetsBothOnTheNextCall)
    {
        m_fileIO.SetAlias("@products@", File("scratch").c_str());
        std::filesystem::create_directories(File("scratch"));
        Products({ { "a.bin", 10 }, { "b.bin", 20 } });
        Register(m_processCatalog, "a.bin");
        Register(m_processCatalog, "b.bin");
        WriteFile("plain/a.bin", "a");
        WriteFile("plain/b.bin", "b");
        VqFramework::AssetRegistry earlier;
        // This catalog knows a.bin but not b.bin, like one made before the archive reached its
        // present content.
        earlier.RegisterAsset(ProductId("a.bin"), VqTest::ProductInfo("a.bin"));
        std::filesystem::create_directories(File("plain"));
        // Saved into the folder that is packed next, so the archive starts out with a catalog
        // entry but no manifest.
        ASSERT_TRUE(VqFramework::AssetCatalog::SaveCatalog(File(std::string("plain/") + AssetBundleComponent::DeltaCatalogName).c_str(), &earlier));
        std::future<bool> created;
        ArchiveCommandsBus::BroadcastResult(created, &ArchiveCommands::CreateArchive, VQStd::string(File("old.pak").c_str()), VQStd::string(File("plain").c_str()));
        ASSERT_TRUE(created.get());

        m_trace.Clear();
        // Even with false the work is done, because an archive without a manifest does not count
        // as finished.
        EXPECT_TRUE(m_component.CreateDeltaCatalog(File("old.pak").c_str(), false));
        // The streamed message is evaluated only when the expectation fails, so front() is not
        // called on an empty vector.
        EXPECT_TRUE(m_trace.Errors().empty()) << m_trace.Errors().front();
        const std::string catalogEntry = AssetBundleComponent::DeltaCatalogName;
        // The catalog name appears once: the old entry was replaced and not doubled.
        EXPECT_EQ(Entries(File("old.pak")), (std::vector<std::string>{ catalogEntry, "a.bin", "b.bin", "manifest.xml" }));
        const auto manifest = AssetBundleComponent::GetManifestFromBundle(File("old.pak").c_str());
        ASSERT_TRUE(manifest);
        EXPECT_EQ(manifest->m_catalogName.c_str(), catalogEntry);
    }

    // The manifest is written beside the archive only for as long as it takes to inject it; a file of
    // that name already in the archive's folder belongs to someone else.
    TEST_F(AssetBundleComponentTest, AManifestFileBesideTheArchiveKeepsItsContent)
    {
        m_fileIO.SetAlias("@products@", File("scratch").c_str());
        std::filesystem::create_directories(File("scratch"));
        Products({ { "a.bin", 10 } });
        Register(m_processCatalog, "a.bin");
        WriteFile("plain/a.bin", "a");
        std::future<bool> created;
        ArchiveCommandsBus::BroadcastResult(created, &ArchiveCommands::CreateArchive, VQStd::string(File("old.pak").c_str()), VQStd::string(File("plain").c_str()));
        ASSERT_TRUE(created.get());
        // Written after the archive was created and outside the packed folder, so it is a loose
        // file beside old.pak and not an entry in it.
        WriteFile("manifest.xml", "the user's own notes");

        ASSERT_TRUE(m_component.CreateDeltaCatalog(File("old.pak").c_str(), false));
        EXPECT_EQ(Entries(File("old.pak")), (std::vector<std::string>{ AssetBundleComponent::DeltaCatalogName, "a.bin", "manifest.xml" }));
        const auto manifest = AssetBundleComponent::GetManifestFromBundle(File("old.pak").c_str());
        ASSERT_TRUE(manifest);
        // The text above is no manifest, so a version read back from the archive shows that the
        // generated one was injected.
        EXPECT_EQ(manifest->m_bundleVersion, 3);
        EXPECT_EQ(ReadFile(File("manifest.xml")), "the user's own notes");
        EXPECT_EQ(FilesIn(""), (std::vector<std::string>{ "Cache", "manifest.xml", "old.pak", "plain", "scratch" }));
    }

    TEST_F(AssetBundleComponentTest, ABuiltBundleGetsItsCatalogRegenerated)
    {
        m_fileIO.SetAlias("@products@", File("scratch").c_str());
        std::filesystem::create_directories(File("scratch"));
        const AssetFileInfoList list = Products({ { "a.bin", 10 } });
        // The product goes into the process catalog as well, because regeneration starts from the
        // archive's entries and is given no list.
        Register(m_processCatalog, "a.bin");
        ASSERT_TRUE(m_component.CreateAssetBundleFromList(Settings(), list));
        m_trace.Clear();
        // The bundle already has both a catalog and a manifest from the build, so true is what
        // makes this call do any work.
        EXPECT_TRUE(m_component.CreateDeltaCatalog(File("engine/out/game.pak").c_str(), true));
        EXPECT_TRUE(m_trace.Errors().empty());
        EXPECT_EQ(Entries(File("engine/out/game.pak")), (std::vector<std::string>{ "DeltaCatalog.xml", "a.bin", "manifest.xml" }));
        EXPECT_EQ(FilesIn("scratch"), std::vector<std::string>{}); // nothing left behind
    }

    TEST_F(AssetBundleComponentTest, NamesInABundlesManifestNeverReachOutsideItsFolder)
    {
        const std::string victim = WriteFile("engine/victim.txt", "kept");
        const std::string companion = WriteFile("engine/out/game__1.pak", "companion");
        VqFramework::AssetBundleManifest manifest;
        // Three kinds of name: a path that climbs out of the folder, an absolute path, and a plain
        // name beside the bundle. Only the last may be acted on.
        manifest.m_dependentBundleNames = { "../victim.txt", victim.c_str(), "game__1.pak" };
        manifest.m_catalogName = "../catalog.xml";
        const std::string stored = File("manifest.xml");
        ASSERT_TRUE(VQ::Utils::SaveObjectToFile(stored.c_str(), VQ::DataStream::StreamXml, &manifest,
            VQ::VqTypeInfo<VqFramework::AssetBundleManifest>::Uuid(), &m_application.Serialize()));
        // The manifest is serialized to a file first and then packed by hand, so the archive
        // carries exactly these names.
        const std::string bundle = WriteFile("engine/out/game.pak", VqTest::BuildZip({ { "manifest.xml", ReadFile(stored) }, { "a.bin", "a" } }));

        m_trace.Clear();
        EXPECT_FALSE(m_component.CreateDeltaCatalog(bundle.c_str(), true)) << "a catalog name that leaves the scratch folder";
        // The two places where "../catalog.xml" would land, seen from a scratch folder inside
        // engine/out and from engine/out itself.
        EXPECT_FALSE(std::filesystem::exists(File("engine/out/catalog.xml")));
        EXPECT_FALSE(std::filesystem::exists(File("engine/catalog.xml")));

        // The names to delete come from the manifest inside the bundle, so the bundle has to have
        // survived the failed call above.
        AssetBundleComponent::DeleteBundleFiles(bundle.c_str());
        EXPECT_EQ(ReadFile(victim), "kept");
        EXPECT_FALSE(std::filesystem::exists(companion)) << "a companion beside the bundle goes";
        const std::vector<std::string> warnings = m_trace.Warnings();
        // Two refusals are expected, for the climbing path and the absolute one. The plain name is
        // deleted without a warning.
        EXPECT_EQ(std::count_if(warnings.begin(), warnings.end(),
                      [](const std::string& warning) { return warning.find("Refused to delete dependent bundle file") != std::string::npos; }),
            2);
    }

    TEST_F(AssetBundleComponentTest, ListEntriesThatLeaveThePlatformCacheAreNotPacked)
    {
        const std::string secret = WriteFile("Cache/secret.bin", "not a product of pc");
        // A product named with a line break: in the list of files to pack it would read as two names.
        WriteFile("Cache/pc/a.bin\n../secret.bin", "harmless");
        struct Case
        {
            std::string m_relativePath;
        };
        // The second path starts inside the cache, but its two steps up from sub end in Cache,
        // beside pc. In the last, the slash makes "a.bin\n.." a folder name, and the file written
        // above really exists there, so it is not refused merely for being missing.
        const Case cases[] = { { "../secret.bin" }, { "sub/../../secret.bin" }, { secret }, { "a.bin\n../secret.bin" } };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_relativePath);
            // Each list starts with a valid product, so one refused path has to fail the whole
            // build rather than be skipped.
            AssetFileInfoList list = Products({ { "a.bin", 10 } });
            list.m_fileInfoList.emplace_back(ProductId("x"), c.m_relativePath.c_str(), 0, AssetFileInfo::Hash{});
            m_trace.Clear();
            EXPECT_FALSE(m_component.CreateAssetBundleFromList(Settings(), list));
            ASSERT_FALSE(m_trace.Errors().empty());
            EXPECT_NE(m_trace.Errors().back().find("Refused the product path"), std::string::npos) << m_trace.Errors().back();
            EXPECT_FALSE(std::filesystem::exists(File("engine/out/game.pak")));
            // The refusal leaves no working file either, so nothing had been packed under that
            // name when it came.
            EXPECT_FALSE(std::filesystem::exists(File("engine/out/game.pak_temp")));
        }
    }

    TEST(AssetBundleEntries, NonAssetEntriesAreLeftOut)
    {
        // This test runs without the fixture, so it brings its own recorder for the messages.
        VqTest::RecordingTrace trace;
        VQStd::vector<VQStd::string> entries{ "a.bin", "out/self.pak", "manifest.xml", "Manifest.XML", "cat.xml", "cat.xml" };
        EXPECT_TRUE(AssetBundleComponent::HasManifest(entries));
        // The manifest name is matched with its exact case.
        EXPECT_FALSE(AssetBundleComponent::HasManifest({ "Manifest.XML" }));
        VqFramework::AssetBundleManifest manifest;
        manifest.m_catalogName = "cat.xml";
        ASSERT_TRUE(AssetBundleComponent::RemoveNonAssetFileEntries(entries, "out/self.pak", &manifest));
        // The bundle's own path, the exact manifest name and one "cat.xml" are gone.
        // "Manifest.XML" stays as an ordinary entry, and so does the second "cat.xml", because the
        // catalog named by the manifest is taken out once and not by every match.
        EXPECT_EQ(entries, (VQStd::vector<VQStd::string>{ "a.bin", "Manifest.XML", "cat.xml" }));
        manifest.m_catalogName = "other.xml";
        // A manifest that names a catalog the entries lack makes the call fail and report the
        // name, instead of returning a list as if nothing were wrong.
        EXPECT_FALSE(AssetBundleComponent::RemoveNonAssetFileEntries(entries, "out/self.pak", &manifest));
        EXPECT_EQ(trace.Errors(), std::vector<std::string>{ "AssetBundle: Asset catalog \"other.xml\" referenced in manifest doesn't exist in bundle \"out/self.pak\"." });
    }
} // namespace
