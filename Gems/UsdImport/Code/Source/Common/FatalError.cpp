/*
 * Turns a failed condition into an exception whose text starts with a fixed prefix.
 */
#include <Common/FatalError.h>

namespace UsdImport
{
    void CheckOrThrow(bool condition, const char* message)
    {
        if (!condition)
        {
            const VQStd::string text = VQStd::string("Assert failed.") + message;
            throw FatalError(text.c_str());
        }
    }
} // namespace UsdImport
