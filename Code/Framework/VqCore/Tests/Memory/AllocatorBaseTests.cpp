/*
 * Exercises the allocator interface and the base class that adds readiness, records, a profiling
 * switch and a place in the manager's list. MallocSchema does the memory work through the C
 * library and TestAllocator forwards to it, which leaves the rest of the base class as it is.
 * TestAllocator does not call PostCreate by itself, so a test decides when it becomes ready and
 * listed. Listing goes to the one manager behind AllocatorManager::Instance(), which outlives
 * these allocators, so the later tests check that each one has left the list.
 */
#include <VqCore/Debug/AllocationRecords.h>
#include <VqCore/Memory/AllocatorBase.h>
#include <VqCore/Memory/AllocatorManager.h>

#include "Common/RecordingTrace.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <malloc.h>

namespace
{
    // The smallest allocator the interface allows: blocks straight from the C library.
    class MallocSchema : public VQ::IAllocator
    {
    public:
        VQ::AllocateAddress allocate(size_type byteSize, align_type) override { return { std::malloc(byteSize), byteSize }; }
        // The C library frees by pointer alone; the size passed in is simply handed back as the
        // amount freed, so a caller that passes 24 reads 24.
        size_type deallocate(pointer ptr, size_type byteSize, align_type) override
        {
            std::free(ptr);
            return byteSize;
        }
        VQ::AllocateAddress reallocate(pointer ptr, size_type newSize, align_type) override
        {
            return { std::realloc(ptr, newSize), newSize };
        }
        // The usable size may exceed the size asked for, because the C library can round a block
        // up; a null pointer counts as 0 bytes.
        size_type get_allocated_size(pointer ptr, align_type) const override { return ptr ? malloc_usable_size(ptr) : 0; }
    };

    class TestAllocator : public VQ::AllocatorBase
    {
    public:
        using AllocatorBase::AllocatorBase;
        VQ::AllocateAddress allocate(size_type byteSize, align_type alignment) override { return m_schema.allocate(byteSize, alignment); }
        size_type deallocate(pointer ptr, size_type byteSize, align_type alignment) override
        {
            return m_schema.deallocate(ptr, byteSize, alignment);
        }
        VQ::AllocateAddress reallocate(pointer ptr, size_type newSize, align_type alignment) override
        {
            return m_schema.reallocate(ptr, newSize, alignment);
        }
        size_type get_allocated_size(pointer ptr, align_type alignment) const override { return m_schema.get_allocated_size(ptr, alignment); }

    private:
        MallocSchema m_schema;
    };

    TEST(IAllocator, DefaultsOfTheOptionalOperations)
    {
        MallocSchema schema;
        // MallocSchema overrides four operations and nothing else, so every call made through this
        // reference reaches the interface's own default.
        VQ::IAllocator& allocator = schema;
        // 0x200000000 is 2^33 bytes, or 8388608 KiB, the figure the allocator table prints for an
        // allocator that keeps this default.
        EXPECT_EQ(allocator.max_size(), 0x200000000ull);
        EXPECT_STREQ(allocator.GetName(), "IAllocator");
        EXPECT_EQ(allocator.NumAllocatedBytes(), 0u);
        EXPECT_TRUE(allocator.IsReady());
        EXPECT_FALSE(allocator.IsProfilingActive());
        // The default switch ignores the request: profiling still reads as off afterwards.
        allocator.SetProfilingActive(true);
        EXPECT_FALSE(allocator.IsProfilingActive());
        EXPECT_EQ(allocator.GetRecords(), nullptr);
        const VQ::AllocatorDebugConfig config = allocator.GetDebugConfig();
        EXPECT_EQ(config.m_stackRecordLevels, 0u);
        EXPECT_FALSE(config.m_excludeFromDebugging);
        EXPECT_FALSE(config.m_usesMemoryGuards);
        EXPECT_FALSE(config.m_marksUnallocatedMemory);
    }

    TEST(IAllocator, AllocateAddressConvertsToTheAddress)
    {
        MallocSchema schema;
        VQ::AllocateAddress result = schema.allocate(24, 8);
        // The implicit conversion to a pointer is also what lets the result be passed straight to
        // deallocate below.
        void* address = result;
        EXPECT_EQ(address, result.GetAddress());
        EXPECT_NE(address, nullptr);
        EXPECT_EQ(result.GetAllocatedBytes(), 24u);
        EXPECT_EQ(schema.deallocate(result, 24, 8), 24u);
        // A default-constructed result stands for a failed allocation: null address, zero bytes.
        const VQ::AllocateAddress failed;
        EXPECT_EQ(static_cast<void*>(failed), nullptr);
        EXPECT_EQ(failed.GetAllocatedBytes(), 0u);
    }

    TEST(AllocatorBase, ReadyOnlyBetweenPostCreateAndPreDestroy)
    {
        TestAllocator allocator;
        EXPECT_FALSE(allocator.IsReady());
        allocator.PostCreate();
        EXPECT_TRUE(allocator.IsReady());
        allocator.PreDestroy();
        EXPECT_FALSE(allocator.IsReady());
        // A repeated PreDestroy has to change nothing, so the allocator stays unready and without
        // records.
        allocator.PreDestroy();
        EXPECT_FALSE(allocator.IsReady());
        EXPECT_EQ(allocator.GetRecords(), nullptr);
    }

    TEST(AllocatorBase, ProfilingAndRegistrationSwitches)
    {
        TestAllocator plain;
        EXPECT_FALSE(plain.IsProfilingActive());
        EXPECT_TRUE(plain.IsRegistrationEnabled());

        // The constructor argument sets the initial profiling state; without it profiling starts
        // off.
        TestAllocator profiled(true);
        EXPECT_TRUE(profiled.IsProfilingActive());
        profiled.SetProfilingActive(false);
        EXPECT_FALSE(profiled.IsProfilingActive());

        TestAllocator unlisted;
        // This has to come before PostCreate, which does the listing; once the allocator is listed
        // the request is refused.
        unlisted.DisableRegistration();
        unlisted.PostCreate();
        EXPECT_FALSE(unlisted.IsRegistrationEnabled());
        EXPECT_TRUE(unlisted.IsReady());
        EXPECT_EQ(unlisted.GetMemoryGuardSize(), 0u);
    }

    // Counts matches instead of stopping at the first, so a double listing shows as 2. It compares
    // pointers without following them, and may therefore be given the address of an allocator that
    // is already gone.
    int TimesListed(VQ::IAllocator* allocator)
    {
        VQ::AllocatorManager& manager = VQ::AllocatorManager::Instance();
        int listed = 0;
        for (int i = 0; i < manager.GetNumAllocators(); ++i)
        {
            listed += manager.GetAllocator(i) == allocator ? 1 : 0;
        }
        return listed;
    }

    // A second PostCreate on a ready allocator must neither replace its records (losing every entry in
    // them and the records' own memory) nor try to list it again.
    TEST(AllocatorBase, PostCreateTwiceKeepsTheRecordsAndOneListing)
    {
        VqTest::RecordingTrace trace;
        TestAllocator allocator;
        allocator.PostCreate();
        VQ::Debug::AllocationRecords* records = allocator.GetRecords();
        ASSERT_NE(records, nullptr);
        records->SetMode(VQ::Debug::AllocationRecordMode::RECORD_STACK_NEVER);
        int block = 0;
        // The entry is made directly in the records, with the address of a local variable. Records
        // rebuilt by the second PostCreate would no longer hold its sizeof(int) bytes.
        records->RegisterAllocation(&block, sizeof block, alignof(int), 0);

        allocator.PostCreate();
        EXPECT_EQ(allocator.GetRecords(), records);
        EXPECT_EQ(records->GetRequestedBytes(), sizeof block);
        EXPECT_TRUE(allocator.IsReady());
        EXPECT_EQ(TimesListed(&allocator), 1);
        // A second attempt at listing would have left a "registered twice" assert here.
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{});

        allocator.PreDestroy();
        EXPECT_EQ(TimesListed(&allocator), 0);
    }

    // Once listed, the allocator must still leave the list when it goes: a manager holding it after
    // its destruction reads freed memory in every dump and statistics pass.
    TEST(AllocatorBase, DisablingRegistrationOnceListedStillUnlistsOnPreDestroy)
    {
        VqTest::RecordingTrace trace;
        TestAllocator allocator;
        allocator.PostCreate();
        ASSERT_EQ(TimesListed(&allocator), 1);
        // Too late to opt out: the call is answered with one assert and registration stays
        // enabled, so PreDestroy still knows it has to unlist.
        allocator.DisableRegistration();
        EXPECT_TRUE(allocator.IsRegistrationEnabled());
        EXPECT_EQ(trace.Asserts().size(), 1u);
        allocator.PreDestroy();
        // The count is taken before the clean-up below, which would otherwise make the check pass
        // by itself.
        const int listedAfter = TimesListed(&allocator);
        VQ::AllocatorManager::Instance().UnRegisterAllocator(&allocator); // keeps the list clean should the check fail
        EXPECT_EQ(listedAfter, 0);
    }

    // The manager lists whatever it is handed, an allocator that opted out of listing itself included:
    // such an allocator must leave the list when it goes, or every later dump reads freed memory.
    TEST(AllocatorBase, UnlistedAllocatorListedByHandLeavesTheListWhenDestroyed)
    {
        // Held on the heap so that the test can destroy it at a chosen point. PreDestroy is not
        // called by hand: destruction alone has to take it off the list.
        auto* allocator = new TestAllocator;
        allocator->DisableRegistration();
        allocator->PostCreate();
        ASSERT_EQ(TimesListed(allocator), 0);
        VQ::AllocatorManager::Instance().RegisterAllocator(allocator);
        ASSERT_EQ(TimesListed(allocator), 1);

        VQ::IAllocator* const address = allocator;
        delete allocator;
        const int listedAfter = TimesListed(address); // compares addresses only
        VQ::AllocatorManager::Instance().UnRegisterAllocator(address); // keeps the list clean should the check fail
        EXPECT_EQ(listedAfter, 0);
    }
} // namespace
