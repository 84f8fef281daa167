#pragma once
// The two rules every bundling input file shares: its name ends in a fixed
// extension (compared ignoring case, the dot not checked), and saving never
// replaces a file that exists and is read-only.

#include <VqCore/Outcome/Outcome.h>
#include <VqCore/std/string/string.h>

namespace VqToolsFramework
{
    //! Success when the path ends in the extension; else the failure text, formatted with the path and the extension.
    VQ::Outcome<void, VQStd::string> ValidateFileExtension(const VQStd::string& path, const char* extension, const char* failureFormat);

    //! Whether the file IO reports the file as existing and read-only.
    bool IsExistingReadOnlyFile(const VQStd::string& path);
} // namespace VqToolsFramework
