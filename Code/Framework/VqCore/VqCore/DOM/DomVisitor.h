#pragma once
// The consumer side of a document call stream: one call per scalar, a start
// and an end call around every container, in document order. The base class
// answers every call: scalars succeed without effect and capability-bound
// calls succeed or fail by the flags the visitor declares, so that a consumer
// overrides only what it handles. Producers stop at the first failure.

#include <VqCore/DOM/DomValue.h>
#include <VqCore/Outcome/Outcome.h>
#include <VqCore/base.h>
#include <VqCore/std/string/string.h>

namespace VQ::Dom
{
    //! How long text handed with a call stays valid.
    enum class Lifetime : int
    {
        Persistent = 0, //!< the receiver may keep a view
        Temporary = 1, //!< valid only during the call; copy to keep
    };

    enum class VisitorFlags : u16
    {
        Null = 0,
        SupportsRawValues = 0x02,
        SupportsRawKeys = 0x04,
        SupportsObjects = 0x08,
        SupportsArrays = 0x10,
        //! Shares the array bit: a visitor that declares arrays passes the node tests too.
        SupportsNodes = 0x10,
        SupportsOpaqueValues = 0x20,
    };

    constexpr VisitorFlags operator|(VisitorFlags lhs, VisitorFlags rhs)
    {
        return static_cast<VisitorFlags>(static_cast<u16>(lhs) | static_cast<u16>(rhs));
    }
    constexpr VisitorFlags operator&(VisitorFlags lhs, VisitorFlags rhs)
    {
        return static_cast<VisitorFlags>(static_cast<u16>(lhs) & static_cast<u16>(rhs));
    }

    enum class VisitorErrorCode : u32
    {
        UnsupportedOperation = 0,
        InvalidData = 1,
        InternalError = 2,
    };

    class VisitorError
    {
    public:
        explicit VisitorError(VisitorErrorCode code);
        VisitorError(VisitorErrorCode code, VQStd::string additionalInfo);

        VisitorErrorCode GetCode() const { return m_code; }
        const VQStd::string& GetAdditionalInfo() const { return m_additionalInfo; }

        static const char* CodeToString(VisitorErrorCode code);
        //! "VisitorError: <code text>. <info>." or, without info, "VisitorError: <code text>."
        VQStd::string FormatVisitorErrorMessage() const;

    private:
        VisitorErrorCode m_code;
        VQStd::string m_additionalInfo;
    };

    class Visitor
    {
    public:
        using Result = VQ::Outcome<void, VisitorError>;

        virtual ~Visitor() = default;

        //! The base declares raw keys, objects and arrays (and so nodes).
        virtual VisitorFlags GetVisitorFlags() const;

        virtual Result Null();
        virtual Result Bool(bool value);
        virtual Result Int64(int64_t value);
        virtual Result Uint64(uint64_t value);
        virtual Result Double(double value);
        virtual Result String(VQStd::string_view value, Lifetime lifetime);
        virtual Result RefCountedString(SharedStringType value, Lifetime lifetime);
        virtual Result OpaqueValue(OpaqueType& value);
        virtual Result RawValue(VQStd::string_view value, Lifetime lifetime);
        virtual Result StartObject();
        virtual Result EndObject(u64 attributeCount);
        virtual Result Key(VQ::Name key);
        virtual Result RawKey(VQStd::string_view key, Lifetime lifetime);
        virtual Result StartArray();
        virtual Result EndArray(u64 elementCount);
        virtual Result StartNode(VQ::Name name);
        virtual Result RawStartNode(VQStd::string_view name, Lifetime lifetime);
        virtual Result EndNode(u64 attributeCount, u64 elementCount);

        bool SupportsRawValues() const;
        bool SupportsRawKeys() const;
        bool SupportsObjects() const;
        bool SupportsArrays() const;
        bool SupportsNodes() const;
        bool SupportsOpaqueValues() const;

        static Result VisitorSuccess();
        static Result VisitorFailure(VisitorErrorCode code);
        static Result VisitorFailure(VisitorErrorCode code, VQStd::string additionalInfo);
        static Result VisitorFailure(VisitorError error);

    private:
        bool Has(VisitorFlags flag) const;
    };
} // namespace VQ::Dom
