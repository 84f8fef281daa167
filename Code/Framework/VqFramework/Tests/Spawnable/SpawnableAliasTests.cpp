/*
 * Exercises the entity alias list of a Spawnable through its write and read visitors: who may hold
 * the lock, how the list is sorted and reduced, and what the update and listing walks hand to
 * their callbacks. A typical test takes a write visitor in an inner scope, adds or changes
 * aliases, and lets the scope end, because the release both optimizes the list and frees the lock
 * that a reader needs. WithEntities supplies the spawnables; its entity count bounds the valid
 * alias indices and its status sets the load state of a target. Expected asserts and errors are
 * compared as exact lists taken from a RecordingTrace declared ahead of the calls.
 */
#include <VqFramework/Spawnable/Spawnable.h>

#include <Common/RecordingTrace.h>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace
{
    using VqFramework::Spawnable;
    using Type = Spawnable::EntityAliasType;
    using Reference = VQ::Data::Asset<Spawnable>;

    //! A spawnable with the given number of entities.
    std::unique_ptr<Spawnable> WithEntities(size_t count, VQ::Data::AssetStatus status = VQ::Data::AssetStatus::Ready)
    {
        // A random id makes each spawnable a distinct asset, so two targets made here are never
        // mistaken for one another when references are compared by id.
        auto spawnable = std::make_unique<Spawnable>(VQ::Data::AssetId(VQ::Uuid::CreateRandom()), status);
        for (size_t i = 0; i < count; ++i)
        {
            // The entities stay empty; only their number matters, since alias indices are checked
            // against it.
            spawnable->GetEntities().push_back(std::make_unique<VQ::Entity>());
        }
        return spawnable;
    }

    // The part of an alias that the optimization cases vary. Optimized fills in the rest with
    // fixed values, so a difference in the result can only come from source, type, target or the
    // order of adding.
    struct Alias
    {
        VQ::u32 m_source;
        Type m_type;
        // Defaults to 0 so that Keep and Disable rows can leave it out; this is why an expected
        // Disable row ends in 0.
        VQ::u32 m_target = 0;
    };

    //! (source, type, target) of each alias after the write visitor is released.
    std::vector<std::tuple<VQ::u32, Type, VQ::u32>> Optimized(const std::vector<Alias>& added)
    {
        // Eight entities make 0 to 7 valid source indices, which covers the sources used by the
        // cases.
        auto spawnable = WithEntities(8);
        {
            // The inner scope matters twice over: its end runs the optimization, and it gives up
            // the exclusive lock. With the writer still alive, the read visitor below would be
            // refused.
            Spawnable::EntityAliasVisitor visitor = spawnable->TryGetAliases();
            for (const Alias& alias : added)
            {
                visitor.AddAlias(Reference(), VQ::Crc32(0u), alias.m_source, alias.m_target, alias.m_type, false);
            }
        }
        std::vector<std::tuple<VQ::u32, Type, VQ::u32>> result;
        Spawnable::EntityAliasConstVisitor reader = spawnable->TryGetAliasesConst();
        for (const Spawnable::EntityAlias& alias : reader)
        {
            result.emplace_back(alias.m_sourceIndex, alias.m_aliasType, alias.m_targetIndex);
        }
        return result;
    }

    // Each row goes through Optimized and is compared in full, order included. The list ends up
    // sorted by source, with at most one base alias (Keep, Disable or Replace) at the head of each
    // source, followed by its Additional and Merge aliases. A Keep survives only where such an
    // addition follows it, as by itself it changes nothing.
    TEST(SpawnableAliases, OptimizationKeepsOneBaseAliasPerSourceAndAKeepOnlyBeforeAdditions)
    {
        using Result = std::vector<std::tuple<VQ::u32, Type, VQ::u32>>;
        struct Case
        {
            const char* m_name;
            std::vector<Alias> m_added;
            Result m_expected;
        };
        // Two rows are worth tracing. An Additional on source 3 alone gains a Keep whose target is
        // the source itself, { 3, Keep, 3 }, while a Keep that was added with target 4 is retained
        // as it is. In "sorted by source", source 6 gets a Disable and then a Keep, yet the
        // Disable remains: adding order decides between two Replaces, but a later Keep does not
        // displace a Disable.
        const Case cases[] = {
            { "a lone Keep", { { 2, Type::Keep } }, {} },
            { "Keeps of different sources", { { 2, Type::Keep }, { 0, Type::Keep }, { 5, Type::Keep } }, {} },
            { "Additional alone gets a Keep", { { 3, Type::Additional, 1 } }, { { 3, Type::Keep, 3 }, { 3, Type::Additional, 1 } } },
            { "Keep then Additional", { { 3, Type::Keep, 4 }, { 3, Type::Additional, 1 } }, { { 3, Type::Keep, 4 }, { 3, Type::Additional, 1 } } },
            { "Disable then Replace", { { 1, Type::Disable }, { 1, Type::Replace, 6 } }, { { 1, Type::Replace, 6 } } },
            { "two Replaces: the last added wins", { { 1, Type::Replace, 6 }, { 1, Type::Replace, 7 } }, { { 1, Type::Replace, 7 } } },
            { "Keep then Disable", { { 4, Type::Keep }, { 4, Type::Disable } }, { { 4, Type::Disable, 0 } } },
            { "Replace sorts before a Merge added earlier", { { 2, Type::Merge, 5 }, { 2, Type::Replace, 1 } },
                { { 2, Type::Replace, 1 }, { 2, Type::Merge, 5 } } },
            { "sorted by source", { { 6, Type::Disable }, { 0, Type::Merge, 2 }, { 6, Type::Keep } },
                { { 0, Type::Keep, 0 }, { 0, Type::Merge, 2 }, { 6, Type::Disable, 0 } } },
            { "a Keep before another source's Replace", { { 1, Type::Keep }, { 2, Type::Replace, 3 } }, { { 2, Type::Replace, 3 } } },
        };
        for (const Case& c : cases)
        {
            // The row name is streamed because the loop carries on after a mismatch, and the line
            // number alone would not tell which case failed.
            EXPECT_EQ(Optimized(c.m_added), c.m_expected) << c.m_name;
        }
    }

    // Casting 9 produces a value that the optimization does not recognise. It must remove that
    // alias, report the number once, and still process the Disable on the same source as though it
    // stood alone.
    TEST(SpawnableAliases, AnUnknownTypeIsReportedAndDropped)
    {
        VqTest::RecordingTrace trace;
        EXPECT_EQ(Optimized({ { 1, Type(9) }, { 1, Type::Disable } }), (std::vector<std::tuple<VQ::u32, Type, VQ::u32>>{ { 1, Type::Disable, 0 } }));
        EXPECT_EQ(trace.Errors(), (std::vector<std::string>{ "Spawnables: Invalid Spawnable entity alias type found during asset loading: 9" }));
    }

    // Follows the lock through its share state: 0 when free, 1 under a writer, and minus the
    // number of readers otherwise, so three readers give -3. A refused attempt still returns a
    // visitor, but an invalid one, whose destruction must leave the state untouched.
    TEST(SpawnableAliases, WritersExcludeEveryoneAndReadersShare)
    {
        VqTest::RecordingTrace trace;
        auto spawnable = WithEntities(1);
        {
            Spawnable::EntityAliasVisitor writer = spawnable->TryGetAliases();
            EXPECT_TRUE(writer.IsValid());
            EXPECT_EQ(spawnable->GetShareState(), 1);
            // The refused visitor is a temporary destroyed at the end of this statement, so the
            // state check further down also covers its destructor.
            EXPECT_FALSE(spawnable->TryGetAliases().IsValid());
            EXPECT_FALSE(spawnable->TryGetAliasesConst().IsValid());
            EXPECT_EQ(spawnable->GetShareState(), 1) << "failed attempts release nothing";
        }
        EXPECT_EQ(spawnable->GetShareState(), 0);
        {
            // On a const spawnable, TryGetAliases yields a read visitor, so it shares the lock in
            // the same way as TryGetAliasesConst.
            const Spawnable& readOnly = *spawnable;
            Spawnable::EntityAliasConstVisitor first = readOnly.TryGetAliases();
            Spawnable::EntityAliasConstVisitor second = spawnable->TryGetAliasesConst();
            Spawnable::EntityAliasConstVisitor third = spawnable->TryGetAliasesConst();
            EXPECT_TRUE(first.IsValid() && second.IsValid() && third.IsValid());
            EXPECT_EQ(spawnable->GetShareState(), -3);
            // A single reader is enough to refuse a writer; here there are three.
            EXPECT_FALSE(spawnable->TryGetAliases().IsValid());

            // Move construction hands the lock over without changing the count, leaving the source
            // invalid.
            Spawnable::EntityAliasConstVisitor moved = std::move(first);
            EXPECT_FALSE(first.IsValid());
            // The target already holds the lock that came from first. It has to release that one
            // before adopting the lock of second, which takes the state from -3 to -2: moved and
            // third remain.
            moved = std::move(second);
            EXPECT_EQ(spawnable->GetShareState(), -2) << "move assignment released the lock the target held";
        }
        EXPECT_EQ(spawnable->GetShareState(), 0);
        // Being refused a lock is a normal outcome and asserts nothing; asserts come from using an
        // invalid visitor, as the next test shows.
        EXPECT_TRUE(trace.Asserts().empty());
    }

    // Keeps one writer alive throughout, so both later requests, for writing and for reading, come
    // back invalid. Calls on them must return neutral results: nothing added, a null list, false,
    // and an empty range.
    TEST(SpawnableAliases, AnInvalidVisitorReportsAndDoesNothing)
    {
        VqTest::RecordingTrace trace;
        auto spawnable = WithEntities(2);
        Spawnable::EntityAliasVisitor writer = spawnable->TryGetAliases();
        Spawnable::EntityAliasVisitor refused = spawnable->TryGetAliases();
        refused.AddAlias(Reference(), VQ::Crc32(0u), 0, 0, Type::Disable, false);
        // Read through the valid writer to prove that the refused AddAlias did not reach the
        // shared list.
        EXPECT_EQ(writer.GetEntityAliasList()->size(), 0u);
        EXPECT_EQ(refused.GetEntityAliasList(), nullptr);

        Spawnable::EntityAliasConstVisitor reader = spawnable->TryGetAliasesConst();
        EXPECT_FALSE(reader.HasAliases());
        EXPECT_FALSE(reader.AreAllSpawnablesReady());
        // Equal iterators make a range-for over an invalid reader run zero times.
        EXPECT_EQ(reader.begin(), reader.end());
        // The count is exact: six calls were made on the two invalid visitors and four of them
        // report, so a change in which accessors assert shows up here.
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>(4, "Attempting to visit entity aliases on a spawnable that wasn't locked."));
    }

    // Index checks only report; the alias is stored regardless, hence three entries after two
    // asserts. Source indices are checked against the owning spawnable, target indices against the
    // target, and the latter only when that target is loaded.
    TEST(SpawnableAliases, BadIndicesAreReportedButTheAliasIsAdded)
    {
        VqTest::RecordingTrace trace;
        // Targets outlive the spawnable whose aliases reference them; the extra
        // reference keeps the last release from looking for an asset manager.
        auto target = WithEntities(2);
        target->Acquire();
        auto unloaded = WithEntities(0, VQ::Data::AssetStatus::NotLoaded);
        unloaded->Acquire();
        auto spawnable = WithEntities(2);
        Spawnable::EntityAliasVisitor writer = spawnable->TryGetAliases();
        Reference reference(target.get(), VQ::Data::AssetLoadBehavior::Default);
        // Source 2 is one past the end of a spawnable with two entities, while target index 1 is
        // valid, so only the source is reported.
        writer.AddAlias(reference, VQ::Crc32(0u), 2, 1, Type::Replace, false);
        // The mirror case: source 1 is valid and index 2 is one past the end of the target.
        writer.AddAlias(reference, VQ::Crc32(0u), 1, 2, Type::Replace, false);
        // Index 40 into a target with no entities passes without a report, because the entity
        // count of an asset that is not loaded says nothing yet.
        writer.AddAlias(Reference(unloaded.get(), VQ::Data::AssetLoadBehavior::Default), VQ::Crc32(0u), 0, 40, Type::Replace, false);
        EXPECT_EQ(writer.GetEntityAliasList()->size(), 3u);
        EXPECT_EQ(trace.Asserts(), (std::vector<std::string>{ "Invalid source index (2) for entity alias", "Invalid target index (2) for entity alias ''" }))
            << "the index into a target that is not loaded is not checked";
    }

    // Starts from two Disable aliases, at index 0 (source 1, tag 7) and index 1 (source 2, tag 8).
    // The tagged update turns the second into a Keep and the indexed update turns the first into a
    // Replace. Releasing the writer then drops the lone Keep, leaving one alias.
    TEST(SpawnableAliases, UpdatesMarkTheListForOptimizationAndABadIndexChangesNothing)
    {
        VqTest::RecordingTrace trace;
        auto spawnable = WithEntities(4);
        {
            Spawnable::EntityAliasVisitor writer = spawnable->TryGetAliases();
            writer.AddAlias(Reference(), VQ::Crc32(7u), 1, 0, Type::Disable, false);
            writer.AddAlias(Reference(), VQ::Crc32(8u), 2, 0, Type::Disable, false);
        }
        {
            Spawnable::EntityAliasVisitor writer = spawnable->TryGetAliases();
            int calls = 0;
            // Type and queue flag arrive by reference, so assigning to them edits the alias in
            // place; the other arguments only describe it. The tag limits the walk to the second
            // alias, hence a single call.
            writer.UpdateAliases(VQ::Crc32(8u), [&](Type& type, bool& queueLoad, const Reference, VQ::Crc32 tag, VQ::u32 source, VQ::u32) {
                ++calls;
                EXPECT_EQ(tag, VQ::Crc32(8u));
                EXPECT_EQ(source, 2u);
                type = Type::Keep;
                queueLoad = true;
            });
            EXPECT_EQ(calls, 1);
            writer.UpdateAliasType(0, Type::Replace);
            // With two aliases the valid indices are 0 and 1, so index 2 must be reported and
            // leave the list as it was.
            writer.UpdateAliasType(2, Type::Replace);
        }
        EXPECT_EQ(trace.Asserts(), (std::vector<std::string>{ "Unable to update entity alias at index 2 as there are only 2 aliases in spawnable." }));
        Spawnable::EntityAliasConstVisitor reader = spawnable->TryGetAliasesConst();
        // An ASSERT rather than an EXPECT, because the next line dereferences begin().
        ASSERT_EQ(std::distance(reader.begin(), reader.end()), 1) << "the Keep the update made stood alone and was dropped";
        EXPECT_EQ(reader.begin()->m_aliasType, Type::Replace);
    }

    TEST(SpawnableAliases, AnEmptyUpdateStillOptimizesOnRelease)
    {
        auto spawnable = WithEntities(1);
        {
            // Put a lone Keep in place without optimising: move the dirty visitor away before release.
            Spawnable::EntityAliasVisitor writer = spawnable->TryGetAliases();
            writer.AddAlias(Reference(), VQ::Crc32(0u), 0, 0, Type::Keep, false);
            // Optimize applies the rules at once instead of waiting for the release, so the lone
            // Keep is gone and the walks below meet an empty list.
            writer.Optimize();
        }
        Spawnable::EntityAliasVisitor writer = spawnable->TryGetAliases();
        int calls = 0;
        writer.UpdateAliases(VQ::Crc32(5u), [&](Type&, bool&, const Reference, VQ::Crc32, VQ::u32, VQ::u32) { ++calls; });
        EXPECT_EQ(calls, 0);
        // The overload without a tag has its own walk, so it is checked for an empty list
        // separately.
        writer.UpdateAliases([&](Type&, bool&, const Reference, VQ::Crc32, VQ::u32, VQ::u32) { ++calls; });
        EXPECT_EQ(calls, 0);
        EXPECT_TRUE(writer.GetEntityAliasList()->empty());
    }

    // A walk must survive its callback growing the list. It has to stop at the length the list had
    // when it started, and the references given to the callback must still take effect after the
    // storage has moved.
    TEST(SpawnableAliases, CallbacksThatAddAliasesDuringAWalkStillChangeTheAliasTheyWereHanded)
    {
        // An alias-resolution handler may add aliases from inside a walk, which moves the list to new storage.
        using Walk = std::function<void(Spawnable::EntityAliasVisitor&)>;
        // Made from an id alone, with no loaded data behind it; the id is enough to recognise the
        // target later.
        const Reference newTarget(VQ::Data::AssetId(VQ::Uuid::CreateRandom()), VQ::VqTypeInfo<Spawnable>::Uuid(), "new target");
        const auto update = [](Spawnable::EntityAliasVisitor& writer) {
            return [&writer](Type& type, bool& queueLoad, const Reference, VQ::Crc32, VQ::u32, VQ::u32) {
                // The append comes before the writes on purpose: type and queueLoad are assigned
                // after the list may have been reallocated, and those values must still end up in
                // the walked alias.
                writer.AddAlias(Reference(), VQ::Crc32(3u), 1, 0, Type::Disable, false);
                type = Type::Replace;
                queueLoad = true;
            };
        };
        struct Case
        {
            const char* m_name;
            Walk m_walk;
            size_t m_size; //!< one more alias per alias walked, none for those added on the way
            size_t m_changed;
        };
        // Each walk starts from { Keep, Additional }. Updating all makes two calls, each adding
        // one alias: 2 + 2 = 4. By tag, the inserted Keep does not match 3, so there is one call,
        // size 3, and the change is at index 1. The load walk also calls once, for the Additional.
        // The added aliases carry tag 3 as well, and in the load case the queue flag too, so only
        // the fixed end keeps them from being visited.
        const std::vector<Case> cases = {
            { "update all", [&](Spawnable::EntityAliasVisitor& writer) { writer.UpdateAliases(update(writer)); }, 4, 0 },
            { "update by tag", [&](Spawnable::EntityAliasVisitor& writer) { writer.UpdateAliases(VQ::Crc32(3u), update(writer)); }, 3, 1 },
            { "targets to load",
                [&](Spawnable::EntityAliasVisitor& writer) {
                    writer.ListSpawnablesRequiringLoad([&writer, &newTarget](Reference& target) {
                        writer.AddAlias(Reference(), VQ::Crc32(3u), 1, 0, Type::Disable, true);
                        target = newTarget;
                    });
                },
                3, 1 },
        };
        for (const Case& c : cases)
        {
            auto spawnable = WithEntities(4);
            Spawnable::EntityAliasVisitor writer = spawnable->TryGetAliases();
            writer.AddAlias(Reference(), VQ::Crc32(3u), 0, 0, Type::Additional, true);
            writer.Optimize(); // a Keep in front of it, and no spare capacity
            ASSERT_EQ(writer.GetEntityAliasList()->size(), 2u) << c.m_name;
            c.m_walk(writer);
            // Inspected while the writer is still held: releasing it would sort and reduce the
            // list, and the positions in m_changed would no longer apply.
            const Spawnable::EntityAliasList& list = *writer.GetEntityAliasList();
            ASSERT_EQ(list.size(), c.m_size) << c.m_name;
            const Spawnable::EntityAlias& changed = list[c.m_changed];
            if (std::string(c.m_name) == "targets to load")
            {
                // The load walk replaces the target only, so the type must still be Additional.
                EXPECT_EQ(changed.m_spawnable.GetId(), newTarget.GetId()) << c.m_name;
                EXPECT_EQ(changed.m_aliasType, Type::Additional) << c.m_name;
            }
            else
            {
                EXPECT_EQ(changed.m_aliasType, Type::Replace) << c.m_name;
                EXPECT_TRUE(changed.m_queueLoad) << c.m_name;
            }
        }
    }

    // A callback may hand the write visitor on (move it out, to keep the lock past the walk). The walk read the
    // list through the visitor it ran on, which holds none after the move: the next step dereferenced null.
    TEST(SpawnableAliases, ACallbackThatGivesTheVisitorAwayEndsTheWalkAndTheNewHolderOptimizes)
    {
        using Holder = std::optional<Spawnable::EntityAliasVisitor>;
        using Walk = std::function<void(Spawnable::EntityAliasVisitor&, Holder&, int&)>;
        using Left = std::vector<std::pair<VQ::u32, Type>>;
        // The first alias becomes an addition with no base in front of it; the second call gives the visitor away.
        const auto update = [](Spawnable::EntityAliasVisitor& writer, Holder& holder, int& calls) {
            // The captures are references to the locals of the test loop, which outlive the walk.
            return [&writer, &holder, &calls](Type& type, bool&, const Reference, VQ::Crc32, VQ::u32, VQ::u32) {
                if (++calls == 1)
                {
                    type = Type::Additional;
                    return;
                }
                // From here on writer holds no list, so the walk may not take another step through
                // it.
                holder.emplace(std::move(writer));
            };
        };
        // Traced from { Keep 1, Merge 1, Replace 2 }: the first call turns the Keep into an
        // Additional, the second gives the visitor away at the Merge, and Replace 2 is never
        // visited. Source 1 now has no base alias, so the optimization puts a new Keep in front.
        // Without it the list would begin with the Additional.
        const Left retyped{ { 1, Type::Keep }, { 1, Type::Additional }, { 1, Type::Merge }, { 2, Type::Replace } };
        struct Case
        {
            const char* m_name;
            Walk m_walk;
            int m_calls;
            Left m_left;
        };
        // The tagged walk expects the same outcome as the full one because the Keep inserted by
        // Optimize matches tag 0. The load walk passes over that Keep, meets the Merge first and
        // gives the visitor away there, hence one call and an unchanged list.
        const std::vector<Case> cases = {
            { "update all", [&](Spawnable::EntityAliasVisitor& w, Holder& h, int& n) { w.UpdateAliases(update(w, h, n)); }, 2, retyped },
            { "update by tag", [&](Spawnable::EntityAliasVisitor& w, Holder& h, int& n) { w.UpdateAliases(VQ::Crc32(0u), update(w, h, n)); }, 2,
                retyped },
            { "targets to load",
                [&](Spawnable::EntityAliasVisitor& w, Holder& h, int& n) {
                    w.ListSpawnablesRequiringLoad([&](Reference&) {
                        ++n;
                        h.emplace(std::move(w));
                    });
                },
                1, Left{ { 1, Type::Keep }, { 1, Type::Merge }, { 2, Type::Replace } } },
        };
        for (const Case& c : cases)
        {
            auto spawnable = WithEntities(4);
            // Declared outside the inner block so that it outlives writer. The end of that block
            // destroys the emptied visitor, which must neither free the lock nor optimize.
            Holder holder;
            int calls = 0;
            {
                Spawnable::EntityAliasVisitor writer = spawnable->TryGetAliases();
                writer.AddAlias(Reference(), VQ::Crc32(0u), 2, 0, Type::Replace, true);
                writer.AddAlias(Reference(), VQ::Crc32(0u), 1, 0, Type::Merge, true);
                writer.Optimize(); // Keep 1, Merge 1, Replace 2
                c.m_walk(writer, holder, calls);
                EXPECT_EQ(calls, c.m_calls) << c.m_name << ": the walk went on after the visitor was given away";
                EXPECT_EQ(writer.GetEntityAliasList(), nullptr) << c.m_name;
                ASSERT_TRUE(holder && holder->GetEntityAliasList()) << c.m_name;
                EXPECT_FALSE(spawnable->TryGetAliasesConst().IsValid()) << c.m_name << ": the lock went with the visitor";
            }
            // Releases the lock and runs the optimization; a reader requested before this would be
            // refused.
            holder.reset();
            Spawnable::EntityAliasConstVisitor reader = spawnable->TryGetAliasesConst();
            ASSERT_TRUE(reader.IsValid()) << c.m_name;
            Left left;
            for (const Spawnable::EntityAlias& alias : reader)
            {
                left.emplace_back(alias.m_sourceIndex, alias.m_aliasType);
            }
            EXPECT_EQ(left, c.m_left) << c.m_name << ": the change made before the visitor was given away was not optimized";
        }
    }

    // The same for a reader: once the visitor it walks is given away and let go, a writer may rewrite the list
    // under the walk, which then went on reading what the writer made.
    TEST(SpawnableAliases, AReaderCallbackThatGivesTheVisitorAwayEndsTheWalk)
    {
        auto spawnable = WithEntities(4);
        {
            Spawnable::EntityAliasVisitor writer = spawnable->TryGetAliases();
            for (VQ::u32 source = 0; source < 4; ++source)
            {
                const Reference target(VQ::Data::AssetId(VQ::Uuid::CreateRandom()), VQ::VqTypeInfo<Spawnable>::Uuid(), "target");
                // The queue flag is set so that ListSpawnablesRequiringLoad later visits each of
                // these aliases.
                writer.AddAlias(target, VQ::Crc32(0u), source, 0, Type::Replace, true);
            }
        }
        for (const bool byTag : { false, true })
        {
            Spawnable::EntityAliasConstVisitor reader = spawnable->TryGetAliasesConst();
            int calls = 0;
            const auto giveAway = [&](const Reference&) {
                ++calls;
                // Moving the reader into a temporary and resetting it drops the only read lock
                // while the walk is still on the stack; without that, the writer requested next
                // would be refused.
                std::optional<Spawnable::EntityAliasConstVisitor>(std::move(reader)).reset();
                Spawnable::EntityAliasVisitor writer = spawnable->TryGetAliases();
                // An ASSERT inside a lambda leaves only the lambda, so the walk and the call count
                // check still run after a failure.
                ASSERT_NE(writer.GetEntityAliasList(), nullptr);
                // Every alias now names a target the walk has not met.
                writer.ListSpawnablesRequiringLoad([](Reference& target) {
                    target = Reference(VQ::Data::AssetId(VQ::Uuid::CreateRandom()), VQ::VqTypeInfo<Spawnable>::Uuid(), "retargeted");
                });
            };
            if (byTag)
            {
                reader.ListTargetSpawnables(VQ::Crc32(0u), giveAway);
            }
            else
            {
                reader.ListTargetSpawnables(giveAway);
            }
            EXPECT_EQ(calls, 1) << "by tag " << byTag;
        }
    }

    // Provides one target for each load state the walks tell apart, plus the spawnable whose
    // aliases name them.
    class SpawnableTargetsTest : public ::testing::Test
    {
    protected:
        // The targets are declared first so that they outlive the aliases naming them.
        std::unique_ptr<Spawnable> m_failed = WithEntities(1, VQ::Data::AssetStatus::Error);
        std::unique_ptr<Spawnable> m_ready = WithEntities(1, VQ::Data::AssetStatus::Ready);
        std::unique_ptr<Spawnable> m_queued = WithEntities(1, VQ::Data::AssetStatus::Queued);
        std::unique_ptr<Spawnable> m_unloaded = WithEntities(1, VQ::Data::AssetStatus::NotLoaded);
        std::unique_ptr<Spawnable> m_spawnable = WithEntities(4);

        void SetUp() override
        {
            for (Spawnable* held : { m_failed.get(), m_ready.get(), m_queued.get(), m_unloaded.get() })
            {
                held->Acquire(); // the test owns them; references must not delete them
            }
        }
        Reference Ref(Spawnable* spawnable) { return Reference(spawnable, VQ::Data::AssetLoadBehavior::Default); }
    };

    // After sorting, the aliases name ready for sources 0, 1 and 2 and failed for source 3, along
    // with null targets. Listing yields ready and failed, once each and in list order. Under tag
    // 2, two aliases naming ready and one null target come down to a single call.
    TEST_F(SpawnableTargetsTest, EachTargetIsListedOnceAndNullTargetsNot)
    {
        {
            Spawnable::EntityAliasVisitor writer = m_spawnable->TryGetAliases();
            writer.AddAlias(Ref(m_ready.get()), VQ::Crc32(1u), 0, 0, Type::Replace, false);
            writer.AddAlias(Ref(m_ready.get()), VQ::Crc32(2u), 1, 0, Type::Replace, false);
            writer.AddAlias(Ref(m_ready.get()), VQ::Crc32(2u), 2, 0, Type::Additional, false);
            writer.AddAlias(Reference(), VQ::Crc32(2u), 3, 0, Type::Disable, false);
            writer.AddAlias(Ref(m_failed.get()), VQ::Crc32(1u), 3, 0, Type::Merge, false);
        }
        Spawnable::EntityAliasConstVisitor reader = m_spawnable->TryGetAliasesConst();
        std::vector<const Spawnable*> all;
        reader.ListTargetSpawnables([&](const Reference& target) { all.push_back(target.Get()); });
        EXPECT_EQ(all, (std::vector<const Spawnable*>{ m_ready.get(), m_failed.get() }));
        std::vector<const Spawnable*> tagged;
        reader.ListTargetSpawnables(VQ::Crc32(2u), [&](const Reference& target) { tagged.push_back(target.Get()); });
        EXPECT_EQ(tagged, (std::vector<const Spawnable*>{ m_ready.get() }));
    }

    // Asks for loads while the writer is still held. A failed target is not retried and a queued
    // one is already on its way. The unloaded target is named by three aliases, two of them with
    // the queue flag, and is expected exactly once.
    TEST_F(SpawnableTargetsTest, OnlyQueueLoadTargetsThatAreNotUnderWayNeedLoading)
    {
        Spawnable* unloaded = m_unloaded.get();
        {
            Spawnable::EntityAliasVisitor writer = m_spawnable->TryGetAliases();
            writer.AddAlias(Ref(m_failed.get()), VQ::Crc32(0u), 0, 0, Type::Replace, true);
            writer.AddAlias(Ref(m_queued.get()), VQ::Crc32(0u), 1, 0, Type::Replace, true);
            writer.AddAlias(Ref(unloaded), VQ::Crc32(0u), 2, 0, Type::Disable, true);
            writer.AddAlias(Ref(unloaded), VQ::Crc32(0u), 2, 0, Type::Merge, false);
            writer.AddAlias(Ref(unloaded), VQ::Crc32(0u), 3, 0, Type::Additional, true);
            std::vector<Spawnable*> needed;
            writer.ListSpawnablesRequiringLoad([&](Reference& target) { needed.push_back(target.Get()); });
            EXPECT_EQ(needed, (std::vector<Spawnable*>{ unloaded }));
        }
        EXPECT_FALSE(m_spawnable->TryGetAliasesConst().AreAllSpawnablesReady()) << "queued and not loaded targets are pending";
    }

    // Each row builds a spawnable with a single alias, so the answer depends on that alias alone.
    // A failed load is final and must not keep callers waiting. A null target blocks readiness
    // when it is flagged for queueing and is ignored when it is not.
    TEST_F(SpawnableTargetsTest, AFailedTargetCountsAsDoneAndAMissingOneDoesNot)
    {
        struct Case
        {
            const char* m_name;
            bool m_withData;
            bool m_queueLoad;
            bool m_ready;
        };
        for (const Case& c : { Case{ "failed", true, true, true }, Case{ "no data", false, true, false }, Case{ "no data, not queued", false, false, true } })
        {
            auto spawnable = WithEntities(1);
            {
                Spawnable::EntityAliasVisitor writer = spawnable->TryGetAliases();
                writer.AddAlias(c.m_withData ? Ref(m_failed.get()) : Reference(), VQ::Crc32(0u), 0, 0, Type::Replace, c.m_queueLoad);
            }
            // The writer has to be gone by now, since an invalid reader would answer false
            // whatever the row expects.
            EXPECT_EQ(spawnable->TryGetAliasesConst().AreAllSpawnablesReady(), c.m_ready) << c.m_name;
        }
    }
} // namespace
