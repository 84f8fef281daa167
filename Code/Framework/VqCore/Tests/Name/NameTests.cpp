/*
 * Tests interned names: how a dictionary assigns hashes, counts references and frees records, and
 * how names behave before, during and after its life. Most dictionary tests build local
 * dictionaries, so they need no global state. The tests of the global dictionary share the file's
 * static literal and rely on each other to call Destroy, because several begin by asserting that
 * no global dictionary is ready. RecordingTrace captures the asserts, warnings and printed lines,
 * so a leak or a wrong release shows up as a message. Where freeing itself is the point, the
 * system allocator's byte count is compared before and after.
 */
#include <VqCore/Interface/Interface.h>
#include <VqCore/Memory/AllocatorInstance.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/Name/NameDictionary.h>
#include <VqCore/Name/NameSerializer.h>

#include "Common/RecordingTrace.h"

#include <Tests/Support/LifecycleMatrix.h>

#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
    using VQ::Name;
    using VQ::NameDictionary;
    using VQ::NameRef;

    // Declared during static initialisation, before any dictionary exists.
    Name s_staticLiteral = Name::FromStringLiteral("NameTests.StaticLiteral", nullptr);

    TEST(NameDictionary, CalcHashIsSignExtendedFnv1aTruncated)
    {
        // The expected values are the low 32 bits of 64-bit FNV-1a. For "\x80" the character is
        // widened as a negative number: 0x84222325 ^ 0xFFFFFF80 = 0x7BDDDCA5, and multiplying by
        // 0x1B3 leaves 0x79FDEC5F in the low 32 bits. Widening it as unsigned would give a
        // different hash, so a change of character type breaks this line while the ASCII cases
        // still pass.
        NameDictionary dictionary;
        EXPECT_EQ(dictionary.CalcHash(""), 0x84222325u);
        EXPECT_EQ(dictionary.CalcHash("a"), 0x8601EC8Cu);
        EXPECT_EQ(dictionary.CalcHash("\x80"), 0x79FDEC5Fu);

        // The constructor argument limits the range of calculated hashes: with 4, a text can only
        // start at 0, 1, 2 or 3.
        NameDictionary small(4);
        for (const char* text : { "", "a", "b", "position", "\x80", "rotation" })
        {
            EXPECT_LT(small.CalcHash(text), 4u) << text;
        }
    }

    TEST(NameDictionary, CollisionsProbeUpwardAndStayResolvable)
    {
        // Twelve texts on four starting hashes have to collide, whatever the hash function makes
        // of them.
        NameDictionary dictionary(4);
        std::vector<std::string> texts;
        for (int i = 0; i < 12; ++i)
        {
            texts.push_back("name" + std::to_string(i));
        }
        // Holding all names keeps all records alive together. If each name were dropped before the
        // next was made, later texts could find their starting hash free and avoid the collision.
        std::vector<Name> names;
        for (const std::string& text : texts)
        {
            names.push_back(dictionary.MakeName(text));
        }
        std::vector<Name::Hash> hashes;
        for (std::size_t i = 0; i < names.size(); ++i)
        {
            // Three ways must lead to the same record: the name's own text, a lookup by its final
            // hash, and interning the text again, which has to follow the same probing and not
            // create a second record.
            EXPECT_EQ(names[i].GetStringView(), texts[i]);
            EXPECT_EQ(dictionary.FindName(names[i].GetHash()).GetStringView(), texts[i]);
            EXPECT_EQ(dictionary.MakeName(texts[i]), names[i]);
            hashes.push_back(names[i].GetHash());
        }
        // Sorting puts equal hashes side by side, so adjacent_find detects a duplicate in one
        // pass. It also puts the largest hash at the back: twelve distinct unsigned values reach
        // at least 11, well past the starting range of 4.
        std::sort(hashes.begin(), hashes.end());
        EXPECT_EQ(std::adjacent_find(hashes.begin(), hashes.end()), hashes.end()) << "distinct texts share a hash";
        EXPECT_GE(hashes.back(), 4u) << "probing is not reduced by the hash range";

        // Colliding records are never released: the hashes stay stable.
        std::vector<Name::Hash> before;
        for (const Name& name : names)
        {
            before.push_back(name.GetHash());
        }
        names.clear();
        for (std::size_t i = 0; i < texts.size(); ++i)
        {
            // The temporary name dies at the end of the statement, so it holds no slot for the
            // next text. Had the records been released by clear(), a text that was probed up to,
            // say, 7 would now get its starting hash below 4 and the comparison would fail.
            EXPECT_EQ(dictionary.MakeName(texts[i]).GetHash(), before[i]) << texts[i];
        }
    }

    TEST(NameDictionary, LastReferenceRemovesTheRecord)
    {
        NameDictionary dictionary;
        Name::Hash hash = 0;
        {
            Name name = dictionary.MakeName("transient");
            // The second reference is what keeps the record alive when the first name is reset
            // below.
            Name copy = name;
            hash = name.GetHash();
            EXPECT_EQ(hash, dictionary.CalcHash("transient"));
            // Assigning an empty name drops one of two references, so the hash must still resolve.
            name = Name();
            EXPECT_EQ(dictionary.FindName(hash).GetStringView(), "transient");
        }
        // Both names are gone, so the hash finds nothing. Interning the text again yields the same
        // hash, since its starting slot is free once more. Empty text gives the empty name and not
        // a record.
        EXPECT_TRUE(dictionary.FindName(hash).IsEmpty());
        EXPECT_EQ(dictionary.MakeName("transient").GetHash(), hash);
        EXPECT_TRUE(dictionary.MakeName("").IsEmpty());
    }

    TEST(NameDictionary, ARecordLeftInAReleaseBatchIsFreedWhenTheOutermostBatchEndsUnlessTakenUpAgain)
    {
        NameDictionary dictionary;
        // The byte count of this allocator is the only evidence here that a record is really
        // freed; a failed lookup alone would not show it.
        const VQ::SystemAllocator& system = VQ::AllocatorInstance<VQ::SystemAllocator>::Get();
        // The long texts take memory of their own besides the record, so freeing covers more than
        // the record block.
        Name kept = dictionary.MakeName("a name long enough to be kept apart from its record: taken up again");
        Name left = dictionary.MakeName("a name long enough to be kept apart from its record: left for good");
        const Name::Hash keptHash = kept.GetHash();
        const Name::Hash leftHash = left.GetHash();
        const VQ::u64 heldByBoth = system.NumAllocatedBytes();
        VQ::u64 heldByKept = 0;
        {
            // Batches nest. Dropped records wait until the outermost one ends, so the inner
            // scope's end must change nothing in the byte count.
            NameDictionary::ScopedReleaseBatch outer;
            {
                NameDictionary::ScopedReleaseBatch inner;
                kept = Name();
                left = Name();
                // Waiting records still occupy memory but no longer resolve: a lookup by hash must
                // not revive a record whose count reached zero.
                EXPECT_TRUE(dictionary.FindName(leftHash).IsEmpty()) << "a record without names is found by no one";
            }
            EXPECT_EQ(system.NumAllocatedBytes(), heldByBoth) << "an inner batch leaves the records to the outer one";
            // Interning the text does revive the waiting record, with its old hash. The end of the
            // outer batch therefore has to check again whether a record is still unreferenced
            // before freeing it.
            kept = dictionary.MakeName("a name long enough to be kept apart from its record: taken up again");
            EXPECT_EQ(kept.GetHash(), keptHash);
            // Despite the variable's name, this count still includes the other waiting record.
            // That is why the count must drop below it when the outer batch ends.
            heldByKept = system.NumAllocatedBytes();
        }
        EXPECT_LT(system.NumAllocatedBytes(), heldByKept) << "the record left for good is freed";
        EXPECT_EQ(dictionary.FindName(keptHash).GetStringView(), kept.GetStringView()) << "the record taken up again stays";
        EXPECT_TRUE(dictionary.FindName(leftHash).IsEmpty());

        // Without a batch, the last name frees its record at once.
        const VQ::u64 beforeDrop = system.NumAllocatedBytes();
        kept = Name();
        EXPECT_LT(system.NumAllocatedBytes(), beforeDrop);
        EXPECT_TRUE(dictionary.FindName(keptHash).IsEmpty());
    }

    TEST(NameDictionary, ADictionaryDestroyedWithinAReleaseBatchTakesItsWaitingRecordsAlong)
    {
        VqTest::RecordingTrace trace;
        // Declared ahead of both dictionaries, so the batch ends after both are gone.
        NameDictionary::ScopedReleaseBatch batch;
        {
            NameDictionary dictionary;
            // The name is destroyed before the dictionary, in reverse order of declaration. Its
            // record is thus waiting in the batch when the dictionary's destructor runs.
            Name name = dictionary.MakeName("waiting when its dictionary goes");
        }
        // A second dictionary then uses the same open batch, so entries left behind by the first
        // would be mixed with live ones.
        NameDictionary other;
        Name name = other.MakeName("released later");
        EXPECT_TRUE(trace.Asserts().empty());
    }

    // The dictionary's own literals let go of their records while it is destroyed; inside a batch those releases
    // must not wait for the batch's end, when the dictionary is gone.
    TEST(NameDictionary, ADictionaryDestroyedWithinAReleaseBatchLeavesNoReleaseOfItsLiteralsBehind)
    {
        VqTest::RecordingTrace trace;
        // Declared outside the batch, so that the literal outlives the dictionary as well as the
        // batch and can be read after both.
        Name literal;
        {
            NameDictionary::ScopedReleaseBatch batch;
            {
                // Held by pointer so that the dictionary's memory goes back to the heap inside the
                // batch, where a following allocation may reuse it.
                auto dictionary = std::make_unique<NameDictionary>();
                literal = Name::FromStringLiteral("a literal interned by a dictionary destroyed inside a batch", dictionary.get());
                ASSERT_NE(literal.GetHash(), 0u);
            }
            EXPECT_EQ(literal.GetHash(), 0u) << "the literal's record goes with its dictionary";
            // A new dictionary may take the freed one's place: the batch must not touch either.
            NameDictionary other;
            // The same text is used on purpose: it starts at the same hash, so a stale release
            // matched by hash would hit this record.
            Name name = other.MakeName("a literal interned by a dictionary destroyed inside a batch");
            EXPECT_EQ(name.GetStringView(), "a literal interned by a dictionary destroyed inside a batch");
        }
        // A literal keeps its text without a record; with hash 0 it still reads back in full.
        EXPECT_EQ(literal.GetStringView(), "a literal interned by a dictionary destroyed inside a batch");
        EXPECT_TRUE(trace.Asserts().empty());
    }

    // A worker may still be inside a batch when the dictionary goes at shut-down: the record its batch waits for is
    // freed with the dictionary, and the batch's end must come back neither to it nor to a dictionary made since.
    TEST(NameDictionary, ADictionaryDestroyedWhileAnotherThreadsBatchWaitsIsLeftAloneByThatBatch)
    {
        VqTest::RecordingTrace trace;
        const VQ::SystemAllocator& system = VQ::AllocatorInstance<VQ::SystemAllocator>::Get();
        const std::string text = "left by a worker's batch while its dictionary goes";
        auto dictionary = std::make_unique<NameDictionary>();
        // The two threads take turns through this value: 0 while the worker makes and drops its
        // name, 1 once the record waits in the worker's batch, 2 when the worker may leave the
        // batch.
        std::atomic<int> step{ 0 };
        std::thread worker(
            [&]
            {
                NameDictionary::ScopedReleaseBatch batch;
                {
                    Name name = dictionary->MakeName(text);
                }
                // Set after the inner scope, so the name is already released. The worker then
                // spins inside the batch and keeps it open while the dictionary is destroyed.
                step = 1;
                while (step.load() != 2)
                {
                    std::this_thread::yield();
                }
            });
        while (step.load() != 1)
        {
            std::this_thread::yield();
        }
        // Safe from use by the worker at this moment, because after step 1 it touches only the
        // counter until its batch ends.
        dictionary.reset();

        // The dictionary made next (often at the freed one's address) has a record of the same text under the same
        // hash, waiting in this thread's batch: it is this batch's to release, not the worker's.
        NameDictionary::ScopedReleaseBatch batch;
        auto other = std::make_unique<NameDictionary>();
        // The returned name is dropped at once, which puts its record into this thread's batch.
        other->MakeName(text);
        // Taken before the worker is let go. Its batch then ends with nothing left to free, so the
        // count must be unchanged after the join.
        const VQ::u64 held = system.NumAllocatedBytes();
        step = 2;
        worker.join();
        EXPECT_EQ(system.NumAllocatedBytes(), held) << "the worker's batch freed a record of a dictionary it never used";
        // The record is still waiting in this thread's batch and must be usable when its text is
        // interned again.
        EXPECT_EQ(other->MakeName(text).GetStringView(), text);
        EXPECT_TRUE(trace.Asserts().empty());
    }

    TEST(NameDictionary, DestroyingWithLiveNamesReportsEachLeakOnce)
    {
        VqTest::RecordingTrace trace;
        Name survivor;
        {
            NameDictionary dictionary;
            // Assigned to a name outside the scope, so one reference remains when the dictionary
            // is destroyed. The name declared next to it goes before the dictionary and must not
            // be listed.
            survivor = dictionary.MakeName("survivor");
            Name released = dictionary.MakeName("released");
        }
        // One line is printed for each leaked name, followed by a single assert for the dictionary
        // as a whole.
        ASSERT_EQ(trace.Printfs().size(), 1u);
        char expected[128];
        std::snprintf(expected, sizeof(expected), "NameDictionary: \tLeaked Name [  1 reference(s)]: hash 0x%08X, 'survivor'\n",
            survivor.GetHash());
        EXPECT_EQ(trace.Printfs()[0], expected);
        ASSERT_EQ(trace.Asserts().size(), 1u);
        EXPECT_EQ(trace.Asserts()[0], "VQ::NameDictionary still has active name references. See debug output for the list of leaked names.");
        // The record outlives its dictionary and reads back; releasing it later
        // does not call back, and the last reference frees the record.
        EXPECT_EQ(survivor.GetStringView(), "survivor");
        const VQ::SystemAllocator& system = VQ::AllocatorInstance<VQ::SystemAllocator>::Get();
        // Measured while the orphaned record still exists, so that the next assignment accounts
        // for the whole difference.
        const VQ::u64 held = system.NumAllocatedBytes();
        survivor = Name();
        EXPECT_EQ(trace.Asserts().size(), 1u);
        // The record's block was counted with its usable size, which its free takes off again.
        void* probe = memalign(alignof(VQ::Internal::NameData), sizeof(VQ::Internal::NameData));
        // The usable size of a block can exceed the requested size, so sizeof alone would not
        // match the allocator's count. A block of the same size and alignment shows the figure to
        // expect. The exact match also shows that the short text "survivor" had no block of its
        // own.
        const VQ::u64 recordBytes = malloc_usable_size(probe);
        free(probe);
        EXPECT_EQ(held - system.NumAllocatedBytes(), recordBytes);
    }

    TEST(NameDictionary, ConcurrentMakeAndReleaseAgree)
    {
        // The default hash range keeps these five texts apart, so each one's calculated hash can
        // serve as its expected final hash even though the threads create and drop records in
        // changing order.
        NameDictionary dictionary;
        const std::vector<std::string> texts = { "alpha", "beta", "gamma", "delta", "epsilon" };
        std::vector<Name::Hash> expected;
        for (const std::string& text : texts)
        {
            expected.push_back(dictionary.CalcHash(text));
        }
        std::atomic<int> mismatches{ 0 };
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
        {
            // The thread number is captured by value, as the loop changes it while earlier threads
            // run. Everything else is captured by reference and outlives the threads because they
            // are joined below.
            threads.emplace_back(
                [&, t]
                {
                    for (int i = 0; i < 3000; ++i)
                    {
                        // The offset starts the threads on different texts: thread 0 on "alpha",
                        // thread 3 on "delta". As they drift apart in speed they meet on the same
                        // text, one making a record while another lets it go.
                        const std::size_t index = static_cast<std::size_t>(i + t) % texts.size();
                        Name name = dictionary.MakeName(texts[index]);
                        if (name.GetHash() != expected[index] || name.GetStringView() != texts[index])
                        {
                            ++mismatches;
                        }
                        // An empty result is let pass; what counts as a mismatch is a hash that
                        // leads to another text.
                        Name found = dictionary.FindName(expected[index]);
                        if (!found.IsEmpty() && found.GetStringView() != texts[index])
                        {
                            ++mismatches;
                        }
                    }
                });
        }
        for (std::thread& thread : threads)
        {
            thread.join();
        }
        EXPECT_EQ(mismatches.load(), 0);
    }

    TEST(Name, GlobalDictionaryLifecycleLoadsAndUnloadsLiterals)
    {
        VqTest::RecordingTrace trace;
        // Fails if an earlier test left the global dictionary standing, which would make the
        // checks before Create meaningless.
        ASSERT_FALSE(NameDictionary::IsReady());
        EXPECT_EQ(s_staticLiteral.GetHash(), 0u);
        EXPECT_EQ(s_staticLiteral.GetStringView(), "NameTests.StaticLiteral");

        // Before the dictionary exists, names cannot be interned.
        Name early("early");
        EXPECT_TRUE(early.IsEmpty());
        Name byHash(Name::Hash(5));
        EXPECT_TRUE(byHash.IsEmpty());
        ASSERT_EQ(trace.Asserts().size(), 2u);
        // rfind with position 0 tests for a prefix, so whatever the message adds after its first
        // line is not compared.
        EXPECT_EQ(trace.Asserts()[0].rfind("Attempted to initialize Name 'early' using the global NameDictionary before it is ready.\n", 0), 0u);
        EXPECT_EQ(trace.Asserts()[1].rfind("hash value 5 cannot be looked up before the global before the NameDictionary is ready.\n", 0), 0u);

        NameDictionary::Create();
        ASSERT_TRUE(NameDictionary::IsReady());
        NameDictionary& dictionary = NameDictionary::Instance();
        EXPECT_EQ(VQ::Interface<NameDictionary>::Get(), &dictionary);
        // Create also interns the literals that were waiting, including this one from static
        // initialisation.
        EXPECT_EQ(s_staticLiteral.GetHash(), dictionary.CalcHash("NameTests.StaticLiteral"));

        // A second Create warns and leaves the existing dictionary in place, so references to it
        // stay valid.
        NameDictionary::Create();
        ASSERT_EQ(trace.Warnings().size(), 1u);
        EXPECT_EQ(trace.Warnings()[0],
            "NameDictionary: NameDictionary already registered! Must unregister existing instance to register another one");
        EXPECT_EQ(&NameDictionary::Instance(), &dictionary);

        {
            // The names live in a block of their own so that they are gone before Destroy; any
            // left over would be reported as a leak and raise the assert count checked below.
            Name x("x");
            EXPECT_EQ(x, Name("x"));
            EXPECT_NE(x, Name("y"));
            EXPECT_EQ(Name(x.GetHash()).GetStringView(), "x");
            EXPECT_STREQ(Name(x.GetHash()).GetCStr(), "x");
            const NameRef ref(x);
            EXPECT_TRUE(ref == x);
            EXPECT_EQ(ref.GetStringView(), "x");
            EXPECT_EQ(Name(ref), x);
            // A default reference stands for no name and so differs from an interned one.
            EXPECT_FALSE(NameRef() == x);

            Name assigned;
            assigned = std::string_view("assigned");
            EXPECT_EQ(assigned.GetStringView(), "assigned");

            // A literal given the dictionary is interned at once.
            Name literal = Name::FromStringLiteral("NameTests.Explicit", &dictionary);
            EXPECT_EQ(literal.GetHash(), dictionary.CalcHash("NameTests.Explicit"));
            Name literalCopy = literal;
            EXPECT_EQ(literalCopy, literal);
        }

        NameDictionary::Destroy();
        EXPECT_FALSE(NameDictionary::IsReady());
        EXPECT_EQ(VQ::Interface<NameDictionary>::Get(), nullptr);
        // Destroy sends the literal back to waiting: hash 0, text intact. It does not count as a
        // leak, unlike an ordinary name that is still held.
        EXPECT_EQ(s_staticLiteral.GetHash(), 0u);
        EXPECT_EQ(s_staticLiteral.GetStringView(), "NameTests.StaticLiteral");
        EXPECT_EQ(trace.Asserts().size(), 2u) << "no leaks expected";
        NameDictionary::Destroy(); // nothing to destroy

        // A second dictionary loads the waiting literal again.
        NameDictionary::Create();
        EXPECT_EQ(s_staticLiteral.GetHash(), NameDictionary::Instance().CalcHash("NameTests.StaticLiteral"));
        NameDictionary::Destroy();
        EXPECT_EQ(s_staticLiteral.GetHash(), 0u);
        EXPECT_EQ(trace.Asserts().size(), 2u);
    }

    //! The global dictionary for the life of the object at most, as an application holds it.
    struct GlobalDictionary
    {
        // Runs whichever state the calls ended in, as Destroy does nothing when there is no
        // dictionary.
        ~GlobalDictionary() { NameDictionary::Destroy(); }
    };

    // Create and Destroy of the global dictionary in every order: one dictionary or none, literals loaded exactly
    // while one exists, and names made in it resolving by their hash.
    TEST(Name, CreateAndDestroyInEveryOrderLeaveOneGlobalDictionaryOrNone)
    {
        VqTest::RecordingTrace trace;
        ASSERT_FALSE(NameDictionary::IsReady());
        VqTest::LifecycleCalls<GlobalDictionary> calls;
        // Making the object creates no dictionary; that is left to start. The object passed to the
        // other calls is unused because the dictionary is reached through static functions.
        calls.make = [] { return std::make_unique<GlobalDictionary>(); };
        calls.start = [](GlobalDictionary&)
        {
            // When a dictionary exists already, Create keeps it, so a repeated start still reports
            // success.
            NameDictionary::Create();
            return NameDictionary::IsReady();
        };
        calls.stop = [](GlobalDictionary&) { NameDictionary::Destroy(); };
        calls.state = [](GlobalDictionary&)
        {
            // Has to return before a name is made: without a dictionary that raises an assert, and
            // the test expects none at the end.
            if (!NameDictionary::IsReady())
            {
                return std::string("no dictionary, literal ") + (s_staticLiteral.GetHash() == 0 ? "waiting" : "loaded");
            }
            const Name made("NameTests.Matrix");
            // The expected wording is "a dictionary, literal loaded, names resolve". The other
            // words appear only when a literal or a lookup is out of step with the dictionary.
            return std::string("a dictionary, literal ") + (s_staticLiteral.GetHash() != 0 ? "loaded" : "waiting") + ", names " +
                (Name(made.GetHash()).GetStringView() == "NameTests.Matrix" ? "resolve" : "lost");
        };
        VqTest::RunLifecycleMatrix(calls);
        EXPECT_FALSE(NameDictionary::IsReady());
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{});
    }

    TEST(Name, UnloadedLiteralCopiesStayLiteralsAndLoadLater)
    {
        ASSERT_FALSE(NameDictionary::IsReady());
        // A copy of a waiting literal has to be loaded in its own right, not just share the hash
        // of 0 that the original has now.
        Name copy = s_staticLiteral;
        Name moved = Name::FromStringLiteral("NameTests.Moved", nullptr);
        // The move must carry over the wait for a dictionary: the target is interned by Create
        // although it was declared through another name, and the source is left empty.
        Name target = std::move(moved);
        EXPECT_TRUE(moved.IsEmpty());
        NameDictionary::Create();
        EXPECT_EQ(copy.GetHash(), NameDictionary::Instance().CalcHash("NameTests.StaticLiteral"));
        EXPECT_EQ(copy, s_staticLiteral);
        EXPECT_EQ(target.GetHash(), NameDictionary::Instance().CalcHash("NameTests.Moved"));
        NameDictionary::Destroy();
        EXPECT_EQ(copy.GetHash(), 0u);
        EXPECT_EQ(target.GetHash(), 0u);
        EXPECT_EQ(target.GetStringView(), "NameTests.Moved");
    }

    // A literal declared while the global dictionary exists (a module loaded later, a constant made at run time) is
    // interned at once: left waiting it would have hash 0 and compare equal to every other waiting literal and to the
    // empty name. It waits again once the dictionary is gone and is interned by the next one.
    TEST(Name, LiteralsDeclaredWhileTheGlobalDictionaryExistsAreInternedAtOnce)
    {
        VqTest::RecordingTrace trace;
        NameDictionary::Create();
        // Declared outside the inner block so that it lives through Destroy and the second Create,
        // which the shorter-lived literals do not.
        const Name waiting = Name::FromStringLiteral("NameTests.LateWaiting", nullptr);
        {
            const Name late = Name::FromStringLiteral("NameTests.LateA", nullptr);
            const Name other = Name::FromStringLiteral("NameTests.LateB", nullptr);
            const Name copy = late;
            struct Case
            {
                const char* m_text;
                // References, so that the checks run on the very names declared above and not on
                // further copies of them.
                const Name& m_name;
            };
            for (const Case& c : { Case{ "NameTests.LateA", late }, Case{ "NameTests.LateB", other }, Case{ "NameTests.LateA", copy } })
            {
                SCOPED_TRACE(c.m_text);
                EXPECT_EQ(c.m_name.GetHash(), NameDictionary::Instance().CalcHash(c.m_text));
                // A literal and an ordinary name of the same text must share one record, hence the
                // equal hashes and the successful lookup.
                EXPECT_EQ(c.m_name, Name(c.m_text));
                EXPECT_NE(c.m_name, Name());
                EXPECT_EQ(Name(c.m_name.GetHash()).GetStringView(), c.m_text);
            }
            EXPECT_NE(late, other);
        }
        NameDictionary::Destroy();
        EXPECT_EQ(waiting.GetHash(), 0u);
        EXPECT_EQ(waiting.GetStringView(), "NameTests.LateWaiting");
        NameDictionary::Create();
        EXPECT_EQ(waiting.GetHash(), NameDictionary::Instance().CalcHash("NameTests.LateWaiting"));
        NameDictionary::Destroy();
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{}) << "no leaks expected";
    }

    // Only within one dictionary does a hash stand for one text. Literals waiting for a dictionary all have hash 0,
    // and two dictionaries hand out their hashes independently: such names are equal only when their texts are.
    TEST(Name, NamesWithoutACommonDictionaryCompareByText)
    {
        ASSERT_FALSE(NameDictionary::IsReady());
        const Name waitingA = Name::FromStringLiteral("NameTests.WaitingA", nullptr);
        const Name waitingB = Name::FromStringLiteral("NameTests.WaitingB", nullptr);
        const Name waitingA2 = Name::FromStringLiteral("NameTests.WaitingA", nullptr);
        // A small hash range, so that different texts soon share a hash across dictionaries.
        NameDictionary first(4);
        NameDictionary second(4);
        NameDictionary third(4);
        // Names are declared after their dictionaries and so are released first; the other way
        // round each one would be a leak.
        const Name inFirst = first.MakeName("p");
        Name inSecond;
        // Tries "q0", "q1" and so on until one lands on the hash of "p". None of these texts is
        // "p", so a match gives one hash with two texts. The limit of 100 ends the search, and the
        // assert below catches a search without success.
        for (int i = 0; i < 100 && inSecond.GetHash() != inFirst.GetHash(); ++i)
        {
            inSecond = second.MakeName("q" + std::to_string(i));
        }
        ASSERT_EQ(inSecond.GetHash(), inFirst.GetHash());
        // A third dictionary is used because it is still empty: "p" gets its starting hash there,
        // while in the second one that slot is taken by now.
        const Name inThird = third.MakeName("p");
        ASSERT_EQ(inThird.GetHash(), inFirst.GetHash());
        const Name empty;
        const Name waitingCopy = waitingA;
        const Name inFirstAgain = first.MakeName("p");
        struct Case
        {
            const char* m_what;
            const Name& m_left;
            const Name& m_right;
            bool m_equal;
        };
        const Case cases[] = {
            { "two waiting literals", waitingA, waitingB, false },
            { "a waiting literal and the empty name", waitingA, empty, false },
            { "waiting literals of one text", waitingA, waitingA2, true },
            { "a waiting literal and its copy", waitingA, waitingCopy, true },
            { "two dictionaries, one hash, two texts", inFirst, inSecond, false },
            { "two dictionaries, one text", inFirst, inThird, true },
            { "one dictionary, one text", inFirst, inFirstAgain, true },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_what);
            // Comparison has to be symmetric, != has to be the exact opposite of ==, and the
            // serializer, which is given addresses, has to agree with both.
            EXPECT_EQ(c.m_left == c.m_right, c.m_equal);
            EXPECT_EQ(c.m_right == c.m_left, c.m_equal);
            EXPECT_EQ(c.m_left != c.m_right, !c.m_equal);
            EXPECT_EQ(VQ::NameSerializer().CompareValueData(&c.m_left, &c.m_right), c.m_equal);
        }
    }

    TEST(Name, LocalDictionaryDoesNotUnloadTheGlobalOnesNames)
    {
        NameDictionary::Create();
        const Name::Hash globalHash = s_staticLiteral.GetHash();
        ASSERT_NE(globalHash, 0u);
        {
            NameDictionary local;
            // Interned by the local dictionary and released before it goes. Its end must unload
            // only its own literals, so the static one keeps the hash from the global dictionary.
            Name localLiteral = Name::FromStringLiteral("NameTests.LocalLiteral", &local);
            EXPECT_NE(localLiteral.GetHash(), 0u);
        }
        EXPECT_EQ(s_staticLiteral.GetHash(), globalHash);
        NameDictionary::Destroy();
        EXPECT_EQ(s_staticLiteral.GetHash(), 0u);
    }
} // namespace
