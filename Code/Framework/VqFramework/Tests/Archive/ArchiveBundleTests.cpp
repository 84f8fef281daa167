/*
 * Builds small zip packs in a temporary folder, opens and closes them through an archive, and
 * checks what the archive announces on its notification bus. A bundle pack carries a manifest
 * naming a catalog and is announced as it opens if both can be read; other packs stay pending
 * until the replay, OnSystemEntityActivated. The fixture supplies the file IO, the serialize
 * context and a recorder connected to the bus, which the tests share through its members. Further
 * tests cover handlers that call back into the archive or destroy it, pack order and access, the
 * scan for level folders, and opening and closing in varied orders.
 */
#include <VqFramework/Archive/Archive.h>
#include <VqFramework/Archive/ArchiveNotifications.h>
#include <VqFramework/Asset/AssetBundleManifest.h>
#include <VqFramework/Asset/AssetRegistry.h>
#include <VqFramework/IO/LocalFileIO.h>

#include <Archive/ZipTestImage.h>
#include <Common/RecordingTrace.h>
#include <Settings/SettingsTempFolder.h>
#include <Tests/Support/Deadline.h>
#include <Tests/Support/LifecycleMatrix.h>
#include <Tests/Support/MessageContext.h>
#include <Tests/Support/ScopedSettingsRegistry.h>

#include <VqCore/Component/ComponentApplicationLifecycle.h>

#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
    // What one OnBundleOpened call passed, copied into strings so that a test can compare it after
    // the call without relying on the lifetime of the arguments.
    struct Announcement
    {
        std::string m_bundle;
        std::string m_catalogName; //!< from the manifest; "-" without one
        std::string m_next;
        // False when the handler was given a null catalog, as happens for a plain pack or a bundle
        // whose catalog is not in the pack.
        bool m_hasCatalog = false;
    };

    // Connected to the bus for its whole lifetime, so it also hears archives a test makes for
    // itself. The lists keep the order of the calls.
    class RecordingNotifications : public VQ::IO::ArchiveNotificationBus::Handler
    {
    public:
        RecordingNotifications() { BusConnect(); }
        ~RecordingNotifications() override { BusDisconnect(); }

        void OnBundleOpened(const char* bundleName, VQStd::shared_ptr<VqFramework::AssetBundleManifest> manifest, const VQ::IO::FixedMaxPath& next,
            VQStd::shared_ptr<VqFramework::AssetRegistry> catalog) override
        {
            m_opened.push_back({ bundleName, manifest ? std::string(manifest->m_catalogName.c_str()) : "-", next.c_str(), catalog != nullptr });
        }
        void OnBundleClosed(const VQ::IO::FixedMaxPath& bundleName) override { m_closed.emplace_back(bundleName.c_str()); }

        std::vector<Announcement> m_opened;
        std::vector<std::string> m_closed;
    };

    // The members are built before SetUp runs, so the archive exists before the file IO is
    // installed; packs may be opened only from the test body on. The archive is declared last and
    // therefore destroyed first, while the recorder and the trace still live.
    class ArchiveBundleTests : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            VQ::IO::FileIOBase::SetDirectInstance(&m_fileIO);
            m_context = std::make_unique<VqFrameworkTest::MessageContext>();
            // Both types must be reflected before a bundle is written or opened: ObjectStream
            // saves them through this context, and the archive needs them to load the manifest and
            // the catalog.
            VqFramework::AssetBundleManifest::ReflectSerialize(&m_context->Get());
            VqFramework::AssetRegistry::ReflectSerialize(&m_context->Get());
        }
        void TearDown() override { VQ::IO::FileIOBase::SetDirectInstance(nullptr); }

        // Serializes the object as XML into memory and returns the bytes as the content of a zip
        // entry. It uses m_context, so it must not be called while a test has reset the context.
        template<class T>
        std::string ObjectStream(const T& object)
        {
            VQStd::vector<VQ::u8> bytes;
            VQ::IO::ByteContainerStream stream(&bytes);
            EXPECT_TRUE(VQ::Utils::SaveObjectToStream(stream, VQ::DataStream::StreamXml, &object, VQ::VqTypeInfo<T>::Uuid(), &m_context->Get()));
            return std::string(bytes.begin(), bytes.end());
        }
        //! A bundle pack whose manifest names the catalog file; the catalog is left out when asked.
        std::string BundlePack(const std::string& name, const std::string& catalogName, bool withCatalog = true)
        {
            // Because the manifest is serialized here, a test that drops the context has to build
            // its bundles first.
            VqFramework::AssetBundleManifest manifest;
            manifest.m_catalogName = catalogName.c_str();
            std::vector<VqTest::Entry> entries{ { VqFramework::AssetBundleManifest::s_manifestFileName, ObjectStream(manifest), VqTest::Codec::Deflate },
                { "models/bundled.txt", "bundled" } };
            // Leaving the catalog out gives a manifest that names a file the pack does not hold,
            // which makes the bundle wait for the replay.
            if (withCatalog)
            {
                entries.push_back({ catalogName, ObjectStream(VqFramework::AssetRegistry()) });
            }
            m_temp.Write("packs/" + name, VqTest::BuildZip(entries));
            return m_temp.Path("packs/" + name);
        }
        // Holds no manifest, so opening it announces nothing until the replay. It needs no
        // serialize context.
        std::string PlainPack(const std::string& name, const std::vector<VqTest::Entry>& entries = { { "plain.txt", "plain" } })
        {
            m_temp.Write("packs/" + name, VqTest::BuildZip(entries));
            return m_temp.Path("packs/" + name);
        }

        VqTest::SettingsTempFolder m_temp;
        VQ::IO::LocalFileIO m_fileIO;
        std::unique_ptr<VqFrameworkTest::MessageContext> m_context;
        VqTest::RecordingTrace m_trace;
        RecordingNotifications m_notifications;
        VQ::IO::Archive m_archive;
    };

    TEST_F(ArchiveBundleTests, ABundleIsAnnouncedWhenItOpens)
    {
        const std::string plain = PlainPack("a.pak");
        const std::string bundle = BundlePack("b.pak", "assetcatalog.xml");
        ASSERT_TRUE(m_archive.OpenPack(plain.c_str()));
        ASSERT_TRUE(m_archive.OpenPack(bundle.c_str()));
        ASSERT_EQ(m_notifications.m_opened.size(), 1u) << "a plain pack waits for the replay";
        EXPECT_EQ(m_notifications.m_opened[0].m_bundle, bundle);
        EXPECT_EQ(m_notifications.m_opened[0].m_catalogName, "assetcatalog.xml");
        EXPECT_EQ(m_notifications.m_opened[0].m_next, plain) << "the pack that stands before it";
        EXPECT_TRUE(m_notifications.m_opened[0].m_hasCatalog);

        // The replay announces the pending plain pack with a null manifest, recorded as "-", and a
        // null catalog. The bundle was announced at its opening and is not repeated, so the count
        // goes from 1 to 2.
        m_archive.OnSystemEntityActivated();
        ASSERT_EQ(m_notifications.m_opened.size(), 2u);
        EXPECT_EQ(m_notifications.m_opened[1].m_bundle, plain);
        EXPECT_EQ(m_notifications.m_opened[1].m_catalogName, "-");
        EXPECT_FALSE(m_notifications.m_opened[1].m_hasCatalog);
        m_archive.OnSystemEntityActivated();
        EXPECT_EQ(m_notifications.m_opened.size(), 2u) << "each pending pack is announced once";

        EXPECT_TRUE(m_archive.ClosePack(bundle.c_str()));
        EXPECT_EQ(m_notifications.m_closed, std::vector<std::string>{ bundle });
    }

    TEST_F(ArchiveBundleTests, ABundleOpenedBeforeTheContextExistsIsAnnouncedAtTheReplay)
    {
        const std::string bundle = BundlePack("b.pak", "assetcatalog.xml");
        const std::string broken = BundlePack("c.pak", "missing.xml", false);
        // Both packs are already on disk. Without a context the manifest cannot be loaded, yet the
        // pack must still open; only its announcement is put off.
        m_context.reset();
        ASSERT_TRUE(m_archive.OpenPack(bundle.c_str()));
        EXPECT_TRUE(m_notifications.m_opened.empty());

        m_context = std::make_unique<VqFrameworkTest::MessageContext>();
        // The new context starts without these types, so they are reflected again before anything
        // is loaded through it.
        VqFramework::AssetBundleManifest::ReflectSerialize(&m_context->Get());
        VqFramework::AssetRegistry::ReflectSerialize(&m_context->Get());
        ASSERT_TRUE(m_archive.OpenPack(broken.c_str()));
        EXPECT_TRUE(m_notifications.m_opened.empty()) << "a catalog that is not there makes the bundle wait";

        m_archive.OnSystemEntityActivated();
        // The replay tries both pending bundles again in the order they were opened. The first now
        // loads fully; the second is announced with its manifest but a null catalog, so a missing
        // catalog delays a bundle only until the replay.
        ASSERT_EQ(m_notifications.m_opened.size(), 2u);
        EXPECT_EQ(m_notifications.m_opened[0].m_bundle, bundle);
        EXPECT_EQ(m_notifications.m_opened[0].m_catalogName, "assetcatalog.xml");
        EXPECT_TRUE(m_notifications.m_opened[0].m_hasCatalog);
        EXPECT_EQ(m_notifications.m_opened[1].m_catalogName, "missing.xml");
        EXPECT_FALSE(m_notifications.m_opened[1].m_hasCatalog);
    }

    // A pack closed before the replay is not announced then: announcing it would hand its catalog
    // to the asset catalog although none of its files can be read any more.
    TEST_F(ArchiveBundleTests, APackClosedBeforeTheReplayIsNotAnnouncedAtIt)
    {
        const std::string bundle = BundlePack("b.pak", "assetcatalog.xml");
        const std::string plain = PlainPack("a.pak");
        // Without the context the bundle joins the plain pack among the pending ones, and closing
        // it must then take it out again.
        m_context.reset();
        ASSERT_TRUE(m_archive.OpenPack(bundle.c_str()));
        ASSERT_TRUE(m_archive.OpenPack(plain.c_str()));
        EXPECT_TRUE(m_archive.ClosePack(bundle.c_str()));

        m_context = std::make_unique<VqFrameworkTest::MessageContext>();
        VqFramework::AssetBundleManifest::ReflectSerialize(&m_context->Get());
        VqFramework::AssetRegistry::ReflectSerialize(&m_context->Get());
        m_archive.OnSystemEntityActivated();
        ASSERT_EQ(m_notifications.m_opened.size(), 1u);
        EXPECT_EQ(m_notifications.m_opened[0].m_bundle, plain) << "the pack still open is announced";
    }

    TEST_F(ArchiveBundleTests, HandlersOfAnOpenedBundleMayUseTheArchive)
    {
        // The catalog that takes a bundle in may look into the archive, or open the next pack:
        // announced under the pack lock, either spins on the lock its own thread holds.
        struct Handler : VQ::IO::ArchiveNotificationBus::Handler
        {
            void OnBundleOpened(const char* bundleName, VQStd::shared_ptr<VqFramework::AssetBundleManifest>, const VQ::IO::FixedMaxPath&,
                VQStd::shared_ptr<VqFramework::AssetRegistry>) override
            {
                VQStd::vector<VQ::IO::FixedMaxPath> opened;
                m_archive->GetOpenedPacks(opened);
                // Recorded before the nested open, so the outer pack stands ahead of the one
                // opened from inside its announcement. The count shows that the announced pack is
                // already in the list.
                m_seen.emplace_back(std::string(bundleName) + " with " + std::to_string(opened.size()) + " open");
                if (!m_then.empty())
                {
                    // Cleared before the call, because opening a bundle enters this handler again
                    // from within OpenPack; a name still set there would make the inner call open
                    // a pack once more.
                    const std::string next = std::exchange(m_then, {});
                    EXPECT_TRUE(m_archive->OpenPack(next.c_str()));
                }
            }
            VQ::IO::Archive* m_archive = nullptr;
            std::string m_then;
            std::vector<std::string> m_seen;
        } handler;
        const std::string bundle = BundlePack("b.pak", "assetcatalog.xml");
        const std::string later = BundlePack("c.pak", "assetcatalog.xml");
        const std::string plain = PlainPack("a.pak");
        const std::string plainLater = PlainPack("d.pak");
        handler.m_archive = &m_archive;
        handler.m_then = later;
        handler.BusConnect();
        {
            // Bounds the call in time, since a thread spinning on its own lock would never return
            // to fail a check.
            VqTest::Deadline deadline("OpenPack with a handler that uses the archive");
            ASSERT_TRUE(m_archive.OpenPack(bundle.c_str()));
        }
        // The first bundle sees only itself; its handler opens the second, whose announcement
        // arrives inside the first and sees two.
        EXPECT_EQ(handler.m_seen, (std::vector<std::string>{ bundle + " with 1 open", later + " with 2 open" }));

        ASSERT_TRUE(m_archive.OpenPack(plain.c_str()));
        handler.m_seen.clear();
        // A plain pack this time, so opening it during the replay adds to the pending packs while
        // they are being walked.
        handler.m_then = plainLater;
        {
            VqTest::Deadline deadline("the bundle replay with a handler that uses the archive");
            m_archive.OnSystemEntityActivated();
        }
        // The pack opened during the replay waits for the next one; nothing is announced twice.
        EXPECT_EQ(handler.m_seen, (std::vector<std::string>{ plain + " with 3 open" }));
        handler.m_seen.clear();
        m_archive.OnSystemEntityActivated();
        EXPECT_EQ(handler.m_seen, (std::vector<std::string>{ plainLater + " with 4 open" }));
        handler.BusDisconnect();
    }

    TEST_F(ArchiveBundleTests, TheReplayRunsWhenTheSystemComponentsAreActivated)
    {
        // The fixture's archive was built before this registry existed, so the test makes its own
        // archive once the registry and its event are in place.
        VqFrameworkTest::ScopedSettingsRegistry registry;
        ASSERT_TRUE(VQ::ComponentApplicationLifecycle::RegisterEvent(*registry.operator->(), "SystemComponentsActivated"));
        VQ::IO::Archive archive;
        const std::string plain = PlainPack("a.pak");
        ASSERT_TRUE(archive.OpenPack(plain.c_str()));
        EXPECT_TRUE(m_notifications.m_opened.empty());
        // Stands in for the direct call to OnSystemEntityActivated in the other tests: the signal
        // alone must make the archive replay its pending packs.
        VQ::ComponentApplicationLifecycle::SignalEvent(*registry.operator->(), "SystemComponentsActivated", "{}");
        ASSERT_EQ(m_notifications.m_opened.size(), 1u);
        EXPECT_EQ(m_notifications.m_opened[0].m_bundle, plain);
    }

    TEST_F(ArchiveBundleTests, PackListOrderAccessAndClosing)
    {
        const std::string a = PlainPack("a.pak", { { "same.txt", "from a" } });
        const std::string b = PlainPack("b.pak", { { "same.txt", "from b" } });
        const std::string game = m_temp.Path("game");
        // The first argument is the folder the entries appear under, so same.txt in either pack is
        // read as game/same.txt.
        ASSERT_TRUE(m_archive.OpenPack(game.c_str(), b.c_str()));
        ASSERT_TRUE(m_archive.OpenPack(game.c_str(), a.c_str()));
        // Opening the same pack at the same folder again succeeds without adding a binding, while
        // the other folder in the next line adds a second one.
        ASSERT_TRUE(m_archive.OpenPack(game.c_str(), a.c_str())) << "already open";
        ASSERT_TRUE(m_archive.OpenPack(m_temp.Path("other").c_str(), a.c_str()));
        VQStd::vector<VQ::IO::FixedMaxPath> opened;
        m_archive.GetOpenedPacks(opened);
        std::vector<std::string> names;
        for (const VQ::IO::FixedMaxPath& path : opened)
        {
            names.emplace_back(path.c_str());
        }
        // Sorted by pack path and not by opening order: b.pak was opened first but stands last,
        // and a.pak appears once per folder it is bound to.
        EXPECT_EQ(names, (std::vector<std::string>{ a, a, b }));
        EXPECT_NE(m_archive.FindArchive(a.c_str()), nullptr) << "both bindings share one nested archive";

        const std::string same = m_temp.Path("game/same.txt");
        VQ::IO::HandleType handle = m_archive.FOpen(same.c_str(), "rb");
        // Zeroed and longer than the six characters of "from b", so the text is terminated even
        // though the read adds no null.
        char text[16] = {};
        m_archive.FRead(text, sizeof(text), handle);
        m_archive.FClose(handle);
        EXPECT_STREQ(text, "from b") << "the pack whose path sorts last wins";

        EXPECT_TRUE(m_archive.SetPackAccessible(false, b.c_str()));
        // The first call changes the pack and returns true; the repeat finds it already
        // inaccessible and returns false. A path that matches no open pack returns true as well.
        EXPECT_FALSE(m_archive.SetPackAccessible(false, b.c_str()));
        EXPECT_TRUE(m_archive.SetPackAccessible(false, m_temp.Path("packs/none.pak").c_str())) << "a pack that is not open";
        handle = m_archive.FOpen(same.c_str(), "rb");
        // Wiped so that a read that delivers nothing cannot leave the earlier text behind.
        std::fill(std::begin(text), std::end(text), '\0');
        m_archive.FRead(text, sizeof(text), handle);
        m_archive.FClose(handle);
        EXPECT_STREQ(text, "from a") << "an inaccessible pack is skipped";

        // Closing by pack path removes both bindings in one call, and the nested archive they
        // shared goes with the last of them.
        EXPECT_TRUE(m_archive.ClosePack(a.c_str()));
        EXPECT_EQ(m_notifications.m_closed, (std::vector<std::string>{ a, a })) << "one notification per closed binding";
        EXPECT_EQ(m_archive.FindArchive(a.c_str()), nullptr);
        EXPECT_TRUE(m_archive.ClosePack(a.c_str())) << "closing a pack that is not open";
    }

    TEST_F(ArchiveBundleTests, ScansForLevelFolders)
    {
        // The scan stops at a folder that holds a level.pak, so levels/b/c is not reported below
        // levels/b. levels/d holds none itself, so the scan goes on down to levels/d/e. The pack
        // under other lies outside the levels folder.
        const std::string levels = PlainPack("levels.pak",
            { { "levels/a/level.pak", "a" }, { "levels/b/level.pak", "b" }, { "levels/b/c/level.pak", "c" }, { "levels/d/e/level.pak", "e" },
              { "other/level.pak", "x" } });
        VQ::IO::NestedArchivePtr archive = m_archive.OpenArchive(levels.c_str(), {}, VQ::IO::INestedArchive::OpenExistingReadOnly);
        ASSERT_TRUE(archive);
        const VQ::IO::ZipDir::CachePtr zip = static_cast<VQ::IO::NestedArchive*>(archive.get())->GetCache();
        std::vector<std::string> found;
        for (const VQ::IO::Path& folder : VQ::IO::Archive::ScanForLevels(zip))
        {
            found.emplace_back(folder.Native());
        }
        EXPECT_EQ(found, (std::vector<std::string>{ "levels/a", "levels/b", "levels/d/e" }));

        // With level.pak directly in levels, that folder is itself the one result.
        VQ::IO::NestedArchivePtr root = m_archive.OpenArchive(PlainPack("root.pak", { { "levels/level.pak", "r" } }).c_str(), {}, VQ::IO::INestedArchive::OpenExistingReadOnly);
        const auto rootLevels = VQ::IO::Archive::ScanForLevels(static_cast<VQ::IO::NestedArchive*>(root.get())->GetCache());
        ASSERT_EQ(rootLevels.size(), 1u);
        EXPECT_EQ(rootLevels[0].Native(), "levels");
        // A pack with no levels folder gives an empty list.
        VQ::IO::NestedArchivePtr none = m_archive.OpenArchive(PlainPack("none.pak").c_str(), {}, VQ::IO::INestedArchive::OpenExistingReadOnly);
        EXPECT_TRUE(VQ::IO::Archive::ScanForLevels(static_cast<VQ::IO::NestedArchive*>(none.get())->GetCache()).empty());
    }
} // namespace

namespace
{
    // A handler of a pack's announcement that lets the archive go (the application shutting down) ends the
    // walk over the packs a pattern names: the packs after it are not opened or closed on the freed archive.
    TEST_F(ArchiveBundleTests, AnArchiveDestroyedByAnAnnouncementEndsTheWalkOverAPattern)
    {
        // Owns the archive it listens to and destroys it from inside either callback, while the
        // archive's own call is still on the stack.
        struct Destroyer : VQ::IO::ArchiveNotificationBus::Handler
        {
            void OnBundleOpened(const char*, VQStd::shared_ptr<VqFramework::AssetBundleManifest>, const VQ::IO::FixedMaxPath&,
                VQStd::shared_ptr<VqFramework::AssetRegistry>) override
            {
                ++m_calls;
                m_archive.reset();
            }
            void OnBundleClosed(const VQ::IO::FixedMaxPath&) override
            {
                ++m_calls;
                m_archive.reset();
            }
            std::unique_ptr<VQ::IO::Archive> m_archive;
            int m_calls = 0;
        };
        // The packs are only needed on disk, where the pattern finds them. Two are required, so
        // that a second one is left when the first announcement destroys the archive.
        BundlePack("b.pak", "assetcatalog.xml");
        BundlePack("c.pak", "assetcatalog.xml");
        const std::string pattern = m_temp.Path("packs/*.pak");
        for (const bool closing : { false, true })
        {
            SCOPED_TRACE(closing ? "closing" : "opening");
            Destroyer handler;
            handler.m_archive = std::make_unique<VQ::IO::Archive>();
            if (closing)
            {
                // Opened before the handler connects, so that these announcements do not destroy
                // the archive before the closing is tested.
                ASSERT_TRUE(handler.m_archive->OpenPacks(pattern.c_str()));
            }
            // The handler empties its own pointer during the call, so the call is made through a
            // copy taken beforehand. It must not be used after the call returns.
            VQ::IO::Archive* const archive = handler.m_archive.get();
            handler.BusConnect();
            if (closing)
            {
                archive->ClosePacks(pattern.c_str());
            }
            else
            {
                EXPECT_FALSE(archive->OpenPacks(pattern.c_str())) << "the second pack was not opened";
            }
            handler.BusDisconnect();
            // Of the two matching packs only the first is announced. In the closing case the
            // second is still open when the archive goes, and its end must not be announced
            // either, or the count would be 2.
            EXPECT_EQ(handler.m_calls, 1) << "nothing is announced once the archive is gone";
            EXPECT_FALSE(handler.m_archive);
        }
    }
} // namespace

namespace
{
    //! An archive with one bundle pack to open, and the file of it a caller may hold open across a close.
    struct ArchiveWithPack
    {
        // The body runs before the members are destroyed, so the held file is closed while its
        // archive still exists.
        ~ArchiveWithPack()
        {
            if (m_held != VQ::IO::InvalidHandle)
            {
                m_archive.FClose(m_held);
            }
        }
        VQ::IO::Archive m_archive;
        std::string m_pack;
        std::string m_file;
        VQ::IO::HandleType m_held = VQ::IO::InvalidHandle;
    };

    // Opening and closing a pack in every order; a file of the pack held open across its close still reads.
    TEST_F(ArchiveBundleTests, OpeningAndClosingAPackInEveryOrderLeavesTheArchiveAsOneCallDoes)
    {
        const std::string pack = BundlePack("b.pak", "assetcatalog.xml");
        // The pack is opened without a folder to bind to, so its entries appear under the folder
        // the pack lies in: models/bundled.txt becomes packs/models/bundled.txt.
        const std::string file = m_temp.Path("packs/models/bundled.txt");
        const std::string missing = m_temp.Path("packs/none.pak");
        VqTest::LifecycleCalls<ArchiveWithPack> calls;
        // Each call gives a new archive with nothing open and no file held, so no run inherits
        // state from another.
        calls.make = [&]
        {
            auto archive = std::make_unique<ArchiveWithPack>();
            archive->m_pack = pack;
            archive->m_file = file;
            return archive;
        };
        calls.start = [](ArchiveWithPack& archive) { return archive.m_archive.OpenPack(archive.m_pack.c_str()); };
        calls.stop = [](ArchiveWithPack& archive)
        {
            archive.m_archive.ClosePack(archive.m_pack.c_str());
            if (archive.m_held != VQ::IO::InvalidHandle)
            {
                // The caller's file outlives the pack it came from, and is the caller's to close.
                char text[16] = {};
                // An earlier read, such as the one in the state text, may have left the position
                // at the end, so the file is rewound first.
                archive.m_archive.FSeek(archive.m_held, 0, SEEK_SET);
                const std::size_t read = archive.m_archive.FRead(text, sizeof(text) - 1, archive.m_held);
                EXPECT_EQ(std::string(text, read), "bundled");
                // Resetting the handle as it is closed keeps a second stop, or the destructor,
                // from closing it again.
                archive.m_archive.FClose(std::exchange(archive.m_held, VQ::IO::InvalidHandle));
            }
        };
        // Names a pack that was never written, so the open must fail and leave the archive as it
        // was.
        calls.failingStart = [missing](ArchiveWithPack& archive) { return archive.m_archive.OpenPack(missing.c_str()); };
        // Opens the file only when none is held; a repeated use would otherwise overwrite the
        // handle and leave the first file unclosed.
        calls.use = [](ArchiveWithPack& archive)
        {
            if (archive.m_held == VQ::IO::InvalidHandle)
            {
                archive.m_held = archive.m_archive.FOpen(archive.m_file.c_str(), "rb");
            }
            EXPECT_NE(archive.m_held, VQ::IO::InvalidHandle);
        };
        // Puts what can be observed into one text, for example: 1 open, the file found, the held
        // file reads "bundled". Rewinding before the read makes the text the same however often it
        // is taken.
        calls.state = [](ArchiveWithPack& archive)
        {
            VQStd::vector<VQ::IO::FixedMaxPath> opened;
            archive.m_archive.GetOpenedPacks(opened);
            std::string state = std::to_string(opened.size()) + " open, the file " +
                (archive.m_archive.IsFileExist(archive.m_file.c_str()) ? "found" : "missing");
            if (archive.m_held != VQ::IO::InvalidHandle)
            {
                char text[16] = {};
                archive.m_archive.FSeek(archive.m_held, 0, SEEK_SET);
                const std::size_t read = archive.m_archive.FRead(text, sizeof(text) - 1, archive.m_held);
                state += ", the held file reads \"" + std::string(text, read) + "\"";
            }
            return state;
        };
        VqTest::RunLifecycleMatrix(calls);
        // The trace belongs to the fixture, so this covers asserts raised in any of the orders run
        // above.
        EXPECT_TRUE(m_trace.Asserts().empty()) << ::testing::PrintToString(m_trace.Asserts());
    }
} // namespace
