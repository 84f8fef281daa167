/*
 * Exercises a registry that hands out an indexed tag for each name and counts that name's users.
 * The fixture gives each test an empty registry; the tests acquire tags, look them up by name or
 * index, and release them, first from one thread and at the end from several. An index stays bound
 * to its name until there has been one release for each acquire, then it is free for another name.
 * Null tags stand for an empty name, an unknown name or a full registry.
 */
#include <Lumora/RHI/DrawListTag.h>

#include <Tests/Common/CollidingNames.h>
#include <Tests/Common/NameDictionaryScope.h>
#include <Tests/Common/RecordingTrace.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace
{
    using namespace VQ::RHI;

    class TagRegistryTest : public ::testing::Test
    {
    protected:
        // Declared before the registry, so it is built first and destroyed last: names the
        // registry still holds when a test ends go while this scope is alive.
        VqTest::NameDictionaryScope m_names;
        VQStd::intrusive_ptr<DrawListTagRegistry> m_registry = DrawListTagRegistry::Create();
    };

    TEST_F(TagRegistryTest, ANameKeepsItsTagAndCountsItsUsers)
    {
        EXPECT_EQ(m_registry->use_count(), 1u);
        const DrawListTag forward = m_registry->AcquireTag(VQ::Name("forward"));
        const DrawListTag again = m_registry->AcquireTag(VQ::Name("forward"));
        const DrawListTag shadow = m_registry->AcquireTag(VQ::Name("shadow"));
        EXPECT_EQ(forward.GetIndex(), 0u);
        EXPECT_EQ(again, forward);
        EXPECT_EQ(shadow.GetIndex(), 1u);
        EXPECT_EQ(m_registry->GetAllocatedTagCount(), 2u);
        EXPECT_EQ(m_registry->GetName(forward).GetStringView(), "forward");

        // "forward" was acquired twice, so this release takes its users from 2 to 1 and the name
        // stays. The next one reaches 0 and frees index 0, leaving "shadow" as the one allocated
        // tag.
        m_registry->ReleaseTag(forward);
        EXPECT_EQ(m_registry->GetName(forward).GetStringView(), "forward") << "one user is left";
        m_registry->ReleaseTag(forward);
        EXPECT_TRUE(m_registry->GetName(forward).IsEmpty());
        EXPECT_EQ(m_registry->GetAllocatedTagCount(), 1u);
        EXPECT_TRUE(m_registry->AcquireTag(VQ::Name()).IsNull());
    }

    TEST_F(TagRegistryTest, AFreedIndexIsTakenFirstAndAFullRegistryGivesTheNullTag)
    {
        // Indices 0 to 63 fill the registry in order, so the 65th name finds no room.
        for (int i = 0; i < 64; ++i)
        {
            EXPECT_EQ(m_registry->AcquireTag(VQ::Name("tag" + std::to_string(i))).GetIndex(), i);
        }
        EXPECT_TRUE(m_registry->AcquireTag(VQ::Name("one too many")).IsNull());
        EXPECT_EQ(m_registry->AcquireTag(VQ::Name("tag40")).GetIndex(), 40u) << "a known name still finds its tag";

        // "tag3" has a single user, so one release frees its index. With the other 63 taken,
        // "late" can only get 3, and the count is back at 64.
        m_registry->ReleaseTag(DrawListTag(3));
        EXPECT_EQ(m_registry->AcquireTag(VQ::Name("late")).GetIndex(), 3u);
        EXPECT_EQ(m_registry->GetAllocatedTagCount(), 64u);
    }

    TEST_F(TagRegistryTest, NamesSharingAHashHoldTagsOfTheirOwn)
    {
        const VqTest::CollidingNames names;
        // Made after the colliding names, so it is destroyed before them.
        const VQStd::intrusive_ptr<DrawListTagRegistry> registry = DrawListTagRegistry::Create();
        const DrawListTag first = registry->AcquireTag(names.First());
        // A lookup that compared hashes alone would return the first name's tag here.
        EXPECT_TRUE(registry->FindTag(names.Second()).IsNull()) << "the other text has no tag yet";
        const DrawListTag second = registry->AcquireTag(names.Second());
        // A null tag would also differ from the first one, so the inequality below means little
        // without this check.
        ASSERT_FALSE(second.IsNull());
        EXPECT_NE(second, first);
        EXPECT_EQ(registry->GetName(second), names.Second());
        EXPECT_EQ(registry->FindTag(names.Second()), second);
        EXPECT_EQ(registry->FindTag(names.First()), first);
        EXPECT_EQ(registry->GetAllocatedTagCount(), 2u);
    }

    TEST_F(TagRegistryTest, ReleasingAFreeOrNullTagChangesNothing)
    {
        VqTest::RecordingTrace trace;
        m_registry->ReleaseTag(DrawListTag());
        // Index 5 is in range but has no user, which is reported; the null tag above is ignored
        // silently, hence one message in the list.
        m_registry->ReleaseTag(DrawListTag(5));
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{ "Attempted to forfeit a tag that is not valid. Tag{5},Name{''}" });
        EXPECT_EQ(m_registry->GetAllocatedTagCount(), 0u);
        EXPECT_TRUE(m_registry->GetName(DrawListTag()).IsEmpty());
        // 64 is one past the last index and must give an empty name, not a read beyond the table.
        EXPECT_TRUE(m_registry->GetName(DrawListTag(64)).IsEmpty());
    }

    TEST_F(TagRegistryTest, ThreadsAcquiringTheSameNamesAgreeOnTheirTags)
    {
        // Sized before the threads start, so each thread appends to its own inner vector without a
        // lock.
        std::vector<std::vector<DrawListTag>> seen(4);
        std::vector<std::thread> threads;
        for (size_t t = 0; t < seen.size(); ++t)
        {
            threads.emplace_back(
                [&, t]()
                {
                    for (int i = 0; i < 32; ++i)
                    {
                        seen[t].push_back(m_registry->AcquireTag(VQ::Name("pass" + std::to_string(i))));
                    }
                });
        }
        for (std::thread& thread : threads)
        {
            thread.join();
        }
        // Which thread registers a name first varies from run to run, so the lists are compared
        // with each other and not with fixed indices.
        for (size_t t = 1; t < seen.size(); ++t)
        {
            EXPECT_EQ(seen[t], seen[0]);
        }
        // 4 threads make 128 acquisitions of 32 names; a higher count would mean two threads had
        // registered the same name twice.
        EXPECT_EQ(m_registry->GetAllocatedTagCount(), 32u);
    }
    TEST_F(TagRegistryTest, NamesReadWhileOtherThreadsAcquireAndReleaseTagsAreWholeNames)
    {
        // Readers ask for the names of every index while writers keep taking and freeing them: each name read is
        // empty or one of the names acquired, never a name half written or already freed.
        std::vector<std::string> names;
        for (int i = 0; i < 8; ++i)
        {
            names.push_back("shared pass name " + std::to_string(i));
        }
        std::atomic<bool> stop{ false };
        std::atomic<int> wrong{ 0 };
        std::vector<std::thread> writers;
        for (int w = 0; w < 2; ++w)
        {
            writers.emplace_back(
                [&, w]()
                {
                    for (int round = 0; round < 2000; ++round)
                    {
                        // The offset gives writers in step different names: in round 7 writer 0
                        // takes name 7 and writer 1 takes (7 + 1) % 8 = 0. As they drift apart
                        // they also meet on the same name.
                        const DrawListTag tag = m_registry->AcquireTag(VQ::Name(names[(round + w) % names.size()]));
                        m_registry->ReleaseTag(tag);
                    }
                });
        }
        std::thread reader(
            [&]()
            {
                while (!stop)
                {
                    for (uint32_t index = 0; index < 8; ++index)
                    {
                        const VQ::Name name = m_registry->GetName(DrawListTag(index));
                        const std::string text(name.GetStringView());
                        if (!text.empty() && std::find(names.begin(), names.end(), text) == names.end())
                        {
                            ++wrong;
                        }
                    }
                    (void)m_registry->GetAllocatedTagCount();
                }
            });
        for (std::thread& writer : writers)
        {
            writer.join();
        }
        // Set only after the writers are joined, so the reader keeps reading for as long as they
        // run; joining the reader before this would never return.
        stop = true;
        reader.join();
        EXPECT_EQ(wrong.load(), 0);
        EXPECT_EQ(m_registry->GetAllocatedTagCount(), 0u);
    }
} // namespace
