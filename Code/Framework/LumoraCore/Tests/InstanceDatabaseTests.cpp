/*
 * Exercises the instance database through two small instance classes and checks who creates,
 * shares and destroys their objects. The Widget tests use a fixture that makes a database before
 * each test and ends it afterwards; the Gadget tests create and destroy one themselves, each with
 * its own handler. Hooks run test code inside a create function, a delete function or a
 * destructor, where the database is in the middle of a request or a release. Results are read from
 * creation and destruction counters and from a recorded trace of asserts, errors and prints. A
 * class has one database at a time, so a test must end its own before the next Create.
 */
#include <LumoraCore/Instance/InstanceDatabase.h>

#include <Tests/Common/RecordingTrace.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{
    using namespace VQ::Data;

    // The fixture's handler has no delete function, so the database deletes widgets directly and
    // the destructor is where destruction is counted. The counter and the hook are static: they
    // outlive a test, which is why SetUp resets the one and TearDown the other.
    class Widget : public InstanceData
    {
    public:
        VQ_TYPE_INFO(Widget, "{6F1E2B1C-3E59-4B7A-9E0C-2D8A0B51C7A1}")
        explicit Widget(int param = 0)
            : m_param(param)
        {
        }
        ~Widget() override
        {
            // Counted before the hook runs, so a hook that destroys a further widget adds to a
            // total that already includes this one.
            ++s_destroyed;
            if (s_onDestroyed)
            {
                s_onDestroyed();
            }
        }
        int m_param;
        static inline std::atomic<int> s_destroyed{ 0 };
        //! Runs inside every destructor while set.
        static inline std::function<void()> s_onDestroyed;
    };

    class InstanceDatabaseTest : public ::testing::Test
    {
    protected:
        // Also called by a test body to start over with a new database. It resets the destruction
        // counter but not m_created, which such a caller has to clear itself.
        void SetUp() override
        {
            Widget::s_destroyed = 0;
            InstanceHandler<Widget> handler;
            handler.m_createFunction = [this](AssetData*)
            {
                ++m_created;
                if (m_insideCreate)
                {
                    // The hook is taken out of the member before it is called. A request made by
                    // the hook runs this same function again, finds the member empty and does not
                    // recurse; the hook may also store a new hook for that inner call.
                    std::function<void()> inside = std::exchange(m_insideCreate, nullptr);
                    inside();
                }
                return Instance<Widget>(new Widget());
            };
            handler.m_createFunctionWithParam = [this](AssetData*, const VQStd::any* param)
            {
                ++m_created;
                // The parameter must hold an int: any_cast throws for another type.
                return Instance<Widget>(new Widget(std::any_cast<int>(*param)));
            };
            InstanceDatabase<Widget>::Create(VQ::VqTypeInfo<Widget>::Uuid(), handler);
        }
        void TearDown() override
        {
            // The hook may refer to locals of the test body, which have ended by now, so it is
            // cleared before anything else can destroy a widget.
            Widget::s_onDestroyed = nullptr;
            // A test may have ended the database itself, and Destroy asserts when there is none.
            if (InstanceDatabase<Widget>::IsReady())
            {
                InstanceDatabase<Widget>::Destroy();
            }
        }

        InstanceDatabase<Widget>& Database() { return InstanceDatabase<Widget>::Instance(); }

        VqTest::RecordingTrace m_trace;
        std::atomic<int> m_created{ 0 };
        //! Runs once inside the next create function.
        std::function<void()> m_insideCreate;
        // Constructed as Ready, so requests find the asset usable and do not ask the asset
        // manager. It is declared before m_asset, which points to it, and so is destroyed after
        // it.
        AssetData m_ready{ AssetId(VQ::Uuid::CreateName("asset"), 0), AssetStatus::Ready };
        Asset<AssetData> m_asset{ &m_ready, AssetLoadBehavior::Default };
        InstanceId m_id = InstanceId::CreateName("widget");
    };

    // Keeps no counters: its tests watch destruction through the handler's delete function. A
    // class of its own also means a database of its own, apart from the fixture's.
    class Gadget : public InstanceData
    {
    public:
        VQ_TYPE_INFO(Gadget, "{0C3B8E52-7D41-4F96-A2B5-93E17C6D4A08}")
    };

    TEST(InstanceDatabaseHandler, AnInstanceThatLostTheRaceForItsIdIsDestroyedByTheDeleteFunction)
    {
        // The create function asks for the same id again: the inner request lists its instance first, and the
        // outer one, made second, is dropped. The two could equally come from two threads.
        const InstanceId id = InstanceId::CreateName("gadget");
        AssetData ready{ AssetId(VQ::Uuid::CreateName("gadget asset"), 0), AssetStatus::Ready };
        const Asset<AssetData> asset{ &ready, AssetLoadBehavior::Default };
        int created = 0;
        int deleted = 0;
        Instance<Gadget> inner;
        InstanceHandler<Gadget> handler;
        handler.m_createFunction = [&](AssetData*)
        {
            // The first call asks again and the second does not, which ends the recursion at two
            // gadgets. The creation lock is recursive, so the inner request passes it on the same
            // thread.
            if (++created == 1)
            {
                inner = InstanceDatabase<Gadget>::Instance().FindOrCreate(id, asset);
            }
            return Instance<Gadget>(new Gadget());
        };
        handler.m_deleteFunction = [&deleted](Gadget* gadget)
        {
            ++deleted;
            delete gadget;
        };
        InstanceDatabase<Gadget>::Create(VQ::VqTypeInfo<Gadget>::Uuid(), handler);
        {
            Instance<Gadget> outer = InstanceDatabase<Gadget>::Instance().FindOrCreate(id, asset);
            EXPECT_EQ(created, 2);
            ASSERT_TRUE(outer);
            EXPECT_EQ(outer, inner) << "one id, one instance";
            EXPECT_EQ(deleted, 1) << "the dropped instance did not go through the delete function";
            // Both references name the surviving gadget, so it takes this release and the end of
            // the block for deleted to go from 1 to 2.
            inner = nullptr;
        }
        EXPECT_EQ(deleted, 2);
        EXPECT_EQ(InstanceDatabase<Gadget>::Instance().GetInstanceCount(), 0u);
        // The stored handler refers to locals of this test, so the database has to go before they
        // do.
        InstanceDatabase<Gadget>::Destroy();
    }

    TEST(InstanceDatabaseHandler, ADatabaseDestroyedFromInsideItsDeleteFunctionLetsTheFunctionFinish)
    {
        AssetData ready{ AssetId(VQ::Uuid::CreateName("gadget asset"), 0), AssetStatus::Ready };
        const Asset<AssetData> asset{ &ready, AssetLoadBehavior::Default };
        // Held by the running function's own captures: it must outlive the function's call.
        auto capture = std::make_shared<int>(0);
        const std::weak_ptr<int> watched = capture;
        bool aliveAfterDestroy = false;
        InstanceHandler<Gadget> handler;
        handler.m_createFunction = [](AssetData*) { return Instance<Gadget>(new Gadget()); };
        handler.m_deleteFunction = [capture, &watched, &aliveAfterDestroy](Gadget* gadget)
        {
            // The database stops being ready at once, but its deletion waits until this function
            // has returned, because it owns the function object that is running.
            InstanceDatabase<Gadget>::Destroy();
            aliveAfterDestroy = !watched.expired();
            // Reads the capture after Destroy has returned; with the function object already gone
            // this would touch freed memory.
            ++*capture;
            delete gadget;
        };
        InstanceDatabase<Gadget>::Create(VQ::VqTypeInfo<Gadget>::Uuid(), handler);
        // Create copied the handler. Clearing this copy and then the local pointer leaves the
        // database's copy as the last owner of the integer, so watched expires exactly when the
        // database drops its handler.
        handler.m_deleteFunction = nullptr;
        capture.reset();
        // The returned reference is the sole one. Assigning null to it makes the last release, and
        // with it the delete function and the delayed deletion of the database, run inside this
        // statement.
        InstanceDatabase<Gadget>::Instance().FindOrCreate(InstanceId::CreateName("gadget"), asset) = nullptr;
        EXPECT_TRUE(aliveAfterDestroy);
        EXPECT_FALSE(InstanceDatabase<Gadget>::IsReady());
        EXPECT_TRUE(watched.expired());
    }

    // A create function may answer a request with an instance the database lists already (one asset standing in
    // for another). Listed under the second id as well, its last release unlisted one of the two entries and
    // destroyed it, and the other entry went on naming it.
    TEST(InstanceDatabaseHandler, AnInstanceTheCreateFunctionFoundListedStaysListedOnceUnderItsOwnId)
    {
        AssetData ready{ AssetId(VQ::Uuid::CreateName("gadget asset"), 0), AssetStatus::Ready };
        const Asset<AssetData> asset{ &ready, AssetLoadBehavior::Default };
        const InstanceId ownId = InstanceId::CreateName("gadget");
        // Two ways to reach creation with an id that is not listed: a fixed second id, and the
        // random id that CreateInstance draws.
        const std::pair<const char*, std::function<Instance<Gadget>(InstanceDatabase<Gadget>&)>> requests[] = {
            { "another id", [&asset](InstanceDatabase<Gadget>& database)
                { return database.FindOrCreate(InstanceId::CreateName("stand-in"), asset); } },
            { "an unshared instance", [&asset](InstanceDatabase<Gadget>& database) { return database.CreateInstance(asset); } },
        };
        for (const auto& [name, request] : requests)
        {
            SCOPED_TRACE(name);
            VqTest::RecordingTrace trace;
            int deleted = 0;
            Instance<Gadget> listed;
            InstanceHandler<Gadget> handler;
            // During the first request listed is still null and a new gadget is made; the later
            // request gets that same gadget back, which by then already has a parent database.
            handler.m_createFunction = [&listed](AssetData*) { return listed ? listed : Instance<Gadget>(new Gadget()); };
            handler.m_deleteFunction = [&deleted](Gadget* gadget)
            {
                ++deleted;
                delete gadget;
            };
            InstanceDatabase<Gadget>::Create(VQ::VqTypeInfo<Gadget>::Uuid(), handler);
            auto& database = InstanceDatabase<Gadget>::Instance();
            listed = database.FindOrCreate(ownId, asset);
            ASSERT_TRUE(listed);
            // The gadget now has two references but still one entry. The request returns it before
            // writing an id, so GetId below still gives ownId.
            Instance<Gadget> answered = request(database);
            EXPECT_EQ(answered, listed);
            EXPECT_EQ(listed->GetId(), ownId);
            EXPECT_EQ(database.GetInstanceCount(), 1u);
            answered = nullptr;
            listed = nullptr;
            EXPECT_EQ(deleted, 1);
            EXPECT_EQ(database.GetInstanceCount(), 0u) << "no entry names the destroyed instance";
            EXPECT_FALSE(database.Find(ownId));
            InstanceDatabase<Gadget>::Destroy();
            // Destroying a database that still lists an instance records an error, so an empty
            // list of errors confirms that no entry was left. The trace is made anew for each row,
            // which keeps the rows apart.
            EXPECT_TRUE(trace.Errors().empty());
        }
    }

    // A delete function that asks the database for an instance, whose create function destroys the database: the
    // request, outermost of the creations, deleted the database, and with it the delete function still running.
    TEST(InstanceDatabaseHandler, ADatabaseDestroyedByACreationInsideItsDeleteFunctionLetsTheFunctionFinish)
    {
        AssetData ready{ AssetId(VQ::Uuid::CreateName("gadget asset"), 0), AssetStatus::Ready };
        const Asset<AssetData> asset{ &ready, AssetLoadBehavior::Default };
        auto capture = std::make_shared<int>(0);
        const std::weak_ptr<int> watched = capture;
        bool destroyInCreate = false;
        bool aliveAfterRequest = false;
        Instance<Gadget> asked;
        InstanceHandler<Gadget> handler;
        handler.m_createFunction = [&destroyInCreate](AssetData*)
        {
            if (destroyInCreate)
            {
                // Runs on the creating thread, so this only marks the database for deletion. The
                // request that called the create function sees the mark afterwards and lists
                // nothing.
                InstanceDatabase<Gadget>::Destroy();
            }
            return Instance<Gadget>(new Gadget());
        };
        handler.m_deleteFunction = [capture, &watched, &destroyInCreate, &aliveAfterRequest, &asked, &asset](Gadget* gadget)
        {
            // The function runs twice, one call inside the other. The outer call sets the flag and
            // makes the request; the gadget which that request had to drop comes back here, finds
            // the flag set and is just deleted. Setting the flag after the request would let the
            // nested call ask again.
            if (!destroyInCreate)
            {
                destroyInCreate = true;
                asked = InstanceDatabase<Gadget>::Instance().FindOrCreate(InstanceId::CreateName("asked"), asset);
                aliveAfterRequest = !watched.expired();
            }
            // Reached by the nested call first and by the outer call second, so the count ends at
            // 2. The outer call gets here after the request has already asked for the deletion of
            // the database.
            ++*capture;
            delete gadget;
        };
        InstanceDatabase<Gadget>::Create(VQ::VqTypeInfo<Gadget>::Uuid(), handler);
        handler.m_deleteFunction = nullptr;
        capture.reset();
        InstanceDatabase<Gadget>::Instance().FindOrCreate(InstanceId::CreateName("gadget"), asset) = nullptr;
        EXPECT_TRUE(aliveAfterRequest) << "the running delete function outlives the request";
        EXPECT_FALSE(asked) << "a request ended by the database's destruction answers null";
        EXPECT_FALSE(InstanceDatabase<Gadget>::IsReady());
        EXPECT_TRUE(watched.expired()) << "the database is deleted once the delete function returned";
    }

    TEST(InstanceDatabaseHandler, ARequestForTheCreateFunctionTheHandlerLacksIsReportedAndCreatesNothing)
    {
        AssetData ready{ AssetId(VQ::Uuid::CreateName("gadget asset"), 0), AssetStatus::Ready };
        const Asset<AssetData> asset{ &ready, AssetLoadBehavior::Default };
        const VQStd::any param(1);
        for (const bool withParam : { false, true })
        {
            // Made inside the loop, so the two asserts expected below come from this pass alone.
            VqTest::RecordingTrace trace;
            InstanceHandler<Gadget> handler;
            // Only the form the request does not ask for.
            if (withParam)
            {
                handler.m_createFunction = [](AssetData*) { return Instance<Gadget>(new Gadget()); };
            }
            else
            {
                handler.m_createFunctionWithParam = [](AssetData*, const VQStd::any*) { return Instance<Gadget>(new Gadget()); };
            }
            InstanceDatabase<Gadget>::Create(VQ::VqTypeInfo<Gadget>::Uuid(), handler);
            auto& database = InstanceDatabase<Gadget>::Instance();
            // The missing function is noticed before the creation lock and the creation depth are
            // touched, so the refused requests leave nothing behind that could hold up the Destroy
            // at the end.
            EXPECT_FALSE(database.FindOrCreate(InstanceId::CreateName("gadget"), asset, withParam ? &param : nullptr)) << withParam;
            EXPECT_FALSE(database.CreateInstance(asset, withParam ? &param : nullptr)) << withParam;
            EXPECT_EQ(trace.Asserts(), (std::vector<std::string>{ "Bad function call!", "Bad function call!" })) << withParam;
            // The form it has still serves.
            EXPECT_TRUE(database.FindOrCreate(InstanceId::CreateName("gadget"), asset, withParam ? nullptr : &param)) << withParam;
            // The instance from the line before was a temporary, so its last release has already
            // unlisted it.
            EXPECT_EQ(database.GetInstanceCount(), 0u) << withParam;
            InstanceDatabase<Gadget>::Destroy();
        }
    }

    TEST_F(InstanceDatabaseTest, OneIdSharesOneInstanceUntilItsLastReferenceGoes)
    {
        EXPECT_EQ(InstanceDatabase<Widget>::GetName(), "InstanceDatabase<Widget>");
        Instance<Widget> first = Database().FindOrCreate(m_id, m_asset);
        ASSERT_TRUE(first);
        Instance<Widget> second = Database().FindOrCreate(m_id, m_asset);
        EXPECT_EQ(first.get(), second.get());
        EXPECT_EQ(m_created.load(), 1);
        EXPECT_EQ(first->GetId(), m_id);
        EXPECT_EQ(first->GetAssetId(), m_ready.GetId());
        // The database lists a plain pointer that does not count, so the two references are first
        // and second.
        EXPECT_EQ(first->GetUseCount(), 2);

        first = nullptr;
        EXPECT_EQ(Widget::s_destroyed.load(), 0);
        second = nullptr;
        EXPECT_EQ(Widget::s_destroyed.load(), 1);
        EXPECT_EQ(Database().GetInstanceCount(), 0u);

        const int param = 7;
        const VQStd::any any(param);
        // The temporary reference keeps the widget alive for the comparison and destroys it when
        // the statement ends.
        EXPECT_EQ(Database().FindOrCreate(InstanceId::CreateName("p"), m_asset, &any)->m_param, 7);
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(InstanceDatabaseTest, NullAnswersCreateNothing)
    {
        // A default id has a null guid and is refused before the list is searched; the two
        // requests below have a valid id and fail on their asset instead.
        EXPECT_FALSE(Database().FindOrCreate(InstanceId(), m_asset));
        AssetData unloaded(AssetId(VQ::Uuid::CreateName("unloaded"), 0), AssetStatus::NotLoaded);
        EXPECT_FALSE(Database().FindOrCreate(m_id, Asset<AssetData>(&unloaded, AssetLoadBehavior::Default)));
        EXPECT_FALSE(Database().FindOrCreate(m_id, Asset<AssetData>()));
        EXPECT_EQ(m_created.load(), 0);
    }

    TEST_F(InstanceDatabaseTest, OrphansAndUnsharedInstancesLiveOnTheirOwnReferences)
    {
        Instance<Widget> orphan = Database().FindOrCreate(m_id, m_asset);
        Database().OrphanInstance(m_id);
        // The id is free again once its instance is orphaned, so this creates a second widget
        // under the same id while the first still lives.
        Instance<Widget> fresh = Database().FindOrCreate(m_id, m_asset);
        EXPECT_NE(orphan.get(), fresh.get());
        // Orphan and fresh carry the same id. The release compares the listed pointer with the
        // instance as well as the id, so it drops the orphan and leaves the entry of fresh alone.
        orphan = nullptr;
        EXPECT_EQ(Widget::s_destroyed.load(), 1);

        Instance<Widget> a = Database().CreateInstance(m_asset);
        Instance<Widget> b = Database().CreateInstance(m_asset);
        ASSERT_TRUE(a && b);
        EXPECT_NE(a.get(), b.get());
        // The three are fresh, a and b; the orphan was not listed when it went.
        EXPECT_EQ(Database().GetInstanceCount(), 3u);
        a = nullptr;
        EXPECT_EQ(Database().GetInstanceCount(), 2u);
    }

    // The database's two kinds of outside code: the create function (under the creation lock only) and an
    // instance's destructor (under no lock, after the instance left the list). From inside either: the same
    // request again, a question, another request, and unlisting; the database stays whole after each.
    TEST_F(InstanceDatabaseTest, WhatTheCreateFunctionOrADestructorAsksOfTheDatabaseLeavesItSound)
    {
        const InstanceId other = InstanceId::CreateName("other widget");
        Instance<Widget> kept;
        struct Row
        {
            const char* m_what;
            bool m_inDestructor;
            std::function<void()> m_inside;
        };
        const Row rows[] = {
            { "create: the id asked about", false, [&] { EXPECT_FALSE(Database().Find(m_id)) << "listed before it was made"; } },
            { "create: another id made", false, [&] { kept = Database().FindOrCreate(other, m_asset); } },
            { "create: the id unlisted", false, [&] { Database().OrphanInstance(m_id); } },
            { "destructor: the id asked about", true, [&] { EXPECT_FALSE(Database().Find(m_id)) << "found while it is destroyed"; } },
            { "destructor: the same id made again", true, [&] { kept = Database().FindOrCreate(m_id, m_asset); } },
            { "destructor: another id made", true, [&] { kept = Database().FindOrCreate(other, m_asset); } },
            { "destructor: another instance let go", true, [&] { kept = nullptr; } },
        };
        for (const Row& row : rows)
        {
            SCOPED_TRACE(row.m_what);
            // The row drops kept from inside a destructor, so there must be something to drop
            // beforehand. The text is compared as a string because comparing two char pointers
            // would compare addresses.
            if (row.m_what == std::string("destructor: another instance let go"))
            {
                kept = Database().FindOrCreate(other, m_asset);
            }
            if (!row.m_inDestructor)
            {
                m_insideCreate = row.m_inside;
            }
            // For the create rows the hook runs inside this request. Unlisting the id at that
            // point finds no entry, so the instance is still listed normally afterwards.
            Instance<Widget> instance = Database().FindOrCreate(m_id, m_asset);
            ASSERT_TRUE(instance);
            EXPECT_EQ(Database().Find(m_id), instance) << "the request's own instance is listed under its id";
            if (row.m_inDestructor)
            {
                // Once, for the first destructor: what runs inside may destroy other widgets.
                Widget::s_onDestroyed = [inside = row.m_inside, ran = false]() mutable
                {
                    // The flag lives in the stored function object and so survives between calls.
                    // When the hook lets go of kept, that widget's destructor calls the hook
                    // again, finds ran set and does nothing.
                    if (!std::exchange(ran, true))
                    {
                        inside();
                    }
                };
            }
            const int destroyedBefore = Widget::s_destroyed.load();
            instance = nullptr;
            // At least one, not exactly one: the row that lets go of another instance destroys two
            // widgets here, so a count of 4 before would become 6.
            EXPECT_GE(Widget::s_destroyed.load(), destroyedBefore + 1);
            Widget::s_onDestroyed = nullptr;
            if (kept)
            {
                // This holds even when the destructor asked for the same id: the dying widget had
                // left the list, so a new one could take its place there.
                EXPECT_EQ(Database().Find(kept->GetId()), kept) << "what was made inside is listed";
            }
            kept = nullptr;
            EXPECT_EQ(Database().GetInstanceCount(), 0u) << "every instance left the list with its last reference";
        }
        // The message is evaluated only when the check fails, so front() is not called on an empty
        // list.
        EXPECT_TRUE(m_trace.Asserts().empty()) << m_trace.Asserts().front();
    }

    // The create function may end the database itself (a shutdown reached from inside): the request ends
    // there with no instance, touching nothing of the database after the create function returns, and
    // what the request had made goes back through the handler. A database made anew inside is left whole.
    TEST_F(InstanceDatabaseTest, ADatabaseDestroyedFromInsideItsCreateFunctionEndsTheRequest)
    {
        const InstanceId other = InstanceId::CreateName("other widget");
        InstanceHandler<Widget> handler;
        // The parameter 5 tells widgets of the database made anew from those of the fixture's
        // handler, which have 0.
        handler.m_createFunction = [](AssetData*) { return Instance<Widget>(new Widget(5)); };
        Instance<Widget> inner;
        struct Row
        {
            const char* m_what;
            std::function<void()> m_inside;
            bool m_madeAnew;
        };
        const Row rows[] = {
            { "destroyed", [] { InstanceDatabase<Widget>::Destroy(); }, false },
            { "destroyed and made anew", [&] {
                 // The name is released at once, so the Create that follows succeeds although the
                 // old database still exists and finishes its request.
                 InstanceDatabase<Widget>::Destroy();
                 InstanceDatabase<Widget>::Create(VQ::VqTypeInfo<Widget>::Uuid(), handler);
             }, true },
            { "destroyed inside a request made inside", [&] {
                 // The running hook has already been taken out of the member, so this one waits
                 // for the create call of the inner request. Destroy then happens two creations
                 // deep, and the old database is deleted when the outer one ends.
                 m_insideCreate = [] { InstanceDatabase<Widget>::Destroy(); };
                 inner = Database().FindOrCreate(other, m_asset);
             }, false },
        };
        for (const Row& row : rows)
        {
            SCOPED_TRACE(row.m_what);
            // Each row starts from the fixture's own database.
            if (InstanceDatabase<Widget>::IsReady())
            {
                InstanceDatabase<Widget>::Destroy();
            }
            SetUp();
            // SetUp cleared the destruction counter; both have to start from 0 for the comparison
            // below.
            m_created = 0;
            m_insideCreate = row.m_inside;
            Instance<Widget> instance = Database().FindOrCreate(m_id, m_asset);
            EXPECT_FALSE(instance) << "an instance of a database that is gone";
            EXPECT_FALSE(inner) << "an instance of a database that is gone";
            instance = nullptr;
            inner = nullptr;
            // One widget made and one destroyed in the first two rows, two and two in the nested
            // one: a create function still returns its widget after Destroy, and the ended request
            // gives it back.
            EXPECT_EQ(Widget::s_destroyed.load(), m_created.load()) << "what the requests made went back";
            // Stops the test on a mismatch, because Database() below needs a database that exists.
            ASSERT_EQ(InstanceDatabase<Widget>::IsReady(), row.m_madeAnew);
            if (row.m_madeAnew)
            {
                Instance<Widget> fresh = Database().FindOrCreate(m_id, m_asset);
                ASSERT_TRUE(fresh);
                EXPECT_EQ(fresh->m_param, 5) << "made by the new database's handler";
                // Just fresh is listed, so the ended request put nothing into the new database.
                EXPECT_EQ(Database().GetInstanceCount(), 1u);
            }
        }
        EXPECT_TRUE(m_trace.Asserts().empty()) << m_trace.Asserts().front();
    }

    TEST_F(InstanceDatabaseTest, ThreadsAskingForOneIdGetOneInstance)
    {
        constexpr int threadCount = 8;
        // Sized in advance: each thread writes its own element and nothing reallocates while they
        // run.
        std::vector<Instance<Widget>> results(threadCount);
        std::vector<std::thread> threads;
        for (int i = 0; i < threadCount; ++i)
        {
            threads.emplace_back([this, &results, i]() { results[i] = Database().FindOrCreate(m_id, m_asset); });
        }
        for (std::thread& thread : threads)
        {
            thread.join();
        }
        for (const Instance<Widget>& result : results)
        {
            EXPECT_EQ(result.get(), results[0].get());
        }
        // Threads that miss the id in the list each go on to create, so up to eight widgets may be
        // made. One is listed and the others are dropped: with 3 created, 2 are destroyed before
        // the threads are joined.
        EXPECT_EQ(Widget::s_destroyed.load(), m_created.load() - 1);
        EXPECT_EQ(results[0]->GetUseCount(), threadCount);

        // Releases racing new references never hand out a destroyed instance.
        results.clear();
        std::atomic<int> bad{ 0 };
        threads.clear();
        for (int i = 0; i < threadCount; ++i)
        {
            threads.emplace_back(
                [this, &bad]()
                {
                    for (int n = 0; n < 200; ++n)
                    {
                        // The reference goes at the end of each pass, so the count can fall to 0
                        // at any time and the next request makes a new widget. The 1600 requests
                        // thus mix lookups, creations and last releases.
                        Instance<Widget> held = Database().FindOrCreate(m_id, m_asset);
                        if (!held || held->GetUseCount() < 1)
                        {
                            ++bad;
                        }
                    }
                });
        }
        for (std::thread& thread : threads)
        {
            thread.join();
        }
        EXPECT_EQ(bad.load(), 0);
        EXPECT_EQ(Widget::s_destroyed.load(), m_created.load());
    }

    TEST_F(InstanceDatabaseTest, ALastReleaseDestroysWithoutHoldingTheDatabase)
    {
        // The destructor waits for another thread that asks the database, as a destructor leaving a bus waits for
        // that bus's lock while its holder asks the database: held during destruction, the database would keep
        // that thread out for good.
        Instance<Widget> widget = Database().FindOrCreate(m_id, m_asset);
        ASSERT_TRUE(widget);
        // Declared outside the hook because a future from std::async waits for its task when
        // destroyed. Inside, it would block the destructor on the very thread being tested.
        std::future<std::size_t> asked;
        // A value that wait_for does not give for a task launched with std::launch::async, so the
        // check below also fails if the hook never ran.
        std::future_status status = std::future_status::deferred;
        Widget::s_onDestroyed = [&]()
        {
            asked = std::async(std::launch::async, [this]() { return Database().GetInstanceCount(); });
            // The limit turns a blocked thread into a failed check instead of a test that hangs.
            status = asked.wait_for(std::chrono::seconds(5));
        };
        widget = nullptr;
        Widget::s_onDestroyed = nullptr;
        EXPECT_EQ(status, std::future_status::ready) << "the other thread waited for the database until the destructor ended";
        EXPECT_EQ(asked.get(), 0u) << "the instance is unlisted before it is destroyed";
        EXPECT_EQ(Widget::s_destroyed.load(), 1);
    }

    TEST_F(InstanceDatabaseTest, AReleaseUnderAnotherLockAndADestructorTakingItKeepOneLockOrder)
    {
        // The shape of a shader's reload: a handler running under its bus's lock lets go of a reference (the
        // database's lock inside the bus's), and the last release destroys an instance whose destructor leaves
        // that bus (the bus's lock). Held across the destruction, the database's lock would be taken outside the
        // bus's too, and ThreadSanitizer reports the two orders as a lock-order inversion.
        std::mutex busLock;
        Instance<Widget> widget = Database().FindOrCreate(m_id, m_asset);
        ASSERT_TRUE(widget);
        // Takes the bus lock first and the database lock inside it, in Find and again when held
        // goes. The widget reference outside keeps that release from being the last. Joining at
        // once means the two orders cannot deadlock here; they are only there to be observed.
        std::thread([&]()
            {
                std::lock_guard<std::mutex> dispatch(busLock);
                Instance<Widget> held = Database().Find(m_id);
                EXPECT_TRUE(held);
            })
            .join();
        // Set after the thread has ended, so the hook runs for the final release alone, on a
        // thread that does not hold busLock.
        Widget::s_onDestroyed = [&]() { std::lock_guard<std::mutex> leave(busLock); };
        widget = nullptr;
        EXPECT_EQ(Widget::s_destroyed.load(), 1);
    }

    TEST_F(InstanceDatabaseTest, DestroyingADatabaseReportsItsLeaksAndLifecycleMisuseAsserts)
    {
        Instance<Widget> leaked = Database().FindOrCreate(m_id, m_asset);
        const InstanceId orphanId = InstanceId::CreateName("orphan");
        Instance<Widget> orphan = Database().FindOrCreate(orphanId, m_asset);
        Database().OrphanInstance(orphanId);
        // Refused before the empty handler is looked at, so the fixture's database stays in place
        // and is the one destroyed below.
        InstanceDatabase<Widget>::Create(VQ::Uuid(), InstanceHandler<Widget>());
        EXPECT_TRUE(m_trace.HasAssert("InstanceDatabase already created!"));
        InstanceDatabase<Widget>::Destroy();
        // The print names m_id alone: the orphan had left the list, and only listed instances are
        // reported.
        EXPECT_EQ(m_trace.Printfs(), std::vector<std::string>{ "InstanceDatabase: \tLeaked Instance: " + m_id.ToString() + "\n" });
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ "InstanceDatabase: VQ::Data::InstanceDatabase<Widget> still has active references." });
        InstanceDatabase<Widget>::Destroy();
        EXPECT_TRUE(m_trace.HasAssert("InstanceDatabase not created!"));
        // A leaked instance outlives its database and is destroyed by its own last release.
        EXPECT_EQ(Widget::s_destroyed.load(), 0);
        EXPECT_EQ(leaked->GetUseCount(), 1);
        leaked = nullptr;
        EXPECT_EQ(Widget::s_destroyed.load(), 1);
        // So is an orphan, which the database no longer listed: its release must not reach the freed database either.
        EXPECT_EQ(orphan->GetUseCount(), 1);
        orphan = nullptr;
        EXPECT_EQ(Widget::s_destroyed.load(), 2);
    }
} // namespace
