/*
 * Supplies the default answer to every visitor call, along with the error type that failures
 * carry. Container, key, raw and opaque calls are tested against the flags from GetVisitorFlags,
 * which is virtual, so a derived class changes those answers by overriding that one method. The
 * shared-string and raw-name calls convert their argument and pass it to the matching plain
 * virtual call, so an override of the plain one receives both forms.
 */
#include <VqCore/DOM/DomVisitor.h>

#include <VqCore/Debug/Report.h>

namespace VQ::Dom
{
    VisitorError::VisitorError(VisitorErrorCode code)
        : m_code(code)
    {
    }

    VisitorError::VisitorError(VisitorErrorCode code, VQStd::string additionalInfo)
        : m_code(code)
        , m_additionalInfo(std::move(additionalInfo))
    {
    }

    // Returns string literals, so the pointer stays valid and must not be freed. The default
    // branch catches numbers cast to the enum that match no enumerator.
    const char* VisitorError::CodeToString(VisitorErrorCode code)
    {
        switch (code)
        {
        case VisitorErrorCode::UnsupportedOperation:
            return "operation not supported";
        case VisitorErrorCode::InvalidData:
            return "invalid data specified";
        case VisitorErrorCode::InternalError:
            return "internal error";
        default:
            return "unknown error";
        }
    }

    // InvalidData with the info "bad key" gives "VisitorError: invalid data specified. bad key."
    // The closing period is added whatever the info ends with, so info text should come without
    // one.
    VQStd::string VisitorError::FormatVisitorErrorMessage() const
    {
        VQStd::string message("VisitorError: ");
        message.append(CodeToString(m_code));
        message.append(".");
        if (!m_additionalInfo.empty())
        {
            message.append(" ");
            message.append(m_additionalInfo.data(), m_additionalInfo.size());
            message.append(".");
        }
        return message;
    }

    // The three bits combine to 0x1C, which leaves raw values (0x02) and opaque values (0x20)
    // refused by default.
    VisitorFlags Visitor::GetVisitorFlags() const
    {
        return VisitorFlags::SupportsRawKeys | VisitorFlags::SupportsObjects | VisitorFlags::SupportsArrays;
    }

    // True when at least one bit of the flag is declared, so Null always gives false, and a
    // combination of flags passes even if only one of them is declared.
    bool Visitor::Has(VisitorFlags flag) const
    {
        return (GetVisitorFlags() & flag) != VisitorFlags::Null;
    }

    bool Visitor::SupportsRawValues() const { return Has(VisitorFlags::SupportsRawValues); }
    bool Visitor::SupportsRawKeys() const { return Has(VisitorFlags::SupportsRawKeys); }
    bool Visitor::SupportsObjects() const { return Has(VisitorFlags::SupportsObjects); }
    bool Visitor::SupportsArrays() const { return Has(VisitorFlags::SupportsArrays); }
    // Gives the same answer as SupportsArrays, since both flags are 0x10; neither can be declared
    // without the other.
    bool Visitor::SupportsNodes() const { return Has(VisitorFlags::SupportsNodes); }
    bool Visitor::SupportsOpaqueValues() const { return Has(VisitorFlags::SupportsOpaqueValues); }

    Visitor::Result Visitor::VisitorSuccess() { return Result::Success(); }
    Visitor::Result Visitor::VisitorFailure(VisitorErrorCode code) { return Result::Failure(VisitorError(code)); }
    Visitor::Result Visitor::VisitorFailure(VisitorErrorCode code, VQStd::string additionalInfo)
    {
        return Result::Failure(VisitorError(code, std::move(additionalInfo)));
    }
    Visitor::Result Visitor::VisitorFailure(VisitorError error) { return Result::Failure(std::move(error)); }

    // The scalar defaults don't look at the flags, so a visitor that leaves one out ignores such
    // values instead of refusing them.
    Visitor::Result Visitor::Null() { return VisitorSuccess(); }
    Visitor::Result Visitor::Bool(bool) { return VisitorSuccess(); }
    Visitor::Result Visitor::Int64(int64_t) { return VisitorSuccess(); }
    Visitor::Result Visitor::Uint64(uint64_t) { return VisitorSuccess(); }
    Visitor::Result Visitor::Double(double) { return VisitorSuccess(); }
    Visitor::Result Visitor::String(VQStd::string_view, Lifetime) { return VisitorSuccess(); }

    // Forwards to String with the caller's lifetime, so a visitor that overrides only String still
    // receives shared text.
    Visitor::Result Visitor::RefCountedString(SharedStringType value, Lifetime lifetime)
    {
        // Has to be tested before the view is built, which dereferences the pointer.
        if (!value)
        {
            VQ_Assert(false, "Pointer is NULL, you can't dereference!");
            return VisitorFailure(VisitorErrorCode::InvalidData, "Shared string without a buffer");
        }
        return String(VQStd::string_view(value->data(), value->size()), lifetime);
    }

    // Refused unless the derived class declares the opaque bit, as the base flags lack it.
    Visitor::Result Visitor::OpaqueValue(OpaqueType&)
    {
        return SupportsOpaqueValues()
            ? VisitorSuccess()
            : VisitorFailure(VisitorErrorCode::UnsupportedOperation, "Opaque values are not supported by this visitor");
    }

    Visitor::Result Visitor::RawValue(VQStd::string_view, Lifetime)
    {
        return SupportsRawValues() ? VisitorSuccess()
                                   : VisitorFailure(VisitorErrorCode::UnsupportedOperation, "Raw values are not supported by this visitor");
    }

    // Start and end calls make the same test, so a visitor relying on both defaults accepts or
    // refuses the pair alike.
    Visitor::Result Visitor::StartObject()
    {
        return SupportsObjects() ? VisitorSuccess()
                                 : VisitorFailure(VisitorErrorCode::UnsupportedOperation, "Objects are not supported by this visitor");
    }

    // The count is ignored here; checking it against what was received is up to the derived class.
    Visitor::Result Visitor::EndObject(u64)
    {
        return SupportsObjects() ? VisitorSuccess()
                                 : VisitorFailure(VisitorErrorCode::UnsupportedOperation, "Objects are not supported by this visitor");
    }

    // Keys belong to objects and to node attributes, so either flag is enough. As nodes share the
    // array bit, a visitor that declares only arrays accepts keys too.
    Visitor::Result Visitor::Key(VQ::Name)
    {
        return SupportsObjects() || SupportsNodes()
            ? VisitorSuccess()
            : VisitorFailure(VisitorErrorCode::UnsupportedOperation, "Keys are not supported by this visitor");
    }

    // Two tests apply: the raw-key flag here, then whatever Key demands. Declaring raw keys
    // without objects or nodes still fails, with the message from Key.
    Visitor::Result Visitor::RawKey(VQStd::string_view key, Lifetime)
    {
        if (!SupportsRawKeys())
        {
            return VisitorFailure(VisitorErrorCode::UnsupportedOperation, "Raw keys are not supported by this visitor");
        }
        return Key(VQ::Name(key));
    }

    Visitor::Result Visitor::StartArray()
    {
        return SupportsArrays() ? VisitorSuccess()
                                : VisitorFailure(VisitorErrorCode::UnsupportedOperation, "Arrays are not supported by this visitor");
    }

    Visitor::Result Visitor::EndArray(u64)
    {
        return SupportsArrays() ? VisitorSuccess()
                                : VisitorFailure(VisitorErrorCode::UnsupportedOperation, "Arrays are not supported by this visitor");
    }

    Visitor::Result Visitor::StartNode(VQ::Name)
    {
        return SupportsNodes() ? VisitorSuccess()
                               : VisitorFailure(VisitorErrorCode::UnsupportedOperation, "Nodes are not supported by this visitor");
    }

    // Doesn't test the raw-key flag; only StartNode decides whether the call is accepted.
    Visitor::Result Visitor::RawStartNode(VQStd::string_view name, Lifetime)
    {
        return StartNode(VQ::Name(name));
    }

    // Takes attribute and element counts separately, and ignores both.
    Visitor::Result Visitor::EndNode(u64, u64)
    {
        return SupportsNodes() ? VisitorSuccess()
                               : VisitorFailure(VisitorErrorCode::UnsupportedOperation, "Nodes are not supported by this visitor");
    }
} // namespace VQ::Dom
