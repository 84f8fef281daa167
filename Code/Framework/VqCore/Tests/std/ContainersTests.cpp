/*
 * Compares an allocator's byte counter before, during and after the life of some containers. One
 * test watches the system allocator behind the default containers, the other a named child
 * allocator chosen through the vector's type. Both take a starting count first and put the
 * containers in an inner scope, so their destructors have run before the final comparison.
 */
#include <VqCore/Memory/AllocatorInstance.h>
#include <VqCore/Memory/ChildAllocatorSchema.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/Memory/VQStdAlloc.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <gtest/gtest.h>

#include <malloc.h>

namespace
{
    VQ_CHILD_ALLOCATOR_WITH_NAME(ContainerTestAllocator, "ContainerTestAllocator", VQ::SystemAllocator)

    VQ::u64 SystemBytes()
    {
        return VQ::AllocatorInstance<VQ::SystemAllocator>::Get().NumAllocatedBytes();
    }

    TEST(Containers, AllocateThroughTheSystemAllocatorAndReturnEverything)
    {
        const VQ::u64 before = SystemBytes();
        {
            VQStd::vector<int> numbers{ 1, 2, 3 };
            // Keeps the first three numbers and fills the rest with 7, which makes the last
            // element, 999, a 7.
            numbers.resize(1000, 7);
            VQStd::unordered_map<VQStd::string, int> byName;
            byName["short key"] = 1;
            VQStd::map<int, VQStd::string> ordered{ { 2, "two" }, { 1, "one" } };
            VQStd::list<int> linked{ 4, 5 };
            // The repeated 3 is dropped, which leaves two elements.
            VQStd::set<int> unique{ 3, 1, 3 };
            VQStd::shared_ptr<VQStd::vector<int>> shared = VQStd::make_shared<VQStd::vector<int>>(4, 9);
            EXPECT_GT(SystemBytes(), before);
            EXPECT_EQ(numbers[999], 7);
            EXPECT_EQ(byName.at("short key"), 1);
            EXPECT_EQ(ordered.begin()->second, "one");
            EXPECT_EQ(unique.size(), 2u);
            EXPECT_EQ((*shared)[3], 9);
        }
        // Container blocks are returned unsized, so the count comes back exactly
        // (the strings here are short and hold no block).
        EXPECT_EQ(SystemBytes(), before);
    }

    TEST(Containers, ElementsCanComeFromANamedAllocator)
    {
        ContainerTestAllocator& named = VQ::AllocatorInstance<ContainerTestAllocator>::Get();
        const VQ::u64 before = named.NumAllocatedBytes();
        {
            VQStd::vector<double, VQStd::allocator_adapter<double, VQ::VQStdAlloc<ContainerTestAllocator>>> values(16, 1.0);
            // The counter follows the real size of the block, not the request: 16 doubles of 8
            // bytes ask for 128, but malloc may hand out a larger block.
            EXPECT_EQ(named.NumAllocatedBytes(), before + malloc_usable_size(values.data()));
        }
        // The container frees without a size; the child still takes back what it counted.
        EXPECT_EQ(named.NumAllocatedBytes(), before);
    }
} // namespace
