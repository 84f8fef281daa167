#include <Lumora/RHI/CommandQueue.h>
#include <Lumora/RHI.Reflect/Validation.h>

#include <Common/RecordingTrace.h>
#include <RHI/TestCommandQueue.h>
#include <RHI/TestRhiEnvironment.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
    using namespace VQ::RHI;
    using VqTest::Rhi::TestCommandQueue;
    using VqTest::Rhi::TestRhiEnvironment;

    class CommandQueueTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            m_queue->SetName(VQ::Name("Graphics Queue"));
            CommandQueueDescriptor descriptor;
            descriptor.m_hardwareQueueClass = HardwareQueueClass::Copy;
            ASSERT_EQ(m_queue->Init(m_rhi.Device(0), descriptor), ResultCode::Success);
        }
        void TearDown() override { m_queue->Shutdown(); }

        void Note(const std::string& entry)
        {
            std::lock_guard lock(m_mutex);
            m_notes.push_back(entry);
        }
        std::vector<std::string> Notes()
        {
            std::lock_guard lock(m_mutex);
            return m_notes;
        }

        TestRhiEnvironment m_rhi{ 1 };
        Ptr<TestCommandQueue> m_queue = new TestCommandQueue(m_rhi.Log());
        std::mutex m_mutex;
        std::vector<std::string> m_notes;
    };

    TEST_F(CommandQueueTest, CommandsRunInOrderOnTheWorkerWithTheNativeQueue)
    {
        EXPECT_EQ(m_queue->GetHardwareQueueClass(), HardwareQueueClass::Copy);
        const std::thread::id caller = std::this_thread::get_id();
        std::atomic<int> onCaller{ 0 };
        std::atomic<int> wrongQueue{ 0 };
        for (const char* name : { "a", "b", "c" })
        {
            m_queue->QueueCommand(
                [this, name, caller, &onCaller, &wrongQueue](void* queue)
                {
                    onCaller += std::this_thread::get_id() == caller;
                    wrongQueue += queue != m_queue->NativeQueue();
                    Note(name);
                });
        }
        m_queue->FlushCommands();
        EXPECT_EQ(Notes(), (std::vector<std::string>{ "a", "b", "c" }));
        EXPECT_EQ(onCaller, 0);
        EXPECT_EQ(wrongQueue, 0);
    }

    TEST_F(CommandQueueTest, ACommandQueuedByACommandRunsAtOnce)
    {
        m_queue->QueueCommand(
            [this](void*)
            {
                Note("outer begins");
                m_queue->QueueCommand([this](void*) { Note("inner"); });
                Note("outer ends");
            });
        m_queue->FlushCommands();
        EXPECT_EQ(Notes(), (std::vector<std::string>{ "outer begins", "inner", "outer ends" }));
    }

    TEST_F(CommandQueueTest, FlushWaitsForWhatWasQueuedBeforeIt)
    {
        m_queue->FlushCommands();
        std::atomic<bool> finished{ false };
        m_queue->QueueCommand(
            [&finished](void*)
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                finished = true;
            });
        m_queue->FlushCommands();
        EXPECT_TRUE(finished);
    }

    TEST_F(CommandQueueTest, ACommandFlushingItsOwnQueueDoesNotWaitForItself)
    {
        std::atomic<bool> flushed{ false };
        m_queue->QueueCommand([this, &flushed](void*) {
            m_queue->FlushCommands();
            flushed = true;
        });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!flushed && std::chrono::steady_clock::now() < deadline)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(flushed) << "the worker is stuck in its own flush";
        m_queue->FlushCommands();
    }

    TEST_F(CommandQueueTest, ASecondInitIsRefusedAndKeepsTheOneWorker)
    {
        VqTest::RecordingTrace trace;
        EXPECT_EQ(m_queue->Init(m_rhi.Device(0), CommandQueueDescriptor()), ResultCode::InvalidOperation);
        EXPECT_EQ(trace.Errors(), std::vector<std::string>{ "CommandQueue: CommandQueue 'Graphics Queue' is already initialized." });
        const std::vector<std::string> calls = m_rhi.Log().Calls();
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "CommandQueue.InitInternal"), 1);
        EXPECT_EQ(m_queue->GetHardwareQueueClass(), HardwareQueueClass::Copy) << "the descriptor stays";

        std::atomic<int> workers{ 0 };
        std::thread::id first;
        for (int i = 0; i < 20; ++i)
        {
            m_queue->QueueCommand([&first, &workers](void*) {
                if (first == std::thread::id())
                {
                    first = std::this_thread::get_id();
                }
                workers += std::this_thread::get_id() != first;
            });
        }
        m_queue->FlushCommands();
        EXPECT_EQ(workers, 0) << "every command ran on the same worker";
    }

    TEST_F(CommandQueueTest, ShutdownStopsTheWorkerOnceAndLaterCommandsNeverRun)
    {
        m_queue->Shutdown();
        EXPECT_FALSE(m_queue->IsInitialized());
        std::atomic<bool> ran{ false };
        m_queue->QueueCommand([&ran](void*) { ran = true; });
        m_queue->FlushCommands();
        m_queue->Shutdown();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_FALSE(ran);
        const std::vector<std::string> calls = m_rhi.Log().Calls();
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "CommandQueue.ShutdownInternal"), 1);
    }

    TEST(CommandQueue, ABackEndFailureStartsNothing)
    {
        TestRhiEnvironment rhi(1);
        rhi.Log().FailOn("CommandQueue.InitInternal", ResultCode::Fail);
        Ptr<TestCommandQueue> queue = new TestCommandQueue(rhi.Log());
        EXPECT_EQ(queue->Init(rhi.Device(0), CommandQueueDescriptor()), ResultCode::Fail);
        EXPECT_FALSE(queue->IsInitialized());
        queue->Shutdown();
        const std::vector<std::string> calls = rhi.Log().Calls();
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "CommandQueue.ShutdownInternal"), 0);
    }

    TEST(CommandQueue, BackEndsAreToldToStartWithTheirValidationLayerOff)
    {
        // The hardware interface's own checks do not switch the back end's layer on.
        for (const bool checks : { false, true })
        {
            Validation::s_isEnabled = checks;
            EXPECT_EQ(ReadValidationMode(), ValidationMode::Disabled);
            EXPECT_EQ(static_cast<uint32_t>(ReadValidationMode()), 0u);
        }
        Validation::s_isEnabled = false;
    }
} // namespace
