/*
 * Drives whole scene loadings through scripted handlers on the import request bus and checks what
 * they were asked, in which order, and what was printed. Most tests set the handlers' answers,
 * call the fixture's Load and compare the shared log or the recorded trace. A second group checks
 * when calls queued during a loading run, with nested loadings and with loadings on other threads,
 * where promises fix the order of events. The last group turns on the debug setting and checks the
 * trace of the manifest updates. Handlers take part for as long as they are connected, so their
 * scope and order of creation are part of each test.
 */
#include "ManifestTestTypes.h"
#include "SceneLoadingFixture.h"

#include <SceneCore/Components/LoadingComponent.h>
#include <SceneCore/Events/ImportScope.h>
#include <SceneCore/Events/LoadingResult.h>
#include <SceneCore/Events/UpdateManifestScope.h>

#include <VqCore/Component/ComponentDescriptor.h>
#include <VqToolsFramework/AssetSystem/AssetSystemRequestBus.h>
#include <Common/RecordingTraceContext.h>

#include <atomic>
#include <future>
#include <thread>

namespace AssetImportRequestTests
{
    using namespace SceneCoreTest;
    using VQ::SceneAPI::Events::AssetPostImportRequest;
    using VQ::SceneAPI::Events::AssetPostImportRequestBus;
    using VQ::SceneAPI::Events::LoadingResultCombiner;

    constexpr auto I = ProcessingResult::Ignored;
    constexpr auto S = ProcessingResult::Success;
    constexpr auto F = ProcessingResult::Failure;

    // The two results are folded apart from each other and both start as Ignored. A failure sticks
    // whichever side of a success it comes on, and a value outside the enumeration, such as 9,
    // changes neither result.
    TEST(LoadingResultCombiner, AnswersFoldIntoTheManifestAndTheAssetResult)
    {
        struct Case
        {
            std::vector<LoadingResult> answers;
            ProcessingResult manifest;
            ProcessingResult asset;
        };
        const Case cases[] = {
            { {}, I, I },
            { { LoadingResult::AssetLoaded, LoadingResult::AssetFailure }, I, F },
            { { LoadingResult::AssetFailure, LoadingResult::AssetLoaded }, I, F },
            { { LoadingResult::ManifestLoaded, LoadingResult::AssetLoaded, LoadingResult::Ignored }, S, S },
            { { LoadingResult::ManifestLoaded, LoadingResult::ManifestFailure, LoadingResult::ManifestLoaded }, F, I },
            { { LoadingResult::AssetLoaded, static_cast<LoadingResult>(9) }, I, S },
        };
        for (const Case& c : cases)
        {
            LoadingResultCombiner combiner;
            for (LoadingResult answer : c.answers)
            {
                // Assigning folds the answer into what was collected before; it does not replace
                // it. That is why one combiner serves the whole list of answers.
                combiner = answer;
            }
            EXPECT_EQ(combiner.GetManifestResult(), c.manifest);
            EXPECT_EQ(combiner.GetAssetResult(), c.asset);
        }
    }

    // The name drops only the last extension, and the space, the hyphen and the inner dot each
    // become an underscore. The log shows that each step reaches both loaders before the next step
    // starts.
    TEST_F(SceneLoadingTest, ALoadedSceneIsNamedAfterTheFileAndRunsEveryStepInOrder)
    {
        ScriptedLoader first(m_log, "a");
        ScriptedLoader second(m_log, "b");
        // Only the first loader reports an asset. One success is enough, and the second loader
        // still gets every step.
        first.m_load = LoadingResult::AssetLoaded;
        auto scene = Load();
        ASSERT_TRUE(scene);
        EXPECT_EQ(scene->GetName(), "My_Robot_Arm_final");
        EXPECT_EQ(scene->GetWatchFolder(), "fallback/folder");
        const std::string path = "models/My Robot-Arm.final.fbx";
        EXPECT_EQ(m_log, (std::vector<std::string>{ "a prepare", "b prepare", "a load " + path, "b load " + path, "a finalize",
                             "b finalize", "a create new with 0", "b create new with 0" }));
    }

    // Each case makes one step fail and keeps the earlier ones good, so the single message
    // expected tells which step ended the loading.
    TEST_F(SceneLoadingTest, AFailingStepEndsTheLoadingWithItsMessage)
    {
        struct Case
        {
            const char* name;
            ProcessingResult prepare;
            LoadingResult load;
            ProcessingResult update;
            bool loadsManifest;
            std::string message;
            bool loadSent;
        };
        const Case cases[] = {
            { "prepare fails", F, LoadingResult::AssetLoaded, S, false, "Error: Not all asset loaders could initialize.\n", false },
            { "nothing loads", I, LoadingResult::Ignored, S, false, "Error: Failed to load requested scene file.\n", true },
            { "load fails", S, LoadingResult::AssetFailure, S, false, "Error: Failed to load requested scene file.\n", true },
            { "create fails", I, LoadingResult::AssetLoaded, F, false, "Error: Unable to create new manifest.\n", true },
            { "update fails", I, LoadingResult::AssetLoaded, F, true, "Error: Unable to update manifest.\n", true },
        };
        for (const Case& c : cases)
        {
            // The trace and the log belong to the fixture, so what an earlier case left there
            // would spoil the exact comparison below.
            m_trace.Clear();
            m_log.clear();
            ScriptedLoader loader(m_log);
            loader.m_prepare = c.prepare;
            loader.m_load = c.load;
            loader.m_update = c.update;
            std::unique_ptr<ScriptedLoader> manifestLoader;
            if (c.loadsManifest)
            {
                // A loaded manifest without entries would be treated as a new one, and the failure
                // would then read "create" instead of "update". The added group makes the loading
                // take the update path.
                loader.m_onLoad = [](VQ::SceneAPI::Containers::Scene& scene) { scene.GetManifest().AddEntry(std::make_shared<NamedGroup>()); };
                manifestLoader = std::make_unique<ScriptedLoader>(m_log, "manifest");
                manifestLoader->m_load = LoadingResult::ManifestLoaded;
            }
            EXPECT_FALSE(Load()) << c.name;
            EXPECT_EQ(m_trace.Printfs(), std::vector<std::string>{ c.message }) << c.name;
            // A failed prepare must end the loading before any file is requested; in the other
            // cases the request has gone out by the time the failure shows.
            const bool loadSent = std::find(m_log.begin(), m_log.end(), "loader load models/My Robot-Arm.final.fbx") != m_log.end();
            EXPECT_EQ(loadSent, c.loadSent) << c.name;
        }
    }

    TEST_F(SceneLoadingTest, BelowTheInfoLevelAFailedLoadingPrintsNothing)
    {
        // No handler is connected, so this loading must fail, and with the level at 2 its error
        // message must stay away. The level is set to 3 again before the checks.
        VQ::Debug::ITrace::Instance().SetTraceLogLevel(2);
        const bool loaded = static_cast<bool>(Load());
        VQ::Debug::ITrace::Instance().SetTraceLogLevel(3);
        EXPECT_FALSE(loaded);
        EXPECT_TRUE(m_trace.Printfs().empty());
    }

    // An update needs both a manifest result of success and at least one entry. In the "loaded and
    // failed" case an entry was added during the load, yet the handlers see 0, so creating a new
    // manifest starts from an empty one.
    TEST_F(SceneLoadingTest, ALoadedManifestWithEntriesIsUpdatedAnyOtherIsCreatedNew)
    {
        struct Case
        {
            const char* name;
            std::vector<LoadingResult> manifestAnswers;
            int entries;
            std::string update;
        };
        const Case cases[] = {
            { "no manifest answer", {}, 1, "create new with 0" },
            { "loaded but empty", { LoadingResult::ManifestLoaded }, 0, "create new with 0" },
            { "loaded and failed", { LoadingResult::ManifestLoaded, LoadingResult::ManifestFailure }, 1, "create new with 0" },
            { "loaded with an entry", { LoadingResult::ManifestLoaded }, 1, "update with 1" },
        };
        for (const Case& c : cases)
        {
            m_log.clear();
            ScriptedLoader asset(m_log, "asset");
            asset.m_load = LoadingResult::AssetLoaded;
            // Copied into a local so that the lambda holds its own number.
            const int entries = c.entries;
            asset.m_onLoad = [entries](VQ::SceneAPI::Containers::Scene& scene)
            {
                for (int i = 0; i < entries; ++i)
                {
                    scene.GetManifest().AddEntry(std::make_shared<NamedGroup>());
                }
            };
            std::vector<std::unique_ptr<ScriptedLoader>> manifestLoaders;
            // One loader for each answer, connected after the asset loader. They therefore come
            // after it in every step, which the index into the log below relies on.
            for (LoadingResult answer : c.manifestAnswers)
            {
                manifestLoaders.push_back(std::make_unique<ScriptedLoader>(m_log, "m"));
                manifestLoaders.back()->m_load = answer;
            }
            auto scene = Load();
            ASSERT_TRUE(scene) << c.name;
            // The log ends with one update line per loader, in order of connection. With two
            // manifest loaders the last three lines are updates, and size - 1 - 2 picks the first
            // of them, the asset loader's.
            EXPECT_EQ(m_log[m_log.size() - 1 - manifestLoaders.size()], "asset " + c.update) << c.name;
        }
    }

    // Stands in for the asset system while it exists: the constructor connects it and the
    // destructor takes it off the bus again.
    class KnownSources : public VqToolsFramework::AssetSystem::AssetSystemRequestBus::Handler
    {
    public:
        explicit KnownSources(bool known)
            : m_known(known)
        {
            BusConnect();
        }
        ~KnownSources() override { BusDisconnect(); }
        bool GetSourceInfoBySourceUUID(const VQ::Uuid&, VQ::Data::AssetInfo&, VQStd::string& watchFolder) override
        {
            // The folder is filled in even when the answer is false. The test can thus tell that
            // the returned flag decides, not whether the string was written.
            watchFolder = "scanned/folder";
            return m_known;
        }
        bool m_known;
    };

    TEST_F(SceneLoadingTest, TheWatchFolderComesFromTheAssetSystemWhenItKnowsTheSource)
    {
        ScriptedLoader loader(m_log);
        loader.m_load = LoadingResult::AssetLoaded;
        for (bool known : { true, false })
        {
            // Lives for one pass only, so the second pass does not find the first handler still
            // connected.
            KnownSources sources(known);
            auto scene = Load();
            ASSERT_TRUE(scene);
            EXPECT_EQ(scene->GetWatchFolder(), known ? "scanned/folder" : "fallback/folder");
        }
    }

    // A loader built into the loading entity, which queues a call while loading.
    class QueueingLoader
        : public VQ::SceneAPI::SceneCore::LoadingComponent
        , public AssetImportRequestBus::Handler
    {
    public:
        VQ_COMPONENT(QueueingLoader, "{B3C4D5E6-F708-4192-A3B4-C5D6E7F80912}", VQ::SceneAPI::SceneCore::LoadingComponent);
        // Static because the loading creates and destroys the component itself. The test has no
        // instance to ask, and the queued calls write here after the component is gone.
        static std::vector<std::string>& Log()
        {
            static std::vector<std::string> log;
            return log;
        }
        void Activate() override { AssetImportRequestBus::Handler::BusConnect(); }
        void Deactivate() override
        {
            AssetImportRequestBus::Handler::BusDisconnect();
            // Marks the moment the loader is taken down, so the log can show that the queued calls
            // come later.
            Log().push_back("loader gone");
        }
        LoadingResult LoadAsset(VQ::SceneAPI::Containers::Scene&, const VQStd::string&, const VQ::Uuid&, RequestingApplication) override
        {
            // Queues in both ways the bus offers, as a broadcast carrying a function and as a bare
            // function, to show that they keep their common order. The lambdas capture nothing, so
            // they stay valid once this component is destroyed.
            VQStd::function<void()> first = [] { Log().push_back("first queued"); };
            AssetPostImportRequestBus::QueueBroadcast(&AssetPostImportRequest::RunAfterImport, first);
            AssetPostImportRequestBus::QueueFunction([] { Log().push_back("second queued"); });
            return m_answer;
        }
        static void Reflect(VQ::ReflectContext* context)
        {
            if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
            {
                serialize->Class<QueueingLoader, VQ::SceneAPI::SceneCore::LoadingComponent>();
            }
        }
        // Set by the test before each loading, since the instance that will answer does not exist
        // yet at that point.
        static inline LoadingResult m_answer = LoadingResult::AssetLoaded;
    };

    TEST_F(SceneLoadingTest, QueuedCallsRunLastAfterTheLoadersAreGoneWhetherOrNotTheLoadingFailed)
    {
        VQ::ComponentDescriptor* descriptors[] = { VQ::SceneAPI::SceneCore::LoadingComponent::CreateDescriptor(),
            QueueingLoader::CreateDescriptor() };
        // Both types have to be known to the serialize context before loading, the base first,
        // because the derived class is registered with it as its base.
        for (VQ::ComponentDescriptor* descriptor : descriptors)
        {
            descriptor->Reflect(&m_host.Serialize());
        }
        // Names the base type only; the derived loader is found through it, as its log entries
        // show.
        m_loadingComponent = VQ::SceneAPI::SceneCore::LoadingComponent::RTTI_Type();
        // The second pass fails the loading. The expected log is the same, so a failure neither
        // drops the queued calls nor leaves them for the next loading.
        for (LoadingResult answer : { LoadingResult::AssetLoaded, LoadingResult::AssetFailure })
        {
            QueueingLoader::Log().clear();
            QueueingLoader::m_answer = answer;
            EXPECT_EQ(static_cast<bool>(Load()), answer == LoadingResult::AssetLoaded);
            EXPECT_EQ(QueueingLoader::Log(), (std::vector<std::string>{ "loader gone", "first queued", "second queued" }));
            EXPECT_TRUE(AssetPostImportRequestBus::IsQueueEmpty());
        }
        // The descriptors were created by this test, so it also has to release them.
        for (VQ::ComponentDescriptor* descriptor : descriptors)
        {
            descriptor->ReleaseDescriptor();
        }
    }

    TEST_F(SceneLoadingTest, ALoadingStartedInsideAnotherLeavesTheOuterQueuedCallsToTheOuterEnd)
    {
        ScriptedLoader loader(m_log, "l");
        loader.m_load = LoadingResult::AssetLoaded;
        int loadings = 0;
        loader.m_onLoad = [&](VQ::SceneAPI::Containers::Scene&)
        {
            // The handler hears the inner loading too. Without this return it would start another
            // loading from inside each one, without end.
            if (loadings++ > 0)
            {
                return;
            }
            // Queued before the inner loading starts, so it is already waiting when that one ends,
            // which is the moment it could wrongly run.
            VQStd::function<void()> queued = [this] { m_log.push_back("queued ran"); };
            AssetPostImportRequestBus::QueueBroadcast(&AssetPostImportRequest::RunAfterImport, queued);
            EXPECT_TRUE(Load("models/inner.fbx"));
            m_log.push_back("inner done");
        };
        ASSERT_TRUE(Load());
        // The inner loading goes through all its steps between the outer load and the outer
        // finalize. "queued ran" stands last, after the outer manifest was created.
        EXPECT_EQ(m_log, (std::vector<std::string>{ "l prepare", "l load models/My Robot-Arm.final.fbx", "l prepare", "l load models/inner.fbx",
                             "l finalize", "l create new with 0", "inner done", "l finalize", "l create new with 0", "queued ran" }));
        EXPECT_TRUE(AssetPostImportRequestBus::IsQueueEmpty());
    }

    // A call run after the loading that queues another one (a follow-up step of its own): the follow-up belongs to
    // the same loading and runs at its end too, not at the end of whichever loading comes next.
    TEST_F(SceneLoadingTest, ACallQueuedFromInsideAnAfterImportCallRunsAtTheEndOfTheSameLoading)
    {
        ScriptedLoader loader(m_log, "l");
        loader.m_load = LoadingResult::AssetLoaded;
        int loadings = 0;
        loader.m_onLoad = [&](VQ::SceneAPI::Containers::Scene&)
        {
            if (loadings++ > 0)
            {
                return;
            }
            VQStd::function<void()> outer = [this]
            {
                m_log.push_back("outer ran");
                // Queued while the queue is already being worked off. Emptying it once would miss
                // these two calls, so the end of a loading has to go on until nothing is left.
                VQStd::function<void()> inner = [this] { m_log.push_back("inner ran"); };
                AssetPostImportRequestBus::QueueBroadcast(&AssetPostImportRequest::RunAfterImport, inner);
                AssetPostImportRequestBus::QueueFunction([this] { m_log.push_back("inner function ran"); });
            };
            AssetPostImportRequestBus::QueueBroadcast(&AssetPostImportRequest::RunAfterImport, outer);
        };
        ASSERT_TRUE(Load());
        EXPECT_EQ(m_log, (std::vector<std::string>{ "l prepare", "l load models/My Robot-Arm.final.fbx", "l finalize", "l create new with 0",
                             "outer ran", "inner ran", "inner function ran" }));
        EXPECT_TRUE(AssetPostImportRequestBus::IsQueueEmpty()) << "a call is left for the next loading";
        // Should the check above fail, the calls left over would still hold this fixture, and a
        // later test would run them after it is destroyed.
        AssetPostImportRequestBus::ClearQueuedEvents();
    }

    // Two import scopes are open at once here, and a broadcast can reach both. The count must
    // still be 1, not one for each scope.
    TEST_F(SceneLoadingTest, ACallQueuedDuringALoadingRunsOnceWhileAnotherThreadLoadsToo)
    {
        std::promise<void> entered;
        std::promise<void> release;
        std::thread other(
            [&]
            {
                VQ::SceneAPI::Events::ImportScope scope;
                entered.set_value();
                // Keeps the other thread's scope open until the test lets go, so it spans the
                // whole loading below.
                release.get_future().wait();
            });
        // Without this wait the loading could be over before the other scope exists, and the test
        // would pass without testing anything.
        entered.get_future().wait();

        ScriptedLoader loader(m_log, "l");
        loader.m_load = LoadingResult::AssetLoaded;
        int runs = 0;
        loader.m_onLoad = [&](VQ::SceneAPI::Containers::Scene&)
        {
            VQStd::function<void()> queued = [&runs] { ++runs; };
            AssetPostImportRequestBus::QueueBroadcast(&AssetPostImportRequest::RunAfterImport, queued);
        };
        EXPECT_TRUE(Load());
        release.set_value();
        other.join();
        // Read after the join, so a second run at the end of the other scope would be counted as
        // well.
        EXPECT_EQ(runs, 1);
    }

    // A loader's worker is not loading itself: the function it hands over is still run, at once and only once,
    // also while another thread loads and its scope hears the broadcast too.
    TEST_F(SceneLoadingTest, ARunAfterImportBroadcastFromALoadersWorkerRunsItsFunctionOnce)
    {
        for (const bool anotherThreadLoads : { false, true })
        {
            std::promise<void> entered;
            std::promise<void> release;
            std::thread other;
            if (anotherThreadLoads)
            {
                other = std::thread(
                    [&]
                    {
                        VQ::SceneAPI::Events::ImportScope scope;
                        entered.set_value();
                        release.get_future().wait();
                    });
                entered.get_future().wait();
            }

            ScriptedLoader loader(m_log, "l");
            loader.m_load = LoadingResult::AssetLoaded;
            std::atomic<int> runs{ 0 };
            // Starts at -1 to tell a worker that never got there from one that came back before
            // its function had run, which would leave 0.
            int runsWhenTheWorkerReturned = -1;
            loader.m_onLoad = [&](VQ::SceneAPI::Containers::Scene&)
            {
                // This thread opens no scope of its own, although the loading that started it is
                // still under way.
                std::thread worker(
                    [&]
                    {
                        const VQStd::function<void()> function = [&runs] { ++runs; };
                        AssetPostImportRequestBus::Broadcast(&AssetPostImportRequest::RunAfterImport, function);
                        // Taken straight after the broadcast, so 1 here means that the function
                        // ran inside the call and was not put off to the end of the loading.
                        runsWhenTheWorkerReturned = runs;
                    });
                // Joined before the load step returns: the broadcast falls within the loading, and
                // the plain int can be read afterwards without a race.
                worker.join();
            };
            EXPECT_TRUE(Load());
            // In the first pass no other thread was started, and joining a thread object that
            // holds none would throw.
            if (anotherThreadLoads)
            {
                release.set_value();
                other.join();
            }
            EXPECT_EQ(runsWhenTheWorkerReturned, 1) << "another thread loads: " << anotherThreadLoads;
            EXPECT_EQ(runs, 1) << "another thread loads: " << anotherThreadLoads;
        }
    }

    // A loading runs on its caller's thread: what is queued on a thread while it loads waits for that loading's end,
    // even when a loading on another thread ends first. A call from a thread that is not loading (a loader's worker)
    // has no loading of its own and runs when the next one ends.
    TEST_F(SceneLoadingTest, ACallQueuedWhileAThreadLoadsWaitsForThatLoadingsEnd)
    {
        std::promise<void> queued;
        std::promise<void> release;
        std::atomic<bool> otherEnded{ false };
        std::atomic<int> otherRuns{ 0 };
        std::thread::id ranOn;
        std::thread other(
            [&]
            {
                {
                    // The extra block ends the scope before the thread function does. Its queued
                    // call therefore runs on this thread, after otherEnded has been set.
                    VQ::SceneAPI::Events::ImportScope scope;
                    AssetPostImportRequestBus::QueueFunction(
                        [&]
                        {
                            // The amounts keep the outcomes apart: 1 is one run at the right time,
                            // 100 one run too early, 2 two late runs and 101 one of each.
                            otherRuns += otherEnded ? 1 : 100;
                            ranOn = std::this_thread::get_id();
                        });
                    queued.set_value();
                    release.get_future().wait();
                    otherEnded = true;
                }
            });
        queued.get_future().wait();
        bool workerRan = false;
        // Joined at once, so the call is surely queued before this thread starts loading. The
        // thread that queued it has ended by the time it runs.
        std::thread([&] { AssetPostImportRequestBus::QueueFunction([&] { workerRan = true; }); }).join();

        ScriptedLoader loader(m_log, "l");
        loader.m_load = LoadingResult::AssetLoaded;
        EXPECT_TRUE(Load());
        EXPECT_TRUE(workerRan) << "a call from a thread that is not loading runs at the end of this loading";
        // The other scope is still held open here, so a count other than 0 means that this
        // thread's loading took a call that was not its own.
        EXPECT_EQ(otherRuns.load(), 0) << "the other thread's call ran at the end of this thread's loading";
        release.set_value();
        // Has to be read before the join; afterwards the thread object stands for no thread and
        // returns the default id.
        const std::thread::id otherId = other.get_id();
        other.join();
        EXPECT_EQ(otherRuns.load(), 1);
        EXPECT_EQ(ranOn, otherId);
        EXPECT_TRUE(AssetPostImportRequestBus::IsQueueEmpty());
    }

    // Case is ignored and the whole last extension must match, so "robot.objx" does not pass for
    // "obj". A bare "assetinfo" without a dot has no extension at all. Handlers may declare theirs
    // with or without the leading dot.
    TEST_F(SceneLoadingTest, ExtensionsAreTheOnesTheHandlersDeclare)
    {
        struct Case
        {
            const char* path;
            bool manifest;
            bool source;
        };
        ScriptedLoader first(m_log);
        ScriptedLoader second(m_log);
        // Both loaders name a manifest extension. The cases expect the one from the second loader
        // to be in force.
        first.m_manifestExtension = "ignored";
        second.m_manifestExtension = ".assetinfo";
        first.m_sourceExtensions = { ".fbx" };
        second.m_sourceExtensions = { "obj" };
        const Case cases[] = { { "a/robot.ASSETINFO", true, false }, { "a/robot.fbx.assetinfo", true, false }, { "robot.FBX", false, true },
            { "robot.obj", false, true }, { "robot.objx", false, false }, { "assetinfo", false, false } };
        for (const Case& c : cases)
        {
            EXPECT_EQ(AssetImportRequest::IsManifestExtension(c.path), c.manifest) << c.path;
            EXPECT_EQ(AssetImportRequest::IsSceneFileExtension(c.path), c.source) << c.path;
        }
        // Declares the same extension without its dot, which must make no difference.
        second.m_manifestExtension = "assetinfo";
        EXPECT_TRUE(AssetImportRequest::IsManifestExtension("robot.assetinfo"));
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    // With no handler connected both questions are answered with false, and each leaves exactly
    // one assert.
    TEST_F(SceneLoadingTest, UndeclaredExtensionsAreReported)
    {
        EXPECT_FALSE(AssetImportRequest::IsManifestExtension("robot.assetinfo"));
        EXPECT_FALSE(AssetImportRequest::IsSceneFileExtension("robot.fbx"));
        EXPECT_EQ(m_trace.Asserts(), (std::vector<std::string>{ "Manifest extension was not declared.", "No extensions found for source files." }));
    }

    // The first loading, without the setting, must leave no trace. The second must number the
    // handlers from 1 in order of connection and compare the manifest before and after each of
    // them.
    TEST_F(SceneLoadingTest, InDebugTheManifestUpdateIsTracedHandlerByHandler)
    {
        VqTest::RecordingTraceContext context;
        ScriptedLoader keeps(m_log, "keeps");
        ScriptedLoader adds(m_log, "adds");
        keeps.m_load = LoadingResult::AssetLoaded;
        // Only this loader changes the manifest, from 0 entries to 1. It gets the "Updated" line
        // and the two rule counts, while the other gets its policy name alone.
        adds.m_onUpdate = [](VQ::SceneAPI::Containers::Scene& scene) { scene.GetManifest().AddEntry(std::make_shared<NamedGroup>()); };

        ASSERT_TRUE(Load());
        EXPECT_TRUE(context.m_events.empty()) << "not in debug";
        EXPECT_TRUE(m_trace.Printfs().empty());

        m_settings.Set("/ZENO/DazazIredizire/InDebug", true);
        ASSERT_TRUE(Load());
        EXPECT_EQ(m_trace.Printfs(),
            (std::vector<std::string>{ "SceneAPI: UpdateManifest(1): No Changes \n", "SceneAPI: UpdateManifest(2): Updated \n" }));
        // Every context entry pushed is popped before the next handler's begins: one pop for the
        // unchanged handler, three for the one that changed something.
        EXPECT_EQ(context.m_events, (std::vector<std::string>{ "PolicyName=keeps", "pop", "PolicyName=adds", "Old manifest rule count=0",
                                        "New manifest rule count=1", "pop", "pop", "pop" }));
        // The reporter must not stay registered once the loading that set it up has ended.
        EXPECT_EQ(VQ::Interface<VQ::SceneAPI::Events::AssetImportRequestReporter>::Get(), nullptr);
    }

    // A loader that leaves the bus and deletes itself from inside its own manifest update.
    class SelfDeletingLoader : public AssetImportRequestBus::Handler
    {
    public:
        SelfDeletingLoader() { BusConnect(); }
        ~SelfDeletingLoader() override { BusDisconnect(); }
        void GetPolicyName(VQStd::string& result) const override { result = "leaves"; }
        ProcessingResult UpdateManifest(VQ::SceneAPI::Containers::Scene& scene, ManifestAction, RequestingApplication) override
        {
            // The entry is added before the object goes, so the trace has a change to report for a
            // handler that no longer exists.
            scene.GetManifest().AddEntry(std::make_shared<NamedGroup>());
            // The destructor disconnects from the bus in the middle of the dispatch. No member may
            // be touched after this line, and the object must have been created with new.
            delete this;
            return ProcessingResult::Success;
        }
    };

    TEST_F(SceneLoadingTest, InDebugAHandlerThatDeletesItselfDuringTheUpdateIsStillTraced)
    {
        VqTest::RecordingTraceContext context;
        m_settings.Set("/ZENO/DazazIredizire/InDebug", true);
        ScriptedLoader loads(m_log, "loads");
        loads.m_load = LoadingResult::AssetLoaded;
        // No pointer is kept, because the object deletes itself during the loading below.
        new SelfDeletingLoader();
        // Connected behind the loader that vanishes, to show that the dispatch still goes on to
        // the next handler and numbers it 3.
        ScriptedLoader after(m_log, "after");

        ASSERT_TRUE(Load());
        EXPECT_EQ(m_trace.Printfs(), (std::vector<std::string>{ "SceneAPI: UpdateManifest(1): No Changes \n",
                                         "SceneAPI: UpdateManifest(2): Updated \n", "SceneAPI: UpdateManifest(3): No Changes \n" }));
        // The name "leaves" and the rule counts still appear after the handler is gone. The last
        // handler starts with 1 entry, adds none and so counts as unchanged.
        EXPECT_EQ(context.m_events, (std::vector<std::string>{ "PolicyName=loads", "pop", "PolicyName=leaves", "Old manifest rule count=0",
                                        "New manifest rule count=1", "pop", "pop", "pop", "PolicyName=after", "pop" }));
        // The two scripted loaders remain; the third handler has left the bus.
        EXPECT_EQ(AssetImportRequestBus::GetTotalNumOfEventHandlers(), 2u);
    }

    // The reporter is registered for the whole process, but what it traces is the manifest update of its own loading:
    // a loading on another thread meanwhile is neither counted nor compared against this loading's scene.
    TEST_F(SceneLoadingTest, InDebugAScopeTracesOnlyTheCallsOfItsOwnThread)
    {
        VqTest::RecordingTraceContext context;
        m_settings.Set("/ZENO/DazazIredizire/InDebug", true);
        auto scene = std::make_shared<VQ::SceneAPI::Containers::Scene>("s");
        // Opened on this thread and for a scene of its own, so the loading below differs from it
        // in both thread and scene.
        VQ::SceneAPI::Events::UpdateManifestScope scope(scene);
        ScriptedLoader adds(m_log, "adds");
        adds.m_load = LoadingResult::AssetLoaded;
        adds.m_onUpdate = [](VQ::SceneAPI::Containers::Scene& loaded) { loaded.GetManifest().AddEntry(std::make_shared<NamedGroup>()); };
        // A complete loading on another thread while this scope is registered. It is joined before
        // the checks, so nothing runs in parallel with them.
        std::thread([&] { EXPECT_TRUE(Load()); }).join();
        EXPECT_EQ(m_trace.Printfs(), std::vector<std::string>()) << "another thread's calls were traced against this scene";
        EXPECT_TRUE(context.m_events.empty());

        // Sends the update directly from this thread, without a loading. The expected number is 1,
        // which shows that the other thread's update was not counted either.
        AssetImportRequest::Dispatch(&AssetImportRequest::UpdateManifest, *scene, AssetImportRequest::ManifestAction::CreateNew,
            AssetImportRequest::RequestingApplication::Generic);
        EXPECT_EQ(m_trace.Printfs(), (std::vector<std::string>{ "SceneAPI: UpdateManifest(1): Updated \n" }));
    }

    // Only one reporter can be registered at a time. A scope that finds the place taken must not
    // replace the holder, nor clear the registration when it ends.
    TEST_F(SceneLoadingTest, ASecondScopeLeavesTheFirstRegistered)
    {
        m_settings.Set("/ZENO/DazazIredizire/InDebug", true);
        auto scene = std::make_shared<VQ::SceneAPI::Containers::Scene>("s");
        VQ::SceneAPI::Events::UpdateManifestScope outer(scene);
        VQ::SceneAPI::Events::AssetImportRequestReporter* registered =
            VQ::Interface<VQ::SceneAPI::Events::AssetImportRequestReporter>::Get();
        ASSERT_EQ(registered, &outer);
        {
            // The check inside the block covers this scope's construction, the one after the block
            // its destruction.
            VQ::SceneAPI::Events::UpdateManifestScope inner(scene);
            EXPECT_EQ(VQ::Interface<VQ::SceneAPI::Events::AssetImportRequestReporter>::Get(), registered);
        }
        EXPECT_EQ(VQ::Interface<VQ::SceneAPI::Events::AssetImportRequestReporter>::Get(), registered);
    }
} // namespace AssetImportRequestTests
