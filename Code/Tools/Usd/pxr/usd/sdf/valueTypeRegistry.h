#pragma once
// The registry entry behind an SdfValueTypeName: its C++ type, role, default
// value and how the text format writes and reads a value of it.

#include <pxr/base/tf/token.h>
#include <pxr/base/vt/value.h>

#include <string>
#include <typeinfo>

namespace pxr
{
    class Sdf_TextLexer;
    class Sdf_TextWriter;

    struct Sdf_ValueTypeInfo
    {
        TfToken name;
        TfToken role;
        const std::type_info* type = nullptr;
        bool isArray = false;
        const Sdf_ValueTypeInfo* scalar = nullptr;
        const Sdf_ValueTypeInfo* array = nullptr;
        VtValue defaultValue;
        // Writes the held value; false when the value is not of this type.
        bool (*write)(Sdf_TextWriter&, const VtValue&) = nullptr;
        // Reads one value of this type from the lexer.
        bool (*parse)(Sdf_TextLexer&, VtValue&) = nullptr;
    };
} // namespace pxr
