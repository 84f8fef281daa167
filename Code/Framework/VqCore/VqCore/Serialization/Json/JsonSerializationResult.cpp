/*
 * Packs the task, processing and outcome of a step into one 32-bit word, merges such words and
 * turns them into an English sentence. A code built from a task and an outcome derives its
 * processing from the outcome, so the two agree from the start. Combine takes the larger of two
 * words as the verdict and turns certain mixed pairs into a partial value. Result runs a code
 * through the issue callback and keeps what the callback returns.
 */
#include <VqCore/Serialization/Json/JsonSerializationResult.h>

#include <VqCore/Debug/Report.h>

namespace VQ::JsonSerializationResult
{
    namespace
    {
        // The outcome is shifted but not masked, since it fills the upper half of the word.
        // WriteValue (6), Completed (1) and Success (1) give 0x00010106.
        constexpr u32 Pack(u32 task, u32 processing, u32 outcome)
        {
            return (task & 0xFFu) | ((processing & 0xFFu) << 8) | (outcome << 16);
        }

        // The ranges rest on the numeric order of Outcomes: 1 to 5 completed, 6 and 7 altered, the
        // rest halted. A new outcome placed in the middle of the enum would shift them.
        u32 ProcessingFor(Outcomes outcome)
        {
            const u32 value = static_cast<u32>(outcome);
            if (value >= 1 && value <= 5)
            {
                return static_cast<u32>(Processing::Completed);
            }
            if (value == 6 || value == 7)
            {
                return static_cast<u32>(Processing::Altered);
            }
            // TypeMismatch and everything above it ends here, and so does an outcome of 0.
            return static_cast<u32>(Processing::Halted);
        }

        // Each phrase ends in a space because AppendSentence joins the pieces without separators.
        const char* TaskText(Tasks task)
        {
            switch (task)
            {
            case Tasks::RetrieveInfo: return "a retrieve info operation ";
            case Tasks::CreateDefault: return "a create default operation ";
            case Tasks::Convert: return "a convert operation ";
            case Tasks::ReadField: return "a read field operation ";
            case Tasks::WriteValue: return "a write value operation ";
            case Tasks::Merge: return "a merge operation ";
            case Tasks::CreatePatch: return "a create patch operation ";
            case Tasks::Import: return "an import operation ";
            default: return "an unknown operation ";
            }
        }

        const char* ProcessingText(Processing processing)
        {
            // An unset field doesn't reach the default case from AppendSentence, as GetProcessing
            // reads 0 as Completed.
            switch (processing)
            {
            case Processing::Completed: return "has completed ";
            case Processing::Altered: return "has taken an alternative approach for ";
            case Processing::PartialAlter: return "has taken a partially alternative approach for ";
            case Processing::Halted: return "has halted during ";
            default: return "has unknown processing status for ";
            }
        }

        const char* OutcomeText(Outcomes outcome)
        {
            switch (outcome)
            {
            case Outcomes::Success: return "which resulted in success";
            case Outcomes::Skipped: return "because a field or value was skipped";
            case Outcomes::PartialSkip: return "because one or more fields or values were skipped";
            case Outcomes::DefaultsUsed: return "by using only default values";
            case Outcomes::PartialDefaults: return "by using one or more default values";
            case Outcomes::Unavailable: return "because the target was unavailable";
            case Outcomes::Unsupported: return "because the action was unsupported";
            case Outcomes::TypeMismatch: return "because the source and target are unrelated types";
            case Outcomes::TestFailed: return "because a test against a value failed";
            case Outcomes::Missing: return "because a required field or value was missing";
            case Outcomes::Invalid: return "because a field or element has an invalid value";
            case Outcomes::Unknown: return "because information was missing";
            case Outcomes::Catastrophic: return "because a catastrophic issue was encountered";
            default: return "";
            }
        }

        // Matches in either order, which keeps Combine independent of which side holds which
        // value.
        bool IsPair(u32 a, u32 b, u32 first, u32 second)
        {
            return (a == first && b == second) || (a == second && b == first);
        }
    } // namespace

    // With processing and outcome left at 0, the code is a neutral start for Combine: a code that
    // has an outcome forms a larger word and takes over.
    ResultCode::ResultCode(Tasks task)
        : m_code(Pack(static_cast<u32>(task), 0, 0))
    {
    }

    // Takes the word unchecked; Combine uses it to rebuild a code from its merged fields.
    ResultCode::ResultCode(u32 code)
        : m_code(code)
    {
    }

    ResultCode::ResultCode(Tasks task, Outcomes outcome)
        : m_code(Pack(static_cast<u32>(task), ProcessingFor(outcome), static_cast<u32>(outcome)))
    {
    }

    Tasks ResultCode::GetTask() const
    {
        return static_cast<Tasks>(StoredTask());
    }

    Processing ResultCode::GetProcessing() const
    {
        const u32 processing = StoredProcessing();
        // Unset processing reads as Completed, so a code into which nothing was merged doesn't
        // look like a failure.
        return processing == 0 ? Processing::Completed : static_cast<Processing>(processing);
    }

    Outcomes ResultCode::GetOutcome() const
    {
        const u32 outcome = StoredOutcome();
        // An unset outcome reads as DefaultsUsed: where no step wrote anything, nothing differed
        // from the defaults. HasDoneWork tells the two apart.
        return outcome == 0 ? Outcomes::DefaultsUsed : static_cast<Outcomes>(outcome);
    }

    bool ResultCode::HasDoneWork() const
    {
        // Tests the stored bits, because GetOutcome hides the 0.
        return StoredOutcome() != 0;
    }

    // Success (0x00010106) merged with DefaultsUsed (0x00040106), both from WriteValue, gives
    // PartialDefaults (0x00050106). Other outcome pairs keep the larger value, so Skipped with
    // DefaultsUsed stays DefaultsUsed.
    ResultCode ResultCode::Combine(ResultCode lhs, ResultCode rhs)
    {
        // The whole word orders by outcome, then processing, then task, so the larger word is the worse verdict.
        const ResultCode& worse = lhs.m_code >= rhs.m_code ? lhs : rhs;
        u32 task = worse.StoredTask();
        u32 processing = worse.StoredProcessing();
        u32 outcome = worse.StoredOutcome();

        const u32 lo = lhs.StoredOutcome();
        const u32 ro = rhs.StoredOutcome();
        // Neither value holds for the whole once one part was written and another left at its
        // default. The partial value is larger than both, so a later Success can't lower it again.
        if (IsPair(lo, ro, static_cast<u32>(Outcomes::Success), static_cast<u32>(Outcomes::DefaultsUsed)))
        {
            outcome = static_cast<u32>(Outcomes::PartialDefaults);
        }
        else if (IsPair(lo, ro, static_cast<u32>(Outcomes::Success), static_cast<u32>(Outcomes::Skipped)))
        {
            outcome = static_cast<u32>(Outcomes::PartialSkip);
        }

        // Compares stored fields, so unset processing doesn't count as Completed. Success with
        // Unsupported keeps outcome Unsupported but becomes PartialAlter.
        if (IsPair(lhs.StoredProcessing(), rhs.StoredProcessing(), static_cast<u32>(Processing::Completed),
                   static_cast<u32>(Processing::Altered)))
        {
            processing = static_cast<u32>(Processing::PartialAlter);
        }
        return ResultCode(Pack(task, processing, outcome));
    }

    ResultCode& ResultCode::Combine(ResultCode other)
    {
        *this = Combine(*this, other);
        return *this;
    }

    // Folds in the code the issue callback settled on, which may differ from the one reported.
    ResultCode& ResultCode::Combine(const Result& other)
    {
        return Combine(other.GetResultCode());
    }

    namespace
    {
        //! Both string types get the same sentence, piece by piece.
        template<class StringType>
        void AppendSentence(StringType& output, ResultCode code, VQStd::string_view path)
        {
            // No task has the value 0, so this marks a code made from a raw word without a task.
            if (code.GetTask() == Tasks{})
            {
                output.append("The result code wasn't initialized");
                return;
            }
            output.append("The operation ");
            output.append(ProcessingText(code.GetProcessing()));
            output.append(TaskText(code.GetTask()));
            // WriteValue with Success at path "/a" reads: The operation has completed a write
            // value operation for '/a' which resulted in success.
            if (!path.empty())
            {
                output.append("for '");
                // Passes the length along because a string_view need not end in a null character.
                output.append(path.data(), path.size());
                output.append("' ");
            }
            output.append(OutcomeText(code.GetOutcome()));
        }
    } // namespace

    void ResultCode::AppendToString(VQStd::string& output, VQStd::string_view path) const
    {
        AppendSentence(output, *this, path);
    }

    void ResultCode::AppendToString(OSString& output, VQStd::string_view path) const
    {
        AppendSentence(output, *this, path);
    }

    VQStd::string ResultCode::ToString(VQStd::string_view path) const
    {
        VQStd::string result;
        AppendToString(result, path);
        return result;
    }

    OSString ResultCode::ToOSString(VQStd::string_view path) const
    {
        OSString result;
        AppendToString(result, path);
        return result;
    }

    Result::Result(const JsonIssueCallback& callback, VQStd::string_view message, ResultCode result, VQStd::string_view path)
        : m_result(result)
    {
        // An empty callback asserts, and the code keeps the value it was given in the initializer
        // list.
        if (!callback)
        {
            VQ_Assert(false, "Bad function call!");
            return;
        }
        // The callback has the last word, so callers should go on with this Result and not with
        // the code they passed in.
        m_result = callback(message, result, path);
    }

    // The processing is derived from the outcome before the callback sees the code.
    Result::Result(const JsonIssueCallback& callback, VQStd::string_view message, Tasks task, Outcomes outcome, VQStd::string_view path)
        : Result(callback, message, ResultCode(task, outcome), path)
    {
    }
} // namespace VQ::JsonSerializationResult
