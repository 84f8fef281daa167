#pragma once
// What the command line looks like on this platform: the prefixes that mark
// an option, and the conversion of the raw arguments before parsing.

#include <VqCore/std/containers.h>
#include <VqCore/std/string/fixed_string.h>

namespace VQ::Settings::Platform
{
    //! At most 8 prefixes of at most 4 characters each.
    using CommandArgumentPrefixes = VQStd::vector<VQStd::fixed_string<4>>;

    //! "--" first, then "-": the longer prefix must be tried first.
    CommandArgumentPrefixes GetDefaultOptionPrefixes();

    //! Leaves the arguments as they are on this platform.
    void CommandLineConverter(int& argc, char**& argv);
} // namespace VQ::Settings::Platform
