#pragma once
// Building a bundle from a folder and extracting it again through the
// archive commands component, beside the `zip` and `unzip` commands and
// libzip, at 10^2, 10^3 and 10^4 files; prints the paired table.

namespace BundleTable
{
    //! 0 when every side built and extracted every file intact.
    int Run();
} // namespace BundleTable
