/*
 * Drives the thumbnailer through its request bus with providers whose pictures, failures and
 * timing the tests control. A request finds the first provider that accepts the key, starts a load
 * on a job worker if one is due, and answers a shared placeholder until the completion has been
 * handled on the UI thread. Tests therefore set up the thumbnail before asking for it and then run
 * the event loop. Later parts cover restarts during a load, providers that change the
 * registrations from inside a call or a destructor, and time stamps shared between threads.
 */
#include <VqToolsFramework/Thumbnails/ThumbnailerComponent.h>
#include <VqToolsFramework/Thumbnails/ThumbnailerNullComponent.h>
#include <VqToolsFramework/AssetBrowser/AssetBrowserBus.h>
#include <VqToolsFramework/AssetBrowser/AssetBrowserViewRequestBus.h>

#include <VqQtComponents/Components/Widgets/StyledBusyLabel.h>

#include <Common/PoisonFreedMemory.h>
#include <Common/RecordingTrace.h>
#include <Editor/EditorTestHost.h>
#include <Support/CallbackMatrix.h>
#include <Support/LifecycleMatrix.h>
#include <Support/WaitFor.h>

#include <VqCore/Jobs/JobContext.h>
#include <VqCore/Jobs/JobManager.h>
#include <VqCore/Jobs/JobManagerDesc.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
    using namespace VqToolsFramework::Thumbnailer;

    // Counts the loads that have begun, over all thumbnails. It is atomic because loads run on a
    // worker while the test reads it; the fixture sets it back to zero for each test.
    std::atomic<int> s_loads{ 0 };

    //! Loads a red picture, or fails when its key asks for it.
    class RedThumbnail : public Thumbnail
    {
    public:
        using Thumbnail::Thumbnail;
        void Load() override
        {
            ++s_loads;
            SetState(State::Loading);
            // A held load stays in the Loading state and occupies its worker. Each test that sets
            // the hold has to clear it again, or the worker never gets out of this loop.
            while (m_held.load())
            {
                std::this_thread::yield();
            }
            if (m_fail)
            {
                SetState(State::Failed);
            }
            else
            {
                QPixmap pixmap(4, 4);
                pixmap.fill(Qt::red);
                m_pixmap = pixmap;
                // The pixmap is stored before the state turns to Ready, so whoever sees Ready
                // finds the picture in place. The announcement below comes last for the same
                // reason: its listeners look at the final state.
                SetState(State::Ready);
            }
            QueueThumbnailUpdated();
        }
        //! A picture that can change (a source-control badge, say): a refresh announces itself as a load does.
        void Update() override
        {
            ++m_updates;
            QueueThumbnailUpdated();
        }
        // Sets the last update to a moment counted back from now, so tests can pass the reload
        // delay without sleeping. Calls do not add up: ageing by 2 s and then by 4 s leaves an age
        // of 4 s.
        void AgeBy(std::chrono::milliseconds age) { m_lastTimeUpdated = std::chrono::steady_clock::now() - age; }
        bool m_fail = false;
        int m_updates = 0;
        //! Keeps the load on its worker until released.
        std::atomic<bool> m_held{ false };
    };

    class RedCache : public ThumbnailCache<RedThumbnail>
    {
    public:
        // The list of asked names is only borrowed and may be null, which switches the recording
        // off. If given, it must live as long as requests can still reach this cache.
        RedCache(std::string name, int priority, std::vector<std::string>* asked = nullptr)
            : m_name(std::move(name)), m_priority(priority), m_asked(asked)
        {
        }
        const char* GetProviderName() const override { return m_name.c_str(); }
        int GetPriority() const override { return m_priority; }
        bool GetThumbnail(SharedThumbnailKey key, SharedThumbnail& thumbnail) override
        {
            // The name is recorded before m_accepts is looked at, so a cache that declines still
            // shows up in the order of asking. A declining cache returns before the base class is
            // involved.
            if (m_asked)
            {
                m_asked->push_back(m_name);
            }
            return m_accepts && ThumbnailCache::GetThumbnail(key, thumbnail);
        }
        bool m_accepts = true;

    protected:
        bool IsSupportedThumbnail(SharedThumbnailKey key) const override { return key != nullptr; }

    private:
        std::string m_name;
        int m_priority;
        std::vector<std::string>* m_asked;
    };

    VQ::JobManagerDesc OneWorker()
    {
        // With a single worker, loads run one after the other, and a held load keeps those queued
        // behind it waiting.
        VQ::JobManagerDesc desc;
        desc.m_workerThreads.resize(1);
        return desc;
    }

    class ThumbnailerComponentTest : public VqTest::EditorTest
    {
    protected:
        void SetUp() override
        {
            s_loads = 0;
            // The job context is in place before the thumbnailer becomes active, and TearDown
            // takes them down in the opposite order, so no active thumbnailer is left without a
            // context to load in.
            VQ::JobContext::SetGlobalContext(&m_context);
            m_component.Activate();
        }
        void TearDown() override
        {
            m_component.Deactivate();
            VQ::JobContext::SetGlobalContext(nullptr);
        }

        SharedThumbnail Ask(const SharedThumbnailKey& key)
        {
            // Stays null when no thumbnailer is connected to the bus; an active one answers at
            // least a placeholder.
            SharedThumbnail answer;
            ThumbnailerRequestBus::BroadcastResult(answer, &ThumbnailerRequests::GetThumbnail, key);
            return answer;
        }

        //! Registers the cache and answers the thumbnail it holds for the key, the one the thumbnailer will load.
        RedThumbnail* CachedRed(const std::shared_ptr<RedCache>& cache, const SharedThumbnailKey& key, SharedThumbnail& thumbnail)
        {
            ThumbnailerRequestBus::Broadcast(&ThumbnailerRequests::RegisterThumbnailProvider, cache);
            // Asking the cache directly creates the entry without starting a load, so a test can
            // set m_held or m_fail before the worker reads them. The cast holds because this cache
            // makes no other type, and the caller's shared pointer keeps the returned raw pointer
            // valid.
            cache->GetThumbnail(key, thumbnail);
            return static_cast<RedThumbnail*>(thumbnail.data());
        }

        //! Runs the event loop until the key is ready (the load's completion has been handled).
        bool WaitReady(const SharedThumbnailKey& key)
        {
            // The five-second limit turns a completion that never comes into a failed assertion
            // instead of a hang.
            QElapsedTimer timer;
            timer.start();
            while (!key->IsReady() && timer.elapsed() < 5000)
            {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            }
            // One more pass delivers what the completion has queued, such as the key's own
            // announcement, which SetReady leaves to the event loop. A key also becomes ready when
            // its load failed, so a true result does not promise a picture.
            QCoreApplication::processEvents();
            return key->IsReady();
        }

        // The order of these members matters: the context refers to the manager, and the component
        // is destroyed first, while both are still there.
        VQ::JobManager m_manager{ OneWorker() };
        VQ::JobContext m_context{ m_manager };
        VqTest::RecordingTrace m_trace;
        ThumbnailerComponent m_component;
    };

    TEST_F(ThumbnailerComponentTest, WithoutProvidersEveryKeyIsMissingAndNotLoading)
    {
        auto key = std::make_shared<ThumbnailKey>();
        SharedThumbnail first = Ask(key);
        ASSERT_TRUE(first);
        EXPECT_EQ(first, Ask(std::make_shared<ThumbnailKey>())) << "one shared missing placeholder";
        // Starts as true, so the false expected below has to come from the thumbnailer and not
        // from the initial value.
        bool loading = true;
        ThumbnailerRequestBus::BroadcastResult(loading, &ThumbnailerRequests::IsLoading, key);
        EXPECT_FALSE(loading);
        EXPECT_EQ(s_loads, 0);
    }

    TEST_F(ThumbnailerComponentTest, FirstRequestLoadsOnceOnAWorkerThenAnswersThePicture)
    {
        ThumbnailerRequestBus::Broadcast(&ThumbnailerRequests::RegisterThumbnailProvider, std::make_shared<RedCache>("Red", 0));
        auto key = std::make_shared<ThumbnailKey>();
        QSignalSpy keyUpdated(key.get(), &ThumbnailKey::ThumbnailUpdated);

        SharedThumbnail loading = Ask(key);
        ASSERT_TRUE(loading);
        EXPECT_EQ(loading->GetPixmap().size(), QSize(1, 1)) << "the loading placeholder";
        EXPECT_EQ(loading->GetPixmap().toImage().pixelColor(0, 0), QColor(Qt::black));
        // A second request starts no job: whether the worker has finished by then or not, one load is counted below.
        const SharedThumbnail second = Ask(key);
        EXPECT_TRUE(second == loading || second->GetState() == Thumbnail::State::Ready);

        ASSERT_TRUE(WaitReady(key));
        EXPECT_EQ(s_loads, 1);
        SharedThumbnail picture = Ask(key);
        // The same key now gets another object: the loading placeholder is not filled in but
        // replaced by the provider's own thumbnail.
        ASSERT_NE(picture, loading);
        EXPECT_EQ(picture->GetState(), Thumbnail::State::Ready);
        EXPECT_EQ(picture->GetPixmap().toImage().pixelColor(1, 1), QColor(Qt::red));
        EXPECT_GE(keyUpdated.count(), 1) << "the key announces the new picture";

        // Later updates of the thumbnail reach the key through the forwarding made at completion.
        const int before = keyUpdated.count();
        emit picture->ThumbnailUpdated();
        QCoreApplication::processEvents();
        EXPECT_GT(keyUpdated.count(), before);
        EXPECT_EQ(s_loads, 1);
    }

    TEST_F(ThumbnailerComponentTest, TheThumbnailsOfAnUnregisteredProviderGoWithItsCache)
    {
        auto key = std::make_shared<ThumbnailKey>();
        QWeakPointer<Thumbnail> loaded;
        {
            // The scope ends the test's own hold on the thumbnail and on the cache. From then on
            // only the thumbnailer keeps them, and the weak pointers can tell whether it lets go.
            SharedThumbnail thumbnail;
            CachedRed(std::make_shared<RedCache>("Red", 0), key, thumbnail);
            loaded = thumbnail;
            Ask(key);
            ASSERT_TRUE(WaitReady(key));
        }
        const std::weak_ptr<ThumbnailKey> keyWatch = key;
        // With the last strong reference of the test gone, a key that survives the removal would
        // be held by something the thumbnailer kept, such as a connection made for it.
        key.reset();
        ThumbnailerRequestBus::Broadcast(&ThumbnailerRequests::UnregisterThumbnailProvider, "Red");
        QCoreApplication::processEvents();
        EXPECT_TRUE(loaded.isNull()) << "the picture is not kept by the thumbnailer while it stays active";
        EXPECT_TRUE(keyWatch.expired());
    }

    TEST_F(ThumbnailerComponentTest, EachRefreshRequestOfAKeyRefreshesItsThumbnailOnce)
    {
        ThumbnailerRequestBus::Broadcast(&ThumbnailerRequests::RegisterThumbnailProvider, std::make_shared<RedCache>("Red", 0));
        auto key = std::make_shared<ThumbnailKey>();
        Ask(key);
        ASSERT_TRUE(WaitReady(key));
        // The checked cast doubles as a test that the answer is the loaded thumbnail, since a
        // placeholder would give null.
        auto* picture = dynamic_cast<RedThumbnail*>(Ask(key).data());
        ASSERT_NE(picture, nullptr);
        // Every refresh announces the thumbnail again, and each announcement runs the completion once more.
        for (int request = 1; request <= 6; ++request)
        {
            // The request reaches the thumbnail's Update, which queues an announcement, which runs
            // the completion again. If each completion added another connection from key to
            // thumbnail, the count would run ahead of the requests; at the third request it must
            // be 3.
            EXPECT_TRUE(key->UpdateThumbnail());
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            EXPECT_EQ(picture->m_updates, request) << "one refresh per request, not one per earlier announcement";
        }
    }

    //! The asset browser's busy label, and the repaints of its views that it asks for.
    class BusyBrowser
        : public VqToolsFramework::AssetBrowser::AssetBrowserComponentRequestBus::Handler
        , public VqToolsFramework::AssetBrowser::AssetBrowserViewRequestBus::Handler
    {
    public:
        // A test builds this before it asks for keys, so that the thumbnailer finds a busy label
        // when the first load starts.
        BusyBrowser()
        {
            VqToolsFramework::AssetBrowser::AssetBrowserComponentRequestBus::Handler::BusConnect();
            VqToolsFramework::AssetBrowser::AssetBrowserViewRequestBus::Handler::BusConnect();
        }
        ~BusyBrowser() override
        {
            VqToolsFramework::AssetBrowser::AssetBrowserViewRequestBus::Handler::BusDisconnect();
            VqToolsFramework::AssetBrowser::AssetBrowserComponentRequestBus::Handler::BusDisconnect();
        }
        VqQtComponents::StyledBusyLabel* GetStyledBusyLabel() override { return &m_label; }
        void Update() override { ++m_repaints; }

        //! The views' repaints for one frame of the busy animation.
        int RepaintsOfOneFrame()
        {
            m_repaints = 0;
            // Emitting the label's signal by hand stands for one frame. The thumbnailer passes it
            // on to the views within the emit, so the count can be read at once, and one
            // connection per load would show as a count above 1.
            Q_EMIT m_label.repaintNeeded();
            return m_repaints;
        }

        VqQtComponents::StyledBusyLabel m_label;
        int m_repaints = 0;
    };

    //! Keys told apart by a number, so that each has a thumbnail of its own.
    class NumberedKey : public ThumbnailKey
    {
    public:
        explicit NumberedKey(int number)
            : m_number(number)
        {
        }
        VQ::u64 GetHash() const override { return static_cast<VQ::u64>(m_number); }
        bool Equals(const ThumbnailKey* other) const override
        {
            // Null and keys of another type fail the cast and compare unequal. Equal numbers give
            // equal hashes, as a lookup by hash requires.
            const auto* numbered = dynamic_cast<const NumberedKey*>(other);
            return numbered && numbered->m_number == m_number;
        }

    private:
        int m_number;
    };

    TEST_F(ThumbnailerComponentTest, TheBusyAnimationRepaintsOncePerFrameWhileAnyLoadIsInFlight)
    {
        BusyBrowser browser;
        auto cache = std::make_shared<RedCache>("Red", 0);
        ThumbnailerRequestBus::Broadcast(&ThumbnailerRequests::RegisterThumbnailProvider, cache);
        auto first = std::make_shared<NumberedKey>(1);
        auto second = std::make_shared<NumberedKey>(2);
        SharedThumbnail held;
        cache->GetThumbnail(second, held);
        auto* red = static_cast<RedThumbnail*>(held.data());
        // The hold is set before any request, while no worker can be inside Load yet.
        red->m_held = true;
        // Whatever fails below, the worker is let go before the job manager waits for it.
        const std::unique_ptr<RedThumbnail, void (*)(RedThumbnail*)> release(red, [](RedThumbnail* thumbnail) { thumbnail->m_held = false; });

        // The key that is not held is asked for first, because the held load takes up the only
        // worker once it runs.
        Ask(first);
        Ask(second);
        EXPECT_EQ(browser.RepaintsOfOneFrame(), 1) << "two loads in flight, one repaint per frame";
        ASSERT_TRUE(WaitReady(first));
        // The end of the first load must not stop the animation: the connection to the label has
        // to last until no load is left.
        EXPECT_EQ(browser.RepaintsOfOneFrame(), 1) << "the second load is still in flight";

        red->m_held = false;
        ASSERT_TRUE(WaitReady(second));
        EXPECT_EQ(browser.RepaintsOfOneFrame(), 0) << "nothing in flight";
    }

    TEST_F(ThumbnailerComponentTest, DeactivatedWhileALoadIsInFlightItLetsTheLoadEndUnheard)
    {
        auto cache = std::make_shared<RedCache>("Red", 0);
        auto key = std::make_shared<NumberedKey>(1);
        SharedThumbnail held;
        auto* red = CachedRed(cache, key, held);
        red->m_held = true;
        // Becomes null when the thumbnail is destroyed, so it can watch for the end without
        // prolonging its life.
        const QPointer<Thumbnail> watched(red);
        Ask(key);
        m_component.Deactivate();
        // Only the load itself still holds the thumbnail now.
        held.reset();
        cache.reset();
        // The raw pointer is still good although the test has dropped its references: the load
        // cannot end while m_held is set, and it keeps the thumbnail until it has ended.
        red->m_held = false;
        QElapsedTimer timer;
        timer.start();
        while (watched && timer.elapsed() < 5000)
        {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        EXPECT_TRUE(watched.isNull()) << "the thumbnail goes once its load is over";
        EXPECT_FALSE(key->IsReady()) << "nobody listens for the load any more";
        // Active again, so that the Deactivate in TearDown has its counterpart.
        m_component.Activate();
    }

    TEST_F(ThumbnailerComponentTest, ALoadCutOffByADeactivationIsHeardOnceActiveAgain)
    {
        // The thumbnail outlives the thumbnailer's round in its cache: asked for again in the next round, its key
        // is told of the picture and follows its refreshes, whether the load ended before or after the restart.
        for (const bool endsWhileInactive : { true, false })
        {
            SCOPED_TRACE(endsWhileInactive ? "the load ends while inactive" : "the load ends after the restart");
            auto cache = std::make_shared<RedCache>("Red", 0);
            auto key = std::make_shared<NumberedKey>(1);
            SharedThumbnail held;
            auto* red = CachedRed(cache, key, held);
            red->m_held = true;
            Ask(key);
            // Waits until the load is really running, so that the deactivation cuts off a started
            // load and not one still in the queue.
            ASSERT_TRUE(VqFrameworkTest::WaitFor([&] { return red->GetState() == Thumbnail::State::Loading; }));
            m_component.Deactivate();
            if (endsWhileInactive)
            {
                red->m_held = false;
                ASSERT_TRUE(VqFrameworkTest::WaitFor([&] { return red->GetState() == Thumbnail::State::Ready; }));
                // Delivers the announcement of the finished load while nobody is listening, so in
                // this round the key cannot learn of the picture from that signal later on.
                QCoreApplication::processEvents();
            }
            m_component.Activate();
            // Deactivation drops the registrations, so the same cache is registered anew. It still
            // holds the thumbnail, which is why no second load is needed.
            ThumbnailerRequestBus::Broadcast(&ThumbnailerRequests::RegisterThumbnailProvider, cache);
            Ask(key);
            // Releases the load in the second round only; in the first it has been released
            // already and this changes nothing.
            red->m_held = false;
            EXPECT_TRUE(WaitReady(key)) << "the key hears of the picture";
            EXPECT_EQ(Ask(key), held);
            EXPECT_EQ(s_loads, 1) << "the load that ran is not run again";
            const int updates = red->m_updates;
            EXPECT_TRUE(key->UpdateThumbnail());
            // Read without running the event loop: the key's request reaches the thumbnail within
            // the call.
            EXPECT_EQ(red->m_updates, updates + 1) << "a refresh of the key reaches its thumbnail";
            // The next round registers a new cache under the same name, which would be refused
            // while this one is still registered.
            ThumbnailerRequestBus::Broadcast(&ThumbnailerRequests::UnregisterThumbnailProvider, "Red");
            s_loads = 0;
        }
    }

    TEST_F(ThumbnailerComponentTest, AReloadAfterAFailureKeepsOneCompletionPerUpdate)
    {
        BusyBrowser browser;
        auto cache = std::make_shared<RedCache>("Red", 0);
        auto key = std::make_shared<NumberedKey>(1);
        SharedThumbnail thumbnail;
        auto* red = CachedRed(cache, key, thumbnail);
        red->m_fail = true;
        Ask(key);
        // True after the failed load as well: ready means that the load is over, not that it went
        // well.
        ASSERT_TRUE(WaitReady(key));
        red->m_fail = false;
        red->AgeBy(std::chrono::seconds(6));
        QElapsedTimer timer;
        timer.start();
        // The first request past the delay starts the reload and gets a placeholder; the following
        // ones only wait until the thumbnail itself is the answer.
        while (Ask(key) != thumbnail && timer.elapsed() < 5000)
        {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        QCoreApplication::processEvents();
        ASSERT_EQ(s_loads, 2);

        // Set to zero after both loads, so only the update emitted below is counted. A completion
        // connected once per load would give 2 here.
        browser.m_repaints = 0;
        emit thumbnail->ThumbnailUpdated();
        EXPECT_EQ(browser.m_repaints, 1) << "one update of the thumbnail is completed once, not once per load so far";
    }

    TEST_F(ThumbnailerComponentTest, FailedThumbnailIsMissingForFiveSecondsThenLoadedAgain)
    {
        auto cache = std::make_shared<RedCache>("Red", 0);
        ThumbnailerRequestBus::Broadcast(&ThumbnailerRequests::RegisterThumbnailProvider, cache);
        auto key = std::make_shared<ThumbnailKey>();
        SharedThumbnail thumbnail;
        cache->GetThumbnail(key, thumbnail);
        auto* red = static_cast<RedThumbnail*>(thumbnail.data());
        red->m_fail = true;

        SharedThumbnail loading = Ask(key);
        ASSERT_TRUE(WaitReady(key));
        ASSERT_EQ(thumbnail->GetState(), Thumbnail::State::Failed);

        // Kept for comparison by pointer: below, this placeholder means missing and the one stored
        // in loading means that a load is under way.
        SharedThumbnail missing = Ask(std::make_shared<ThumbnailKey>());
        for (const int ageSeconds : { 2, 4 })
        {
            red->AgeBy(std::chrono::seconds(ageSeconds));
            EXPECT_EQ(Ask(key), missing) << ageSeconds << " s after the failure";
        }
        // Just inside the five seconds, to test the near side of the limit; the 6 s further down
        // are clearly past it.
        red->AgeBy(std::chrono::milliseconds(4990));
        EXPECT_FALSE(red->CanAttemptReload()) << "not before five seconds have passed";
        EXPECT_EQ(Ask(key), missing);
        EXPECT_EQ(s_loads, 1) << "no reload inside the delay";

        // The cause has passed (the file is back, say): once the delay is over the next request loads again,
        // and the picture then replaces the placeholder.
        red->m_fail = false;
        red->AgeBy(std::chrono::seconds(6));
        // The request that starts the reload gets the very placeholder object that the first load
        // showed, and no longer the missing one.
        EXPECT_EQ(Ask(key), loading) << "6 s after the failure";
        QElapsedTimer timer;
        timer.start();
        while (Ask(key) != thumbnail && timer.elapsed() < 5000)
        {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(s_loads, 2) << "one reload, however many requests came meanwhile";
        EXPECT_EQ(Ask(key), thumbnail) << "the picture, not a placeholder kept for good";
    }

    TEST_F(ThumbnailerComponentTest, ProvidersAreAskedByPriorityThenRegistrationOrder)
    {
        std::vector<std::string> asked;
        auto first = std::make_shared<RedCache>("First", 0, &asked);
        auto second = std::make_shared<RedCache>("Second", 0, &asked);
        auto high = std::make_shared<RedCache>("High", 5, &asked);
        // The provider with priority 5 is registered last and must still be asked first, while the
        // two of priority 0 keep their order of registration. All decline, so the search runs
        // through the whole list.
        for (auto& cache : { first, second, high })
        {
            cache->m_accepts = false;
            ThumbnailerRequestBus::Broadcast(&ThumbnailerRequests::RegisterThumbnailProvider, cache);
        }
        Ask(std::make_shared<ThumbnailKey>());
        EXPECT_EQ(asked, (std::vector<std::string>{ "High", "First", "Second" }));

        // The first provider that answers decides; later ones are not asked.
        asked.clear();
        // The high one still declines and is asked, then this one accepts and the search ends
        // before the second is reached.
        first->m_accepts = true;
        Ask(std::make_shared<ThumbnailKey>());
        EXPECT_EQ(asked, (std::vector<std::string>{ "High", "First" }));
    }

    TEST_F(ThumbnailerComponentTest, NamesAreUniqueIgnoringCaseForRegistrationAndRemoval)
    {
        ThumbnailerRequestBus::Broadcast(&ThumbnailerRequests::RegisterThumbnailProvider, std::make_shared<RedCache>("Folder Thumbnails", 0));
        ThumbnailerRequestBus::Broadcast(&ThumbnailerRequests::RegisterThumbnailProvider, std::make_shared<RedCache>("folder THUMBNAILS", 0));
        // The later registration loses: the first provider stays, and the one error quotes the
        // name as the newcomer spelled it.
        EXPECT_EQ(m_component.GetProviderCount(), 1u);
        ASSERT_EQ(m_trace.Errors().size(), 1u);
        EXPECT_EQ(m_trace.Errors()[0], "ThumbnailerComponent: Provider with name folder THUMBNAILS is already registered with context.");

        ThumbnailerRequestBus::Broadcast(&ThumbnailerRequests::UnregisterThumbnailProvider, "Nothing");
        EXPECT_EQ(m_component.GetProviderCount(), 1u);
        // Spelled differently from the registered name, so removal ignores case just as
        // registration does. The unknown name before it changed nothing.
        ThumbnailerRequestBus::Broadcast(&ThumbnailerRequests::UnregisterThumbnailProvider, "FOLDER thumbnails");
        EXPECT_EQ(m_component.GetProviderCount(), 0u);
    }

    TEST_F(ThumbnailerComponentTest, IsLoadingFollowsTheDecidingProvidersState)
    {
        ThumbnailerRequestBus::Broadcast(&ThumbnailerRequests::RegisterThumbnailProvider, std::make_shared<RedCache>("Red", 0));
        auto key = std::make_shared<ThumbnailKey>();
        bool loading = false;
        ThumbnailerRequestBus::BroadcastResult(loading, &ThumbnailerRequests::IsLoading, key);
        // No request has been made for the key yet. A provider that accepts it is enough for it to
        // count as loading, whereas without providers the answer is false.
        EXPECT_TRUE(loading) << "unloaded counts as loading";
        Ask(key);
        ASSERT_TRUE(WaitReady(key));
        ThumbnailerRequestBus::BroadcastResult(loading, &ThumbnailerRequests::IsLoading, key);
        EXPECT_FALSE(loading);
    }

    TEST_F(ThumbnailerComponentTest, ReactivationKeepsPlaceholders)
    {
        m_component.Deactivate();
        m_component.Activate();
        EXPECT_TRUE(Ask(std::make_shared<ThumbnailKey>())) << "an active thumbnailer never answers null";
    }

    //! A provider that pictures nothing and runs a callback each time it is asked.
    class CallingProvider : public ThumbnailProvider
    {
    public:
        CallingProvider(std::string name, std::function<void()> asked) : m_name(std::move(name)), m_asked(std::move(asked)) {}
        bool GetThumbnail(SharedThumbnailKey, SharedThumbnail&) override
        {
            // The callback may unregister this provider; what it needs is taken first.
            const std::function<void()> asked = m_asked;
            asked();
            return false;
        }
        int GetPriority() const override { return 0; }
        const char* GetProviderName() const override { return m_name.c_str(); }

    private:
        std::string m_name;
        std::function<void()> m_asked;
    };

    TEST(ThumbnailerMatrix, WhatAProviderDoesWhileItIsAskedLeavesTheThumbnailerWorking)
    {
        VqTest::EditorApplication();
        VqTest::RecordingTrace trace;
        int serial = 0;
        VqTest::CallbackCalls<ThumbnailerComponent> calls;
        // The providers in this test never accept a key, so no load is started and no job context
        // is needed.
        calls.make = []
        {
            auto component = std::make_unique<ThumbnailerComponent>();
            component->Activate();
            return component;
        };
        calls.subscribe = [&serial](ThumbnailerComponent& component, std::function<void()> callback)
        {
            // Each subscription gets a name of its own, because a provider whose name is already
            // registered would be refused and its callback never run.
            const std::string name = "calling" + std::to_string(serial++);
            component.RegisterThumbnailProvider(std::make_shared<CallingProvider>(name, std::move(callback)));
            // Through the bus, so that dropping the token after the thumbnailer is gone is safe.
            return std::shared_ptr<void>(nullptr,
                [name](void*) { ThumbnailerRequestBus::Broadcast(&ThumbnailerRequests::UnregisterThumbnailProvider, name.c_str()); });
        };
        // One request reaches every registered provider, since each declines and passes the
        // question on.
        calls.trigger = [](ThumbnailerComponent& component) { component.GetThumbnail(std::make_shared<ThumbnailKey>()); };
        calls.ask = [](ThumbnailerComponent& component) { component.GetProviderCount(); };
        calls.clear = [](ThumbnailerComponent& component)
        {
            component.Deactivate();
            component.Activate();
        };
        calls.destroyableFromInside = false; // as the thumbnailer's header says
        VqTest::RunCallbackMatrix(calls);
    }

    TEST(ThumbnailerMatrix, ActivateAndDeactivateInEveryOrderLeaveOneAnsweringThumbnailerOrNone)
    {
        VqTest::EditorApplication();
        VqTest::RecordingTrace trace;
        VQ::JobManager manager{ OneWorker() };
        VQ::JobContext context{ manager };
        VQ::JobContext::SetGlobalContext(&context);
        VqTest::LifecycleCalls<ThumbnailerComponent> calls;
        calls.make = [] { return std::make_unique<ThumbnailerComponent>(); };
        calls.start = [](ThumbnailerComponent& component)
        {
            component.Activate();
            // Reports whether a handler is on the bus, so the start is judged by its visible
            // effect and not by the call having returned.
            return ThumbnailerRequestBus::HasHandlers();
        };
        calls.stop = [](ThumbnailerComponent& component) { component.Deactivate(); };
        calls.state = [](ThumbnailerComponent& component)
        {
            // Left null when no handler answers. An active thumbnailer without providers gives
            // "handlers 1, providers 0, answers", and none at all gives "handlers 0" with "no
            // answer". More than one handler would show a connection made twice.
            SharedThumbnail answer;
            ThumbnailerRequestBus::BroadcastResult(answer, &ThumbnailerRequests::GetThumbnail, std::make_shared<ThumbnailKey>());
            return "handlers " + std::to_string(ThumbnailerRequestBus::GetTotalNumOfEventHandlers()) + ", providers " +
                std::to_string(component.GetProviderCount()) + (answer ? ", answers" : ", no answer");
        };
        // A load on the job worker that completes after the thumbnailer is gone.
        calls.launchWork = [](ThumbnailerComponent& component)
        {
            component.RegisterThumbnailProvider(std::make_shared<RedCache>("red", 1));
            component.GetThumbnail(std::make_shared<ThumbnailKey>());
        };
        VqTest::RunLifecycleMatrix(calls);
        // Delivers the signals queued by loads that outlasted their thumbnailer, before the job
        // context and its manager go out of scope.
        QCoreApplication::processEvents();
        VQ::JobContext::SetGlobalContext(nullptr);
    }

    TEST(ThumbnailerNullComponent, AnswersNullAndIgnoresProviders)
    {
        VqTest::EditorApplication();
        ThumbnailerNullComponent component;
        component.Activate();
        ThumbnailerRequestBus::Broadcast(&ThumbnailerRequests::RegisterThumbnailProvider, std::make_shared<RedCache>("Red", 0));
        // Starts as a real thumbnail, so the null expected below proves that the component
        // answered. Without a handler on the bus the old value would have stayed.
        SharedThumbnail answer(new Thumbnail(nullptr));
        ThumbnailerRequestBus::BroadcastResult(answer, &ThumbnailerRequests::GetThumbnail, std::make_shared<ThumbnailKey>());
        EXPECT_FALSE(answer);
        component.Deactivate();
    }

    TEST(ThumbnailKey, SetReadyAnnouncesAtTheNextEventLoopPass)
    {
        VqTest::EditorApplication();
        ThumbnailKey key;
        QSignalSpy updated(&key, &ThumbnailKey::ThumbnailUpdated);
        QSignalSpy requested(&key, &ThumbnailKey::ThumbnailUpdateRequested);
        EXPECT_FALSE(key.UpdateThumbnail()) << "a key that is not ready asks nothing";
        EXPECT_EQ(requested.count(), 0);
        key.SetReady(true);
        // Read before any event has run; code that sets the key ready can therefore rely on
        // listeners not being called back from inside SetReady.
        EXPECT_EQ(updated.count(), 0) << "never synchronously";
        QCoreApplication::processEvents();
        EXPECT_EQ(updated.count(), 1);
        EXPECT_TRUE(key.UpdateThumbnail());
        // The request signal, unlike the update signal, is sent within the call, so no pass of the
        // event loop is needed.
        EXPECT_EQ(requested.count(), 1);
    }

    // Loads run on job workers while the UI thread asks whether a failed picture may be reloaded:
    // the worker's time stamp and the UI's reads meet without a race, and the UI ends with the last one.
    TEST(ThumbnailTimes, AWorkerStampingUpdatesWhileTheUiThreadReadsLeavesTheLastTime)
    {
        VqTest::EditorApplication();
        RedThumbnail thumbnail(std::make_shared<ThumbnailKey>());
        thumbnail.m_fail = true; // a failed load touches no pixmap, which only the UI thread may make
        // An hour is far past the reload delay, so the check below starts from true and the final
        // false can only come from the worker's new time stamps.
        thumbnail.AgeBy(std::chrono::hours(1));
        ASSERT_TRUE(thumbnail.CanAttemptReload());
        std::atomic<bool> reading{ false };
        std::atomic<bool> done{ false };
        std::chrono::steady_clock::time_point beforeLastLoad;
        std::thread worker(
            [&]
            {
                while (!reading)
                {
                    std::this_thread::yield(); // the loads start once the UI thread reads, so the two overlap
                }
                for (int load = 0; load < 200; ++load)
                {
                    // A plain variable written by the worker alone. The UI thread reads it only
                    // after the join, which orders the two accesses.
                    beforeLastLoad = std::chrono::steady_clock::now();
                    thumbnail.Load();
                }
                done = true;
            });
        // The body runs once before the loop condition is tested, so the worker is always
        // released, and the reads go on until the last load has finished.
        do
        {
            (void)thumbnail.CanAttemptReload();
            (void)thumbnail.GetLastTimeUpdated();
            reading = true;
        } while (!done);
        worker.join();
        // The stamp may not be older than the start of the last load, or a stamp from an earlier
        // load would have won.
        EXPECT_GE(thumbnail.GetLastTimeUpdated(), beforeLastLoad);
        EXPECT_FALSE(thumbnail.CanAttemptReload()) << "just updated";
        QCoreApplication::processEvents(); // delivers the queued update signals while the thumbnail lives
    }

    TEST(ThumbnailerServices, ServiceIsTheCrcOfItsLowerCasedName)
    {
        EXPECT_EQ(VQ::Crc32(std::string_view("thumbnailerservice")), VQ::Crc32(ThumbnailerService));
        VQ::ComponentDescriptor::DependencyArrayType provided, incompatible;
        ThumbnailerComponent::GetProvidedServices(provided);
        ThumbnailerComponent::GetIncompatibleServices(incompatible);
        // The two lists are compared as a whole, so a service added to one of them must be added
        // to the other.
        EXPECT_EQ(provided, incompatible);
    }
} // namespace

namespace
{
    //! A provider that runs a callback as it goes (one that takes a companion provider along, say).
    class ReleasingProvider : public ThumbnailProvider
    {
    public:
        ReleasingProvider(std::string name, std::function<void()> released) : m_name(std::move(name)), m_released(std::move(released)) {}
        ~ReleasingProvider() override
        {
            // An empty function is allowed and skipped; calling it would throw, and an exception
            // leaving a destructor ends the program.
            if (m_released)
            {
                m_released();
            }
        }
        bool GetThumbnail(SharedThumbnailKey, SharedThumbnail&) override { return false; }
        int GetPriority() const override { return 0; }
        const char* GetProviderName() const override { return m_name.c_str(); }

    private:
        std::string m_name;
        std::function<void()> m_released;
    };

    TEST(ThumbnailerProviders, AProviderThatUnregistersOthersAsItGoesLeavesTheRegistrationsWhole)
    {
        VqTest::EditorApplication();
        VqTest::RecordingTrace trace;
        // Two ways for the first provider to go: by its own removal, and with all the others in a
        // deactivation. In both, its destructor calls back into the component while that call is
        // still running.
        const struct
        {
            const char* m_name;
            std::function<void(ThumbnailerComponent&)> m_release;
        } releases[] = {
            { "unregistered", [](ThumbnailerComponent& component) { component.UnregisterThumbnailProvider("first"); } },
            { "deactivated", [](ThumbnailerComponent& component) { component.Deactivate(); } },
        };
        for (const auto& release : releases)
        {
            ThumbnailerComponent component;
            component.Activate();
            bool companionGone = false;
            int released = 0;
            auto unregisterOthers = [&component, &released]
            {
                ++released;
                // This runs from the destructor of the first provider. The names may already be
                // gone from the registrations at that point, so removing an unknown provider must
                // do nothing.
                component.UnregisterThumbnailProvider("second");
                component.UnregisterThumbnailProvider("third");
            };
            component.RegisterThumbnailProvider(std::make_shared<ReleasingProvider>("first", unregisterOthers));
            component.RegisterThumbnailProvider(std::make_shared<ReleasingProvider>("second", [&companionGone] { companionGone = true; }));
            component.RegisterThumbnailProvider(std::make_shared<ReleasingProvider>("third", nullptr));
            {
                // Limited to the release itself. Memory freed meanwhile is overwritten, so a
                // registration read after it was freed shows up as garbage instead of seeming
                // intact by luck.
                const VqTest::ScopedFreedMemoryPoison poison;
                release.m_release(component);
            }
            // Exactly one run of the callback shows that the provider was destroyed, and only
            // once.
            EXPECT_EQ(released, 1) << release.m_name;
            EXPECT_TRUE(companionGone) << release.m_name;
            // In the first case only "first" is removed by name from outside; the other two leave
            // through its destructor, so a count of 0 shows that the nested removals took effect.
            EXPECT_EQ(component.GetProviderCount(), 0u) << release.m_name;
        }
    }
} // namespace
