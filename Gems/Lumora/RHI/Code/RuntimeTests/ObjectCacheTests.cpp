/*
 * Exercises a cache that holds counted references under integer keys and drops the least recently
 * used item once it is over capacity. Insert and a successful Find both make an item the most
 * recent, so the order of the calls, including the Finds inside expectations, decides what is
 * evicted next. The later tests store objects whose destructors call back into the same cache,
 * which makes an eviction, erase or clear re-entrant. The element types record or act on their own
 * destruction, so the moment the cache lets go of an object can be observed.
 */
#include <Lumora/RHI/ObjectCache.h>

#include <Tests/Common/RecordingTrace.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
    //! A counted object that records its destruction.
    class Counted : public VQStd::intrusive_base
    {
    public:
        // Keeps a reference to the vector, which is why the tests declare the vector before the
        // cache: the cache's destructor may still append to it.
        Counted(int id, std::vector<int>& destroyed)
            : m_id(id)
            , m_destroyed(destroyed)
        {
        }
        ~Counted() override { m_destroyed.push_back(m_id); }

        int m_id;
        std::vector<int>& m_destroyed;
    };

    using Cache = VQ::RHI::ObjectCache<Counted>;

    TEST(ObjectCache, EvictsTheLeastRecentlyUsedAndReleasesIt)
    {
        std::vector<int> destroyed;
        Cache cache;
        cache.SetCapacity(2);
        cache.Insert(1, new Counted(1, destroyed));
        cache.Insert(2, new Counted(2, destroyed));
        // This lookup counts as a use. It moves key 1 ahead of key 2, so the insertion of 3 evicts
        // 2 although 1 was inserted earlier.
        ASSERT_NE(cache.Find(1), nullptr);
        cache.Insert(3, new Counted(3, destroyed));

        EXPECT_EQ(destroyed, std::vector<int>{ 2 }) << "referenced nowhere else, the evicted object dies at once";
        EXPECT_EQ(cache.Find(2), nullptr);
        ASSERT_NE(cache.Find(1), nullptr);
        EXPECT_EQ(cache.Find(1)->m_id, 1);
        ASSERT_NE(cache.Find(3), nullptr);
        EXPECT_EQ(cache.Find(3)->m_id, 3);
        EXPECT_EQ(cache.GetSize(), 2u);
    }

    TEST(ObjectCache, AnEvictedObjectHeldElsewhereSurvives)
    {
        std::vector<int> destroyed;
        Cache cache;
        cache.SetCapacity(1);
        VQStd::intrusive_ptr<Counted> kept(new Counted(1, destroyed));
        // Passes a second reference and keeps the first, hence the count of 2 before the eviction.
        cache.Insert(1, VQStd::intrusive_ptr<Counted>(kept));
        EXPECT_EQ(kept->use_count(), 2u);
        cache.Insert(2, new Counted(2, destroyed));
        EXPECT_TRUE(destroyed.empty());
        // Eviction gives up just the cache's own reference; the object lives on with the test as
        // its single holder.
        EXPECT_EQ(kept->use_count(), 1u);
    }

    TEST(ObjectCache, AbsentKeysChangeNothing)
    {
        std::vector<int> destroyed;
        Cache cache;
        cache.SetCapacity(2);
        cache.Insert(1, new Counted(1, destroyed));
        cache.Insert(2, new Counted(2, destroyed));
        EXPECT_EQ(cache.Find(7), nullptr);
        // Erasing an absent key is allowed and leaves the size as it was.
        cache.EraseItem(7);
        EXPECT_EQ(cache.GetSize(), 2u);
        // Key 1 is still the least recently used: the failed find did not touch the order.
        cache.Insert(3, new Counted(3, destroyed));
        EXPECT_EQ(destroyed, std::vector<int>{ 1 });
    }

    TEST(ObjectCache, EraseClearAndDestructionReleaseTheirObjects)
    {
        std::vector<int> destroyed;
        {
            Cache cache; // never given a capacity: unbounded
            for (int i = 0; i < 100; ++i)
            {
                cache.Insert(i, new Counted(i, destroyed));
            }
            EXPECT_TRUE(destroyed.empty());
            cache.EraseItem(50);
            EXPECT_EQ(destroyed, std::vector<int>{ 50 });
            EXPECT_EQ(cache.Find(50), nullptr);
            cache.Clear();
            // The 99 objects that were left plus number 50, erased before; a double release would
            // have recorded more.
            EXPECT_EQ(destroyed.size(), 100u);
            EXPECT_EQ(cache.GetSize(), 0u);
            // The cache remains usable after Clear. This item is left in it on purpose, so that
            // the cache's destructor has something to release.
            cache.Insert(200, new Counted(200, destroyed));
        }
        // Recorded when the inner scope ended and the cache was destroyed.
        EXPECT_EQ(destroyed.back(), 200);
    }

    TEST(ObjectCache, ALoweredCapacityIsKeptFromThenOn)
    {
        std::vector<int> destroyed;
        Cache cache;
        for (int i = 1; i <= 4; ++i)
        {
            cache.Insert(i, new Counted(i, destroyed));
        }
        ASSERT_NE(cache.Find(1), nullptr); // 2 is now the least recently used, then 3
        cache.SetCapacity(2);
        EXPECT_EQ(cache.GetSize(), 2u);
        // The order from oldest to newest was 2, 3, 4, 1. Lowering the capacity to 2 evicts at
        // once, from the oldest end, and leaves 4 and 1.
        EXPECT_EQ(destroyed, (std::vector<int>{ 2, 3 }));
        cache.Insert(5, new Counted(5, destroyed));
        EXPECT_EQ(cache.GetSize(), 2u);
        // The lower bound also holds for later insertions: 4 is now older than 1, so it makes room
        // for 5.
        EXPECT_EQ(destroyed, (std::vector<int>{ 2, 3, 4 }));
        EXPECT_NE(cache.Find(1), nullptr);
        EXPECT_NE(cache.Find(5), nullptr);
    }

    TEST(ObjectCache, RefusesAZeroCapacityAndAPresentKey)
    {
        VqTest::RecordingTrace trace;
        std::vector<int> destroyed;
        Cache cache;
        // The refused value changes nothing: the capacity stays at the largest uint64_t, which is
        // the unbounded default.
        cache.SetCapacity(0);
        EXPECT_EQ(cache.GetCapacity(), ~uint64_t(0));
        cache.Insert(1, new Counted(1, destroyed));
        cache.Insert(1, new Counted(2, destroyed));
        EXPECT_EQ(trace.Asserts(), (std::vector<std::string>{ "Capacity cannot be 0.", "Updating an existing key is currently unsupported." }));
        // The cache never took the second object, so the argument held its last reference and its
        // release destroyed it.
        EXPECT_EQ(destroyed, std::vector<int>{ 2 }) << "the refused object is released, the cached one kept";
        ASSERT_NE(cache.Find(1), nullptr);
        EXPECT_EQ(cache.Find(1)->m_id, 1);
    }

    //! Inserts an object of its own into the cache when it is destroyed.
    class InsertsWhenDestroyed : public VQStd::intrusive_base
    {
    public:
        using OwnCache = VQ::RHI::ObjectCache<InsertsWhenDestroyed>;
        // A null cache makes an object that does nothing when destroyed.
        InsertsWhenDestroyed(OwnCache* cache, uint64_t key)
            : m_cache(cache)
            , m_key(key)
        {
        }
        ~InsertsWhenDestroyed() override
        {
            if (m_cache != nullptr)
            {
                // The new object gets a null cache, so the chain ends after one nested insertion.
                m_cache->Insert(m_key, new InsertsWhenDestroyed(nullptr, 0));
            }
        }

        OwnCache* m_cache;
        uint64_t m_key;
    };

    TEST(ObjectCache, AnEvictedObjectInsertingWhenDestroyedKeepsTheBound)
    {
        InsertsWhenDestroyed::OwnCache cache;
        cache.SetCapacity(2);
        cache.Insert(1, new InsertsWhenDestroyed(&cache, 9));
        cache.Insert(2, new InsertsWhenDestroyed(nullptr, 0));
        // Evicts 1, whose destructor inserts key 9 while this insertion is still under way. Room
        // made for one item is then taken by 9, so the outer insertion has to look at the size
        // again before it adds 3.
        cache.Insert(3, new InsertsWhenDestroyed(nullptr, 0));
        EXPECT_EQ(cache.GetSize(), 2u);
        EXPECT_NE(cache.Find(3), nullptr) << "the inserted object is the most recently used";
        // No object left in the cache inserts anything when destroyed, so this is an ordinary
        // eviction and the size stays at 2.
        cache.Insert(4, new InsertsWhenDestroyed(nullptr, 0));
        EXPECT_EQ(cache.GetSize(), 2u);
    }
} // namespace

namespace
{
    TEST(ObjectCache, AKeyInsertedByAnEvictedObjectRefusesTheInsertionOfThatKey)
    {
        VqTest::RecordingTrace trace;
        InsertsWhenDestroyed::OwnCache cache;
        cache.SetCapacity(2);
        cache.Insert(1, new InsertsWhenDestroyed(&cache, 9)); // evicted first, it inserts key 9 itself
        cache.Insert(2, new InsertsWhenDestroyed(nullptr, 0));
        // This extra reference keeps the refused object alive, so its use count and its address
        // can be compared afterwards.
        VQStd::intrusive_ptr<InsertsWhenDestroyed> outer(new InsertsWhenDestroyed(nullptr, 0));
        // Key 9 is absent when the call begins and present once object 1 has been evicted. A check
        // for the key made just before the eviction would miss it.
        cache.Insert(9, VQStd::intrusive_ptr<InsertsWhenDestroyed>(outer));

        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{ "Updating an existing key is currently unsupported." });
        EXPECT_EQ(outer->use_count(), 1u) << "a refused object is not kept where no key finds it";
        ASSERT_NE(cache.Find(9), nullptr);
        // Key 9 leads to the object inserted by the destructor, not to the refused one.
        EXPECT_NE(cache.Find(9), outer.get());
        EXPECT_NE(cache.Find(2), nullptr) << "nothing more is evicted for an insertion that was refused";
        EXPECT_EQ(cache.GetSize(), 2u);
        // The lookup of 2 above made it the most recent. Finding 9 again reverses that, so that 2
        // is the one evicted next.
        ASSERT_NE(cache.Find(9), nullptr);
        cache.Insert(10, new InsertsWhenDestroyed(nullptr, 0)); // evicts 2, now the least recently used
        EXPECT_NE(cache.Find(9), nullptr) << "the key that stays in the cache is still found";
        EXPECT_EQ(cache.Find(2), nullptr);
    }
} // namespace

namespace
{
    //! Runs an action on the cache when it is destroyed, as an object whose last release reaches other code may.
    class ActsWhenDestroyed : public VQStd::intrusive_base
    {
    public:
        using OwnCache = VQ::RHI::ObjectCache<ActsWhenDestroyed>;
        explicit ActsWhenDestroyed(std::function<void()> action = {})
            : m_action(std::move(action))
        {
        }
        ~ActsWhenDestroyed() override
        {
            // Calling an empty std::function throws, so objects without an action have to skip the
            // call.
            if (m_action)
            {
                m_action();
            }
        }

        std::function<void()> m_action;
    };

    // Every way an item leaves the cache, crossed with what the leaving object's destructor does to the cache: the
    // cache stays consistent (every counted item is found by its key) and releases each object once.
    TEST(ObjectCache, AnObjectLeavingTheCacheMayEraseFindOrClearInIt)
    {
        using OwnCache = ActsWhenDestroyed::OwnCache;
        // What the destructor of object 1 does to the cache while that object is leaving it.
        struct Action
        {
            const char* m_name;
            void (*m_run)(OwnCache&);
        };
        // A call that makes object 1 leave the cache, from a full cache holding 1, 2 and 3.
        struct Leave
        {
            const char* m_name;
            void (*m_run)(OwnCache&);
        };
        const Action actions[] = {
            { "erases another key", [](OwnCache& cache) { cache.EraseItem(3); } },
            { "erases its own key", [](OwnCache& cache) { cache.EraseItem(1); } },
            { "finds another key", [](OwnCache& cache) { (void)cache.Find(3); } },
            { "clears the cache", [](OwnCache& cache) { cache.Clear(); } },
            { "lowers the capacity", [](OwnCache& cache) { cache.SetCapacity(1); } },
        };
        // Key 1 is the oldest item, so a fourth insertion at capacity 3 and a capacity lowered to
        // 2 both evict it first.
        const Leave leaves[] = {
            { "erased", [](OwnCache& cache) { cache.EraseItem(1); } },
            { "evicted by an insertion", [](OwnCache& cache) { cache.Insert(4, new ActsWhenDestroyed()); } },
            { "cleared", [](OwnCache& cache) { cache.Clear(); } },
            { "evicted by a lowered capacity", [](OwnCache& cache) { cache.SetCapacity(2); } },
        };
        for (const Leave& leave : leaves)
        {
            for (const Action& action : actions)
            {
                SCOPED_TRACE(std::string(leave.m_name) + ", " + action.m_name);
                OwnCache cache;
                cache.SetCapacity(3);
                // Only this object carries an action, and each way of leaving destroys it inside
                // m_run. The action thus runs while the cache is alive, and never from the cache's
                // destructor.
                cache.Insert(1, new ActsWhenDestroyed([&cache, &action] { action.m_run(cache); }));
                cache.Insert(2, new ActsWhenDestroyed());
                cache.Insert(3, new ActsWhenDestroyed());
                leave.m_run(cache);
                EXPECT_EQ(cache.Find(1), nullptr) << "the object that left is not found";
                uint64_t found = 0;
                // Keys 1 to 4 are the ones that can have been inserted so far. If 1 is erased and
                // its destructor erases 3, just key 2 is found and the size must be 1.
                for (uint64_t key = 1; key <= 4; ++key)
                {
                    found += cache.Find(key) != nullptr ? 1 : 0;
                }
                EXPECT_EQ(found, cache.GetSize()) << "every counted item is found by its key";
                EXPECT_LE(cache.GetSize(), cache.GetCapacity());
                // A further insertion shows that the recency order and the lookup still work
                // together after the nested call.
                cache.Insert(5, new ActsWhenDestroyed());
                EXPECT_NE(cache.Find(5), nullptr) << "the cache takes new items afterwards";
            }
        }
    }
} // namespace
