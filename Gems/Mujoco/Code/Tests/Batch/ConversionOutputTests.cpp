// What an import beside others writes straight to the output is held back on
// its thread and written, in order, when the batch reports the model.

#include <Importer/Batch/ConversionOutput.h>

#include <VqCore/Debug/ITrace.h>
#include <VqCore/Debug/Report.h>

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
    using Mujoco::ConversionOutput;

    struct Written
    {
        std::string out;
        std::string err;
    };

    //! What the call wrote to the process's standard output and error.
    Written WrittenBy(const std::function<void()>& call)
    {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        call();
        std::cout.flush();
        std::cerr.flush();
        std::fflush(stdout);
        Written written;
        written.out = testing::internal::GetCapturedStdout();
        written.err = testing::internal::GetCapturedStderr();
        return written;
    }

    TEST(ConversionOutput, AThreadWithACaptureHoldsItsWritesUntilTheyAreReplayedInOrder)
    {
        VQ::Debug::ITrace trace; // prints what no listener takes, as the batch tool's does
        ConversionOutput output;
        // Each way a conversion writes straight to the output: the streams, and
        // the trace's prints and outputs.
        const std::vector<std::function<void()>> writes = {
            [] { std::cout << "out 1" << std::endl; },
            [] { std::cerr << "err 1\n"; },
            [] { VQ_Printf("Window", "printed %d\n", 2); },
            [] { VQ::Debug::ITrace::Instance().Output("Other", "output 3"); },
            [] { std::cout << 'x' << 4.5 << '\n'; },
        };
        std::unique_ptr<ConversionOutput::Capture> capture;
        const Written whileHeld = WrittenBy([&] {
            std::thread([&] {
                capture = std::make_unique<ConversionOutput::Capture>();
                for (const auto& write : writes)
                {
                    write();
                }
                capture->Stop();
                // Stopped: passes at once again.
                std::cout << "after stop\n";
            }).join();
            // Another thread, which holds nothing, is not held back meanwhile.
            std::cout << "main\n";
        });
        EXPECT_EQ(whileHeld.out, "after stop\nmain\n");
        EXPECT_EQ(whileHeld.err, "");

        const Written replayed = WrittenBy([&] { capture->Replay(); });
        EXPECT_EQ(replayed.out, "out 1\nWindow: printed 2\n\nOther: output 3\nx4.5\n");
        EXPECT_EQ(replayed.err, "err 1\n");
    }

    TEST(ConversionOutput, TheStreamsGetTheirOwnBuffersBackAndACaptureOutlivingItsThreadStaysQuiet)
    {
        std::streambuf* const out = std::cout.rdbuf();
        std::streambuf* const err = std::cerr.rdbuf();
        {
            ConversionOutput output;
            EXPECT_NE(std::cout.rdbuf(), out);
            EXPECT_NE(std::cerr.rdbuf(), err);
            std::unique_ptr<ConversionOutput::Capture> capture;
            std::thread([&] { capture = std::make_unique<ConversionOutput::Capture>(); }).join();
            // Its thread ended without stopping it; the destructor on another thread is harmless.
            const Written written = WrittenBy([] { std::cout << "here\n"; });
            EXPECT_EQ(written.out, "here\n");
            capture.reset();
        }
        EXPECT_EQ(std::cout.rdbuf(), out);
        EXPECT_EQ(std::cerr.rdbuf(), err);
    }
} // namespace
