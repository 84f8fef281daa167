#pragma once
// The text a property editor adapter sorts and searches a single value by, so
// that what the sort orders and what the filter finds are the same text.

#include <VqCore/DOM/DomValue.h>
#include <VqCore/std/string/string.h>

namespace VQ::DocumentPropertyEditor
{
    //! "null", "true" or "false", an integer's digits, a double as "%f" writes it with a decimal point whatever the
    //! process locale (every digit of the integer part, six decimals), or a string as it is; empty for any other kind.
    VQStd::string ScalarValueText(const Dom::Value& value);
} // namespace VQ::DocumentPropertyEditor
