#pragma once
// The verdict of one JSON serialization step: which task ran, how far it got
// and why, packed into one word so that sub-steps fold into their parent with
// Combine and the top-level code summarises the whole tree. Result passes a
// step's code through the caller's issue callback, which may tighten or loosen it.

#include <VqCore/base.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/osstring.h>
#include <VqCore/std/string/string.h>

namespace VQ::JsonSerializationResult
{
    enum class Tasks : u8
    {
        RetrieveInfo = 1,
        CreateDefault = 2,
        Convert = 3,
        Clear = 4,
        ReadField = 5,
        WriteValue = 6,
        Merge = 7,
        CreatePatch = 8,
        Import = 9,
    };

    enum class Processing : u8
    {
        Completed = 1,
        Altered = 2,
        PartialAlter = 3,
        Halted = 4,
    };

    //! Ordered from best to worst; Combine relies on the numeric order.
    enum class Outcomes : u16
    {
        Success = 1,
        Skipped = 2,
        PartialSkip = 3,
        DefaultsUsed = 4,
        PartialDefaults = 5,
        Unavailable = 6,
        Unsupported = 7,
        TypeMismatch = 8,
        TestFailed = 9,
        Missing = 10,
        Invalid = 11,
        Unknown = 12,
        Catastrophic = 13,
    };

    class Result;

    //! Bits 0-7 task, 8-15 processing, 16-31 outcome; a field of 0 is not set.
    class ResultCode
    {
    public:
        explicit ResultCode(Tasks task);
        explicit ResultCode(u32 code);
        ResultCode(Tasks task, Outcomes outcome);

        Tasks GetTask() const;
        Processing GetProcessing() const;
        Outcomes GetOutcome() const;
        bool HasDoneWork() const;

        static ResultCode Combine(ResultCode lhs, ResultCode rhs);
        ResultCode& Combine(ResultCode other);
        ResultCode& Combine(const Result& other);

        void AppendToString(VQStd::string& output, VQStd::string_view path) const;
        void AppendToString(OSString& output, VQStd::string_view path) const;
        VQStd::string ToString(VQStd::string_view path) const;
        OSString ToOSString(VQStd::string_view path) const;

        u32 GetRaw() const { return m_code; }

    private:
        u32 StoredTask() const { return m_code & 0xFFu; }
        u32 StoredProcessing() const { return (m_code >> 8) & 0xFFu; }
        u32 StoredOutcome() const { return m_code >> 16; }

        u32 m_code;
    };

    //! (message, code, element path) -> the code to go on with.
    using JsonIssueCallback = VQStd::function<ResultCode(VQStd::string_view, ResultCode, VQStd::string_view)>;

    class Result
    {
    public:
        Result(const JsonIssueCallback& callback, VQStd::string_view message, ResultCode result, VQStd::string_view path);
        Result(const JsonIssueCallback& callback, VQStd::string_view message, Tasks task, Outcomes outcome, VQStd::string_view path);

        ResultCode GetResultCode() const { return m_result; }
        operator ResultCode() const { return m_result; }

    private:
        ResultCode m_result;
    };
} // namespace VQ::JsonSerializationResult
