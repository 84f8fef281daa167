/*
 * Drives AliasingBarrierTracker with made-up byte ranges and compares the barriers it requests and
 * the list of active ranges it keeps with hand-written expectations. The tracker reports through
 * virtual hooks, so a derived class here records each requested pair as text, while the active
 * list is read back through GetActiveResources. A test resets the tracker, adds resources in the
 * order in which they would occupy the heap, and then compares both results. One test also calls
 * back into the tracker from inside the barrier hook, and another checks the overlap
 * classification by itself.
 */
#include <Lumora/RHI/AliasingBarrierTracker.h>

#include <Tests/Common/NameDictionaryScope.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace
{
    using namespace VQ::RHI;

    //! Records the barriers as "before->after" by attachment id.
    class RecordingTracker : public AliasingBarrierTracker
    {
    public:
        // Kept in request order, and compared as a whole vector, so a right set of barriers in the
        // wrong order also fails. Nothing in the hooks empties it: ResetInternal only counts, so a
        // test that wants a fresh list clears it itself.
        std::vector<std::string> m_barriers;
        int m_added = 0;
        int m_resets = 0;
        int m_ends = 0;

    protected:
        void AppendBarrierInternal(const AliasedResource& before, const AliasedResource& after) override
        {
            m_barriers.push_back(std::string(before.m_attachmentId.GetStringView()) + "->" + std::string(after.m_attachmentId.GetStringView()));
        }
        void AddResourceInternal(const AliasedResource&) override { ++m_added; }
        void ResetInternal() override { ++m_resets; }
        void EndInternal() override { ++m_ends; }
    };

    // Distinct addresses stand for distinct device resources; nothing is dereferenced.
    DeviceResource* FakeResource(uintptr_t n)
    {
        // The factor spaces neighbouring numbers 64 bytes apart, so n = 1 becomes address 64 and n
        // = 2 becomes 128. Zero would give a null pointer, which is why the tests number their
        // resources from 1.
        return reinterpret_cast<DeviceResource*>(n * 64);
    }

    // Both offsets are inclusive: 0 to 99 is one hundred bytes, and a range starting at 100 is its
    // neighbour, not an overlap. Front equal to back is a range of a single byte.
    AliasedResource Range(const char* id, uint64_t front, uint64_t back, uintptr_t resource)
    {
        AliasedResource r;
        r.m_attachmentId = VQ::Name(id);
        r.m_resource = FakeResource(resource);
        r.m_byteOffsetFront = front;
        r.m_byteOffsetBack = back;
        return r;
    }

    using Span = std::pair<uint64_t, uint64_t>;
    // Keeps the tracker's own order, so comparing the result checks where an entry sits as well as
    // its bytes. The strings are copies, so the result stays usable when the tracker changes
    // afterwards.
    std::vector<std::pair<std::string, Span>> Active(const AliasingBarrierTracker& tracker)
    {
        std::vector<std::pair<std::string, Span>> spans;
        for (const AliasedResource& r : tracker.GetActiveResources())
        {
            spans.emplace_back(std::string(r.m_attachmentId.GetStringView()), Span(r.m_byteOffsetFront, r.m_byteOffsetBack));
        }
        return spans;
    }

    TEST(AliasingBarrierTracker, SplitsTrimsAndReplacesTheRangesItOverlaps)
    {
        VqTest::NameDictionaryScope names;
        struct Case
        {
            const char* m_what;
            std::vector<AliasedResource> m_earlier;
            AliasedResource m_added;
            std::vector<std::string> m_barriers;
            std::vector<std::pair<std::string, Span>> m_active;
        };
        // In "inside a longer range", r takes bytes 100 to 199 out of a's 0 to 299. That leaves
        // two entries for a, 0 to 99 and 200 to 299, yet one barrier a->r. In "covers several", r
        // at 0 to 24 removes a and b entirely and trims c from 20 to 29 down to 25 to 29.
        const Case cases[] = {
            { "no overlap", { Range("a", 0, 99, 1) }, Range("r", 100, 199, 2), {}, { { "a", { 0, 99 } }, { "r", { 100, 199 } } } },
            { "exact cover", { Range("a", 0, 99, 1) }, Range("r", 0, 99, 2), { "a->r" }, { { "r", { 0, 99 } } } },
            { "inside a longer range", { Range("a", 0, 299, 1) }, Range("r", 100, 199, 2), { "a->r" },
                { { "a", { 0, 99 } }, { "r", { 100, 199 } }, { "a", { 200, 299 } } } },
            { "tail of one, head of the next", { Range("a", 0, 99, 1), Range("b", 100, 199, 2) }, Range("r", 50, 149, 3),
                { "a->r", "b->r" }, { { "a", { 0, 49 } }, { "r", { 50, 149 } }, { "b", { 150, 199 } } } },
            { "covers several", { Range("a", 0, 9, 1), Range("b", 10, 19, 2), Range("c", 20, 29, 3) }, Range("r", 0, 24, 4),
                { "a->r", "b->r", "c->r" }, { { "r", { 0, 24 } }, { "c", { 25, 29 } } } },
            { "inserted in front", { Range("a", 100, 199, 1) }, Range("r", 0, 49, 2), {}, { { "r", { 0, 49 } }, { "a", { 100, 199 } } } },
        };
        for (const Case& c : cases)
        {
            RecordingTracker tracker;
            tracker.Reset();
            for (const AliasedResource& r : c.m_earlier)
            {
                tracker.AddResource(r);
            }
            // Leaves just the barriers caused by the resource under test for the comparison below.
            tracker.m_barriers.clear();
            tracker.AddResource(c.m_added);
            EXPECT_EQ(tracker.m_barriers, c.m_barriers) << c.m_what;
            EXPECT_EQ(Active(tracker), c.m_active) << c.m_what;
            // AddResourceInternal is expected once per AddResource call, however many entries that
            // call split, trimmed or removed.
            EXPECT_EQ(tracker.m_added, static_cast<int>(c.m_earlier.size()) + 1) << c.m_what;
        }
    }

    // The argument may refer to an element of the very list that AddResource edits. Two trackers
    // get the same history and differ just in where the argument lives, so any difference between
    // them comes from that aliasing.
    TEST(AliasingBarrierTracker, AnActiveEntryAddedAgainActsAsACopyOfItWould)
    {
        VqTest::NameDictionaryScope names;
        RecordingTracker own;
        RecordingTracker copied;
        for (RecordingTracker* tracker : { &own, &copied })
        {
            tracker->Reset();
            tracker->AddResource(Range("a", 0, 99, 1));
            tracker->AddResource(Range("b", 100, 199, 2));
            tracker->m_barriers.clear();
        }
        // One is given its own entry, the other a copy of it: the entry is taken out of the list the walk changes.
        own.AddResource(own.GetActiveResources()[0]);
        // A value, not a reference: it has to live outside the tracker for this side to serve as
        // the yardstick.
        const AliasedResource first = copied.GetActiveResources()[0];
        copied.AddResource(first);
        EXPECT_EQ(own.m_barriers, copied.m_barriers);
        EXPECT_EQ(Active(own), Active(copied));
        // Equality between the two trackers would also hold if both were wrong in the same way, so
        // the expected ranges are spelled out once.
        EXPECT_EQ(Active(own), (std::vector<std::pair<std::string, Span>>{ { "a", { 0, 99 } }, { "b", { 100, 199 } } }));
    }

    TEST(AliasingBarrierTracker, RequestsAPairOnceBetweenResets)
    {
        VqTest::NameDictionaryScope names;
        RecordingTracker tracker;
        tracker.Reset();
        const AliasedResource a = Range("a", 0, 99, 1);
        const AliasedResource r = Range("r", 0, 99, 2);
        tracker.AddResource(a);
        tracker.AddResource(r);
        // Adding r over a has already requested a->r, so this repeat must leave the list at one
        // entry.
        tracker.TryAppendBarrier(a, r);
        EXPECT_EQ(tracker.m_barriers, std::vector<std::string>{ "a->r" });
        tracker.TryAppendBarrier(r, a); // the other direction is another pair
        EXPECT_EQ(tracker.m_barriers.size(), 2u);

        tracker.End();
        tracker.Reset();
        EXPECT_TRUE(tracker.GetActiveResources().empty());
        // Reset forgets the pairs already requested, so a->r goes through again. The recorder
        // still holds the two earlier strings, hence a size of 3.
        tracker.TryAppendBarrier(a, r);
        EXPECT_EQ(tracker.m_barriers.size(), 3u);
        EXPECT_EQ(tracker.m_resets, 2);
        EXPECT_EQ(tracker.m_ends, 1);
    }

    // Four resources 64 bytes apart in one heap region whose pairs c->d and e->f fold to the same 64-bit
    // key: each pair still gets its barrier.
    TEST(AliasingBarrierTracker, PairsWhoseKeysCollideEachGetABarrier)
    {
        VqTest::NameDictionaryScope names;
        RecordingTracker tracker;
        tracker.Reset();
        // The hexadecimal numbers are picked for the collision and are multiplied by 64 in
        // FakeResource; changing either one alters the keys. c and d share bytes 0 to 99, e and f
        // share 100 to 199, so exactly two pairs overlap. A tracker that compared keys alone would
        // take e->f for a repeat of c->d and drop it.
        tracker.AddResource(Range("c", 0, 99, 0x15555555801));
        tracker.AddResource(Range("d", 0, 99, 0x15555555802));
        tracker.AddResource(Range("e", 100, 199, 0x15555555805));
        tracker.AddResource(Range("f", 100, 199, 0x155555556fd));
        EXPECT_EQ(tracker.m_barriers, (std::vector<std::string>{ "c->d", "e->f" }));
    }

    TEST(AliasingBarrierTracker, ABackEndThatResetsOrAddsFromItsBarrierHookLeavesTheWalkSound)
    {
        // The hook gets the earlier resource while the tracker walks its list; what the hook does to the tracker
        // must not leave the walk on entries that are gone, nor the hook on a moved one.
        class ReenteringTracker final : public AliasingBarrierTracker
        {
        public:
            std::function<void(ReenteringTracker&)> m_fromHook;
            std::vector<std::string> m_seen;

        protected:
            void AppendBarrierInternal(const AliasedResource& before, const AliasedResource& after) override
            {
                if (m_fromHook)
                {
                    // Moved out of the member before the call, because resources added by the
                    // function can request barriers of their own and so enter this method again.
                    auto fromHook = std::move(m_fromHook);
                    fromHook(*this);
                }
                // Recorded after the function has run, which has two effects. Barriers caused by
                // the function come first, as in a->x before a->r, and both references are read
                // after the list was changed, so they must still name the right resources.
                m_seen.push_back(std::string(before.m_attachmentId.GetStringView()) + "->" + std::string(after.m_attachmentId.GetStringView()));
            }
        };
        VqTest::NameDictionaryScope names;
        const struct
        {
            const char* m_what;
            std::vector<AliasedResource> m_before;
            std::function<void(ReenteringTracker&)> m_fromHook;
            std::vector<std::string> m_seen;
            size_t m_activeCount;
            // Left empty where listing the entries would be tedious; then just the count is
            // compared. In "add" that count is 21: twenty one-byte ranges at 1010 to 1029, plus r.
            std::vector<std::pair<std::string, Span>> m_active;
        } cases[] = {
            { "reset", { Range("a", 0, 99, 1) }, [](ReenteringTracker& tracker) { tracker.Reset(); }, { "a->r" }, 1,
                { { "r", Span(0, 99) } } },
            { "add", { Range("a", 0, 99, 1) },
                [](ReenteringTracker& tracker) { for (uintptr_t n = 10; n < 30; ++n) tracker.AddResource(Range("x", 1000 + n, 1000 + n, n)); },
                { "a->r" }, 21, {} },
            // The hook's resource trims the walked entry's front and takes its old bytes: the walk can no longer
            // find the entry where it was, yet the hook's resource and every later entry still hold bytes of r.
            { "add-trimming-the-walked-entry", { Range("a", 0, 49, 1), Range("b", 50, 99, 2) },
                [](ReenteringTracker& tracker) { tracker.AddResource(Range("x", 0, 29, 3)); },
                { "a->x", "a->r", "x->r", "b->r" }, 1, { { "r", Span(0, 99) } } },
            { "add-covering-the-walked-entry", { Range("a", 0, 99, 1), Range("b", 100, 199, 2) },
                [](ReenteringTracker& tracker) { tracker.AddResource(Range("x", 0, 99, 3)); },
                { "a->x", "a->r", "x->r", "b->r" }, 1, { { "r", Span(0, 199) } } },
        };
        for (const auto& c : cases)
        {
            ReenteringTracker tracker;
            tracker.Reset();
            for (const AliasedResource& r : c.m_before)
            {
                tracker.AddResource(r);
            }
            // Installed after the earlier resources are in place, so that it fires during the add
            // of r.
            tracker.m_fromHook = c.m_fromHook;
            // Runs from 0 to the last byte of the last earlier range, so r covers all of them:
            // with b ending at 199, r is 0 to 199. Number 9 is not used by any other resource in
            // the cases.
            tracker.AddResource(Range("r", 0, c.m_before.back().m_byteOffsetBack, 9));
            EXPECT_EQ(tracker.m_seen, c.m_seen) << c.m_what;
            EXPECT_EQ(Active(tracker).size(), c.m_activeCount) << c.m_what;
            if (!c.m_active.empty())
            {
                EXPECT_EQ(Active(tracker), c.m_active) << c.m_what;
            }
        }
    }

    // The relation is not symmetric. Bytes 10 to 20 are fully covered by 0 to 99, but with the
    // arguments swapped the answer is Partial. Sharing the single byte 99 already counts as
    // Partial, while starting at 100 is None.
    TEST(AliasingBarrierTracker, GetOverlapTellsHowTheSecondCoversTheFirst)
    {
        VqTest::NameDictionaryScope names;
        using Overlap = AliasingBarrierTracker::OverlapType;
        struct Case
        {
            AliasedResource m_a, m_b;
            Overlap m_expected;
        };
        const Case cases[] = {
            { Range("a", 0, 99, 1), Range("b", 0, 99, 2), Overlap::Full },
            { Range("a", 10, 20, 1), Range("b", 0, 99, 2), Overlap::Full },
            { Range("a", 0, 99, 1), Range("b", 10, 20, 2), Overlap::Partial },
            { Range("a", 0, 99, 1), Range("b", 99, 150, 2), Overlap::Partial },
            { Range("a", 0, 99, 1), Range("b", 100, 150, 2), Overlap::None },
            { Range("a", 100, 150, 1), Range("b", 0, 99, 2), Overlap::None },
        };
        RecordingTracker tracker;
        for (const Case& c : cases)
        {
            EXPECT_EQ(tracker.GetOverlap(c.m_a, c.m_b), c.m_expected)
                << c.m_a.m_byteOffsetFront << "-" << c.m_a.m_byteOffsetBack << " by " << c.m_b.m_byteOffsetFront << "-" << c.m_b.m_byteOffsetBack;
        }
    }
} // namespace
