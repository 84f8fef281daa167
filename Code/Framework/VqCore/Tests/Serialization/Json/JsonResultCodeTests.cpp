/*
 * Pins down how JSON steps report what they did and where they did it. A ResultCode packs a task,
 * a processing state and an outcome into one number; codes are folded with Combine, spelled out as
 * sentences, and handed to an issue callback whose answer takes the place of the code it was
 * given. The StackedString tests cover the paths that name an element, which Push and Pop grow and
 * shrink one piece at a time, with a different separator and root text in each form. No test
 * relies on another having run.
 */
#include <VqCore/Serialization/Json/JsonSerialization.h>
#include <VqCore/Serialization/Json/JsonSerializationResult.h>
#include <VqCore/Serialization/Json/StackedString.h>

#include <Tests/Common/RecordingTrace.h>

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace
{
    using namespace VQ::JsonSerializationResult;

    // A code built from a task alone reads as DefaultsUsed and Completed, yet HasDoneWork tells it
    // apart from real work. That makes it a neutral start for folding: see the WriteValue row in
    // CombineRules.
    TEST(JsonResultCode, TaskAloneHasDoneNoWork)
    {
        const ResultCode code(Tasks::ReadField);
        EXPECT_FALSE(code.HasDoneWork());
        EXPECT_EQ(Outcomes::DefaultsUsed, code.GetOutcome());
        EXPECT_EQ(Processing::Completed, code.GetProcessing());
        EXPECT_EQ(Tasks::ReadField, code.GetTask());
    }

    // The processing state is not passed in but derived from the outcome. Outcome 5 still counts
    // as Completed, 6 and 7 as Altered, and 8 upwards as Halted; 0 is Halted as well, so an unset
    // outcome can't pass for a finished step.
    TEST(JsonResultCode, OutcomeChoosesProcessing)
    {
        struct Case { VQ::u16 outcome; Processing processing; };
        const Case cases[] = {{0, Processing::Halted}, {1, Processing::Completed}, {5, Processing::Completed}, {6, Processing::Altered},
                              {7, Processing::Altered}, {8, Processing::Halted}, {13, Processing::Halted}, {20, Processing::Halted}};
        for (const Case& c : cases)
        {
            const ResultCode code(Tasks::Convert, static_cast<Outcomes>(c.outcome));
            // The processing state sits in bits 8 to 15 and the outcome in the bits from 16 up, so
            // code that stores or compares raw values depends on this layout.
            EXPECT_EQ(static_cast<VQ::u32>(c.processing), (code.GetRaw() >> 8) & 0xFF) << c.outcome;
            EXPECT_EQ(static_cast<VQ::u32>(c.outcome), code.GetRaw() >> 16);
            EXPECT_EQ(Tasks::Convert, code.GetTask());
        }
    }

    TEST(JsonResultCode, CombineRules)
    {
        struct Case { ResultCode lhs; ResultCode rhs; Tasks task; Processing processing; Outcomes outcome; };
        // Success mixed with DefaultsUsed gives PartialDefaults in either order, and an alteration
        // after a success gives PartialAlter while the outcome stays Unsupported. The WriteValue
        // code has done no work, so it gives way entirely: the result is a plain ReadField Success
        // and not PartialDefaults. Where both sides did work under different tasks, the last row
        // ends with the right side's Import.
        const Case cases[] = {
            {ResultCode(Tasks::ReadField, Outcomes::Success), ResultCode(Tasks::ReadField, Outcomes::DefaultsUsed), Tasks::ReadField,
             Processing::Completed, Outcomes::PartialDefaults},
            {ResultCode(Tasks::ReadField, Outcomes::DefaultsUsed), ResultCode(Tasks::ReadField, Outcomes::Success), Tasks::ReadField,
             Processing::Completed, Outcomes::PartialDefaults},
            {ResultCode(Tasks::ReadField, Outcomes::Skipped), ResultCode(Tasks::ReadField, Outcomes::Success), Tasks::ReadField,
             Processing::Completed, Outcomes::PartialSkip},
            {ResultCode(Tasks::ReadField, Outcomes::Success), ResultCode(Tasks::ReadField, Outcomes::Unsupported), Tasks::ReadField,
             Processing::PartialAlter, Outcomes::Unsupported},
            {ResultCode(Tasks::ReadField, Outcomes::Success), ResultCode(Tasks::ReadField, Outcomes::Catastrophic), Tasks::ReadField,
             Processing::Halted, Outcomes::Catastrophic},
            {ResultCode(Tasks::WriteValue), ResultCode(Tasks::ReadField, Outcomes::Success), Tasks::ReadField, Processing::Completed,
             Outcomes::Success},
            {ResultCode(Tasks::Merge, Outcomes::Success), ResultCode(Tasks::Import, Outcomes::Success), Tasks::Import, Processing::Completed,
             Outcomes::Success},
        };
        for (const Case& c : cases)
        {
            const ResultCode combined = ResultCode::Combine(c.lhs, c.rhs);
            EXPECT_EQ(c.task, combined.GetTask());
            EXPECT_EQ(c.processing, combined.GetProcessing());
            EXPECT_EQ(c.outcome, combined.GetOutcome());
            // The member form folds into the object itself and returns the result, so both the
            // returned code and the changed object must equal what the static form gives.
            ResultCode member = c.lhs;
            EXPECT_EQ(combined.GetRaw(), member.Combine(c.rhs).GetRaw());
            EXPECT_EQ(combined.GetRaw(), member.GetRaw());
        }
    }

    // Four ways lead to the same sentence: two return a new string and two append to one that
    // already holds text, which has to stay in front.
    TEST(JsonResultCode, Sentences)
    {
        struct Case { ResultCode code; const char* path; const char* text; };
        // A raw zero gives the fixed "wasn't initialized" text, with or without a path. 0x000E0409
        // splits into outcome 14, processing 4 and task 9: the sentence says halted and import,
        // but outcome 14 adds no closing words, so it ends on the blank after the path. 0x00010709
        // has processing 7, which is spelled out as unknown while task and outcome still read
        // normally.
        const Case cases[] = {
            {ResultCode(Tasks::ReadField, Outcomes::Success), "/Name",
             "The operation has completed a read field operation for '/Name' which resulted in success"},
            {ResultCode(VQ::u32(0)), "/Name", "The result code wasn't initialized"},
            {ResultCode(VQ::u32(0)), "", "The result code wasn't initialized"},
            {ResultCode(Tasks::Clear, Outcomes::Unsupported), "",
             "The operation has taken an alternative approach for an unknown operation because the action was unsupported"},
            {ResultCode(Tasks::Import), "", "The operation has completed an import operation by using only default values"},
            {ResultCode(VQ::u32(0x000E0409)), "a", "The operation has halted during an import operation for 'a' "},
            {ResultCode(VQ::u32(0x00010709)), "", "The operation has unknown processing status for an import operation which resulted in success"},
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(c.text, c.code.ToString(c.path));
            VQStd::string existing = "prefix:";
            c.code.AppendToString(existing, c.path);
            EXPECT_EQ(std::string("prefix:") + c.text, existing);
            EXPECT_STREQ(c.text, c.code.ToOSString(c.path).c_str());
            VQ::OSString existingOS = "prefix:";
            c.code.AppendToString(existingOS, c.path);
            EXPECT_EQ(std::string("prefix:") + c.text, existingOS.c_str());
        }
    }

    TEST(JsonResultCode, OSStringSentenceLivesOnTheOSAllocator)
    {
        // The allocator is shared by the whole process, so the test compares against the count
        // taken beforehand and not against zero.
        VQ::OSAllocator& os = VQ::AllocatorInstance<VQ::OSAllocator>::Get();
        const auto before = os.NumAllocatedBytes();
        {
            // The inner block ends the string's life before the last check; without it the bytes
            // would still be in use there. The long path keeps the sentence well beyond a short
            // string, so that it needs memory from the allocator.
            const VQ::OSString text = ResultCode(Tasks::ReadField, Outcomes::Success).ToOSString("/A/rather/long/element/path");
            EXPECT_GT(os.NumAllocatedBytes(), before);
            EXPECT_NE(nullptr, std::strstr(text.c_str(), "for '/A/rather/long/element/path' "));
        }
        EXPECT_EQ(before, os.NumAllocatedBytes());
    }

    TEST(JsonResultCode, ResultKeepsCallbackAnswer)
    {
        std::string seen;
        // The callback runs while Result is being constructed, which is why seen is already filled
        // on the line after it.
        const JsonIssueCallback soften = [&seen](VQStd::string_view message, ResultCode code, VQStd::string_view path)
        {
            seen = std::string(message) + "|" + std::string(path) + "|" + std::to_string(code.GetRaw());
            return ResultCode(Tasks::ReadField, Outcomes::Skipped);
        };
        const Result result(soften, "msg", Tasks::ReadField, Outcomes::Invalid, "/x");
        EXPECT_EQ("msg|/x|" + std::to_string(ResultCode(Tasks::ReadField, Outcomes::Invalid).GetRaw()), seen);
        EXPECT_EQ(Outcomes::Skipped, result.GetResultCode().GetOutcome());
        // folded has done no work yet, so it takes over the callback's Skipped as it is; after an
        // earlier Success the same step would give PartialSkip.
        ResultCode folded(Tasks::ReadField);
        folded.Combine(result);
        EXPECT_EQ(Outcomes::Skipped, folded.GetOutcome());
    }

    // The default reporter hands back the code it was given in both cases. For a completed step it
    // leaves the scratch string alone and stays silent; for an altered one it warns with the
    // message, then the code's sentence and a full stop, and leaves the scratch string empty.
    TEST(JsonResultCode, DefaultReporterWarnsOnlyForUncompletedSteps)
    {
        VqTest::RecordingTrace trace;
        VQStd::string scratch = "kept";
        const ResultCode completed(Tasks::ReadField, Outcomes::Success);
        EXPECT_EQ(completed.GetRaw(), VQ::JsonSerialization::DefaultIssueReporter(scratch, "fine", completed, "/Name").GetRaw());
        EXPECT_EQ("kept", scratch);
        EXPECT_TRUE(trace.Warnings().empty());

        scratch.clear();
        const ResultCode altered(Tasks::ReadField, Outcomes::Unsupported);
        EXPECT_EQ(altered.GetRaw(), VQ::JsonSerialization::DefaultIssueReporter(scratch, "Not here.", altered, "/Name").GetRaw());
        const std::vector<std::string> warnings = trace.Warnings();
        ASSERT_EQ(1u, warnings.size());
        EXPECT_EQ("JSON Serialization: Not here.\n    Reason: The operation has taken an alternative approach for a read field operation for "
                  "'/Name' because the action was unsupported.",
                  warnings[0]);
        EXPECT_TRUE(scratch.empty());
    }

    TEST(StackedString, Forms)
    {
        using Format = VQ::StackedString::Format;
        // A JSON pointer starts each piece with a slash, so a slash inside a name is written as ~1
        // and a tilde as ~0. "b/c" therefore goes in as "/b~1c" and one Pop takes it off whole.
        // The root is the empty string.
        VQ::StackedString pointer(Format::JsonPointer);
        EXPECT_TRUE(pointer.Get().empty());
        pointer.Push("a");
        pointer.Push("b/c");
        pointer.Push(size_t(3));
        EXPECT_EQ("/a/b~1c/3", pointer.Get());
        pointer.Pop();
        EXPECT_EQ("/a/b~1c", pointer.Get());
        pointer.Pop();
        pointer.Pop();
        EXPECT_TRUE(pointer.Get().empty());
        pointer.Push("~x");
        EXPECT_EQ("/~0x", pointer.Get());

        // The first piece replaces the root text and gets no separator before it; Reset brings the
        // root text back however many pieces were pushed.
        VQ::StackedString dotted(Format::DotSeparated);
        EXPECT_EQ("<root>", dotted.Get());
        dotted.Push("Root");
        dotted.Push("Child");
        dotted.Push(size_t(0));
        EXPECT_EQ("Root.Child.0", VQStd::string_view(dotted));
        dotted.Reset();
        EXPECT_EQ("<root>", dotted.Get());

        VQ::StackedString spaced(Format::SpaceSeparated);
        EXPECT_EQ("<>", spaced.Get());
        spaced.Push("a");
        spaced.Push("b");
        EXPECT_EQ("a b", spaced.Get());
    }

    // Every index a size_t holds names its own element, the largest as much as the small ones.
    TEST(StackedString, IndicesKeepAllTheirDigits)
    {
        // The first two values stand on either side of the step from 15 to 16 digits, and the
        // largest has 20 where size_t is 64 bits wide. Push and ScopedStackedString are both
        // checked, as each takes an index.
        for (const size_t index : {size_t(999'999'999'999'999), size_t(1'000'000'000'000'000), std::numeric_limits<size_t>::max()})
        {
            VQ::StackedString path(VQ::StackedString::Format::JsonPointer);
            path.Push(index);
            EXPECT_EQ("/" + std::to_string(index), path.Get());
            VQ::StackedString dotted(VQ::StackedString::Format::DotSeparated);
            VQ::ScopedStackedString scope(dotted, index);
            EXPECT_EQ(std::to_string(index), dotted.Get());
        }
    }

    TEST(StackedString, EmptyPiecesAndUnmatchedPops)
    {
        VQ::StackedString path(VQ::StackedString::Format::JsonPointer);
        // A Pop with nothing pushed leaves the path at its root.
        path.Pop();
        EXPECT_TRUE(path.Get().empty());
        path.Push("a");
        // The member named "" is a place of its own: "/a/" names it, "/a" its parent.
        path.Push("");
        EXPECT_EQ("/a/", path.Get());
        path.Pop();
        EXPECT_EQ("/a", path.Get());
        // The other forms have no text for an empty piece and leave the path as it was.
        for (const VQ::StackedString::Format format : {VQ::StackedString::Format::DotSeparated, VQ::StackedString::Format::SpaceSeparated})
        {
            VQ::StackedString other(format);
            other.Push("a");
            other.Push("");
            EXPECT_EQ("a", other.Get());
            // Two Pops answer the two Pushes, the empty one included, and end at the root text,
            // which starts with '<' in both forms.
            other.Pop();
            other.Pop();
            EXPECT_TRUE(other.Get().front() == '<');
        }
        // The scopes are destroyed in reverse order, so "k" is popped before the index. Round 1
        // sees "/a/1/k", and each round must leave "/a" behind or the next one would build on
        // leftovers.
        for (size_t i = 0; i < 3; ++i)
        {
            VQ::ScopedStackedString scope(path, i);
            VQ::ScopedStackedString inner(path, "k");
            EXPECT_EQ("/a/" + std::to_string(i) + "/k", path.Get());
        }
        EXPECT_EQ("/a", path.Get());
    }
} // namespace
