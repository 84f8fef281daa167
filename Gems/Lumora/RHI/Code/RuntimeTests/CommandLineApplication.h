#pragma once
// The shared test application that answers the command-line request, under
// the name these tests use.

#include <Tests/Common/CommandLineApplication.h>

namespace RhiTest
{
    using VqTest::CommandLineApplication;
} // namespace RhiTest
