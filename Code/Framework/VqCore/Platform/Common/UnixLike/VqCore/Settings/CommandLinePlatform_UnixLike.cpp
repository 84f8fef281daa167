/*
 * Names "--" and "-" as the default option prefixes and leaves the argument count and vector as
 * they came.
 */
#include <VqCore/Settings/CommandLinePlatform.h>

#include <VqCore/base.h>

namespace VQ::Settings::Platform
{
    CommandArgumentPrefixes GetDefaultOptionPrefixes()
    {
        return CommandArgumentPrefixes{"--", "-"};
    }

    void CommandLineConverter(int& argc, char**& argv)
    {
        VQ_UNUSED(argc);
        VQ_UNUSED(argv);
    }
} // namespace VQ::Settings::Platform
