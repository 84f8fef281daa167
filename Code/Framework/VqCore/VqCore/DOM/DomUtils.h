#pragma once
// Free functions around document values: text conversion through a backend,
// building a value from any call stream, deep copies and deep comparison.

#include <VqCore/DOM/DomBackend.h>
#include <VqCore/DOM/DomValue.h>
#include <VqCore/DOM/DomVisitor.h>

namespace VQ::Dom::Utils
{
    struct ComparisonParameters
    {
        //! Opaque values compare by the type they hold instead of by identity.
        bool m_treatOpaqueValuesOfSameTypeAsEqual = false;
    };

    Visitor::Result ReadFromString(Backend& backend, VQStd::string_view string, Lifetime lifetime, Visitor& visitor);
    //! The backend may rewrite the string; values read may view into it.
    Visitor::Result ReadFromStringInPlace(Backend& backend, VQStd::string& string, Visitor& visitor);
    VQ::Outcome<Value, VQStd::string> WriteToValue(const WriteCallback& writeCallback);
    VQ::Outcome<Value, VQStd::string> SerializedStringToValue(Backend& backend, VQStd::string_view string, Lifetime lifetime);
    VQ::Outcome<void, VQStd::string> ValueToSerializedString(Backend& backend, Value value, VQStd::string& buffer);

    //! Rebuilds every container; with copyStrings false, short and viewed strings view the source's text.
    Value DeepCopy(const Value& value, bool copyStrings = true);
    //! By content; member order of objects and node properties does not matter, node names take no part.
    bool DeepCompareIsEqual(const Value& lhs, const Value& rhs, const ComparisonParameters& parameters = {});
} // namespace VQ::Dom::Utils
