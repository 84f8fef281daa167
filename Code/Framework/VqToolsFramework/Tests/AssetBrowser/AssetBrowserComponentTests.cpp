/*
 * The tests drive an AssetBrowserComponent by hand: they activate it, call OnSystemTick as the
 * editor would, announce an asset database on a bus and look at the tree that results. Changes
 * reach the component by catalog events or by messages pushed through a fake socket; a worker
 * thread gathers them and a later tick brings them into the model. Results therefore appear some
 * ticks after their cause, and the checks poll with TickUntil instead of expecting them at once.
 * Each test deactivates or destroys the component it activated, and several then check that
 * handlers, model and singletons are gone. The icon tests stand apart: they look up paths on a
 * component they have not activated.
 */
#include "AssetBrowser/EntryTreeLookup.h"
#include "AssetBrowser/PickerTestWorld.h"
#include "Asset/FakeSocketConnection.h"
#include "AssetDatabase/AssetDatabaseFixture.h"
#include "Common/DecimalCommaLocale.h"

#include <VqToolsFramework/Asset/DazazIredizireMessages.h>
#include <VqToolsFramework/AssetBrowser/AssetBrowserComponent.h>
#include <VqToolsFramework/AssetBrowser/AssetBrowserModel.h>
#include <VqToolsFramework/AssetBrowser/AssetSelectionModel.h>
#include <VqToolsFramework/AssetBrowser/Entries/EntryCache.h>
#include <VqToolsFramework/AssetBrowser/Entries/RootAssetBrowserEntry.h>
#include <VqToolsFramework/AssetBrowser/Favorites/AssetBrowserFavoritesManager.h>
#include <VqToolsFramework/Thumbnails/ThumbnailerComponent.h>

#include <Common/RecordingTrace.h>
#include <Editor/EditorTestHost.h>
#include <Tests/Support/LifecycleMatrix.h>
#include <Tests/Support/MessageContext.h>

#include <QPointer>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace
{
    using namespace VqToolsFramework::AssetBrowser;
    using VqToolsFramework::AssetSystem::FileInfosNotificationMessage;
    using Type = AssetBrowserEntry::AssetEntryType;

    // Counts the readiness announcements heard during its own lifetime. It has to exist before the
    // tick that makes the announcement, since an earlier one is not replayed into the count.
    class ReadyListener : public AssetBrowserComponentNotificationBus::Handler
    {
    public:
        ReadyListener() { BusConnect(); }
        ~ReadyListener() override { BusDisconnect(); }
        void OnAssetBrowserComponentReady() override { ++m_count; }
        int m_count = 0;
    };

    // A database with the scan folder Project (1) holding a.txt (file 10, source 100, product sub 0).
    class AssetBrowserComponentTest : public VqTest::EditorTest
    {
    protected:
        static inline const VQ::Uuid SourceGuid = VQ::Uuid::CreateString("{AAAAAAAA-0000-0000-0000-000000000001}");

        // Prepares everything the component may read before a test activates it. The message type
        // is reflected first because Push packs messages of that type.
        AssetBrowserComponentTest()
        {
            FileInfosNotificationMessage::Reflect(&m_messages.Get());
            m_file.Create();
            const std::string guid = VqTest::AssetDatabaseFile::Blob(SourceGuid);
            // The rows hang together by key: source 100 lies in scan folder 1, job 300 names
            // source 100 and product 1000 names job 300. A row whose parent key did not match
            // would leave a gap between the source and its product.
            m_file.Execute("INSERT INTO ScanFolders VALUES(1, '/engine/Project', 'Project', 'project', 0);"
                           "INSERT INTO Files VALUES(10, 1, 'a.txt', 0, 0, 0);"
                           "INSERT INTO Sources VALUES(100, 1, 'a.txt', " + guid + ", '');"
                           "INSERT INTO Jobs VALUES(300, 100, 'txt', 1, 'pc', NULL, 4, 1, -1, 0, 0, '', 0, '', 0, '', 0, 0);"
                           "INSERT INTO Products VALUES(1000, 300, 'pc/a.txt', 0, " + guid + ", NULL, 0, 0);");
            m_file.Close();
        }

        //! Ticks as the editor would until the condition holds; false after two seconds.
        bool TickUntil(const std::function<bool()>& condition)
        {
            // The steady clock keeps the limit at two seconds even when the system time is set
            // during a run.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
            while (std::chrono::steady_clock::now() < deadline)
            {
                // The tick comes before the check, because what the worker has read enters the
                // model on this thread during a tick. A condition that already holds still costs
                // one tick.
                m_component.OnSystemTick();
                if (condition())
                {
                    return true;
                }
                // The pause leaves the worker time to run and limits the loop to about 200 ticks
                // within the two seconds.
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            return false;
        }

        // Searches the component's current model, so the component must be active: after
        // Deactivate the model is null and there is no root to search. A missing entry gives null,
        // which the tests use to wait for removals.
        AssetBrowserEntry* Find(const std::string& name, Type type)
        {
            return VqTest::FindEntry(*m_component.GetAssetBrowserModel()->GetRootEntry(), name, type);
        }

        // Changes the database behind the component's back. The new row alone does not update the
        // tree; each caller follows it with a catalog event or a file message, in that order, so
        // that the worker finds the row when it looks.
        void Insert(const std::string& sql)
        {
            m_file.Execute(sql);
            m_file.Close();
        }

        // Delivers a packed message through the fake socket as if it had come over the connection.
        // The type is passed on unchecked, which lets a test send a value outside the enumeration.
        void Push(FileInfosNotificationMessage::NotificationType type, VQ::s64 fileId)
        {
            FileInfosNotificationMessage message;
            message.m_type = type;
            message.m_fileID = fileId;
            m_socket.Push(FileInfosNotificationMessage::MessageType, 0, VqToolsFrameworkTest::FakeSocketConnection::Pack(message));
        }

        VqTest::RecordingTrace m_trace;
        VqFrameworkTest::MessageContext m_messages;
        VqTest::AssetDatabaseFile m_file;
        VqToolsFrameworkTest::FakeSocketConnection m_socket;
        // Declared last, so it is destroyed first: the socket, the database file, the message
        // context and the trace are all still there while the component's destructor runs.
        AssetBrowserComponent m_component;
    };

    // Follows one activation from the first tick through a full rebuild and two single changes.
    // The reset count taken at the end shows that the single changes did not go through a rebuild
    // of their own.
    TEST_F(AssetBrowserComponentTest, TheFirstTickAnnouncesReadinessAndTheFirstRebuildFillsTheTreeInOneReset)
    {
        ReadyListener ready;
        m_component.Activate();
        // Starts as the opposite of the expected answer, so that a request nobody handles fails
        // the check instead of passing by chance. The second query below works the same way,
        // starting from false.
        bool entriesReady = true;
        AssetBrowserComponentRequestBus::BroadcastResult(entriesReady, &AssetBrowserComponentRequests::AreEntriesReady);
        EXPECT_FALSE(entriesReady);
        m_component.OnSystemTick();
        // The second tick is there to show that readiness is not announced again: the count must
        // stay at 1.
        m_component.OnSystemTick();
        EXPECT_EQ(ready.m_count, 1);
        AssetBrowserComponentRequestBus::BroadcastResult(entriesReady, &AssetBrowserComponentRequests::AreEntriesReady);
        EXPECT_TRUE(entriesReady);
        AssetBrowserModel* model = nullptr;
        AssetBrowserComponentRequestBus::BroadcastResult(model, &AssetBrowserComponentRequests::GetAssetBrowserModel);
        ASSERT_EQ(model, m_component.GetAssetBrowserModel());

        // A catalog notice before the database is open wakes nothing; the first rebuild covers it.
        VqFramework::AssetCatalogEventBus::Broadcast(&VqFramework::AssetCatalogEvents::OnCatalogAssetAdded, VQ::Data::AssetId(SourceGuid, 0));
        // Both spies are attached before the broadcast because the model begins its reset inside
        // that call. The begin is counted at once, while the end waits for the worker's pass and a
        // later tick.
        QSignalSpy aboutToReset(model, &QAbstractItemModel::modelAboutToBeReset);
        QSignalSpy reset(model, &QAbstractItemModel::modelReset);
        AssetDatabaseLocationNotificationBus::Broadcast(&AssetDatabaseLocationNotifications::OnDatabaseInitialized);
        EXPECT_EQ(aboutToReset.count(), 1);
        EXPECT_EQ(reset.count(), 0);
        ASSERT_TRUE(TickUntil([&reset] { return reset.count() == 1; }));
        EXPECT_NE(Find("a.txt", Type::Source), nullptr);
        EXPECT_NE(Find("a.txt", Type::Product), nullptr);

        // A product the catalog announces later is read in the next worker pass.
        Insert("INSERT INTO Products VALUES(1001, 300, 'pc/a_1.txt', 1, NULL, NULL, 0, 0);");
        VqFramework::AssetCatalogEventBus::Broadcast(&VqFramework::AssetCatalogEvents::OnCatalogAssetAdded, VQ::Data::AssetId(SourceGuid, 1));
        // The product is stored as pc/a_1.txt and looked up as a_1.txt: an entry goes by the last
        // part of its path.
        EXPECT_TRUE(TickUntil([this] { return Find("a_1.txt", Type::Product) != nullptr; }));
        VqFramework::AssetCatalogEventBus::Broadcast(
            &VqFramework::AssetCatalogEvents::OnCatalogAssetRemoved, VQ::Data::AssetId(SourceGuid, 1), VQ::Data::AssetInfo());
        // Row 1001 is still in the database at this point, so the entry disappears because of the
        // catalog's notice and not because a query no longer finds it.
        EXPECT_TRUE(TickUntil([this] { return Find("a_1.txt", Type::Product) == nullptr; }));
        // Still 1 after an added and a removed product: such changes go into the live tree row by
        // row, and views keep their state.
        EXPECT_EQ(reset.count(), 1);
        EXPECT_EQ(ready.m_count, 1);

        m_component.Deactivate();
        EXPECT_EQ(m_component.GetAssetBrowserModel(), nullptr);
        EXPECT_EQ(m_socket.HandlerCount(), 0u);
    }

    // Runs the picker once for each way of closing it, against a tree that has been filled first
    // so that a.txt is there to be picked.
    TEST_F(AssetBrowserComponentTest, PickingRunsTheModalPickerAndLeavesItsChoiceInTheSelection)
    {
        m_component.Activate();
        m_component.OnSystemTick();
        QSignalSpy reset(m_component.GetAssetBrowserModel(), &QAbstractItemModel::modelReset);
        AssetDatabaseLocationNotificationBus::Broadcast(&AssetDatabaseLocationNotifications::OnDatabaseInitialized);
        ASSERT_TRUE(TickUntil([&reset] { return reset.count() == 1; }));

        for (const auto button : { QDialogButtonBox::Ok, QDialogButtonBox::Cancel })
        {
            // A fresh selection for each round, so the result of the Ok round cannot show up in
            // the Cancel round.
            AssetSelectionModel selection = AssetSelectionModel::EverythingSelection();
            selection.SetTitle("Texts");
            QString title;
            // Both answers are arranged ahead of the request, since the request runs the picker's
            // own event loop and returns once the picker has closed. Arranged afterwards, they
            // would come too late and the test would hang.
            VqTest::AnswerNextModal([&title](QWidget* picker) { title = picker->windowTitle(); });
            VqTest::AnswerNextPicker("a.txt", Type::Source, button);
            AssetBrowserComponentRequestBus::Broadcast(&AssetBrowserComponentRequests::PickAssets, selection, nullptr);
            EXPECT_EQ(title, "Pick Texts");
            if (button == QDialogButtonBox::Ok)
            {
                // The picker writes into the caller's selection. The size is asserted, not merely
                // expected, because the next line reads element 0.
                ASSERT_EQ(selection.GetResults().size(), 1u);
                // Pointers are compared: the result is the entry in the browser's own tree, not a
                // copy of it.
                EXPECT_EQ(selection.GetResults()[0], Find("a.txt", Type::Source));
            }
            else
            {
                EXPECT_TRUE(selection.GetResults().empty()) << "taking the picker down must not pick again";
            }
        }
        m_component.Deactivate();
    }

    // Destroys the picker's parent from inside the picker's event loop. PickAssets then returns
    // into a call whose dialog no longer exists and has to end without touching it.
    TEST_F(AssetBrowserComponentTest, TheWindowAskingMayCloseWhileThePickerIsOpen)
    {
        m_component.Activate();
        m_component.OnSystemTick();
        // Held by a unique_ptr so that the callback can destroy the window while the request is
        // still running.
        auto window = std::make_unique<QWidget>();
        window->show();
        // A QPointer turns null when its widget is destroyed, which makes it possible to ask about
        // the window after it has gone.
        QPointer<QWidget> watched = window.get();
        AssetSelectionModel selection = AssetSelectionModel::EverythingSelection();
        bool answered = false;
        // The picker is the asking window's child; the window closing (an inspector row rebuilt) takes it along.
        VqTest::AnswerNextModal(
            [&](QWidget*)
            {
                answered = true;
                window.reset();
            });
        AssetBrowserComponentRequestBus::Broadcast(&AssetBrowserComponentRequests::PickAssets, selection, watched.data());
        // Guards the checks below: without a picker that really opened, an empty selection would
        // prove nothing.
        EXPECT_TRUE(answered);
        EXPECT_TRUE(watched.isNull());
        EXPECT_TRUE(selection.GetResults().empty());
        m_component.Deactivate();
    }

    // Sends each kind of file message through the socket and then malformed ones. The steps build
    // on each other: file 13 must have appeared before its removal can be observed.
    TEST_F(AssetBrowserComponentTest, FileInfoMessagesAddRemoveAndRebuildAndBadOnesWarnOnce)
    {
        m_component.Activate();
        ASSERT_EQ(m_socket.HandlerCount(), 1u);
        AssetDatabaseLocationNotificationBus::Broadcast(&AssetDatabaseLocationNotifications::OnDatabaseInitialized);
        ASSERT_TRUE(TickUntil([this] { return Find("a.txt", Type::Source) != nullptr; }));

        // The file has a row in Files but none in Sources, and that is enough for an entry of type
        // Source to appear.
        Insert("INSERT INTO Files VALUES(13, 1, 'c.txt', 0, 0, 0);");
        Push(FileInfosNotificationMessage::FileAdded, 13);
        EXPECT_TRUE(TickUntil([this] { return Find("c.txt", Type::Source) != nullptr; }));
        // The row of file 13 stays in the database; the message alone takes the entry out of the
        // tree.
        Push(FileInfosNotificationMessage::FileRemoved, 13);
        EXPECT_TRUE(TickUntil([this] { return Find("c.txt", Type::Source) == nullptr; }));

        // A rebuild asked for on the connection's thread runs on the next tick.
        QSignalSpy reset(m_component.GetAssetBrowserModel(), &QAbstractItemModel::modelReset);
        // The spy was created after the first rebuild, so it counts from 0 and the single reset it
        // sees belongs to this message.
        Push(FileInfosNotificationMessage::Synchronize, 0);
        EXPECT_TRUE(TickUntil([&reset] { return reset.count() == 1; }));
        EXPECT_NE(Find("a.txt", Type::Source), nullptr);

        const std::vector<VQ::u8> garbage{ 1, 2, 3 };
        // Each bad message is sent twice. Two warnings in all, one for the unreadable bytes and
        // one for the unknown type 7, show that the repeats stay silent.
        m_socket.Push(FileInfosNotificationMessage::MessageType, 0, garbage);
        m_socket.Push(FileInfosNotificationMessage::MessageType, 0, garbage);
        Push(static_cast<FileInfosNotificationMessage::NotificationType>(7), 1);
        Push(static_cast<FileInfosNotificationMessage::NotificationType>(7), 1);
        std::vector<std::string> assetSystemWarnings;
        for (const std::string& warning : m_trace.Warnings())
        {
            // rfind with position 0 matches at the start of the text only, so warnings from other
            // sources are left out of the comparison.
            if (warning.rfind("AssetSystem: ", 0) == 0)
            {
                assetSystemWarnings.push_back(warning);
            }
        }
        // Each warning is reported once per process: a repeated run of this test sees none.
        static bool firstRun = true;
        // The order is that of the pushes above: the three unreadable bytes first, then the type
        // outside the enumeration.
        const std::vector<std::string> expected{ "AssetSystem: Problem deserializing FileInfosNotificationMessage.  Discarded.\n",
            "AssetSystem: Unknown FileInfosNotificationMessage type" };
        EXPECT_EQ(assetSystemWarnings, firstRun ? expected : std::vector<std::string>{});
        firstRun = false;
        EXPECT_NE(Find("a.txt", Type::Source), nullptr);

        m_component.Deactivate();
        EXPECT_EQ(m_socket.HandlerCount(), 0u);
    }

    // The component is stopped while its worker is waiting, the moment at which a stop request
    // could be missed. Deactivate has to join the worker within a bounded time.
    TEST_F(AssetBrowserComponentTest, DeactivatingWhileTheWorkerGathersChangesWaitsOnlyForThatPass)
    {
        m_component.Activate();
        m_component.OnSystemTick();
        // The rebuild wakes the worker, which then sits in its 100 ms gathering pause.
        AssetDatabaseLocationNotificationBus::Broadcast(&AssetDatabaseLocationNotifications::OnDatabaseInitialized);
        // 20 ms is long enough for the worker to wake and well inside its 100 ms pause, so about
        // 80 ms of the pause are left when Deactivate is called.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const auto start = std::chrono::steady_clock::now();
        m_component.Deactivate();
        const auto waited = std::chrono::steady_clock::now() - start;
        // The rest of the pause and one pass take far less than a second; the wide margin keeps a
        // busy machine from failing the test.
        EXPECT_LT(waited, std::chrono::seconds(1)) << "the stop request must not be lost in the pause";
        EXPECT_EQ(m_component.GetAssetBrowserModel(), nullptr);
        EXPECT_EQ(m_socket.HandlerCount(), 0u);
    }

    //! Deactivation lets the model go; an activation after it works as the first one did.
    TEST_F(AssetBrowserComponentTest, ActivatedAgainAfterADeactivationItBrowsesAsBefore)
    {
        // The first round announces no database, so the rebuild further down is the first one this
        // component performs, and it happens in the second activation.
        m_component.Activate();
        m_component.OnSystemTick();
        m_component.Deactivate();
        ASSERT_EQ(m_component.GetAssetBrowserModel(), nullptr);

        m_component.Activate();
        AssetBrowserModel* model = nullptr;
        // Asking through the bus and asking the component directly must give the same model, which
        // shows that the second activation is connected to the bus again.
        AssetBrowserComponentRequestBus::BroadcastResult(model, &AssetBrowserComponentRequests::GetAssetBrowserModel);
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(model, m_component.GetAssetBrowserModel());
        m_component.OnSystemTick();
        QSignalSpy reset(model, &QAbstractItemModel::modelReset);
        AssetDatabaseLocationNotificationBus::Broadcast(&AssetDatabaseLocationNotifications::OnDatabaseInitialized);
        ASSERT_TRUE(TickUntil([&reset] { return reset.count() == 1; }));
        EXPECT_NE(Find("a.txt", Type::Source), nullptr);
        m_component.Deactivate();
        EXPECT_EQ(m_socket.HandlerCount(), 0u);
    }

    // Cuts a rebuild off halfway and checks what the model of the next activation tells its
    // listeners.
    TEST_F(AssetBrowserComponentTest, ARebuildCutOffByADeactivationEndsInOneResetOfTheNextModel)
    {
        m_component.Activate();
        m_component.OnSystemTick();
        // Deactivated while the rebuild's worker pass gathers: the reset it began goes with the old model.
        AssetDatabaseLocationNotificationBus::Broadcast(&AssetDatabaseLocationNotifications::OnDatabaseInitialized);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        m_component.Deactivate();

        // The database is not announced again after this activation. The tree that arrives below
        // therefore comes from the activation itself picking the rebuild up.
        m_component.Activate();
        AssetBrowserModel* model = m_component.GetAssetBrowserModel();
        ASSERT_NE(model, nullptr);
        std::vector<std::string> heard;
        // The listeners can be attached only once Activate has made the model. A reset begun
        // inside Activate is heard by its end alone, which is why the expected list has a single
        // item.
        QObject::connect(model, &QAbstractItemModel::modelAboutToBeReset, [&heard] { heard.push_back("about to reset"); });
        QObject::connect(model, &QAbstractItemModel::modelReset, [&heard] { heard.push_back("reset"); });
        QObject::connect(model, &QAbstractItemModel::rowsInserted, [&heard] { heard.push_back("rows inserted"); });
        ASSERT_TRUE(TickUntil([&heard] { return !heard.empty() && heard.back() == "reset"; }));
        // The tree arrives whole, as in a first rebuild: no row by row, and no end of a reset this model never began.
        EXPECT_EQ(heard, std::vector<std::string>{ "reset" });
        EXPECT_NE(Find("a.txt", Type::Source), nullptr);
        m_component.Deactivate();
    }

    // Asks for a second rebuild while the first is still open, once by a message and once by a
    // second announcement, on the same component activated twice.
    TEST_F(AssetBrowserComponentTest, ARebuildAskedForWhileOneIsUnderWayJoinsItsReset)
    {
        // The model's listeners pair every begun reset with its end: a second rebuild before the first one's pass is
        // read is the same reset, ended once, and the tree it ends with is whole.
        for (const bool fromFileInfo : { true, false })
        {
            SCOPED_TRACE(fromFileInfo ? "a file-info rebuild" : "the database announced again");
            m_component.Activate();
            m_component.OnSystemTick();
            AssetBrowserModel* model = m_component.GetAssetBrowserModel();
            ASSERT_NE(model, nullptr);
            std::vector<std::string> heard;
            QObject::connect(model, &QAbstractItemModel::modelAboutToBeReset, [&heard] { heard.push_back("about to reset"); });
            QObject::connect(model, &QAbstractItemModel::modelReset, [&heard] { heard.push_back("reset"); });
            AssetDatabaseLocationNotificationBus::Broadcast(&AssetDatabaseLocationNotifications::OnDatabaseInitialized);
            if (fromFileInfo)
            {
                // The message asks for its rebuild on the next tick, whereas the announcement in
                // the other branch acts within the broadcast. The tick after the branch brings
                // both to the same state.
                Push(FileInfosNotificationMessage::Synchronize, 0);
            }
            else
            {
                AssetDatabaseLocationNotificationBus::Broadcast(&AssetDatabaseLocationNotifications::OnDatabaseInitialized);
            }
            m_component.OnSystemTick(); // within the first pass's gathering pause
            ASSERT_TRUE(TickUntil([&heard] { return !heard.empty() && heard.back() == "reset"; }));
            // Thirty ticks of 10 ms last about 300 ms, three times the worker's gathering pause. A
            // second pass with a reset of its own would show up in the list within that time.
            for (int tick = 0; tick < 30; ++tick)
            {
                m_component.OnSystemTick();
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            EXPECT_EQ(heard, (std::vector<std::string>{ "about to reset", "reset" }));
            EXPECT_NE(Find("a.txt", Type::Source), nullptr);
            m_component.Deactivate();
        }
    }

    //! The favourites manager and the views an activation makes wait for its readiness: every activation announces it.
    TEST_F(AssetBrowserComponentTest, EachActivationAnnouncesReadinessOnItsFirstTick)
    {
        // Two rounds on one component: a readiness flag left over from the first would already
        // answer true in the second, before its first tick. The listener is new in each round, so
        // its count covers one activation.
        for (int activation = 0; activation < 2; ++activation)
        {
            SCOPED_TRACE(activation);
            ReadyListener ready;
            m_component.Activate();
            bool entriesReady = true;
            AssetBrowserComponentRequestBus::BroadcastResult(entriesReady, &AssetBrowserComponentRequests::AreEntriesReady);
            EXPECT_FALSE(entriesReady) << "ready before the first tick of this activation";
            m_component.OnSystemTick();
            m_component.OnSystemTick();
            EXPECT_EQ(ready.m_count, 1);
            AssetBrowserComponentRequestBus::BroadcastResult(entriesReady, &AssetBrowserComponentRequests::AreEntriesReady);
            EXPECT_TRUE(entriesReady);
            m_component.Deactivate();
        }
    }

    //! The browser's thumbnail providers serve while it is active: each activation brings its own, without a complaint.
    TEST_F(AssetBrowserComponentTest, ItsThumbnailProvidersComeAndGoWithEachActivation)
    {
        // Active before the browser is, so that the browser's providers have somewhere to register
        // when its activation brings them.
        VqToolsFramework::Thumbnailer::ThumbnailerComponent thumbnailer;
        thumbnailer.Activate();
        for (int activation = 0; activation < 2; ++activation)
        {
            SCOPED_TRACE(activation);
            // Cleared in each round, so that an error found below belongs to this activation.
            m_trace.Clear();
            m_component.Activate();
            EXPECT_EQ(thumbnailer.GetProviderCount(), 3u);
            // The message after the check is evaluated on failure alone, when the list has a first
            // element; front() is not reached for an empty list.
            EXPECT_TRUE(m_trace.Errors().empty()) << m_trace.Errors().front();
            m_component.Deactivate();
            EXPECT_EQ(thumbnailer.GetProviderCount(), 0u);
        }
        thumbnailer.Deactivate();
    }

    // Hands the component to a shared matrix that runs the calls in many orders and compares the
    // resulting states. The lambdas say how to make, start, stop, describe and busy a component.
    TEST_F(AssetBrowserComponentTest, ActivateAndDeactivateInEveryOrderLeaveOneBrowserOrNone)
    {
        VqTest::LifecycleCalls<AssetBrowserComponent> calls;
        // The matrix works on components of its own; the fixture's m_component stays inactive
        // during this test and adds nothing to the counts.
        calls.make = [] { return std::make_unique<AssetBrowserComponent>(); };
        calls.start = [](AssetBrowserComponent& component)
        {
            component.Activate();
            return component.GetAssetBrowserModel() != nullptr;
        };
        calls.stop = [](AssetBrowserComponent& component) { component.Deactivate(); };
        // Puts all that an activation leaves visible into one line of text, including process-wide
        // counts, so a handler left behind by an earlier component changes the text as well.
        calls.state = [this](AssetBrowserComponent& component)
        {
            return std::string(component.GetAssetBrowserModel() ? "model" : "no model") + ", socket handlers " +
                std::to_string(m_socket.HandlerCount()) + ", request handlers " +
                std::to_string(AssetBrowserComponentRequestBus::GetTotalNumOfEventHandlers()) +
                (EntryCache::GetInstance() ? ", entry cache" : ", no entry cache");
        };
        // The rebuild wakes the worker, which is in its gathering pause when the component goes.
        calls.launchWork = [](AssetBrowserComponent& component)
        {
            component.OnSystemTick();
            AssetDatabaseLocationNotificationBus::Broadcast(&AssetDatabaseLocationNotifications::OnDatabaseInitialized);
        };
        VqTest::RunLifecycleMatrix(calls);
        EXPECT_EQ(m_socket.HandlerCount(), 0u) << "a destroyed browser left its message handler on the socket";
        EXPECT_EQ(EntryCache::GetInstance(), nullptr);
    }

    //! The editor may tear the browser down without deactivating it: nothing of it stays reachable.
    TEST_F(AssetBrowserComponentTest, DestroyedWhileActiveItLeavesNoHandlerBehind)
    {
        {
            // The inner scope ends the component's life without a Deactivate, so the cleanup
            // checked below is the destructor's work.
            AssetBrowserComponent component;
            component.Activate();
            component.OnSystemTick();
            // Shows that there was a handler to lose; otherwise the zero after the scope would say
            // nothing.
            ASSERT_EQ(m_socket.HandlerCount(), 1u);
        }
        EXPECT_EQ(m_socket.HandlerCount(), 0u);
        EXPECT_EQ(EntryCache::GetInstance(), nullptr);
        EXPECT_EQ(AssetBrowserFavoritesManager::GetInstance(), nullptr);
        EXPECT_FALSE(AssetBrowserComponentRequestBus::HasHandlers());
    }

    // Under a process locale whose tolower keeps 'I' (a host that adopted a Turkish user's locale) an extension still
    // matches its row without the case of A to Z.
    TEST_F(AssetBrowserComponentTest, SourceFilesGetTheirIconByExtensionWhateverTheProcessLocale)
    {
        // Holds the locale for the whole test and puts the former one back at its end, so later
        // tests are not affected.
        const VqTest::ScopedTurkishLocale turkish;
        ASSERT_TRUE(turkish.Active()) << turkish.WhyNot();
        // A tolower that leaves 'I' alone would turn INPUTBINDINGS into InputbIndIngs, which
        // matches no lower-case name. The lookup must fold A to Z by itself.
        EXPECT_EQ(m_component.GetSourceFileDetails("keys.INPUTBINDINGS").m_sourceThumbnailPath, "Icons/AssetBrowser/InputBindings_16.svg");
        EXPECT_EQ(m_component.GetSourceFileDetails("walk.I_CAF").m_sourceThumbnailPath, "Icons/AssetBrowser/LegacyAnimation_16.svg");
        m_component.Deactivate();
    }

    TEST_F(AssetBrowserComponentTest, SourceFilesGetTheirIconByExtension)
    {
        struct Case
        {
            const char* m_path;
            const char* m_icon;
        };
        // The rows vary the upper and lower case, the folders in front and the names that share an
        // icon: ttf and font both lead to the font picture, and SVG to the one for PNG.
        const Case cases[] = {
            { "Mesh.CGF", "Icons/AssetBrowser/LegacyMesh_16.svg" },
            { "a/b/Image.SVG", "Icons/AssetBrowser/PNG_80.svg" },
            { "levels/town.slice", "Icons/AssetBrowser/Slice_16.svg" },
            { "font.ttf", "Icons/AssetBrowser/Font_80.svg" },
            { "font.font", "Icons/AssetBrowser/Font_80.svg" },
            { "code/main.HXX", "Icons/AssetBrowser/CPP_80.svg" },
            { "README", "" },
            { "notes.md", "" },
        };
        for (const Case& c : cases)
        {
            // None of these files exists on disk or in the fixture's database: the icon is chosen
            // from the name alone.
            EXPECT_EQ(m_component.GetSourceFileDetails(c.m_path).m_sourceThumbnailPath, c.m_icon) << c.m_path;
        }
        m_component.Deactivate();
    }

    // A plain TEST, without the fixture and thus without its fake socket. The missing connection
    // is reported by an assertion, and the rest of the activation still goes through.
    TEST(AssetBrowserComponent, WithoutASocketActivationAssertsAndTheBrowserStillAnswers)
    {
        VqTest::EditorApplication();
        // Created before the component so that the assertion raised during Activate is recorded
        // and can be looked up.
        VqTest::RecordingTrace trace;
        AssetBrowserComponent component;
        component.Activate();
        EXPECT_TRUE(trace.Saw("VqToolsFramework::AssetBrowser::AssetBrowserComponent requires a valid socket conection!"));
        component.OnSystemTick();
        // Starts as false, so the answer true must come from a connected handler.
        bool entriesReady = false;
        AssetBrowserComponentRequestBus::BroadcastResult(entriesReady, &AssetBrowserComponentRequests::AreEntriesReady);
        EXPECT_TRUE(entriesReady);
        // The cache and the favourites are set up even though the socket is missing; the same two
        // must be gone again after Deactivate.
        ASSERT_NE(EntryCache::GetInstance(), nullptr);
        ASSERT_NE(AssetBrowserFavoritesManager::GetInstance(), nullptr);
        component.Deactivate();
        EXPECT_EQ(EntryCache::GetInstance(), nullptr);
        EXPECT_EQ(AssetBrowserFavoritesManager::GetInstance(), nullptr) << "the favourites go with the tree they point into";
    }
} // namespace
