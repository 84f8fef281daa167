#pragma once
// The lifecycle matrix: one class's start-like call and its inverse, driven
// through every order a caller can get them into. A test fills the table of
// the class's calls once and runs every row over it:
//   - the start twice, the stop twice, the stop without the start;
//   - the start after its own failure, that failure twice with the start
//     twice after it, the start after the stop, and the start after a stop
//     that followed real use;
//   - the destructor while started and while work the start launched is in
//     flight (what goes wrong there shows under the sanitizers).
// Sound means a refusal or the same state as one call: what `state` shows of
// the object after each row is compared with a fresh object that went through
// the plain sequence. A second worker, a wiped table or a lost handle shows as
// a different state; a use of freed memory as a sanitizer report.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace VqTest
{
    template<class T>
    struct LifecycleCalls
    {
        std::function<std::unique_ptr<T>()> make;
        //! The start-like call; true when it started.
        std::function<bool(T&)> start;
        //! Its inverse.
        std::function<void(T&)> stop;
        //! What a caller can see of the object, as text (open or not, what it holds, what it answers).
        std::function<std::string(T&)> state;
        //! A start that fails (a bad argument, a missing file); without one the row is left out.
        std::function<bool(T&)> failingStart;
        //! Real use of the started object (a handler connected, an entry registered, work done), so that a restart
        //! shows what the first round left behind. Without one the row is left out.
        std::function<void(T&)> use;
        //! What `state` shows at the start after a stop that followed real use, for a class that keeps what the use
        //! left waiting for its next start (a queue the stop holds back). Empty: the same as a first start.
        std::string restartedAfterUse;
        //! Work the started object runs on its own (a read, a job); the object is destroyed while it is in
        //! flight. Without one the row is left out.
        std::function<void(T&)> launchWork;
    };

    //! Runs every row of the matrix over the class's calls, each under its row's name.
    template<class T>
    void RunLifecycleMatrix(const LifecycleCalls<T>& calls)
    {
        const auto started = [&]
        {
            std::unique_ptr<T> object = calls.make();
            EXPECT_TRUE(calls.start(*object)) << "the plain start failed";
            return calls.state(*object);
        }();
        const auto stopped = [&]
        {
            std::unique_ptr<T> object = calls.make();
            calls.start(*object);
            calls.stop(*object);
            return calls.state(*object);
        }();
        const auto fresh = [&]
        {
            std::unique_ptr<T> object = calls.make();
            return calls.state(*object);
        }();
        // Every row judges by these texts: a state that reads the same started, stopped and fresh lets a start
        // that did nothing, or one too many, pass every row.
        EXPECT_NE(started, fresh) << "the state does not tell a started object from a fresh one: " << started;
        EXPECT_NE(started, stopped) << "the state does not tell a started object from a stopped one: " << started;
        {
            SCOPED_TRACE("the start twice");
            std::unique_ptr<T> object = calls.make();
            calls.start(*object);
            calls.start(*object); // a refusal or no change: either way the state is one start's
            EXPECT_EQ(calls.state(*object), started);
            calls.stop(*object);
            EXPECT_EQ(calls.state(*object), stopped) << "one stop after two starts";
        }
        {
            SCOPED_TRACE("the stop twice");
            std::unique_ptr<T> object = calls.make();
            calls.start(*object);
            calls.stop(*object);
            calls.stop(*object);
            EXPECT_EQ(calls.state(*object), stopped);
        }
        {
            SCOPED_TRACE("the stop without the start");
            std::unique_ptr<T> object = calls.make();
            calls.stop(*object);
            EXPECT_EQ(calls.state(*object), fresh);
            EXPECT_TRUE(calls.start(*object));
            EXPECT_EQ(calls.state(*object), started);
        }
        {
            SCOPED_TRACE("the start after the stop");
            std::unique_ptr<T> object = calls.make();
            calls.start(*object);
            calls.stop(*object);
            EXPECT_TRUE(calls.start(*object));
            EXPECT_EQ(calls.state(*object), started);
        }
        if (calls.use)
        {
            SCOPED_TRACE("the start after a stop that followed real use");
            const auto used = [&]
            {
                std::unique_ptr<T> object = calls.make();
                calls.start(*object);
                calls.use(*object);
                return calls.state(*object);
            }();
            EXPECT_NE(used, started) << "the state does not show the use, so nothing the first round left can show: "
                                     << used;
            std::unique_ptr<T> object = calls.make();
            calls.start(*object);
            calls.use(*object);
            calls.stop(*object);
            EXPECT_TRUE(calls.start(*object));
            EXPECT_EQ(calls.state(*object), calls.restartedAfterUse.empty() ? started : calls.restartedAfterUse)
                << "the second round starts with what the first one left";
            calls.use(*object);
            EXPECT_EQ(calls.state(*object), used) << "the second round's use differs from the first's";
            calls.stop(*object);
            EXPECT_EQ(calls.state(*object), stopped);
        }
        if (calls.failingStart)
        {
            SCOPED_TRACE("the start after its own failure");
            std::unique_ptr<T> object = calls.make();
            EXPECT_FALSE(calls.failingStart(*object));
            EXPECT_EQ(calls.state(*object), fresh) << "a failed start left something behind";
            EXPECT_TRUE(calls.start(*object));
            EXPECT_EQ(calls.state(*object), started);
            calls.stop(*object);
            EXPECT_EQ(calls.state(*object), stopped);
        }
        if (calls.failingStart)
        {
            // A failure that leaves a flag or a half-made part behind shows only when the next call meets it.
            SCOPED_TRACE("the failing start twice, then the start twice");
            std::unique_ptr<T> object = calls.make();
            EXPECT_FALSE(calls.failingStart(*object));
            EXPECT_FALSE(calls.failingStart(*object)) << "a second failing start succeeded";
            EXPECT_EQ(calls.state(*object), fresh) << "two failed starts left something behind";
            EXPECT_TRUE(calls.start(*object));
            calls.start(*object);
            EXPECT_EQ(calls.state(*object), started) << "two starts after a failure are not one";
            calls.stop(*object);
            EXPECT_EQ(calls.state(*object), stopped);
        }
        if (calls.failingStart)
        {
            SCOPED_TRACE("a failing start on a started object");
            std::unique_ptr<T> object = calls.make();
            calls.start(*object);
            calls.failingStart(*object);
            // Refused as a second start, or the first let go for the failing one: never half of each.
            const std::string state = calls.state(*object);
            EXPECT_TRUE(state == started || state == fresh || state == stopped) << state;
        }
        {
            SCOPED_TRACE("the destructor while started");
            std::unique_ptr<T> object = calls.make();
            calls.start(*object);
            object.reset();
        }
        if (calls.launchWork)
        {
            SCOPED_TRACE("the destructor while its work is in flight");
            std::unique_ptr<T> object = calls.make();
            calls.start(*object);
            calls.launchWork(*object);
            object.reset();
        }
    }
} // namespace VqTest
