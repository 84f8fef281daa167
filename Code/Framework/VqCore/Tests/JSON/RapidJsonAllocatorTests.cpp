/*
 * Checks that the memory hooks given to RapidJSON count what they hand out and return to the
 * starting count once it is freed, first by direct calls and then through a document.
 */
#include <VqCore/JSON/RapidJsonAllocator.h>
#include <VqCore/Memory/AllocatorInstance.h>

#include <rapidjson/document.h>

#include <gtest/gtest.h>

namespace
{
    using VQ::JSON::RapidJSONAllocator;

    // Other code may hold memory from the same allocator, so the tests compare with an earlier
    // reading and never expect 0.
    size_t Counted()
    {
        return VQ::AllocatorInstance<RapidJSONAllocator>::Get().NumAllocatedBytes();
    }

    TEST(RapidJsonAllocator, TheHooksCountWhatTheyHandOut)
    {
        EXPECT_STREQ("RapidJSONAllocator", VQ::AllocatorInstance<RapidJSONAllocator>::Get().GetName());
        const size_t before = Counted();
        void* block = VQ::JSON::do_malloc(64, 16);
        ASSERT_NE(nullptr, block);
        const size_t held = Counted() - before;
        EXPECT_GE(held, 64u);

        const size_t usable = VQ::AllocatorInstance<RapidJSONAllocator>::Get().get_allocated_size(block, 16);
        block = VQ::JSON::do_realloc(block, 4096, 16);
        ASSERT_NE(nullptr, block);
        const size_t grown = VQ::AllocatorInstance<RapidJSONAllocator>::Get().get_allocated_size(block, 16);
        // The count moves by the change in usable size, not by the size asked for: growing from 64
        // usable bytes to 4096 would add 4032.
        EXPECT_EQ(before + held + (grown - usable), Counted());

        VQ::JSON::do_free(block);
        EXPECT_EQ(before, Counted());
        VQ::JSON::do_free(nullptr);
        EXPECT_EQ(before, Counted());
    }

    TEST(RapidJsonAllocator, DocumentsTakeTheirAllocatorFromItAndGiveItBack)
    {
        const size_t before = Counted();
        {
            // The scope destroys the document before the final count is taken.
            rapidjson::Document document;
            EXPECT_GT(Counted(), before);
            document.Parse(R"({"a":[1,2,3],"b":{"c":"text"}})");
            ASSERT_FALSE(document.HasParseError());
        }
        EXPECT_EQ(before, Counted());
    }
} // namespace
