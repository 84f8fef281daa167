/*
 * Tests how allocators and their manager work together: type identity, listing, tracking by name,
 * statistics, locking, out-of-memory notices, memory breaks, and record dumps with their console
 * commands. NamedAllocator hands out no memory; tests pass addresses from their own buffers to its
 * Profile hooks and read the outcome from the records or the dumped text. RecordingTrace collects
 * what is reported, and many checks compare those messages word for word. Tests that use Manager()
 * share one list and one set of switches, so they undo what they change, while others build a
 * local manager to start from an empty list.
 */
#include <VqCore/Console/Console.h>
#include <VqCore/Memory/AllocatorInstance.h>
#include <VqCore/Memory/AllocatorManager.h>
#include <VqCore/Memory/ChildAllocatorSchema.h>
#include <VqCore/Memory/OSAllocator.h>
#include <VqCore/Memory/PoolAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/Settings/SettingsRegistryImpl.h>

#include "Common/CapturedOutput.h"
#include "Common/RecordingTrace.h"
#include "Console/ConsoleFixture.h"

#include <Tests/Support/Deadline.h>
#include <Tests/Support/ReadBesideFifo.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <cstdio>
#include <filesystem>
#include <future>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{
    using Mode = VQ::Debug::AllocationRecordMode;

    //! A registered allocator with a name of its own that hands out nothing;
    //! tests feed its records through the profiling hooks.
    class NamedAllocator : public VQ::AllocatorBase
    {
    public:
        // PostCreate runs in the constructor body, when the members are set and virtual calls
        // already reach this class, so the name and debug configuration it asks for are the ones
        // passed in. The name is kept as a pointer and must outlive the allocator; the tests pass
        // string literals.
        explicit NamedAllocator(const char* name, VQ::AllocatorDebugConfig config = {}, bool registered = true,
            std::vector<const char*>* collected = nullptr)
            : m_name(name)
            , m_config(config)
            , m_collected(collected)
        {
            // Opting out has to come before PostCreate, which would otherwise put the allocator on
            // the shared list.
            if (!registered)
            {
                DisableRegistration();
            }
            PostCreate();
        }
        // An empty result means a null address and zero bytes, so nothing obtained from this class
        // ever needs freeing.
        VQ::AllocateAddress allocate(size_type, align_type) override { return {}; }
        size_type deallocate(pointer, size_type, align_type) override { return 0; }
        VQ::AllocateAddress reallocate(pointer, size_type, align_type) override { return {}; }
        size_type get_allocated_size(pointer, align_type) const override { return 0; }
        const char* GetName() const override { return m_name; }
        VQ::AllocatorDebugConfig GetDebugConfig() override { return m_config; }
        // Fixed figures keep the reports predictable: 2048 bytes used and 4096 of capacity appear
        // in the allocator table as 2.00 and 4.00 KiB.
        size_type NumAllocatedBytes() const override { return 2048; }
        size_type max_size() const override { return 4096; }
        // Notes the name of the allocator being collected, so a test can read the order of the
        // calls from the shared vector. Without a vector the call does nothing.
        void GarbageCollect() override
        {
            if (m_collected)
            {
                m_collected->push_back(m_name);
            }
        }

    private:
        const char* m_name;
        VQ::AllocatorDebugConfig m_config;
        std::vector<const char*>* m_collected;
    };

    // A child of SystemAllocator, used where a test needs an allocator that names a parent in the
    // statistics and in the table.
    VQ_CHILD_ALLOCATOR_WITH_NAME(ManagerTestChildAllocator, "ManagerTestChildAllocator", VQ::SystemAllocator)

    VQ::AllocatorManager& Manager()
    {
        return VQ::AllocatorManager::Instance();
    }

    //! Index of the allocator in the manager's list, -1 when absent.
    int IndexOf(const VQ::IAllocator* allocator)
    {
        // The index holds only until the list next changes: taking an allocator off moves the last
        // entry into the gap.
        for (int i = 0; i < Manager().GetNumAllocators(); ++i)
        {
            if (Manager().GetAllocator(i) == allocator)
            {
                return i;
            }
        }
        return -1;
    }

    TEST(AllocatorIdentity, EveryAllocatorClassAnswersWithItsOwnTypeOrItsNearestBase)
    {
        VQ::PoolAllocator pool;
        VQ::ThreadPoolAllocator threadPool;
        NamedAllocator plain("Plain");
        struct Case
        {
            VQ::IAllocator* m_allocator;
            const char* m_id;
            const char* m_typeName;
        };
        // NamedAllocator declares no type identity of its own, so the "Plain" row answers as
        // AllocatorBase, its nearest base that has one. The pool's schema likewise answers as
        // IAllocator.
        const Case cases[] = {
            { &VQ::AllocatorInstance<VQ::OSAllocator>::Get(), "{9F835EE3-F23C-454E-B4E3-011E2F3C8118}", "OSAllocator" },
            { &VQ::AllocatorInstance<VQ::SystemAllocator>::Get(), "{607C9CDF-B81F-4C5F-B493-2AD9C49023B7}", "SystemAllocator" },
            { &pool, "{D3DC61AF-0949-4BFA-87E0-62FA03A4C025}", "PoolAllocator" },
            { &threadPool, "{05B4857F-CD06-4942-99FD-CA6A7BAE855A}", "ThreadPoolAllocator" },
            { &plain, "{E89B953E-FAB2-4BD0-A754-74AD5F8902F5}", "AllocatorBase" },
            { pool.GetSchema(), "{0A3C59AE-169C-45F6-9423-3B8C89245E2E}", "IAllocator" },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_typeName);
            EXPECT_EQ(c.m_allocator->RTTI_GetType(), VQ::Uuid::CreateString(c.m_id));
            EXPECT_STREQ(c.m_allocator->RTTI_GetTypeName(), c.m_typeName);
            // Whatever its own type, each row must also count as the interface at the root of the
            // hierarchy.
            EXPECT_TRUE(c.m_allocator->RTTI_IsTypeOf(VQ::IAllocator::RTTI_Type()));
        }
        EXPECT_STREQ(pool.GetSchema()->GetName(), "IAllocator");
        EXPECT_TRUE(pool.RTTI_IsTypeOf(VQ::AllocatorBase::RTTI_Type()));
        // A pool has no parent allocator, so the cast must give null; the child allocator below
        // passes the same cast and leads to its parent.
        EXPECT_EQ(VQ::RttiCast<VQ::ChildAllocatorSchemaBase>(&pool), nullptr);
        VQ::IAllocator* child = &VQ::AllocatorInstance<ManagerTestChildAllocator>::Get();
        ASSERT_NE(VQ::RttiCast<VQ::ChildAllocatorSchemaBase>(child), nullptr);
        EXPECT_EQ(VQ::RttiCast<VQ::ChildAllocatorSchemaBase>(child)->GetParentAllocator(), &VQ::AllocatorInstance<VQ::SystemAllocator>::Get());
    }

    //! The value of the variable under 'name' when it holds an Allocator, or null.
    template<class Allocator>
    const VQ::IAllocator* FoundAllocator(const char* name)
    {
        auto variable = VQ::Environment::FindVariable<Allocator>(name);
        // The pointer refers to the object inside the variable, not to a copy, so it can be
        // compared with the address from AllocatorInstance. A variable without a value gives null,
        // which then shows up as a mismatch in the caller.
        return variable.IsConstructed() ? &variable.Get() : nullptr;
    }

    TEST(AllocatorInstance, LivesInAnEnvironmentVariableNamedAfterTheType)
    {
        struct Case
        {
            const char* m_name;
            VQ::IAllocator* m_instance;
            const VQ::IAllocator* m_found;
        };
        // Braced initialisers are evaluated from left to right, so in each row Get() has run
        // before FoundAllocator looks the variable up. Mind the spelling of the second name: the
        // variable is "osallocator", although the type calls itself "OSAllocator".
        const Case cases[] = {
            { "SystemAllocator", &VQ::AllocatorInstance<VQ::SystemAllocator>::Get(), FoundAllocator<VQ::SystemAllocator>("SystemAllocator") },
            { "osallocator", &VQ::AllocatorInstance<VQ::OSAllocator>::Get(), FoundAllocator<VQ::OSAllocator>("osallocator") },
            { "ManagerTestChildAllocator", &VQ::AllocatorInstance<ManagerTestChildAllocator>::Get(),
                FoundAllocator<ManagerTestChildAllocator>("ManagerTestChildAllocator") },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            // The holder's value is the allocator object itself.
            EXPECT_EQ(c.m_found, c.m_instance);
            // Besides living in its variable, an instance has to be on the manager's list.
            EXPECT_GE(IndexOf(c.m_instance), 0);
        }
        auto manager = VQ::Environment::FindVariable<VQ::AllocatorManager>(VQ::AllocatorManager::EnvironmentVariableId);
        // The manager is held in an environment variable too, and Instance() must return that very
        // object.
        ASSERT_TRUE(manager.IsConstructed());
        EXPECT_EQ(&manager.Get(), &Manager());
        EXPECT_TRUE(VQ::AllocatorManager::IsReady());
    }

    TEST(AllocatorBase, PostCreateBuildsRecordsFromTheDebugConfiguration)
    {
        // 0x105 is 261, but the records report 5 stack levels, which is the low byte of the value.
        // A level count above 255 therefore does not arrive as given.
        NamedAllocator recorded("Recorded", VQ::AllocatorDebugConfig().StackRecordLevels(0x105).MarksUnallocatedMemory());
        ASSERT_NE(recorded.GetRecords(), nullptr);
        EXPECT_EQ(recorded.GetRecords()->GetNumStackLevels(), 5);
        EXPECT_TRUE(recorded.GetRecords()->IsMarkUnallocatedMemory());
        EXPECT_STREQ(recorded.GetRecords()->GetName(), "Recorded");
        EXPECT_EQ(recorded.GetMemoryGuardSize(), 0u);
        EXPECT_TRUE(recorded.IsReady());

        // An allocator excluded from debugging gets no records at all, so GetRecords() is null
        // even once profiling is on, and the hooks have to cope with that.
        NamedAllocator excluded("Excluded", VQ::AllocatorDebugConfig().ExcludeFromDebugging());
        EXPECT_EQ(excluded.GetRecords(), nullptr);
        excluded.SetProfilingActive(true);
        int dummy = 0;
        excluded.ProfileAllocation(&dummy, 4, 4, 0); // must not crash or record anywhere
        EXPECT_EQ(excluded.GetRecords(), nullptr);
    }

    TEST(AllocatorBase, ProfilingHooksFeedTheRecordsOnlyWhileProfiling)
    {
        NamedAllocator allocator("Hooked");
        VQ::Debug::AllocationRecords* records = allocator.GetRecords();
        records->SetMode(Mode::RECORD_STACK_NEVER);
        // Only addresses inside this buffer matter: the records use them to tell entries apart,
        // and nothing is stored in the bytes.
        alignas(16) unsigned char memory[64];

        // The mode already permits recording, yet profiling is still off, so this call leaves the
        // total at 0. Both switches are needed.
        allocator.ProfileAllocation(memory, 16, 8, 0);
        EXPECT_EQ(records->GetRequestedBytes(), 0u);

        allocator.SetProfilingActive(true);
        allocator.ProfileAllocation(memory, 16, 8, 0);
        // A resize to 0 bytes and a reallocation to 0 bytes are both ignored. The entry stays at
        // its old address with 16 bytes, which is why the resize to 24 can still find it there.
        allocator.ProfileResize(memory, 0);
        allocator.ProfileReallocation(memory, memory + 32, 0, 8);
        EXPECT_EQ(records->GetRequestedBytes(), 16u);
        allocator.ProfileResize(memory, 24);
        EXPECT_EQ(records->GetRequestedBytes(), 24u);
        // The entry moves to the new address and takes the new size. The total drops from 24 to 8;
        // an old entry left behind would make it 32.
        allocator.ProfileReallocation(memory, memory + 32, 8, 8);
        EXPECT_EQ(records->GetRequestedBytes(), 8u);
        // Filled by the deallocation hook with the entry it takes out, here the 8 bytes left by
        // the reallocation.
        VQ::Debug::AllocationInfo removed;
        allocator.ProfileDeallocation(memory + 32, 8, 8, &removed);
        EXPECT_EQ(removed.m_byteSize, 8u);
        EXPECT_EQ(records->GetRequestedBytes(), 0u);
    }

    TEST(AllocatorBase, RegistrationFollowsTheTwoPhases)
    {
        // The unique_ptr keeps the object alive after PreDestroy, so the state between the two
        // phases can be looked at.
        auto allocator = std::make_unique<NamedAllocator>("Phased");
        EXPECT_GE(IndexOf(allocator.get()), 0);
        allocator->PreDestroy();
        EXPECT_EQ(IndexOf(allocator.get()), -1);
        EXPECT_EQ(allocator->GetRecords(), nullptr);
        EXPECT_FALSE(allocator->IsReady());
        allocator->PreDestroy(); // harmless twice

        NamedAllocator unregistered("Unregistered", {}, false);
        EXPECT_TRUE(unregistered.IsReady());
        EXPECT_EQ(IndexOf(&unregistered), -1);

        auto destroyed = std::make_unique<NamedAllocator>("Destroyed");
        const int count = Manager().GetNumAllocators();
        // PreDestroy is not called here: the destructor has to take the allocator off the list by
        // itself.
        destroyed.reset();
        EXPECT_EQ(Manager().GetNumAllocators(), count - 1);
        for (int i = 0; i < Manager().GetNumAllocators(); ++i)
        {
            // Reading the name of each remaining entry also follows its pointer, so the walk
            // relies on the list holding live allocators only.
            EXPECT_STRNE(Manager().GetAllocator(i)->GetName(), "Destroyed");
        }
    }

    TEST(AllocatorManager, RegisteringTwiceOrBeyondTheLimitIsRefused)
    {
        VqTest::RecordingTrace trace;
        NamedAllocator allocator("Twice");
        const int count = Manager().GetNumAllocators();
        // The constructor has already listed it, so this second request is refused: the count
        // stays as it was and one assert names the allocator and its type.
        Manager().RegisterAllocator(&allocator);
        EXPECT_EQ(Manager().GetNumAllocators(), count);
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{ "Allocator Twice (AllocatorBase) registered twice!" });

        trace.Clear();
        std::vector<std::unique_ptr<NamedAllocator>> many;
        // The list may already hold allocators from elsewhere in the process, so it is filled up
        // to the limit and not with a fixed number. The fillers take themselves off the list when
        // the vector destroys them.
        while (Manager().GetNumAllocators() < VQ::AllocatorManager::MaxNumAllocators)
        {
            many.push_back(std::make_unique<NamedAllocator>("Filler"));
        }
        EXPECT_TRUE(trace.Asserts().empty());
        // Construction still succeeds with a full list. The allocator is simply not listed, and
        // the assert reports 100 entries against a maximum of 100.
        NamedAllocator overflow("Overflow");
        EXPECT_EQ(Manager().GetNumAllocators(), VQ::AllocatorManager::MaxNumAllocators);
        EXPECT_EQ(IndexOf(&overflow), -1);
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{ "Too many allocators 100! Max is 100" });
    }

    // A refused registration or tracking name was asserted with the list's lock held: a trace that, on being told,
    // asked the manager for an allocator waited for ever on the lock its own thread held.
    TEST(AllocatorManager, ATraceThatAsksTheManagerWhenToldOfARefusalIsAnswered)
    {
        struct Row
        {
            const char* name;
            // Has to provoke exactly one refusal on the manager it is given, since the loop below
            // expects one assert for each row.
            std::function<void(VQ::AllocatorManager&, NamedAllocator&)> refuse;
        };
        const Row rows[] = {
            { "a second registration", [](VQ::AllocatorManager& manager, NamedAllocator& first) { manager.RegisterAllocator(&first); } },
            { "a registration beyond the limit",
                [](VQ::AllocatorManager& manager, NamedAllocator&)
                {
                    std::vector<std::unique_ptr<NamedAllocator>> many;
                    // The manager already holds "First", so 99 fillers bring it to 100 and the
                    // loop ends. The fillers are kept off the shared list and registered by hand
                    // with the local manager.
                    while (manager.GetNumAllocators() <= VQ::AllocatorManager::MaxNumAllocators - 1)
                    {
                        many.push_back(std::make_unique<NamedAllocator>("Filler", VQ::AllocatorDebugConfig{}, false));
                        manager.RegisterAllocator(many.back().get());
                    }
                    NamedAllocator overflow("Overflow", {}, false);
                    manager.RegisterAllocator(&overflow);
                    // The manager outlives the fillers, so they are taken off its list before the
                    // vector destroys them. "Overflow" was refused and has no entry to remove.
                    for (const std::unique_ptr<NamedAllocator>& filler : many)
                    {
                        manager.UnRegisterAllocator(filler.get());
                    }
                } },
            { "a tracking name beyond the limit",
                [](VQ::AllocatorManager& manager, NamedAllocator&)
                {
                    // The bound is inclusive: 101 different names are offered for 100 places, and
                    // only the last one is refused.
                    for (int i = 0; i <= VQ::AllocatorManager::MaxNumAllocators; ++i)
                    {
                        manager.SetTrackingForAllocator("Tracked" + std::to_string(i), Mode::RECORD_NO_RECORDS);
                    }
                } },
        };
        for (const Row& row : rows)
        {
            SCOPED_TRACE(row.name);
            VqTest::RecordingTrace trace;
            // A manager of its own keeps the filled list and the many tracking names away from the
            // shared one, and puts "First" at index 0.
            VQ::AllocatorManager local;
            NamedAllocator first("First", {}, false);
            local.RegisterAllocator(&first);
            VQ::IAllocator* answered = nullptr;
            // Runs inside the report and asks for an entry of the list, so it can finish only if
            // the manager has let go of its lock before reporting.
            trace.m_onReport = [&](const VqTest::RecordingTrace::Report&) { answered = local.GetAllocator(0); };
            {
                // The inner block limits the deadline to the call that could hang; the checks
                // below run outside it.
                VqTest::Deadline deadline(std::string("a trace told of ") + row.name);
                row.refuse(local, first);
            }
            // The callback refers to locals that are destroyed before the trace is, so it is
            // removed before they go.
            trace.m_onReport = nullptr;
            EXPECT_EQ(trace.Asserts().size(), 1u);
            // Getting the right pointer proves both that the callback ran and that the manager
            // answered it.
            EXPECT_EQ(answered, &first);
            local.UnRegisterAllocator(&first);
        }
    }

    TEST(AllocatorManager, UnregisteringMovesTheLastEntryIntoThePlace)
    {
        NamedAllocator first("First");
        NamedAllocator second("Second");
        NamedAllocator third("Third");
        const int firstIndex = IndexOf(&first);
        // The shift below depends on "Third" being the last entry. With the three at n, n+1 and
        // n+2, removing the first puts the third at n and leaves the second at n+1.
        ASSERT_EQ(IndexOf(&third), Manager().GetNumAllocators() - 1);
        Manager().UnRegisterAllocator(&first);
        EXPECT_EQ(IndexOf(&third), firstIndex);
        EXPECT_EQ(IndexOf(&second), firstIndex + 1);
        EXPECT_EQ(IndexOf(&first), -1);
        Manager().UnRegisterAllocator(&first); // absent: ignored
        EXPECT_EQ(IndexOf(&second), firstIndex + 1);
    }

    TEST(AllocatorManager, TrackingConfigurationsApplyByNameRegardlessOfCase)
    {
        // No allocator of this name exists yet. The mode is kept under the name and applied when a
        // matching allocator registers, which also switches its profiling on.
        Manager().SetTrackingForAllocator("trackedlater", Mode::RECORD_STACK_NEVER);
        {
            NamedAllocator tracked("TrackedLater");
            EXPECT_EQ(tracked.GetRecords()->GetMode(), Mode::RECORD_STACK_NEVER);
            EXPECT_TRUE(tracked.IsProfilingActive());

            // For an allocator that is already listed, the new mode takes effect at once.
            Manager().SetTrackingForAllocator("TRACKEDLATER", Mode::RECORD_FULL);
            EXPECT_EQ(tracked.GetRecords()->GetMode(), Mode::RECORD_FULL);
            // Setting the mode to no records stops recording but leaves the profiling switch on;
            // the two are separate states.
            Manager().SetTrackingForAllocator("TrackedLater", Mode::RECORD_NO_RECORDS);
            EXPECT_EQ(tracked.GetRecords()->GetMode(), Mode::RECORD_NO_RECORDS);
            EXPECT_TRUE(tracked.IsProfilingActive());
        }
        // One removal is enough although the name was given in three spellings: they shared a
        // single entry, so the second removal finds nothing.
        EXPECT_TRUE(Manager().RemoveTrackingForAllocator("TrackedLater"));
        EXPECT_FALSE(Manager().RemoveTrackingForAllocator("TrackedLater"));
        // With the entry gone, an allocator of the same name starts untracked again.
        NamedAllocator untracked("TrackedLater");
        EXPECT_EQ(untracked.GetRecords()->GetMode(), Mode::RECORD_NO_RECORDS);
        EXPECT_FALSE(untracked.IsProfilingActive());

        VQ::SystemAllocator& system = VQ::AllocatorInstance<VQ::SystemAllocator>::Get();
        // This allocator serves the whole process and tracking turns its profiling on, so the
        // earlier state is saved here and put back at the end.
        const bool profiling = system.IsProfilingActive();
        Manager().SetTrackingForAllocator("systemallocator", Mode::RECORD_STACK_NEVER);
        EXPECT_EQ(system.GetRecords()->GetMode(), Mode::RECORD_STACK_NEVER);
        EXPECT_TRUE(system.IsProfilingActive());
        // The mode is set back explicitly first: the removal is used here to drop the stored name,
        // not to undo what was applied to the live allocator.
        Manager().SetTrackingForAllocator("systemallocator", Mode::RECORD_NO_RECORDS);
        Manager().RemoveTrackingForAllocator("systemallocator");
        system.SetProfilingActive(profiling);
    }

    TEST(AllocatorManager, TrackedPoolAllocatorsRecordTheirBlocks)
    {
        // Must precede the construction of the pool, which picks up its tracking as it registers.
        Manager().SetTrackingForAllocator("PoolAllocator", Mode::RECORD_STACK_IF_NO_FILE_LINE);
        {
            VQ::PoolAllocator pool;
            ASSERT_TRUE(pool.IsProfilingActive());
            void* block = pool.allocate(20, 8);
            VQ::Debug::AllocationRecords* records = pool.GetRecords();
            // The records count the 20 bytes that were asked for, whatever block size the pool
            // used to serve them.
            EXPECT_EQ(records->GetRequestedBytes(), 20u);
            std::size_t frames = 0;
            // Returning true keeps the enumeration going. Only one block is outstanding, so the
            // callback is expected to see just that address.
            records->EnumerateAllocations(
                [&](void* address, const VQ::Debug::AllocationInfo& info, unsigned char, std::size_t)
                {
                    EXPECT_EQ(address, block);
                    frames = info.m_stackFramesCount;
                    return true;
                });
            // The allocation carried no file or line, so this mode records a stack instead, three
            // frames deep for the pool.
            EXPECT_EQ(frames, 3u);
            pool.deallocate(block, 20, 8);
            EXPECT_EQ(records->GetRequestedBytes(), 0u);
        }
        Manager().RemoveTrackingForAllocator("PoolAllocator");
        VQ::PoolAllocator untracked;
        EXPECT_FALSE(untracked.IsProfilingActive());
        untracked.deallocate(untracked.allocate(8, 8));
        EXPECT_EQ(untracked.GetRecords()->GetRequestedBytes(), 0u);
        // A total of 0 bytes would also follow from a recorded allocation and its release. The
        // highest count being 0 shows that nothing was recorded even for a moment.
        EXPECT_EQ(untracked.GetRecords()->GetMaxNumAllocations(), 0u);
    }

    // A name that does not fit is refused whole: stored empty it would take a slot and configure
    // an allocator with no name, and could never be removed under the name it was given.
    TEST(AllocatorManager, OverlongTrackingNamesAreRefused)
    {
        struct Case
        {
            std::size_t m_length;
            bool m_stored;
        };
        // 128 characters just fit, 129 is the first length that does not, and 4000 is far beyond
        // it.
        for (const Case& c : { Case{ 128, true }, Case{ 129, false }, Case{ 4000, false } })
        {
            SCOPED_TRACE(c.m_length);
            VqTest::RecordingTrace trace;
            const std::string name(c.m_length, 'x');
            Manager().SetTrackingForAllocator(name, Mode::RECORD_STACK_NEVER);
            // The assert has to appear exactly when the name is refused, so a stored name must
            // produce none.
            EXPECT_EQ(trace.HasAssert("cannot fit in a fixed_string of size 128"), !c.m_stored);
            NamedAllocator unnamed(""); // registered after: it takes what a stored empty name says
            EXPECT_EQ(unnamed.GetRecords()->GetMode(), Mode::RECORD_NO_RECORDS);
            EXPECT_FALSE(Manager().RemoveTrackingForAllocator(""));
            // A stored name can be removed under the name it was given, which also cleans the
            // shared manager for the next row.
            EXPECT_EQ(Manager().RemoveTrackingForAllocator(name), c.m_stored);
        }
    }

    TEST(AllocatorManager, TrackingModeAndProfilingSwitchesReachEveryAllocator)
    {
        NamedAllocator a("SwitchA");
        // Excluded from debugging and so without records, this allocator still has a profiling
        // switch, and SetTrackingMode further down has to pass over its missing records.
        NamedAllocator b("SwitchB", VQ::AllocatorDebugConfig().ExcludeFromDebugging());
        // Leaving profiling mode switches profiling off for the listed allocators and does not
        // bring back their earlier state, so the system allocator's setting is saved and restored
        // by hand.
        const bool systemProfiling = VQ::AllocatorInstance<VQ::SystemAllocator>::Get().IsProfilingActive();
        Manager().EnterProfilingMode();
        EXPECT_TRUE(a.IsProfilingActive());
        EXPECT_TRUE(b.IsProfilingActive());
        Manager().ExitProfilingMode();
        EXPECT_FALSE(a.IsProfilingActive());
        VQ::AllocatorInstance<VQ::SystemAllocator>::Get().SetProfilingActive(systemProfiling);

        Manager().SetTrackingMode(Mode::RECORD_STACK_NEVER);
        EXPECT_EQ(a.GetRecords()->GetMode(), Mode::RECORD_STACK_NEVER);
        // Setting the mode for all allocators does not turn profiling on, unlike tracking an
        // allocator by name.
        EXPECT_FALSE(a.IsProfilingActive());
        Manager().SetTrackingMode(Mode::RECORD_NO_RECORDS);
        EXPECT_EQ(a.GetRecords()->GetMode(), Mode::RECORD_NO_RECORDS);
    }

    TEST(AllocatorManager, GarbageCollectionRunsFromTheLastRegistered)
    {
        // Declared before the allocators, which hold a pointer to it, so that it is destroyed
        // after them.
        std::vector<const char*> collected;
        NamedAllocator older("Older", {}, true, &collected);
        NamedAllocator newer("Newer", {}, true, &collected);
        Manager().GarbageCollect();
        // "Newer" was registered last and is collected first. Other listed allocators are
        // collected as well but do not write to this vector.
        EXPECT_EQ(collected, (std::vector<const char*>{ "Newer", "Older" }));
    }

    TEST(AllocatorManager, StatisticsSumEveryAllocatorAndNameChildParents)
    {
        NamedAllocator counted("Counted");
        // Asking for the instance makes sure the child allocator exists and is listed, whichever
        // tests ran before this one.
        VQ::AllocatorInstance<ManagerTestChildAllocator>::Get();
        std::vector<VQ::AllocatorManager::AllocatorStats> stats;
        // Both totals start at 1, so a function that added to them without first setting them to 0
        // would end one above the sums computed below.
        std::size_t allocated = 1;
        std::size_t capacity = 1;
        Manager().GetAllocatorStats(allocated, capacity, &stats);
        ASSERT_EQ(stats.size(), static_cast<std::size_t>(Manager().GetNumAllocators()));
        std::size_t allocatedSum = 0;
        std::size_t capacitySum = 0;
        for (const auto& entry : stats)
        {
            allocatedSum += entry.m_allocatedBytes;
            capacitySum += entry.m_capacityBytes;
        }
        EXPECT_EQ(allocated, allocatedSum);
        EXPECT_EQ(capacity, capacitySum);
        // Returns a copy of the first entry with the given name; the name has to be present in the
        // statistics.
        const auto find = [&stats](const char* name)
        { return *std::find_if(stats.begin(), stats.end(), [name](const auto& entry) { return entry.m_name == name; }); };
        EXPECT_EQ(find("Counted").m_allocatedBytes, 2048u);
        EXPECT_EQ(find("Counted").m_capacityBytes, 4096u);
        EXPECT_EQ(find("Counted").m_parentName, "");
        EXPECT_EQ(find("ManagerTestChildAllocator").m_parentName, "SystemAllocator");
    }

    TEST(AllocatorManager, LockHandleHoldsTheMutexUntilItsLastCopyGoes)
    {
        VQ::OSAllocator& os = VQ::AllocatorInstance<VQ::OSAllocator>::Get();
        // The handle's own bookkeeping comes from the OS allocator: its byte count is higher while
        // a handle exists and returns to this figure once the last copy has gone.
        const VQ::u64 osBefore = os.NumAllocatedBytes();
        auto lock = Manager().LockAllocators();
        // A copy shares the same hold on the mutex and does not lock it again.
        auto copy = lock;
        EXPECT_GT(os.NumAllocatedBytes(), osBefore);

        std::atomic<bool> done{ false };
        // Gathering statistics needs the list's lock, so this thread can set the flag only after
        // every copy of the handle is gone.
        std::thread waiter(
            [&done]
            {
                std::size_t allocated = 0;
                std::size_t capacity = 0;
                Manager().GetAllocatorStats(allocated, capacity);
                done = true;
            });
        // Gives the waiter time to reach the lock. Should the thread start late, the flag is still
        // false, so a slow machine cannot fail this check.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        EXPECT_FALSE(done);
        // Letting go of one of the two handles must not release the mutex; only resetting the copy
        // does.
        lock.reset();
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        EXPECT_FALSE(done);
        copy.reset();
        // The join returns once the waiter has had the lock, so the flag can be read without
        // another delay.
        waiter.join();
        EXPECT_TRUE(done);
        EXPECT_EQ(os.NumAllocatedBytes(), osBefore);
    }

    TEST(AllocatorManager, AllocatorTableRowsTotalsAndCount)
    {
        VqTest::RecordingTrace trace;
        VQ::AllocatorManager empty;
        // Even an empty manager prints three lines: the headings, the totals and the count.
        empty.DumpAllocators();
        EXPECT_EQ(trace.Printfs(), (std::vector<std::string>{ ": Index,Name,Used KiB,Reserved KiB,Consumed KiB,Parent Allocator\n",
                                       ": -,Totals,0.00,0.00,0.00,\n", ": 0 allocators active\n" }));

        trace.Clear();
        VQ::AllocatorManager local;
        // Kept off the shared list and registered with the local manager only, so that it takes
        // index 0 in the table.
        NamedAllocator row("Row", {}, false);
        local.RegisterAllocator(&row);
        local.RegisterAllocator(&VQ::AllocatorInstance<ManagerTestChildAllocator>::Get());
        local.DumpAllocators();
        const std::vector<std::string> lines = trace.Printfs();
        // Five lines: the headings, two rows, the totals and the count.
        ASSERT_EQ(lines.size(), 5u);
        // 2048 bytes used give 2.00 KiB; the capacity of 4096 bytes gives 4.00 both as reserved
        // and as consumed. There is no parent, so the last column stays blank.
        EXPECT_EQ(lines[1], ": 0,Row,2.00,4.00,4.00,\n");
        // The check stops before the used column, because what the child allocator has handed out
        // depends on the rest of the process.
        EXPECT_EQ(lines[2].rfind(": 1,ManagerTestChildAllocator,", 0), 0u);
        // 8388608 KiB times 1024 is 0x200000000 bytes, the interface's default maximum size.
        EXPECT_NE(lines[2].find(",8388608.00,8388608.00,SystemAllocator\n"), std::string::npos);
        EXPECT_EQ(lines[4], ": 2 allocators active\n");
        // The figures of the last dump can still be read by row afterwards, in bytes and not in
        // KiB.
        EXPECT_STREQ(local.GetDumpInfo(0).m_name, "Row");
        EXPECT_EQ(local.GetDumpInfo(0).m_used, 2048u);
        EXPECT_EQ(local.GetDumpInfo(0).m_consumed, 4096u);
        local.UnRegisterAllocator(&VQ::AllocatorInstance<ManagerTestChildAllocator>::Get());
        local.UnRegisterAllocator(&row);
    }

    // The table was printed with the list's lock held: a trace that, on being told a row, asked the manager for an
    // allocator or registered one waited for ever on the lock its own thread held.
    TEST(AllocatorManager, ATraceThatUsesTheManagerWhileTheTableIsPrintedIsServed)
    {
        struct Row
        {
            const char* name;
            // Called for each reported line, so it runs several times in one dump and has to leave
            // the list as it found it.
            std::function<void(VQ::AllocatorManager&)> use;
        };
        const Row rows[] = {
            { "asks for an allocator", [](VQ::AllocatorManager& manager) { EXPECT_NE(manager.GetAllocator(0), nullptr); } },
            { "registers an allocator",
                [](VQ::AllocatorManager& manager)
                {
                    NamedAllocator late("Late", {}, false);
                    // The allocator lives only as long as this callback, so it is taken off again
                    // before it is destroyed. The list is back to one entry by the next line, and
                    // the closing count stays 1.
                    manager.RegisterAllocator(&late);
                    manager.UnRegisterAllocator(&late);
                } },
        };
        for (const Row& row : rows)
        {
            SCOPED_TRACE(row.name);
            VqTest::RecordingTrace trace;
            VQ::AllocatorManager local;
            NamedAllocator first("First", {}, false);
            local.RegisterAllocator(&first);
            std::size_t told = 0;
            // Counts the reports before using the manager; a lock held during printing would stop
            // the count at the first line.
            trace.m_onReport = [&](const VqTest::RecordingTrace::Report&)
            {
                ++told;
                row.use(local);
            };
            {
                VqTest::Deadline deadline(std::string("a table whose trace ") + row.name);
                local.DumpAllocators();
            }
            trace.m_onReport = nullptr;
            // Headings, one row, totals and count: each line of the table is one report.
            EXPECT_EQ(told, 4u);
            const std::vector<std::string> lines = trace.Printfs();
            ASSERT_EQ(lines.size(), 4u);
            EXPECT_EQ(lines[1], ": 0,First,2.00,4.00,4.00,\n");
            EXPECT_EQ(lines[3], ": 1 allocators active\n");
            EXPECT_STREQ(local.GetDumpInfo(0).m_name, "First");
            local.UnRegisterAllocator(&first);
        }
    }

    TEST(AllocatorManager, OutOfMemoryListenerIsInstalledOnce)
    {
        VqTest::RecordingTrace trace;
        std::vector<std::size_t> calls;
        VQ::AllocatorManager local;
        // With no listener installed there is nobody to tell, and the return value says so.
        EXPECT_FALSE(local.NotifyOutOfMemory(nullptr, 1, 1));
        EXPECT_TRUE(local.AddOutOfMemoryListener([&calls](VQ::IAllocator*, std::size_t size, std::size_t) { calls.push_back(size); }));
        // The second listener is refused and the first stays in place. The refused one would add a
        // 0 to the vector, so the lone 7 below shows which of them ran.
        EXPECT_FALSE(local.AddOutOfMemoryListener([&calls](VQ::IAllocator*, std::size_t, std::size_t) { calls.push_back(0); }));
        EXPECT_EQ(trace.Warnings(), std::vector<std::string>{ "Memory: Out of memory listener was already installed!" });
        EXPECT_TRUE(local.NotifyOutOfMemory(nullptr, 7, 8));
        EXPECT_EQ(calls, std::vector<std::size_t>{ 7 });
        local.RemoveOutOfMemoryListener();
        EXPECT_FALSE(local.NotifyOutOfMemory(nullptr, 7, 8));
    }

    // A listener told that memory ran out may take itself away (a one-shot handler) or put
    // another in its place: it runs to its end with its own captures.
    TEST(AllocatorManager, AnOutOfMemoryListenerThatRemovesOrReplacesItselfFinishesWithItsCaptures)
    {
        for (const bool replace : { false, true })
        {
            SCOPED_TRACE(replace ? "replacing" : "removing");
            VQ::AllocatorManager local;
            // Static, so the listener can use it without capturing it; weak, so it watches the
            // string without keeping it alive.
            static std::weak_ptr<std::string> s_watch;
            auto token = std::make_shared<std::string>("captured");
            s_watch = token;
            bool alive = false;
            int replacementCalls = 0;
            ASSERT_TRUE(local.AddOutOfMemoryListener(
                [token, &local, &alive, &replacementCalls, replace](VQ::IAllocator*, std::size_t, std::size_t)
                {
                    // The removal has to come first: while a listener is installed, another one is
                    // refused.
                    local.RemoveOutOfMemoryListener();
                    if (replace)
                    {
                        local.AddOutOfMemoryListener([&replacementCalls](VQ::IAllocator*, std::size_t, std::size_t) { ++replacementCalls; });
                    }
                    // Looked at after the listener has removed itself, when only the call in
                    // progress can still hold its captures. The watch is tested first, so an
                    // expired string is not read.
                    alive = !s_watch.expired() && *token == "captured";
                }));
            // Drops the test's own reference, leaving the listener's captures as the sole owners.
            // From here on, the watch expires exactly when those captures are destroyed.
            token.reset();
            EXPECT_TRUE(local.NotifyOutOfMemory(nullptr, 1, 1));
            EXPECT_TRUE(alive) << "the listener's captures were freed while it ran";
            // Once the notification has returned, no copy of the removed listener may remain.
            EXPECT_TRUE(s_watch.expired());
            // When replaced, the second notification is heard by the new listener, which counts
            // one call; when only removed, nobody is told and the result is false.
            EXPECT_EQ(local.NotifyOutOfMemory(nullptr, 1, 1), replace);
            EXPECT_EQ(replacementCalls, replace ? 1 : 0);
        }
    }

    // Memory runs out on whatever thread allocates, while the application may install or take away its listener on
    // other threads: the listener a thread is told about stays whole until it has run.
    TEST(AllocatorManager, TheListenerMayChangeWhileAnotherThreadRunsOutOfMemory)
    {
        VqTest::RecordingTrace trace;
        VQ::AllocatorManager local;
        constexpr int Rounds = 100000;
        std::atomic<bool> stop{ false };
        std::atomic<int> brokenCalls{ 0 };
        // Every copy of the listener shares a token holding 42. A call that ran on damaged
        // captures would be likely to read something else, and is then counted as broken.
        const auto listener = [token = std::make_shared<int>(42), &brokenCalls](VQ::IAllocator*, std::size_t, std::size_t)
        {
            brokenCalls += *token == 42 ? 0 : 1;
        };
        std::thread notifier(
            [&]
            {
                while (!stop)
                {
                    local.NotifyOutOfMemory(nullptr, 1, 1);
                }
            });
        // This thread only installs, while the loop below both installs and removes. Installations
        // thus race with each other and with removals, all while the notifier is calling.
        std::thread rival(
            [&]
            {
                for (int round = 0; round < Rounds && !stop; ++round)
                {
                    local.AddOutOfMemoryListener(listener);
                }
            });
        for (int round = 0; round < Rounds; ++round)
        {
            local.AddOutOfMemoryListener(listener);
            local.RemoveOutOfMemoryListener();
        }
        // The notifier loops until this flag is set, so it has to be set before the joins.
        stop = true;
        rival.join();
        notifier.join();
        EXPECT_EQ(brokenCalls.load(), 0);
    }

    TEST(AllocatorManager, OSAllocatorTellsTheListenerWhenMemoryRunsOut)
    {
        VqTest::RecordingTrace trace;
        NamedAllocator allocator("NoListener");
        // No listener is installed yet, so the allocator learns that nobody was told.
        EXPECT_FALSE(allocator.OnOutOfMemory(16, 8));

        VQ::OSAllocator& os = VQ::AllocatorInstance<VQ::OSAllocator>::Get();
        VQ::IAllocator* told = nullptr;
        std::size_t toldSize = 0;
        ASSERT_TRUE(Manager().AddOutOfMemoryListener([&](VQ::IAllocator* who, std::size_t size, std::size_t) { told = who, toldSize = size; }));
        // 2^62 bytes is more than a process can address, so the request fails at once without
        // using up the machine's memory.
        const std::size_t unobtainable = std::size_t(1) << 62;
        EXPECT_EQ(os.allocate(unobtainable, 16).GetAddress(), nullptr);
        // A second notice, from another allocator. The variables keep the latest call, which is
        // why the checks below expect this allocator and 16 bytes, not the OS allocator's request.
        EXPECT_TRUE(allocator.OnOutOfMemory(16, 8));
        // The listener writes to locals of this test and the manager is shared, so it is removed
        // before the checks.
        Manager().RemoveOutOfMemoryListener();
        EXPECT_EQ(told, &allocator);
        EXPECT_EQ(trace.Printfs().size(), 2u);
        // The OS allocator's report came first.
        EXPECT_EQ(trace.Printfs()[1].rfind("Memory: OSAllocator run out of system memory!", 0), 0u);
        EXPECT_EQ(toldSize, 16u);
    }

    // A listener that asks for memory itself (an emergency reserve, a report string) while the system has
    // none runs out again from inside: told of that too, it would recurse until the stack ran out.
    TEST(AllocatorManager, AnOutOfMemoryInsideTheListenerIsNotHandedToItAgain)
    {
        VqTest::RecordingTrace trace;
        VQ::OSAllocator& os = VQ::AllocatorInstance<VQ::OSAllocator>::Get();
        const std::size_t unobtainable = std::size_t(1) << 62;
        int calls = 0;
        // Starts as true, so only a real refusal from the nested call can turn it false.
        bool nestedTold = true;
        ASSERT_TRUE(Manager().AddOutOfMemoryListener(
            [&](VQ::IAllocator*, std::size_t, std::size_t)
            {
                // Bounded here so that the recursion shows as a count rather than a crash.
                if (++calls < 4)
                {
                    EXPECT_EQ(os.allocate(unobtainable, 16).GetAddress(), nullptr);
                    // Constructing this allocator registers it with the shared manager from inside
                    // the listener, so the list has to remain usable while a listener runs.
                    NamedAllocator other("Other");
                    nestedTold = other.OnOutOfMemory(16, 8);
                }
            }));
        EXPECT_EQ(os.allocate(unobtainable, 16).GetAddress(), nullptr);
        // Kept apart from the later total: one failed request must give one call, although the
        // listener itself ran out of memory twice more.
        const int callsFromOne = calls;
        NamedAllocator later("Later");
        // The listener has returned by now, so this new shortage reaches it and brings the count
        // to 2. The bar on nested calls must not outlast the call that set it.
        const bool laterTold = later.OnOutOfMemory(16, 8);
        Manager().RemoveOutOfMemoryListener();
        EXPECT_EQ(callsFromOne, 1);
        EXPECT_FALSE(nestedTold);
        EXPECT_TRUE(laterTold) << "the listener must hear of the next shortage once it has returned";
        EXPECT_EQ(calls, 2);
    }

    TEST(AllocatorManager, MemoryBreaksFireOnMatchingAllocations)
    {
        VqTest::RecordingTrace trace;
        VQ::AllocatorManager local;
        alignas(16) static unsigned char memory[256];
        VQ::Debug::AllocationInfo info;
        info.m_byteSize = 32;
        info.m_alignment = 16;

        // Index 5 lies past the last slot: it is reported, and nothing is stored, as the
        // DebugBreak that follows adds no assert.
        local.SetMemoryBreak(5, {});
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{ "Invalid slot index" });
        local.DebugBreak(memory, info);
        EXPECT_EQ(trace.Asserts().size(), 1u);

        struct Case
        {
            VQ::AllocatorManager::MemoryBreak m_break;
            std::vector<std::string> m_fired; //!< prefixes of the asserts
        };
        // Each of these breaks sets one criterion, so the assert that fires names the reason it
        // matched. The allocation they are tried on has 32 bytes, alignment 16 and starts at
        // memory.
        VQ::AllocatorManager::MemoryBreak bySize;
        bySize.byteSize = 32;
        VQ::AllocatorManager::MemoryBreak byAlignment;
        byAlignment.alignment = 16;
        VQ::AllocatorManager::MemoryBreak inside;
        // Bytes 8 to 16 lie inside the 32-byte allocation; the range of the next break starts at
        // byte 64, well past its end.
        inside.addressStart = memory + 8;
        inside.addressEnd = memory + 16;
        VQ::AllocatorManager::MemoryBreak elsewhere;
        elsewhere.addressStart = memory + 64;
        elsewhere.addressEnd = memory + 128;
        const Case cases[] = {
            { {}, {} },
            { bySize, { "User triggered breakpoint - allocation size (32)" } },
            { byAlignment, { "User triggered breakpoint - alignment (16)" } },
            { inside, { "User triggered breakpoint - address overlap" } },
            { elsewhere, {} },
        };
        for (const Case& c : cases)
        {
            trace.Clear();
            // The same slot is used for each row, so a new break replaces the one before it and no
            // earlier criterion can fire again.
            local.SetMemoryBreak(2, c.m_break);
            local.DebugBreak(memory, info);
            const std::vector<std::string> asserts = trace.Asserts();
            ASSERT_EQ(asserts.size(), c.m_fired.size());
            for (std::size_t i = 0; i < asserts.size(); ++i)
            {
                EXPECT_EQ(asserts[i].rfind(c.m_fired[i], 0), 0u) << asserts[i];
            }
        }

        trace.Clear();
        // A break with default values was silent for 32 bytes but matches an allocation of 0
        // bytes. The single assert shows that slots which were not set do not match as well.
        info.m_byteSize = 0;
        local.SetMemoryBreak(2, {});
        local.DebugBreak(memory, info);
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{ "User triggered breakpoint - allocation size (0)" });

        trace.Clear();
        local.SetMemoryBreak(0, bySize);
        // -1 is no slot but clears them: the 32-byte break just put in slot 0 no longer fires.
        // Index 9 is refused, and that gives the only assert.
        local.ResetMemoryBreak(-1);
        info.m_byteSize = 32;
        local.DebugBreak(memory, info);
        local.ResetMemoryBreak(9);
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{ "Invalid slot index" });
    }

    // Gives each test a listed allocator with two recorded blocks, of 16 and 24 bytes. The blocks
    // are only addresses in the fixture's buffer, so the expected dump is known exactly.
    struct RecordsDumpFixture : ::testing::Test
    {
        void SetUp() override
        {
            m_allocator = std::make_unique<NamedAllocator>("DumpTestAllocator");
            // The mode and the profiling switch have to be set before the hooks are called, since
            // entries made earlier would not be recorded.
            m_allocator->GetRecords()->SetMode(Mode::RECORD_STACK_NEVER);
            m_allocator->SetProfilingActive(true);
            m_allocator->ProfileAllocation(m_memory, 16, 8, 0);
            m_allocator->ProfileAllocation(m_memory + 32, 24, 8, 0);
        }

        // The default arguments select all records of the fixture's allocator, with its name in
        // lower case, so the calls that use them also rely on names matching whatever their case.
        std::string Dump(std::size_t minIndex = 0, std::size_t maxIndex = std::size_t(-1), std::vector<VQStd::string_view> names = { "dumptestallocator" })
        {
            std::string text;
            // The sink gets a pointer and a length, and the text is appended by that length
            // without relying on a terminator.
            Manager().DumpAllocationRecords(names, [&text](const char* line, std::size_t size) { text.append(line, size); }, minIndex, maxIndex);
            return text;
        }

        static std::size_t CountOf(const std::string& text, const std::string& part)
        {
            std::size_t count = 0;
            // The search resumes one character after each hit, so overlapping matches would be
            // counted too.
            for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            {
                ++count;
            }
            return count;
        }

        // Declared before the allocator, so it is there from the allocator's creation until after
        // its destruction.
        VqTest::RecordingTrace m_trace;
        std::unique_ptr<NamedAllocator> m_allocator;
        alignas(16) unsigned char m_memory[64]{};
    };

    TEST_F(RecordsDumpFixture, WritesEveryRecordBetweenTheTwoSummaries)
    {
        const std::string text = Dump();
        // Searching backwards from position 0 can only match at the very start, so a result of 0
        // means that the text begins with this line.
        EXPECT_EQ(text.rfind("Printing allocation records for allocator DumpTestAllocator. Estimated time to print all records is 1 seconds\n", 0), 0u);
        EXPECT_EQ(CountOf(text, "Allocation Addr: 0"), 2u);
        // The hooks pass no file or line, so the line below the address shows an empty name and 0.
        EXPECT_EQ(CountOf(text, " Size: 24 Alignment: 8\n \"\" (0)\n"), 1u);
        // Any part of a millisecond past the whole seconds counts as one more
        // second; with no whole second the rate is the infinity sign.
        std::smatch summary;
        ASSERT_TRUE(std::regex_search(text, summary,
            std::regex("Printed 2 allocations in ([0-9]+) seconds for allocator \"DumpTestAllocator\" \\(([^ ]+) records per seconds\\)\n$")));
        const long long seconds = std::stoll(summary[1].str());
        // The rate is a whole-number division of the two records by the seconds: 1 second gives 2,
        // 2 seconds give 1, and 3 seconds already give 0.
        EXPECT_EQ(summary[2].str(), seconds == 0 ? std::string("\xE2\x88\x9E") : std::to_string(2 / seconds));
        // Only the two summary lines also go to the trace's output; the record lines go to the
        // sink alone.
        EXPECT_EQ(m_trace.Messages("output").size(), 2u);
    }

    TEST_F(RecordsDumpFixture, RangeAndNamesSelectWhatIsWritten)
    {
        struct Case
        {
            std::size_t m_min;
            std::size_t m_max;
            std::size_t m_records;
        };
        // The range includes its lower bound and excludes the upper one, and the two records have
        // indices 0 and 1. So 0..0 writes none, 1..2 writes the second, 0..5 writes both and 2..9
        // starts past the end.
        for (const Case& c : { Case{ 0, 0, 0 }, Case{ 1, 2, 1 }, Case{ 0, 5, 2 }, Case{ 2, 9, 0 } })
        {
            const std::string text = Dump(c.m_min, c.m_max);
            EXPECT_EQ(CountOf(text, "Allocation Addr:"), c.m_records) << c.m_min << ".." << c.m_max;
            // "Print" occurs in both "Printing" and "Printed", so the count of 2 shows that the
            // two summaries are written even when the range selects no record.
            EXPECT_EQ(CountOf(text, "Print"), 2u);
        }
        // An allocator that is not found leaves no trace in the text, not even an empty summary.
        EXPECT_EQ(Dump(0, 9, { "SomeOtherAllocator" }), "");
        // No names: every allocator with records, this one among them.
        EXPECT_EQ(CountOf(Dump(0, 9, {}), "for allocator DumpTestAllocator."), 1u);
    }

    TEST_F(RecordsDumpFixture, RecordsWithStacksListTheirFrames)
    {
        NamedAllocator stacked("StackedDumpAllocator", VQ::AllocatorDebugConfig().StackRecordLevels(3));
        // The hook passes no file or line, so under this mode the entry gets a stack.
        stacked.GetRecords()->SetMode(Mode::RECORD_STACK_IF_NO_FILE_LINE);
        stacked.SetProfilingActive(true);
        stacked.ProfileAllocation(m_memory, 16, 8, 0);
        const std::string text = Dump(0, 9, { "StackedDumpAllocator" });
        // For a record with a stack, the frames take the place of the line with file and number.
        EXPECT_EQ(CountOf(text, " \"\" (0)\n"), 0u);
        // The address line is followed by at least one decoded frame line.
        const std::size_t address = text.find("Allocation Addr: 0");
        ASSERT_NE(address, std::string::npos);
        // Moves to the first character after the address line. A frame line is indented by exactly
        // one space, which the next two checks establish.
        const std::size_t frame = text.find('\n', address) + 1;
        EXPECT_EQ(text[frame], ' ');
        EXPECT_NE(text[frame + 1], ' ');
        EXPECT_EQ(text.find("Printed 1 allocations"), text.find("Printed "));
    }

    // The sink is outside code: an allocator it destroys (or one another thread
    // destroys meanwhile) is skipped, never read after it is gone.
    TEST_F(RecordsDumpFixture, AnAllocatorDestroyedWhileTheDumpWritesIsSkipped)
    {
        auto second = std::make_unique<NamedAllocator>("SecondDumpAllocator");
        second->GetRecords()->SetMode(Mode::RECORD_STACK_NEVER);
        second->SetProfilingActive(true);
        second->ProfileAllocation(m_memory + 48, 8, 8, 0);
        // The dump follows the order of the list. The second allocator must come later, so that
        // the sink destroys it before its turn.
        ASSERT_LT(IndexOf(m_allocator.get()), IndexOf(second.get()));

        std::string text;
        Manager().DumpAllocationRecords({ "DumpTestAllocator", "SecondDumpAllocator" },
            [&](const char* line, std::size_t size)
            {
                // The first line written already destroys it; on later lines the pointer is null
                // and the reset does nothing.
                second.reset();
                text.append(line, size);
            },
            0, std::size_t(-1));
        EXPECT_EQ(CountOf(text, "for allocator DumpTestAllocator."), 1u);
        EXPECT_EQ(CountOf(text, "SecondDumpAllocator"), 0u);
        // One closing line only: the first allocator's dump is completed and nothing at all is
        // written for the second.
        EXPECT_EQ(CountOf(text, "Printed "), 1u);
    }

    // A sink that destroys the very allocator being dumped ends that allocator's
    // walk after the line it was given: what was written stays, no later record
    // (nor the closing count, which would claim records never written) follows,
    // and the next allocator is dumped whole. Run on its own thread so a hang
    // fails the test instead of stalling the suite.
    TEST_F(RecordsDumpFixture, ASinkThatDestroysTheAllocatorBeingDumpedEndsItsWalk)
    {
        struct Case
        {
            const char* m_destroyOn; //!< the first line holding this text destroys the allocator
            std::size_t m_records; //!< record lines of the destroyed allocator kept
            std::size_t m_fileLines; //!< and the file lines that follow them
        };
        // The three rows destroy the allocator at successive points: on the heading, before any
        // record; on the first address line, which stays without its file line; and on that file
        // line, which leaves one whole record. The second record is never written.
        for (const Case& c : { Case{ "Printing allocation records for allocator DumpTestAllocator", 0, 0 },
                 Case{ "Allocation Addr", 1, 0 }, Case{ " \"\" (0)", 1, 1 } })
        {
            // The round before has destroyed the fixture's allocator, so it is built anew, with
            // the same two records.
            if (!m_allocator)
            {
                SetUp();
            }
            NamedAllocator after("AfterDumpAllocator");
            after.GetRecords()->SetMode(Mode::RECORD_STACK_NEVER);
            after.SetProfilingActive(true);
            after.ProfileAllocation(m_memory + 48, 8, 8, 0);
            // "AfterDumpAllocator" must follow the one to be destroyed. As removal moves the last
            // list entry into the gap, the dump still has to find this one although its place may
            // have changed.
            ASSERT_LT(IndexOf(m_allocator.get()), IndexOf(&after));
            // The text and the promise are shared with the detached thread, so they stay valid
            // even if the wait below gives up first.
            auto text = std::make_shared<std::string>();
            auto done = std::make_shared<std::promise<void>>();
            std::future<void> finished = done->get_future();
            std::thread([this, text, done, destroyOn = std::string(c.m_destroyOn)]
                {
                    Manager().DumpAllocationRecords({ "DumpTestAllocator", "AfterDumpAllocator" },
                        [&](const char* line, std::size_t size)
                        {
                            text->append(line, size);
                            // The null check makes the destruction happen once: the text looked
                            // for may turn up again in the dump of the second allocator.
                            if (m_allocator && std::string(line, size).find(destroyOn) != std::string::npos)
                            {
                                m_allocator.reset();
                            }
                        },
                        0, std::size_t(-1));
                    // Set after the dump has returned, so a ready future also means that the text
                    // is complete.
                    done->set_value();
                }).detach();
            ASSERT_EQ(finished.wait_for(std::chrono::seconds(20)), std::future_status::ready) << c.m_destroyOn;
            EXPECT_EQ(m_allocator, nullptr) << c.m_destroyOn;
            // Cuts the output where the second allocator is named. The start of its heading,
            // "Printing allocation records", falls into the first part, which is why the check
            // there looks for "Printed ".
            const std::size_t afterAt = text->find("for allocator AfterDumpAllocator.");
            ASSERT_NE(afterAt, std::string::npos) << c.m_destroyOn;
            const std::string destroyed = text->substr(0, afterAt);
            EXPECT_EQ(destroyed.rfind("Printing allocation records for allocator DumpTestAllocator.", 0), 0u) << c.m_destroyOn;
            EXPECT_EQ(CountOf(destroyed, "Allocation Addr"), c.m_records) << c.m_destroyOn;
            EXPECT_EQ(CountOf(destroyed, " \"\" (0)\n"), c.m_fileLines) << c.m_destroyOn;
            EXPECT_EQ(CountOf(destroyed, "Printed "), 0u) << c.m_destroyOn;
            EXPECT_EQ(CountOf(text->substr(afterAt), "Allocation Addr"), 1u) << c.m_destroyOn;
            EXPECT_EQ(CountOf(text->substr(afterAt), "Printed 1 allocations"), 1u) << c.m_destroyOn;
        }
    }

    // Runs the dump commands through the console against one allocator holding a single 16-byte
    // record. Files go to a folder under the working directory, because the file command refuses
    // paths that lead elsewhere.
    class AllocatorConsoleCommands : public VqTests::ConsoleFixture
    {
    protected:
        void SetUp() override
        {
            VqTests::ConsoleFixture::SetUp();
            // One folder per test: ctest runs the tests of this fixture side by side.
            m_name = std::string("AllocatorRecordsTest_") + testing::UnitTest::GetInstance()->current_test_info()->name();
            m_folder = std::filesystem::current_path() / m_name;
            // Clears whatever an interrupted run may have left, so a test that looks at the folder
            // sees only its own files.
            std::filesystem::remove_all(m_folder);
            m_allocator = std::make_unique<NamedAllocator>("CommandTestAllocator");
            m_allocator->GetRecords()->SetMode(Mode::RECORD_STACK_NEVER);
            m_allocator->SetProfilingActive(true);
            m_allocator->ProfileAllocation(m_memory, 16, 8, 0);
        }
        void TearDown() override
        {
            // Undoes SetUp in reverse: the allocator leaves the shared list first and the console
            // fixture goes last.
            m_allocator.reset();
            std::filesystem::remove_all(m_folder);
            VqTests::ConsoleFixture::TearDown();
        }

        // True means that the console carried the command out, not that a dump was written: a
        // refused path still gives true and is reported as an error in the trace.
        bool Run(const char* command) { return m_console->PerformCommand(command).IsSuccess(); }

        std::string m_name;
        std::filesystem::path m_folder;
        std::unique_ptr<NamedAllocator> m_allocator;
        alignas(16) unsigned char m_memory[16]{};
    };

    TEST_F(AllocatorConsoleCommands, FileCommandWritesTheRecordsUnderTheWorkingDirectory)
    {
        VqTest::RecordingTrace trace;
        // Neither the test's folder nor "nested" exists at this point, so the command has to
        // create the folders on the way to the file.
        ASSERT_TRUE(Run(("sys_DumpAllocationRecordsToFile " + m_name + "/nested/records.txt CommandTestAllocator").c_str()));
        std::ifstream file(m_folder / "nested" / "records.txt");
        std::stringstream content;
        content << file.rdbuf();
        EXPECT_EQ(content.str().rfind("Printing allocation records for allocator CommandTestAllocator.", 0), 0u);
        EXPECT_NE(content.str().find(" Size: 16 Alignment: 8\n"), std::string::npos);
        EXPECT_TRUE(trace.Errors().empty());
    }

    TEST_F(AllocatorConsoleCommands, FileCommandWithOnlyAPathDumpsEveryAllocatorWithRecords)
    {
        VqTest::RecordingTrace trace;
        ASSERT_TRUE(Run(("sys_DumpAllocationRecordsToFile " + m_name + "/all.txt").c_str()));
        std::ifstream file(m_folder / "all.txt");
        std::stringstream content;
        content << file.rdbuf();
        for (int i = 0; i < Manager().GetNumAllocators(); ++i)
        {
            VQ::IAllocator* allocator = Manager().GetAllocator(i);
            // Allocators excluded from debugging have no records and are not expected in the file.
            if (allocator->GetRecords())
            {
                // The full stop after the name belongs to the search, so a name that merely begins
                // like another cannot satisfy it.
                EXPECT_NE(content.str().find(std::string("for allocator ") + allocator->GetName() + "."), std::string::npos)
                    << allocator->GetName();
            }
        }
        EXPECT_NE(content.str().find("for allocator CommandTestAllocator."), std::string::npos);
    }

    TEST_F(AllocatorConsoleCommands, APathNamingAPipeIsRefusedWithoutWaitingForAReader)
    {
        VqTest::RecordingTrace trace;
        // SetUp only removes the folder, so it has to be made here before a pipe can be placed in
        // it.
        std::filesystem::create_directories(m_folder);
        const std::string path = m_name + "/records.fifo";
        // Opening a pipe for writing normally waits until someone opens it for reading. The
        // command has to notice what the path names and refuse it, not wait there.
        const bool ran = VqTest::ReadBesideFifo(m_folder / "records.fifo",
            [this, &path] { return Run(("sys_DumpAllocationRecordsToFile " + path + " CommandTestAllocator").c_str()); });
        EXPECT_TRUE(ran);
        EXPECT_EQ(trace.Errors(),
            std::vector<std::string>{ "mem: \"sys_DumpAllocationRecordsToFile\" command could not open file path of \"" + path + "\".\n" });
    }

    TEST_F(AllocatorConsoleCommands, APathThroughALinkLeavingTheWorkingDirectoryIsRefused)
    {
        // A link under the working directory, to a file or to a folder, names a place outside it as
        // surely as ".." does.
        const std::filesystem::path outside = std::filesystem::temp_directory_path() / (m_name + "_outside");
        std::filesystem::remove_all(outside);
        std::filesystem::create_directories(outside);
        std::filesystem::create_directories(m_folder);
        {
            std::ofstream(outside / "kept.txt") << "kept";
        }
        std::filesystem::create_symlink(outside / "kept.txt", m_folder / "file-link.txt");
        std::filesystem::create_symlink(outside, m_folder / "folder-link");
        // Three ways out: a link to an existing file, a new file behind a linked folder, and a new
        // folder behind that same link.
        const std::string paths[] = { m_name + "/file-link.txt", m_name + "/folder-link/records.txt",
            m_name + "/folder-link/nested/records.txt" };
        VqTest::RecordingTrace trace;
        for (const std::string& path : paths)
        {
            // Cleared for each path, so the comparison sees exactly the one error that belongs to
            // it.
            trace.Clear();
            Run(("sys_DumpAllocationRecordsToFile " + path + " CommandTestAllocator").c_str());
            EXPECT_EQ(trace.Errors(),
                std::vector<std::string>{ "mem: \"sys_DumpAllocationRecordsToFile\" command could not open file path of \"" + path + "\".\n" })
                << path;
        }
        // Merely opening this file for writing would empty it, so the unchanged text shows that
        // the path was refused before it was opened.
        std::ifstream kept(outside / "kept.txt");
        std::stringstream content;
        content << kept.rdbuf();
        EXPECT_EQ(content.str(), "kept");
        EXPECT_FALSE(std::filesystem::exists(outside / "records.txt"));
        // The refusal also has to come before any missing folder is created, or the link would let
        // the command make one outside.
        EXPECT_FALSE(std::filesystem::exists(outside / "nested"));
        std::filesystem::remove_all(outside);
    }

    TEST_F(AllocatorConsoleCommands, StandardOutputCommandsWriteTheRecordsOfTheNamedAllocators)
    {
        VqTest::RecordingTrace trace;
        struct Case
        {
            const char* m_command;
            bool m_dumped;
        };
        // The second row shows that an unknown name does not keep a known one from being dumped,
        // and that case does not matter. In the last row "-" in place of a path stands for
        // standard output.
        const Case cases[] = {
            { "sys_DumpAllocationRecordsToStdout CommandTestAllocator", true },
            { "sys_DumpAllocationRecordsToStdout NoSuchAllocator commandtestallocator", true },
            { "sys_DumpAllocationRecordsToStdout NoSuchAllocator", false },
            { "sys_DumpAllocationRecordsToFile - CommandTestAllocator", true },
        };
        for (const Case& c : cases)
        {
            trace.Clear();
            VqTest::CapturedOutput out(1);
            const bool ran = Run(c.m_command);
            // The capture ends before the checks, so a failure message is not swallowed by it.
            const std::string text = out.Stop();
            EXPECT_TRUE(ran) << c.m_command;
            EXPECT_TRUE(trace.Errors().empty()) << c.m_command;
            // A name that matches nothing is no error: the command succeeds and writes nothing.
            if (!c.m_dumped)
            {
                EXPECT_EQ(text, "") << c.m_command;
                continue;
            }
            EXPECT_EQ(text.rfind("Printing allocation records for allocator CommandTestAllocator. Estimated time to print all records is 1 seconds\n", 0),
                0u)
                << c.m_command << "\n" << text;
            EXPECT_NE(text.find("Allocation Addr: 0"), std::string::npos) << c.m_command;
            EXPECT_NE(text.find(" Size: 16 Alignment: 8\n"), std::string::npos) << c.m_command;
            EXPECT_NE(text.find("Printed 1 allocations in "), std::string::npos) << c.m_command;
            // The search starts at 1 to skip the heading at position 0, so a hit would mean that a
            // second allocator was dumped.
            EXPECT_EQ(text.find("Printing allocation records", 1), std::string::npos) << "only the named allocator: " << c.m_command;
        }
    }

    TEST_F(AllocatorConsoleCommands, DevWriteStorageCommandWritesATimestampedRecordsFile)
    {
        VqTest::RecordingTrace trace;
        VQ::SettingsRegistryImpl registry;
        // Points the storage folder at this test's own one, so the file is written there and
        // removed with it in TearDown.
        registry.Set("/ZENO/Runtime/FilePaths/DevWriteStorage", m_folder.string());
        ASSERT_TRUE(VQ::Interface<VQ::SettingsRegistryInterface>::Register(&registry));
        const bool ran = Run("sys_DumpAllocationRecordsToDevWriteStorage CommandTestAllocator");
        // The registry is a local object, so it is withdrawn before the assertion below, which
        // could leave the test early.
        VQ::Interface<VQ::SettingsRegistryInterface>::Unregister(&registry);
        ASSERT_TRUE(ran);
        EXPECT_TRUE(trace.Errors().empty());

        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(m_folder / "allocation_records"))
        {
            files.push_back(entry.path());
        }
        ASSERT_EQ(files.size(), 1u);
        const std::string name = files[0].filename().string();
        // The file name ends in the process id: for id 4321 the suffix is ".4321.log". The part
        // between "records." and the suffix changes from run to run and is not compared.
        const std::string suffix = "." + std::to_string(::getpid()) + ".log";
        EXPECT_EQ(name.rfind("records.", 0), 0u) << name;
        // Without this the subtraction in the next check could wrap around for a name shorter than
        // the suffix.
        ASSERT_GT(name.size(), suffix.size());
        EXPECT_EQ(name.substr(name.size() - suffix.size()), suffix) << name;
        std::ifstream file(files[0]);
        std::stringstream content;
        content << file.rdbuf();
        EXPECT_EQ(content.str().rfind("Printing allocation records for allocator CommandTestAllocator.", 0), 0u);
    }

    TEST_F(AllocatorConsoleCommands, ArgumentErrorsAreReportedAndNothingIsDumped)
    {
        VqTest::RecordingTrace trace;
        struct Case
        {
            const char* m_command;
            const char* m_error;
        };
        // The three refused paths leave the working directory by a leading "..", by being
        // absolute, and by climbing further up than they went down. In the range rows one bound at
        // a time is not a number, and the message names that bound.
        const Case cases[] = {
            { "sys_DumpAllocationRecordsToFile",
                "mem: \"sys_DumpAllocationRecordsToFile\" command requires the first argument to specify the file path where the allocation "
                "records will be written.\n" },
            { "sys_DumpAllocationRecordsToFile ../AllocatorRecordsTest.txt",
                "mem: \"sys_DumpAllocationRecordsToFile\" command could not open file path of \"../AllocatorRecordsTest.txt\".\n" },
            { "sys_DumpAllocationRecordsToFile /tmp/AllocatorRecordsTest.txt",
                "mem: \"sys_DumpAllocationRecordsToFile\" command could not open file path of \"/tmp/AllocatorRecordsTest.txt\".\n" },
            { "sys_DumpAllocationRecordsToFile AllocatorRecordsTest/../../AllocatorRecordsTest.txt",
                "mem: \"sys_DumpAllocationRecordsToFile\" command could not open file path of "
                "\"AllocatorRecordsTest/../../AllocatorRecordsTest.txt\".\n" },
            { "sys_DumpAllocationRecordsInRange 1",
                "mem: \"sys_DumpAllocationRecordsInRange\" command requires the first two arguments to specify a range of allocation records "
                "to dump.\n" },
            { "sys_DumpAllocationRecordsInRange abc 2", "mem: Unable to convert the min argument of \"abc\" to an integer .\n" },
            { "sys_DumpAllocationRecordsInRange 0 x", "mem: Unable to convert the max argument of \"x\" to an integer .\n" },
        };
        for (const Case& c : cases)
        {
            trace.Clear();
            // The result is not checked here; the reported error is what tells a refused command
            // from one that ran.
            Run(c.m_command);
            EXPECT_EQ(trace.Errors(), std::vector<std::string>{ c.m_error }) << c.m_command;
            // Both summaries of a dump go to this output, so an empty list shows that no dump was
            // begun.
            EXPECT_TRUE(trace.Messages("output").empty()) << c.m_command;
        }
        // Two of the refused paths lead to this one file in the parent folder:
        // "AllocatorRecordsTest/../../" comes down to "../".
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::current_path().parent_path() / "AllocatorRecordsTest.txt"));
        EXPECT_FALSE(std::filesystem::exists("/tmp/AllocatorRecordsTest.txt"));
    }

    TEST_F(AllocatorConsoleCommands, TableAndRangeCommandsReport)
    {
        VqTest::RecordingTrace trace;
        ASSERT_TRUE(Run("sys_DumpAllocators"));
        const std::vector<std::string> lines = trace.Printfs();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front(), ": Index,Name,Used KiB,Reserved KiB,Consumed KiB,Parent Allocator\n");
        // The count line is searched for, as the number of rows before it depends on what else is
        // listed in the process.
        EXPECT_NE(std::find(lines.begin(), lines.end(), ": " + std::to_string(Manager().GetNumAllocators()) + " allocators active\n"),
            lines.end());

        trace.Clear();
        ASSERT_TRUE(Run("sys_DumpAllocationRecordsInRange 0 0 CommandTestAllocator"));
        const std::vector<std::string> summaries = trace.Messages("output");
        ASSERT_EQ(summaries.size(), 2u);
        // The command's range includes its maximum: 0 0 prints the record at index 0, whereas
        // DumpAllocationRecords called directly with 0 and 0 prints none.
        EXPECT_EQ(summaries[1].rfind("Printed 1 allocations in ", 0), 0u);
    }
} // namespace

namespace
{
    // A breakpoint is reported through the trace, and whatever is told of it may allocate: an allocation of the size
    // the breakpoint watches for, made by the report's listener, is reported once, not again from inside its own
    // report without end.
    TEST(AllocatorManager, AnAllocationMadeWhileABreakpointIsReportedIsNotReportedFromInside)
    {
        VqTest::RecordingTrace trace;
        VqTest::Deadline deadline("an allocation inside a breakpoint's report", std::chrono::seconds(60));
        // Breaks are tested on recorded allocations, so the pool has to be tracked, and this has
        // to be set before the pool is built.
        Manager().SetTrackingForAllocator("PoolAllocator", Mode::RECORD_STACK_IF_NO_FILE_LINE);
        {
            VQ::PoolAllocator pool;
            ASSERT_TRUE(pool.IsProfilingActive());
            VQ::AllocatorManager::MemoryBreak bySize;
            bySize.byteSize = 24;
            int inner = 0;
            trace.m_onReport = [&](const VqTest::RecordingTrace::Report& report)
            {
                // Only asserts are answered with an allocation. The cap of 1000 ends the nesting
                // if reports do arise from inside a report, so the test then fails on its counts
                // and not on a full stack.
                if (report.m_kind == "assert" && inner < 1000)
                {
                    ++inner;
                    pool.deallocate(pool.allocate(24, 8), 24, 8);
                }
            };
            // The break is set last, when the callback and its counter are in place. The slot
            // belongs to the shared manager and is cleared again right after the allocation.
            Manager().SetMemoryBreak(3, bySize);
            // The outer allocation fires the break, and its report makes a 24-byte block that
            // stays unreported, with the counter at 1. The outer release fires once more in the
            // same way, which ends at 2.
            pool.deallocate(pool.allocate(24, 8), 24, 8);
            Manager().ResetMemoryBreak(3);
            // The callback uses the pool and the counter, which end with this block, while the
            // trace lives on.
            trace.m_onReport = nullptr;
            // The outer allocation and its release are reported; the listener's own allocations are not.
            EXPECT_EQ(inner, 2) << "reports made from inside a report";
            EXPECT_EQ(trace.Asserts().size(), 2u);
        }
        // Done once the pool is gone, so pools built by later tests start untracked.
        Manager().RemoveTrackingForAllocator("PoolAllocator");
    }
} // namespace
