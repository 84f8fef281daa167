#pragma once
// The rules every bundling input file shares: its name ends in a fixed
// extension (compared ignoring case, the dot not checked), saving never
// replaces a file that exists and is read-only, and only a regular file is
// ever opened.

#include <VqCore/Outcome/Outcome.h>
#include <VqCore/std/string/string.h>

namespace VqToolsFramework
{
    //! Success when the path ends in the extension; else the failure text, formatted with the path and the extension.
    VQ::Outcome<void, VQStd::string> ValidateFileExtension(const VQStd::string& path, const char* extension, const char* failureFormat);

    //! Whether the file IO reports the file as existing and read-only.
    bool IsExistingReadOnlyFile(const VQStd::string& path);

    //! False for a path that names something other than a regular file. These paths come from the command
    //! line: opened, a FIFO standing there would hold the load or the save until another program opened its
    //! other end. A path that names nothing is left to the load (which fails) or the save.
    bool IsRegularFileOrNothing(const VQStd::string& path);
} // namespace VqToolsFramework
