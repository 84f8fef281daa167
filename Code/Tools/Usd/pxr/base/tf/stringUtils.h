#pragma once
// Identifier helpers of the scene-description names.

#include <string>

namespace pxr
{
    // Every byte that is not an ASCII letter, digit or '_' becomes '_', and a
    // leading digit becomes '_'; the empty text becomes "_".
    std::string TfMakeValidIdentifier(const std::string& in);

    // True for [A-Za-z_][A-Za-z0-9_]*.
    bool TfIsValidIdentifier(const std::string& in);
} // namespace pxr
