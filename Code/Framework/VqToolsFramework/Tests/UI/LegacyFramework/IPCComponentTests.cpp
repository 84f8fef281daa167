/*
 * Exercises three things: the byte records that carry a command between processes, the component
 * that hands received commands to registered handlers, and the helper that extends PATH. Records
 * are written to and read from a ring in ordinary memory, so damaged input can be laid down byte
 * by byte. Component tests queue commands and then drain the system tick queue, which is when the
 * handlers run. That queue, the buses and the environment belong to the whole process, so the
 * tests turn queuing on first, scope their stubs and put PATH back.
 */
#include <VqToolsFramework/UI/LegacyFramework/Core/EditorFrameworkAPI.h>
#include <VqToolsFramework/UI/LegacyFramework/Core/IPCComponent.h>
#include <VqToolsFramework/UI/LegacyFramework/Core/IPCRecord.h>

#include <VqCore/Component/TickBus.h>
#include <VqCore/IPC/SharedMemoryRing.h>
#include <VqCore/Serialization/SerializeContext.h>

#include "Common/RecordingTrace.h"
#include <Support/CallbackMatrix.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace
{
    using namespace LegacyFramework;

    //! A ring in ordinary memory, laid out as a mapping of the IPC buffer would be.
    struct Ring
    {
        // The ring keeps pointers to the header and to the vector's bytes, so it must be built
        // last, which the declaration order of the members ensures. A copied or moved Ring, or a
        // resized m_data, would leave it pointing at the wrong memory.
        explicit Ring(VQ::u32 capacity)
            : m_data(capacity)
            , m_ring(&m_header, m_data.data(), capacity)
        {
            m_ring.InitializeIfNew();
        }
        // The returned function holds this object by pointer, so it must not outlive the Ring. The
        // same goes for Writer().
        IPCByteReader Reader()
        {
            return [this](void* out, VQ::u32 size) { return m_ring.Read(out, size); };
        }
        IPCByteWriter Writer()
        {
            return [this](const void* in, VQ::u32 size) { return m_ring.Write(in, size); };
        }
        // Puts bytes in without going through WriteIPCRecord, so a test can store a record that
        // the writer would refuse or would not produce. The length comes from the string, so NUL
        // bytes inside it are kept.
        bool WriteRaw(const std::string& bytes) { return m_ring.Write(bytes.data(), static_cast<VQ::u32>(bytes.size())); }

        VQ::Internal::SharedMemoryRingHeader m_header{};
        std::vector<VQ::u8> m_data;
        VQ::Internal::SharedMemoryRing m_ring;
    };

    // Builds the two length fields that follow the name in a record, as 32-bit values with the
    // lowest byte first, whatever the byte order of the machine. Lengths(4000, 97) gives A0 0F 00
    // 00 61 00 00 00, since 4000 is 0x0FA0 and 97 is 0x61.
    std::string Lengths(VQ::u32 command, VQ::u32 parameters)
    {
        std::string bytes(8, '\0');
        for (int i = 0; i < 4; ++i)
        {
            bytes[i] = static_cast<char>((command >> (8 * i)) & 0xFF);
            bytes[4 + i] = static_cast<char>((parameters >> (8 * i)) & 0xFF);
        }
        return bytes;
    }

    TEST(IPCRecordTest, RecordsRoundTripInOrderUpToTheLimit)
    {
        Ring ring(8192);
        // The limit applies to command and parameters together: 4096 + 0 bytes pass, 4096 + 1 do
        // not. The name and the length fields are not counted.
        const std::string big(4096, 'c');
        ASSERT_TRUE(WriteIPCRecord(ring.Writer(), "Tool", "open", "a.txt"));
        ASSERT_TRUE(WriteIPCRecord(ring.Writer(), "Tool", big, ""));
        EXPECT_FALSE(WriteIPCRecord(ring.Writer(), "Tool", big, "x")) << "4097 bytes are not sent";

        VQStd::string command;
        VQStd::string parameters;
        ASSERT_EQ(ReadIPCRecord(ring.Reader(), "Tool", command, parameters), IPCRecordRead::Complete);
        EXPECT_EQ(std::string(command.c_str()), "open");
        EXPECT_EQ(std::string(parameters.c_str()), "a.txt");
        ASSERT_EQ(ReadIPCRecord(ring.Reader(), "Tool", command, parameters), IPCRecordRead::Complete);
        EXPECT_EQ(command.size(), 4096u);
        EXPECT_TRUE(parameters.empty());
        // Empty also shows that the refused record left nothing behind. Had its name and lengths
        // been written before the refusal, this read would have found a header without its
        // payload.
        EXPECT_EQ(ReadIPCRecord(ring.Reader(), "Tool", command, parameters), IPCRecordRead::Empty);
    }

    TEST(IPCRecordTest, DamagedOrForeignRecordsAreRefused)
    {
        struct Case
        {
            const char* what;
            std::string bytes;
            IPCRecordRead expected;
        };
        // A full header here is 12 bytes: the four of "Tool" and two lengths of four. The second
        // case stops after 9. In the third, 4000 + 97 is 4097, one over the limit. In the fourth,
        // 0xFFFFFFF0 + 0x20 wraps to 16 in 32 bits, so a check of the 32-bit sum alone would let
        // it through. The last announces 20 payload bytes and brings 5.
        const Case cases[] = {
            { "another tool's record", "Other" + Lengths(1, 0) + "x", IPCRecordRead::ForeignHeader },
            { "a header cut short", "Tool" + Lengths(1, 0).substr(0, 5), IPCRecordRead::ShortHeader },
            { "lengths above the limit", "Tool" + Lengths(4000, 97), IPCRecordRead::Oversized },
            { "lengths that wrap around when added", "Tool" + Lengths(0xFFFFFFF0u, 0x20), IPCRecordRead::Oversized },
            { "fewer payload bytes than announced", "Tool" + Lengths(10, 10) + "short", IPCRecordRead::Truncated },
        };
        for (const Case& c : cases)
        {
            // A new ring for each case, so that bytes a refused read leaves unread cannot become
            // the start of the next record.
            Ring ring(8192);
            ASSERT_TRUE(ring.WriteRaw(c.bytes)) << c.what;
            // A non-empty start value shows that a refused read leaves the caller's command as it
            // was, even when the header was good and the payload came up short.
            VQStd::string command = "kept";
            VQStd::string parameters;
            EXPECT_EQ(ReadIPCRecord(ring.Reader(), "Tool", command, parameters), c.expected) << c.what;
            EXPECT_EQ(std::string(command.c_str()), "kept") << c.what;
        }

        // Texts end at their first NUL.
        Ring ring(8192);
        // The explicit 7 is needed because the literal holds NULs that would otherwise end it. The
        // bytes are o, p, NUL, x, a, b, NUL: the first four are the command and read as "op", the
        // other three are the parameters and read as "ab".
        ASSERT_TRUE(ring.WriteRaw("Tool" + Lengths(4, 3) + std::string("op\0xab\0", 7)));
        VQStd::string command;
        VQStd::string parameters;
        ASSERT_EQ(ReadIPCRecord(ring.Reader(), "Tool", command, parameters), IPCRecordRead::Complete);
        EXPECT_EQ(std::string(command.c_str()), "op");
        EXPECT_EQ(std::string(parameters.c_str()), "ab");
    }

    TEST(IPCRecordTest, AWriteStopsAtTheFieldThatDoesNotFit)
    {
        // Of 16 bytes, the name takes 4 and the lengths 8, which leaves 4 for the 7 bytes of
        // "command". The ring takes a field whole or not at all, so 12 bytes remain to be read and
        // the reader reports a truncated record.
        Ring ring(16);
        EXPECT_FALSE(WriteIPCRecord(ring.Writer(), "Tool", "command", ""));
        EXPECT_EQ(ring.m_ring.DataToRead(), 12u) << "the name and both lengths fit, the command did not";
        VQStd::string command;
        VQStd::string parameters;
        EXPECT_EQ(ReadIPCRecord(ring.Reader(), "Tool", command, parameters), IPCRecordRead::Truncated);
    }

    // Answers the application bus for as long as it lives. The tests vary just the primary flag,
    // which decides whether the component acts as the receiving side or as a client that may send.
    class ApplicationStub : public FrameworkApplicationMessagesBus::Handler
    {
    public:
        explicit ApplicationStub(bool primary)
            : m_primary(primary)
        {
            BusConnect();
        }
        ~ApplicationStub() override { BusDisconnect(); }
        bool IsRunningInGUIMode() override { return false; }
        void* GetMainModule() override { return nullptr; }
        const char* GetApplicationName() override { return "IpcTestTool"; }
        const char* GetApplicationModule() override { return ""; }
        const char* GetApplicationDirectory() override { return ""; }
        void TeardownApplicationComponent() override {}
        int GetDesiredExitCode() override { return 0; }
        void SetDesiredExitCode(int) override {}
        bool GetAbortRequested() override { return false; }
        void SetAbortRequested() override {}
        VQStd::string GetApplicationGlobalStoragePath() override { return {}; }
        bool IsPrimary() override { return m_primary; }
        bool RequiresGameProject() override { return false; }
        bool IsAppConfigWritable() override { return true; }
        bool ShouldRunDazazIredizire() override { return false; }
        void RunDazazIredizire() override {}
        bool m_primary;
    };

    TEST(IPCComponentTest, HandlersRunForTheirCommandOnTheNextSystemTick)
    {
        // Pending commands go through the tick queue, which an application that an earlier test of the
        // program destroyed leaves turned off; a running application has it on.
        VQ::SystemTickBus::AllowFunctionQueuing(true);
        VqTest::RecordingTrace trace;
        IPCComponent component;
        component.Init();
        std::vector<std::string> calls;
        VQ::u32 first = 0;
        // Registers through the bus although Activate has not been called: Init is enough for the
        // component to be reached there.
        IPCCommandBus::BroadcastResult(first, &IPCCommandAPI::RegisterIPCHandler, "open",
            IPCHandler([&](const VQStd::string& p) { calls.push_back("first " + std::string(p.c_str())); return true; }));
        const VQ::u32 second = component.RegisterIPCHandler("open", [&](const VQStd::string& p) {
            calls.push_back("second " + std::string(p.c_str()));
            return false;
        });
        EXPECT_EQ(first, 2u);
        EXPECT_EQ(second, 3u);
        // An empty handler still uses up an id, so ids count registrations and not callable
        // handlers.
        EXPECT_EQ(component.RegisterIPCHandler("other", {}), 4u);

        component.QueuePendingCommand("open", "a.txt");
        component.QueuePendingCommand("close", "b.txt");
        EXPECT_TRUE(calls.empty());
        VQ::SystemTickBus::ExecuteQueuedEvents();
        // Sorted because the test does not depend on the order in which handlers of one command
        // run.
        std::sort(calls.begin(), calls.end());
        EXPECT_EQ(calls, (std::vector<std::string>{ "first a.txt", "second a.txt" }));
        // The single warning is for "close", which has no handler. The second handler returned
        // false for "open", and that adds none.
        ASSERT_EQ(trace.Warnings().size(), 1u);
        EXPECT_EQ(trace.Warnings()[0], "Application: No handler for IPC: 'close' 'b.txt");

        calls.clear();
        component.UnregisterIPCHandler(first);
        // An id that was not handed out is ignored; the remaining handler still runs below.
        component.UnregisterIPCHandler(999);
        component.QueuePendingCommand("open", "c.txt");
        VQ::SystemTickBus::ExecuteQueuedEvents();
        EXPECT_EQ(calls, std::vector<std::string>{ "second c.txt" });
    }

    TEST(IPCComponentTest, HandlersMayUnregisterAndRegisterHandlersWhileTheyRun)
    {
        VQ::SystemTickBus::AllowFunctionQueuing(true); // as above
        std::vector<std::string> calls;
        VQ::u32 first = 0;
        VQ::u32 second = 0;
        VqTest::RecordingTrace trace;
        IPCComponent component;
        // Both ids are captured by reference, so the handler sees the values assigned after it was
        // registered.
        component.Init();
        // The first handler takes itself and the second out and puts a new one in.
        first = component.RegisterIPCHandler("open", [&](const VQStd::string& p) {
            const std::string text = "first " + std::string(p.c_str());
            component.UnregisterIPCHandler(first);
            component.UnregisterIPCHandler(second);
            // Registering this many handlers in the middle of a run would make a container that
            // grows by reallocation move its elements, the running handler among them.
            for (int i = 0; i < 64; ++i)
            {
                component.RegisterIPCHandler("open", [&](const VQStd::string& q) { calls.push_back("new " + std::string(q.c_str())); return true; });
            }
            // Reads the captured calls after the handler has unregistered itself, so the component
            // must keep a running handler alive until it returns.
            calls.push_back(text);
            return true;
        });
        second = component.RegisterIPCHandler("open", [&](const VQStd::string& p) { calls.push_back("second " + std::string(p.c_str())); return true; });

        component.QueuePendingCommand("open", "a.txt");
        VQ::SystemTickBus::ExecuteQueuedEvents();
        // Removal takes effect at once, even for a handler whose turn in the same run is still to
        // come, while additions first count for the next command.
        EXPECT_EQ(calls, std::vector<std::string>{ "first a.txt" }) << "the second was taken out before its turn; the new ones wait";
        calls.clear();
        component.QueuePendingCommand("open", "b.txt");
        VQ::SystemTickBus::ExecuteQueuedEvents();
        EXPECT_EQ(calls, std::vector<std::string>(64, "new b.txt"));
        EXPECT_TRUE(trace.Warnings().empty());
    }

    TEST(IPCComponentTest, ACallQueuedBeforeTheComponentWasDestroyedTouchesNothing)
    {
        VQ::SystemTickBus::AllowFunctionQueuing(true); // as above
        VqTest::RecordingTrace trace;
        // The component lives in storage that is wiped once it is gone, so a late call into it crashes.
        alignas(IPCComponent) unsigned char storage[sizeof(IPCComponent)];
        auto* component = new (storage) IPCComponent();
        component->Init();
        int calls = 0;
        component->RegisterIPCHandler("open", [&](const VQStd::string&) { ++calls; return true; });
        component->QueuePendingCommand("open", "a.txt");
        // Placement new needs this explicit destructor call. The storage itself stays valid until
        // the test ends, so it can be wiped while the queued call is still pending.
        component->~IPCComponent();
        std::memset(storage, 0, sizeof(storage));
        VQ::SystemTickBus::ExecuteQueuedEvents();
        EXPECT_EQ(calls, 0);
        EXPECT_TRUE(trace.Warnings().empty());
    }

    TEST(IPCComponentTest, WithoutSharedMemoryTheComponentStaysInertAndSendingIsRefused)
    {
        {
            // The stub is declared before the component and so outlives it, which keeps the role
            // answerable through the component's whole life. The scope ends both before the other
            // role is tried.
            ApplicationStub client(false);
            VqTest::RecordingTrace trace;
            IPCComponent component;
            component.Init();
            component.Activate();
            EXPECT_FALSE(component.IsBufferOpen());
            IPCCommandBus::Broadcast(&IPCCommandAPI::SendIPCCommand, "open", "a.txt");
            const auto warnings = trace.Warnings();
            ASSERT_FALSE(warnings.empty());
            // Looks at the last warning because activation without shared memory may already have
            // given some of its own.
            EXPECT_EQ(warnings.back(), "IPC: Unable to send IPC command - we never were able to attach to the Shared Memory");
            component.Deactivate();
        }
        {
            ApplicationStub primary(true);
            VqTest::RecordingTrace trace;
            IPCComponent component;
            component.Init();
            component.Activate();
            // Counted after Activate, so that the one additional assert can only come from the
            // send.
            const std::size_t before = trace.Asserts().size();
            component.SendIPCCommand("open", "a.txt");
            ASSERT_EQ(trace.Asserts().size(), before + 1);
            EXPECT_NE(trace.Asserts().back().find("Only clients may send commands"), std::string::npos);
            component.Deactivate();
        }
        // With both stubs gone nobody answers the application bus, and the free functions fall
        // back to null and false.
        EXPECT_EQ(appName(), nullptr);
        EXPECT_FALSE(isPrimary());
    }

    // Activation in any order a caller can get into (twice, a deactivation without one or twice, again after a
    // deactivation, from inside a handler, the destructor while active) leaves the component's handlers working.
    TEST(IPCComponentTest, ActivationInAnyOrderLeavesTheHandlersWorking)
    {
        VQ::SystemTickBus::AllowFunctionQueuing(true); // as above
        for (const bool primary : { true, false })
        {
            SCOPED_TRACE(primary ? "primary" : "client");
            ApplicationStub application(primary);
            VqTest::RecordingTrace trace;
            IPCComponent component;
            component.Init();
            std::vector<std::string> calls;
            // The restart happens while "b.txt" is still waiting behind "a.txt", so deactivating
            // must drop neither the pending commands nor the registered handlers.
            component.RegisterIPCHandler("open", [&](const VQStd::string& p) {
                calls.push_back(p.c_str());
                component.Deactivate();
                component.Activate();
                return true;
            });
            component.Deactivate();
            component.Activate();
            component.Activate();
            component.Deactivate();
            component.Deactivate();
            component.Activate();
            EXPECT_FALSE(component.IsBufferOpen()) << "no shared memory here";
            component.QueuePendingCommand("open", "a.txt");
            component.QueuePendingCommand("open", "b.txt");
            VQ::SystemTickBus::ExecuteQueuedEvents();
            EXPECT_EQ(calls, (std::vector<std::string>{ "a.txt", "b.txt" }));
        }
    }

    //! Its memory is scribbled over when it is freed, so that a use after a handler destroyed it shows.
    struct ScribbledIPCComponent : IPCComponent
    {
        static void* operator new(std::size_t size) { return std::malloc(size); }
        // The object is deleted through a pointer to its base, so this operator is reached by way
        // of the virtual destructor. It pairs with the malloc above.
        static void operator delete(void* memory)
        {
            std::memset(memory, 0xA5, sizeof(ScribbledIPCComponent));
            std::free(memory);
        }
    };

    TEST(IPCComponentTest, WhatAHandlerDoesWhileCommandsRunLeavesTheComponentWorking)
    {
        VQ::SystemTickBus::AllowFunctionQueuing(true); // as above
        VqTest::RecordingTrace trace;
        VqTest::CallbackCalls<IPCComponent> calls;
        calls.make = []
        {
            // GCC pairs the inlined allocation with the class's own deallocation and calls them mismatched.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
            std::unique_ptr<IPCComponent> component(new ScribbledIPCComponent());
#pragma GCC diagnostic pop
            component->Init();
            return component;
        };
        // The token holds a null pointer, yet its deleter still runs: unlike unique_ptr,
        // shared_ptr calls a custom deleter for null too. Dropping the last copy therefore
        // unregisters the handler.
        calls.subscribe = [](IPCComponent& component, std::function<void()> callback)
        {
            const VQ::u32 id = component.RegisterIPCHandler("open", [callback](const VQStd::string&) { callback(); return true; });
            // Through the bus, so that dropping the token after the component is gone is safe.
            return std::shared_ptr<void>(nullptr, [id](void*) { IPCCommandBus::Broadcast(&IPCCommandAPI::UnregisterIPCHandler, id); });
        };
        // Runs the pending command directly instead of waiting for a tick, so that the callback
        // happens inside this call.
        calls.trigger = [](IPCComponent& component)
        {
            component.QueuePendingCommand("open", "a.txt");
            component.ExecuteIPCHandlers();
        };
        calls.ask = [](IPCComponent& component) { component.IsBufferOpen(); };
        VqTest::RunCallbackMatrix(calls);
        // The triggers did not drain the tick queue, so calls they queued are delivered here and
        // do not spill into a later test.
        VQ::SystemTickBus::ExecuteQueuedEvents();
    }

    TEST(IPCComponentTest, TheClassIsKnownByItsNamespacedNameAndReflectsNoFields)
    {
        EXPECT_STREQ(IPCComponent::RTTI_TypeName(), "LegacyFramework::IPCComponent");
        VQ::SerializeContext serialize;
        IPCComponent::Reflect(&serialize);
        const auto* classData = serialize.FindClassData(IPCComponent::RTTI_Type());
        ASSERT_NE(classData, nullptr);
        EXPECT_EQ(std::string(classData->m_name), "LegacyFramework::IPCComponent");
        EXPECT_EQ(classData->m_version, 1u);
        EXPECT_EQ(classData->m_elements.size(), 1u) << "the component base and no fields";
    }

    TEST(EditorFrameworkAPITest, AddToPATHAppendsAfterTheListSeparator)
    {
        const char* saved = std::getenv("PATH");
        // Copied at once, because setting the variable may invalidate the pointer that getenv
        // returned.
        const std::string original = saved ? saved : "";
        AddToPATH("/opt/tool/bin");
        EXPECT_EQ(std::string(std::getenv("PATH")), original + ":/opt/tool/bin");
        setenv("PATH", original.c_str(), 1);
    }

    TEST(EditorFrameworkAPITest, AddToPATHNeverAddsAnEmptyEntry)
    {
        // An empty entry of a search path is the working folder: a program run by name would be looked for there.
        const char* saved = std::getenv("PATH");
        const std::string original = saved ? saved : "";
        struct Case
        {
            const char* what;
            const char* before; // null: unset
            const char* folder;
            const char* after;
        };
        // A separator is written only between two non-empty parts. An empty PATH gives
        // "/opt/tool/bin" without a leading colon, and an empty or null folder leaves "/usr/bin"
        // without a trailing one.
        const Case cases[] = {
            { "unset", nullptr, "/opt/tool/bin", "/opt/tool/bin" },
            { "empty", "", "/opt/tool/bin", "/opt/tool/bin" },
            { "an empty folder", "/usr/bin", "", "/usr/bin" },
            { "no folder", "/usr/bin", nullptr, "/usr/bin" },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.what);
            if (c.before)
            {
                setenv("PATH", c.before, 1);
            }
            else
            {
                unsetenv("PATH");
            }
            AddToPATH(c.folder);
            // Read through a null check, since getenv returns null for an unset variable and a
            // std::string cannot be built from null.
            const char* now = std::getenv("PATH");
            EXPECT_EQ(std::string(now ? now : "(unset)"), c.after);
        }
        setenv("PATH", original.c_str(), 1);
    }
} // namespace
