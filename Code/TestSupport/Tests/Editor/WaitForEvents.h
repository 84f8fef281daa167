#pragma once
// Waiting on a widget from a GoogleTest body. Qt's own waiting checks only
// return from the function when they time out, reporting to a test logger
// that GoogleTest never reads, so a wait that never came true passed the
// test and skipped the rest of it. This wait hands back whether the
// condition came true, for an ASSERT_TRUE, and runs the event loop between
// polls so timers, queued signals and posted events can make it true.

#include <Tests/Support/WaitFor.h>

#include <QTest>

#include <chrono>

namespace VqTest
{
    template<class Condition>
    bool WaitForEvents(Condition condition, std::chrono::milliseconds deadline = std::chrono::seconds(5))
    {
        return VqFrameworkTest::WaitFor(condition, deadline, [] { QTest::qWait(5); });
    }
} // namespace VqTest
