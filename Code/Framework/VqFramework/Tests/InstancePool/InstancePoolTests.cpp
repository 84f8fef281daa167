/*
 * Exercises a typed instance pool, above all with callbacks and destructors that call back into
 * the pool or end it while it is at work. The create functions mostly number what they make and
 * the instances record their own deletion, so a leak or a double deletion shows as a wrong list or
 * count. An instance that is handed out belongs to its user until it is released, while idle ones
 * are deleted with the pool. The last test reaches pools by name, through functions that work with
 * a live InstancePoolManager.
 */
#include <VqFramework/InstancePool/InstancePool.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "Common/NameDictionaryScope.h"
#include "Common/RecordingTrace.h"

namespace
{
    // Writes its id into a list owned by the test when it is deleted. The list must outlive every
    // instance, which is why the tests declare it before the pool.
    struct Counted
    {
        explicit Counted(std::vector<int>* deleted, int id)
            : m_deleted(deleted)
            , m_id(id)
        {
        }
        ~Counted() { m_deleted->push_back(m_id); }
        std::vector<int>* m_deleted;
        int m_id;
        int m_resets = 0;
    };

    TEST(InstancePool, IdleInstancesComeBackLastReleasedFirstAndDieWithTheirPool)
    {
        std::vector<int> deleted;
        int made = 0;
        // The first function resets an instance on release, the second makes one when none is
        // idle. Ids start at 1 because made is incremented before it is used.
        auto pool = std::make_shared<VQ::InstancePool<Counted>>(
            [](Counted& instance) { ++instance.m_resets; }, [&]() { return new Counted(&deleted, ++made); });
        Counted* a = pool->AcquireInstance();
        Counted* b = pool->AcquireInstance();
        pool->ReleaseInstance(a);
        pool->ReleaseInstance(b);
        EXPECT_EQ(b->m_resets, 1);
        // The idle instances were released in the order a, b, so b is taken first and a next.
        // Neither call creates anything, and made stays at 2.
        EXPECT_EQ(pool->AcquireInstance(), b);
        EXPECT_EQ(b->m_resets, 1) << "not reset again when taken";
        EXPECT_EQ(pool->AcquireInstance(), a);
        EXPECT_EQ(made, 2);
        pool->ReleaseInstance(a);
        pool.reset();
        EXPECT_EQ(deleted, std::vector<int>{ 1 }) << "only the idle one is the pool's";
        // b was still handed out when the pool ended, so deleting it is left to the test.
        delete b;
    }

    TEST(InstancePool, AnInstanceReleasedTwiceIsKeptIdleOnce)
    {
        // Has to exist before the second release, so that the assert raised there is recorded.
        VqTest::RecordingTrace trace;
        std::vector<int> deleted;
        int made = 0;
        auto pool = std::make_shared<VQ::InstancePool<Counted>>(
            [](Counted& instance) { ++instance.m_resets; }, [&]() { return new Counted(&deleted, ++made); });
        Counted* a = pool->AcquireInstance();
        pool->ReleaseInstance(a);
        pool->ReleaseInstance(a);
        EXPECT_TRUE(trace.HasAssert("InstancePool: an instance that is already idle was released again"));
        // The refused release must not run the reset a second time either.
        EXPECT_EQ(a->m_resets, 1);
        EXPECT_EQ(pool->IdleCount(), 1u);

        // Kept twice, it would go to two users at once and be deleted twice with the pool.
        Counted* first = pool->AcquireInstance();
        // The single idle entry is already taken, so this call creates a new instance with id 2.
        Counted* second = pool->AcquireInstance();
        EXPECT_EQ(first, a);
        EXPECT_NE(first, second);
        pool->ReleaseInstance(first);
        pool->ReleaseInstance(second);
        pool.reset();
        std::sort(deleted.begin(), deleted.end());
        EXPECT_EQ(deleted, (std::vector<int>{ 1, 2 }));
    }

    // What a reset may do from inside to the pool that runs it: release the very instance again, release or
    // acquire another. Each instance is then idle at most once and deleted exactly once with the pool.
    TEST(InstancePool, WhatAResetDoesToItsPoolFromInsideKeepsEachInstanceIdleOnce)
    {
        using Pool = VQ::InstancePool<Counted>;
        // Each row acts once from inside the reset of the first instance. m_idle is the idle count
        // once the outer release returns. In the last row nothing is idle during the reset, so the
        // acquire creates a third instance, and that one and the first end up idle: 2.
        const struct
        {
            const char* m_row;
            void (*m_act)(Pool& pool, Counted& resetting, Counted* other);
            std::size_t m_idle;
            bool m_asserts;
        } rows[] = {
            { "the same instance released again", [](Pool& pool, Counted& resetting, Counted*) { pool.ReleaseInstance(&resetting); }, 1, true },
            { "another instance released", [](Pool& pool, Counted&, Counted* other) { pool.ReleaseInstance(other); }, 2, false },
            { "an instance acquired", [](Pool& pool, Counted&, Counted*) { pool.ReleaseInstance(pool.AcquireInstance()); }, 2, false },
        };
        for (const auto& row : rows)
        {
            SCOPED_TRACE(row.m_row);
            VqTest::RecordingTrace trace;
            std::vector<int> deleted;
            int made = 0;
            // Filled in after the pool is built, because the reset function has to exist before
            // the pool does. Resets run on release, so it is set by the time one reads it.
            Pool* self = nullptr;
            Counted* other = nullptr;
            bool acted = false;
            auto pool = std::make_shared<Pool>(
                [&](Counted& instance)
                {
                    ++instance.m_resets;
                    // Only the first reset acts. The releases made by the act run resets of their
                    // own, which would otherwise act again from inside.
                    if (!std::exchange(acted, true))
                    {
                        row.m_act(*self, instance, other);
                    }
                },
                [&]() { return new Counted(&deleted, ++made); });
            self = pool.get();
            Counted* first = pool->AcquireInstance();
            other = pool->AcquireInstance();
            pool->ReleaseInstance(first);
            EXPECT_TRUE(acted);
            EXPECT_EQ(pool->IdleCount(), row.m_idle);
            EXPECT_EQ(!trace.Asserts().empty(), row.m_asserts) << ::testing::PrintToString(trace.Asserts());
            std::vector<Counted*> handedOut;
            // Checking the count first means that only idle instances are taken and no new one is
            // created. An instance that was idle twice would appear twice in the list.
            while (pool->IdleCount() != 0)
            {
                handedOut.push_back(pool->AcquireInstance());
            }
            std::vector<Counted*> distinct = handedOut;
            std::sort(distinct.begin(), distinct.end());
            distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
            EXPECT_EQ(distinct.size(), handedOut.size()) << "one instance handed to two users";
            for (Counted* instance : handedOut)
            {
                pool->ReleaseInstance(instance);
            }
            // In the second row the act already released this one, so it is among those handed
            // out. In the other rows it is still out and must go back for the pool to delete it;
            // releasing it twice would upset the count of deletions.
            if (std::find(handedOut.begin(), handedOut.end(), other) == handedOut.end())
            {
                pool->ReleaseInstance(other);
            }
            pool.reset();
            std::sort(deleted.begin(), deleted.end());
            // The ids from 1 to made, so three instances give 1, 2, 3. A leak leaves a gap and a
            // double deletion a repeated id.
            std::vector<int> each(static_cast<std::size_t>(made));
            for (int i = 0; i < made; ++i)
            {
                each[static_cast<std::size_t>(i)] = i + 1;
            }
            EXPECT_EQ(deleted, each) << "every instance made is deleted once";
        }
    }

    TEST(InstancePool, AResetThatEndsThePoolDeletesTheInstanceItWasGiven)
    {
        // An instance may hold the last reference to its pool and drop it when it is reset, also from
        // a reset that releases another instance first.
        for (const bool nested : { false, true })
        {
            SCOPED_TRACE(nested ? "nested release" : "one release");
            std::vector<int> deleted;
            int made = 0;
            std::shared_ptr<VQ::InstancePool<Counted>> pool;
            Counted* other = nullptr;
            pool = std::make_shared<VQ::InstancePool<Counted>>(
                [&](Counted& instance)
                {
                    // In the nested case the reset of first releases other, and the reset of other
                    // then takes the branch below. The pool thus ends with two of its releases
                    // still running.
                    if (nested && &instance != other)
                    {
                        pool->ReleaseInstance(other);
                    }
                    else
                    {
                        // Moving empties the shared pointer outside, and the local one drops the
                        // last reference at the end of this block, while the reset is still
                        // running.
                        const std::shared_ptr<VQ::InstancePool<Counted>> last = std::move(pool);
                    }
                    // Touches the instance after the pool has ended, so it may be deleted only
                    // once the reset has returned.
                    ++instance.m_resets;
                },
                [&]() { return new Counted(&deleted, ++made); });
            Counted* first = pool->AcquireInstance();
            other = pool->AcquireInstance();
            // A raw pointer adds no reference, so the one dropped by the reset really is the last.
            VQ::InstancePool<Counted>* raw = pool.get();
            raw->ReleaseInstance(first);
            EXPECT_EQ(pool, nullptr);
            std::sort(deleted.begin(), deleted.end());
            EXPECT_EQ(deleted, (nested ? std::vector<int>{ 1, 2 } : std::vector<int>{ 1 })) << "nothing released into the pool is leaked";
            // Without nesting, other was never released and still belongs to the test.
            if (!nested)
            {
                delete other;
            }
        }
    }

    //! Set when the create function that is running is destroyed before it has returned.
    const void* s_runningCreate = nullptr;
    bool s_createDestroyedWhileRunning = false;

    // Captured by the create function, so it is destroyed together with it. Comparing addresses
    // singles out the copy that is running from the temporary ones that die while the function is
    // moved into the pool.
    struct CreateWitness
    {
        ~CreateWitness()
        {
            if (this == s_runningCreate)
            {
                s_createDestroyedWhileRunning = true;
            }
        }
    };

    TEST(InstancePool, ACreateFunctionThatEndsThePoolIsNotDestroyedWhileItRuns)
    {
        // As with a reset, the function that makes an instance may drop the last reference to its pool: what runs
        // must still be there until it returns, whatever it captured.
        s_runningCreate = nullptr;
        s_createDestroyedWhileRunning = false;
        std::shared_ptr<VQ::InstancePool<int>> pool;
        pool = std::make_shared<VQ::InstancePool<int>>(
            [](int&) {},
            [&pool, witness = CreateWitness{}]() mutable
            {
                s_runningCreate = &witness;
                // Drops the last reference to the pool while the pool is calling this function.
                pool.reset();
                // Cleared before returning, so that destroying the function after the call does
                // not count as a failure.
                s_runningCreate = nullptr;
                return new int(5);
            });
        VQ::InstancePool<int>* raw = pool.get();
        int* instance = raw->AcquireInstance();
        EXPECT_EQ(pool, nullptr);
        EXPECT_FALSE(s_createDestroyedWhileRunning) << "the running create function was destroyed with its pool";
        ASSERT_NE(instance, nullptr);
        EXPECT_EQ(*instance, 5);
        delete instance;
    }

    //! An instance that hands back the one it holds when it goes, into the pool it came from.
    struct Holder
    {
        ~Holder()
        {
            ++*m_deletions;
            if (m_held)
            {
                // In the test this runs while the pool is deleting its idle instances, so the pool
                // must accept a release in the middle of its own end.
                m_pool->ReleaseInstance(m_held);
            }
        }
        VQ::InstancePool<Holder>* m_pool = nullptr;
        Holder* m_held = nullptr;
        int* m_deletions = nullptr;
    };

    TEST(InstancePool, AnIdleInstanceThatReleasesAnotherAsThePoolEndsHasBothDeletedOnce)
    {
        int made = 0;
        int deletions = 0;
        auto pool = std::make_unique<VQ::InstancePool<Holder>>(
            [](Holder&) {},
            [&]()
            {
                ++made;
                auto* holder = new Holder;
                holder->m_deletions = &deletions;
                return holder;
            });
        Holder* outer = pool->AcquireInstance();
        outer->m_pool = pool.get();
        // The second instance is reachable only through outer and is never released by the test
        // itself. Its own m_held stays null, which ends the chain.
        outer->m_held = pool->AcquireInstance();
        pool->ReleaseInstance(outer);
        // The pool deletes outer, whose destructor releases the held instance, and that one must
        // then be deleted too. Missing it would leave deletions at 1.
        pool.reset();
        EXPECT_EQ(made, 2);
        EXPECT_EQ(deletions, 2) << "an instance released into the pool while it ends is deleted with it, once";
    }

    TEST(InstancePool, ANameServesOneLivePoolOfOneType)
    {
        VqTest::NameDictionaryScope names;
        VQ::InstancePoolManager manager;
        const VQ::Name name("widgets");
        std::vector<int> deleted;
        auto create = [&]() { return new Counted(&deleted, 0); };

        EXPECT_EQ(VQ::FindPool<Counted>(name), nullptr);
        // The result holds either the new pool or an error text, so the alternative is checked
        // before it is taken out.
        auto added = VQ::AddPool<Counted>(name, {}, create);
        ASSERT_TRUE(std::holds_alternative<std::shared_ptr<VQ::InstancePool<Counted>>>(added));
        // Moved out rather than copied: a reference left behind in added would keep the pool alive
        // past the reset further down.
        auto pool = std::get<std::shared_ptr<VQ::InstancePool<Counted>>>(std::move(added));
        EXPECT_EQ(VQ::FindPool<Counted>(name), pool);
        EXPECT_EQ(VQ::FindPool<int>(name), nullptr) << "a pool of another type";

        auto second = VQ::AddPool<Counted>(name, {}, create);
        ASSERT_TRUE(std::holds_alternative<VQStd::string>(second));
        EXPECT_EQ(std::get<VQStd::string>(second), "Instance already exist with name widgets");

        // Ends the pool while its name is still known to the manager, which makes the lookup and
        // the second add below meet a dead entry.
        pool.reset();
        EXPECT_EQ(VQ::FindPool<Counted>(name), nullptr) << "the manager does not keep a pool alive";
        EXPECT_TRUE(std::holds_alternative<std::shared_ptr<VQ::InstancePool<Counted>>>(VQ::AddPool<Counted>(name, {}, create)))
            << "the dead entry is replaced";
    }
} // namespace
