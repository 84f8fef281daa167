#include <VqCore/Memory/AllocatorInstance.h>
#include <VqCore/Memory/OSAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/Name/Internal/NameData.h>
#include <VqCore/Name/NameDictionary.h>

#include <gtest/gtest.h>

namespace
{
    TEST(NameDictionaryMemory, TheGlobalDictionaryComesFromTheOSAllocator)
    {
        ASSERT_FALSE(VQ::NameDictionary::IsReady());
        VQ::AllocatorInstance<VQ::SystemAllocator>::Get(); // its heap schema comes from the OS allocator too
        VQ::OSAllocator& os = VQ::AllocatorInstance<VQ::OSAllocator>::Get();
        const VQ::u64 before = os.NumAllocatedBytes();
        VQ::NameDictionary::Create();
        // Only the dictionary object itself: its map allocates elsewhere.
        const VQ::u64 held = os.NumAllocatedBytes() - before;
        EXPECT_GE(held, sizeof(VQ::NameDictionary));
        EXPECT_LT(held, sizeof(VQ::NameDictionary) + 64);
        VQ::NameDictionary::Destroy();
        EXPECT_EQ(os.NumAllocatedBytes(), before);
    }

    TEST(NameDictionaryMemory, RecordsComeFromTheSystemAllocator)
    {
        VQ::SystemAllocator& system = VQ::AllocatorInstance<VQ::SystemAllocator>::Get();
        VQ::NameDictionary dictionary;
        const VQ::u64 before = system.NumAllocatedBytes();
        VQ::u64 during = 0;
        {
            // A short text keeps the record's string inline, so the record and
            // the map node are all this name costs.
            VQ::Name name = dictionary.MakeName("rec");
            during = system.NumAllocatedBytes();
            EXPECT_GE(during - before, sizeof(VQ::Internal::NameData) + 16);
        }
        // Sized frees take the requested size off, so only the record's size is certain.
        EXPECT_GE(during - system.NumAllocatedBytes(), sizeof(VQ::Internal::NameData));
    }
} // namespace
