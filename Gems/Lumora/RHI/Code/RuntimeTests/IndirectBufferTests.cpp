/*
 * Exercises indirect buffer signatures and views over a test back end with two devices, comparing
 * both their answers and the exact asserts and errors they raise. A signature is initialised from
 * a finalised command layout and a device mask, and answers stride and offset questions from the
 * device signatures it makes. A view joins a buffer, a signature and a byte range, and hands out
 * one device view per device. The tests steer the back end through the environment's call log,
 * which can make a named call fail and count how often it ran. Much of the code remakes objects in
 * place, because strides, device views and device signatures kept from an earlier start must not
 * leak into later answers.
 */
#include <Lumora/RHI/IndirectBufferView.h>

#include <Common/RecordingTrace.h>
#include <RHI/TestImagesAndBuffers.h>
#include <RHI/TestIndirectBuffers.h>
#include <RHI/TestRhiEnvironment.h>
#include <RHI/ValidationScope.h>
#include <Tests/Support/LifecycleMatrix.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
    using namespace VQ::RHI;
    using VqTest::Rhi::TestBuffer;
    using VqTest::Rhi::TestCallLog;
    using VqTest::Rhi::TestDeviceIndirectBufferSignature;
    using VqTest::Rhi::TestRhiEnvironment;
    using VqTest::Rhi::ValidationScope;

    // Members are constructed in declaration order and destroyed in reverse, so the two-device
    // environment exists before the other members and goes away after them. Each test gets a fresh
    // fixture, and with it a fresh call log.
    class IndirectBufferTest : public ::testing::Test
    {
    protected:
        IndirectBufferTest()
        {
            // The order of these two commands decides the numbers expected in the tests: the test
            // back end gives each command 16 bytes, so root constants sit at byte 0, the draw at
            // byte 16, and a sequence is 32 bytes long.
            m_descriptor.m_layout.AddIndirectCommand(IndirectCommandDescriptor(IndirectCommandType::RootConstants));
            m_descriptor.m_layout.AddIndirectCommand(IndirectCommandDescriptor(IndirectCommandType::Draw));
            // The ASSERT macros return from the enclosing function, which a constructor does not
            // allow, so a failure here is recorded with EXPECT and the test still runs.
            EXPECT_TRUE(m_descriptor.m_layout.Finalize());
        }

        // Looks the command up in the fixture's own layout, so the index is meaningful only for
        // signatures initialised from m_descriptor. A signature with another layout needs a lookup
        // in that layout.
        IndirectCommandIndex Index(IndirectCommandType type) const
        {
            return m_descriptor.m_layout.FindCommandIndex(IndirectCommandDescriptor(type));
        }

        TestRhiEnvironment m_rhi{ 2 };
        ValidationScope m_validation;
        IndirectBufferSignatureDescriptor m_descriptor;
    };

    TEST_F(IndirectBufferTest, SignaturesCompileOnEveryDeviceAndCacheTheStride)
    {
        Ptr<IndirectBufferSignature> signature = new IndirectBufferSignature();
        signature->SetName(VQ::Name("draws"));
        // Mask 0b11 has bits 0 and 1 set, so one device signature is made for each of the two
        // devices.
        ASSERT_EQ(signature->Init(0b11, m_descriptor), ResultCode::Success);
        EXPECT_EQ(signature->GetByteStride(), 32u);
        EXPECT_EQ(signature->GetOffset(Index(IndirectCommandType::Draw)), 16u);
        // The name set before Init is passed down with the device index appended: "draws" becomes
        // "draws1" on device 1.
        EXPECT_EQ(signature->GetDeviceIndirectBufferSignature(1)->GetName().GetStringView(), "draws1");
        EXPECT_EQ(signature->GetDeviceIndirectBufferSignature(1)->GetLayout().GetCommands().size(), 2u);

        VqTest::RecordingTrace trace;
        struct Case
        {
            IndirectCommandIndex m_index;
            std::string m_assert;
        };
        // The layout holds indices 0 and 1, so 2 is the first index past its end, while a
        // default-constructed index is the invalid one. They are told apart by their messages,
        // though both give offset 0.
        const Case cases[] = {
            { IndirectCommandIndex(), "Invalid index" },
            { IndirectCommandIndex(2), "Index 2 is greater than the number of commands on the layout" },
        };
        // With validation off too: the back end looks the offset up in its own table of the layout's commands. Without
        // validation the multi-device form leaves the check to its two device signatures, each reporting it.
        for (const bool validation : { true, false })
        {
            SCOPED_TRACE(validation ? "validation on" : "validation off");
            const ValidationScope scope(validation);
            for (const Case& c : cases)
            {
                trace.Clear();
                EXPECT_EQ(signature->GetOffset(c.m_index), 0u);
                EXPECT_EQ(signature->GetDeviceIndirectBufferSignature(0)->GetOffset(c.m_index), 0u);
                // With validation on, the multi-device call and the direct device call report once
                // each, making 2. With it off, the multi-device call is answered by both device
                // signatures, which report once each, and the direct call adds the third.
                EXPECT_EQ(trace.Asserts(), std::vector<std::string>(validation ? 2 : 3, c.m_assert));
            }
        }

        trace.Clear();
        // Only device 1 is disturbed, so the two devices now disagree. The multi-device signature
        // still answers with the 16 of device 0, but reports the mismatch.
        static_cast<TestDeviceIndirectBufferSignature&>(*signature->GetDeviceIndirectBufferSignature(1)).ShiftOffsets(4);
        EXPECT_EQ(signature->GetOffset(Index(IndirectCommandType::Draw)), 16u);
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{ "Device Signature offsets do not match" });
    }

    // A signature whose start failed on one device is not initialised: kept, it counted as initialised and handed
    // the failed device signature out to be asked for offsets and drawn with.
    TEST_F(IndirectBufferTest, AFailingDeviceLeavesTheSignatureUninitialised)
    {
        Ptr<IndirectBufferSignature> signature = new IndirectBufferSignature();
        // Device 0 starts before device 1 is made to fail, so there is a half-finished result that
        // Init has to drop. The device object count of 0 below shows that device 0's signature
        // went too.
        m_rhi.Log().FailOn("IndirectSignature1.InitInternal", ResultCode::Fail);
        EXPECT_EQ(signature->Init(0b11, m_descriptor), ResultCode::Fail);
        EXPECT_FALSE(signature->IsInitialized());
        EXPECT_EQ(signature->GetDeviceObjectCount(), 0u);
        {
            // Asking an uninitialised signature for its stride raises an assert; this recorder
            // takes it, and its contents are not compared here.
            VqTest::RecordingTrace quiet;
            EXPECT_EQ(signature->GetByteStride(), 0xFFFFFFFFu) << "no stride cached from the device that succeeded";
        }
        m_rhi.Log().StopFailing("IndirectSignature1.InitInternal");
        // The same object is used again, which shows that a failed Init leaves nothing behind that
        // blocks a later one.
        ASSERT_EQ(signature->Init(0b11, m_descriptor), ResultCode::Success);
        EXPECT_EQ(signature->GetByteStride(), 32u);

        // Reported whether or not validation is on.
        ValidationScope off(false);
        VqTest::RecordingTrace trace;
        Ptr<IndirectBufferSignature> never = new IndirectBufferSignature();
        // An uninitialised signature answers 0xFFFFFFFF, unlike the 0 an initialised one gives for
        // a bad index, so the two cases stay distinguishable by value.
        EXPECT_EQ(never->GetOffset(Index(IndirectCommandType::Draw)), 0xFFFFFFFFu);
        EXPECT_EQ(never->GetByteStride(), 0xFFFFFFFFu);
        EXPECT_EQ(trace.Asserts(), (std::vector<std::string>{ "Signature is not initialized", "Signature is not initialized" }));
    }

    TEST_F(IndirectBufferTest, ViewsAreEqualExactlyWhenTheirFieldsAre)
    {
        Ptr<IndirectBufferSignature> signature = new IndirectBufferSignature();
        Ptr<IndirectBufferSignature> other = new IndirectBufferSignature();
        ASSERT_EQ(signature->Init(0b11, m_descriptor), ResultCode::Success);
        // Both signatures come from the same descriptor. Their views must still hash differently,
        // so the hash has to depend on which signature is used and not merely on the layout.
        ASSERT_EQ(other->Init(0b11, m_descriptor), ResultCode::Success);
        Ptr<TestBuffer> buffer = new TestBuffer();
        Ptr<TestBuffer> otherBuffer = new TestBuffer();
        buffer->InitOnDevices(0b11, BufferDescriptor());
        otherBuffer->InitOnDevices(0b11, BufferDescriptor());

        const IndirectBufferView view(*buffer, *signature, 0, 256, 32);
        EXPECT_EQ(IndirectBufferView(*buffer, *signature, 0, 256, 32).GetHash(), view.GetHash());
        // Each entry changes exactly one constructor argument against the reference view: the
        // buffer, the signature, the offset, the byte count (224 for 256) and the stride (64 for
        // 32). A field left out of the hash would make its entry compare equal.
        const std::vector<IndirectBufferView> differing = {
            IndirectBufferView(*otherBuffer, *signature, 0, 256, 32), IndirectBufferView(*buffer, *other, 0, 256, 32),
            IndirectBufferView(*buffer, *signature, 32, 256, 32), IndirectBufferView(*buffer, *signature, 0, 224, 32),
            IndirectBufferView(*buffer, *signature, 0, 256, 64) };
        for (const IndirectBufferView& changed : differing)
        {
            EXPECT_NE(changed.GetHash(), view.GetHash());
        }

        const DeviceIndirectBufferView& device1 = view.GetDeviceIndirectBufferView(1);
        // Two requests give the same address, so the view keeps the device view it built and
        // returns a reference to it instead of building one per call.
        EXPECT_EQ(&view.GetDeviceIndirectBufferView(1), &device1);
        EXPECT_EQ(device1.GetBuffer(), buffer->GetDeviceBuffer(1).get());
        EXPECT_EQ(device1.GetSignature(), signature->GetDeviceIndirectBufferSignature(1).get());
        EXPECT_EQ(device1.GetByteCount(), 256u);
        // A device view built by hand from device 1's own objects hashes the same, so the
        // multi-device view adds nothing of its own. Device 0 has other device objects and
        // therefore another hash.
        EXPECT_EQ(device1.GetHash(),
            DeviceIndirectBufferView(*buffer->GetDeviceBuffer(1), *signature->GetDeviceIndirectBufferSignature(1), 0, 256, 32).GetHash());
        EXPECT_NE(view.GetDeviceIndirectBufferView(0).GetHash(), device1.GetHash());

        VqTest::RecordingTrace trace;
        // A default view has neither signature nor buffer. Both absences are reported, the
        // signature first, and the caller still gets a device view, with a null buffer.
        const IndirectBufferView empty;
        EXPECT_EQ(empty.GetDeviceIndirectBufferView(0).GetBuffer(), nullptr);
        EXPECT_EQ(trace.Errors(), (std::vector<std::string>{ "IndirectBufferView: No IndirectBufferSignature available\n",
                                      "IndirectBufferView: No Buffer available\n" }));
        buffer->Shutdown();
        otherBuffer->Shutdown();
    }

    // The device views a view hands out name the device buffer and signature of their device: when either is made
    // anew (the buffer set up again, the signature initialised again), the view answers with the new one, never with
    // the one it had before, which may be gone.
    TEST_F(IndirectBufferTest, AViewFollowsTheDeviceObjectsMadeAnewUnderIt)
    {
        enum class Remake { Buffer, Signature };
        for (const Remake remake : { Remake::Buffer, Remake::Signature })
        {
            SCOPED_TRACE(remake == Remake::Buffer ? "buffer" : "signature");
            Ptr<IndirectBufferSignature> signature = new IndirectBufferSignature();
            ASSERT_EQ(signature->Init(0b11, m_descriptor), ResultCode::Success);
            Ptr<TestBuffer> buffer = new TestBuffer();
            buffer->InitOnDevices(0b11, BufferDescriptor());
            const IndirectBufferView view(*buffer, *signature, 0, 256, 32);
            // This request makes the view build its device view before the remake. Without it the
            // later request would be the first one, and a stale device view could not show up.
            ASSERT_EQ(view.GetDeviceIndirectBufferView(1).GetBuffer(), buffer->GetDeviceBuffer(1).get());

            // The old device objects are held, so that the new ones cannot take their addresses.
            const Ptr<DeviceBuffer> oldBuffer = buffer->GetDeviceBuffer(1);
            const Ptr<DeviceIndirectBufferSignature> oldSignature = signature->GetDeviceIndirectBufferSignature(1);
            if (remake == Remake::Buffer)
            {
                buffer->Shutdown();
                buffer->InitOnDevices(0b11, BufferDescriptor());
            }
            else
            {
                // The signature is initialised again while still live, whereas the buffer goes
                // through a shutdown first; the view has to notice the replacement either way.
                ASSERT_EQ(signature->Init(0b11, m_descriptor), ResultCode::Success);
            }
            // Requested afresh after the remake. Buffer and signature are both compared in each
            // round, so the half that was not remade is checked as well.
            const DeviceIndirectBufferView& device1 = view.GetDeviceIndirectBufferView(1);
            EXPECT_EQ(device1.GetBuffer(), buffer->GetDeviceBuffer(1).get());
            EXPECT_EQ(device1.GetSignature(), signature->GetDeviceIndirectBufferSignature(1).get());
            EXPECT_EQ(device1.GetByteCount(), 256u);
            buffer->Shutdown();
        }
    }

    // Each signature records into its own log, so that the state counts only its own native objects.
    struct LoggedSignature
    {
        TestCallLog log;
        // Built with the log above, so the member order matters: the log is constructed first and
        // destroyed after this pointer lets go.
        Ptr<TestDeviceIndirectBufferSignature> signature{ new TestDeviceIndirectBufferSignature(log) };
        // InitInternal calls that were made to fail; they appear in the log's count but produced
        // no native object, so the state subtracts them.
        int failedInternalInits = 0;
    };

    TEST_F(IndirectBufferTest, ADeviceSignatureKeepsOneNativeObjectThroughEveryLifecycleOrder)
    {
        for (const bool validation : { true, false })
        {
            SCOPED_TRACE(validation ? "validation on" : "validation off");
            ValidationScope scope(validation);
            // Whatever the lifecycle orders report is recorded here and not compared; the outcome
            // is judged by the start results and the state text.
            VqTest::RecordingTrace quiet;
            Device& device = m_rhi.Device(0);
            const DeviceIndirectBufferSignatureDescriptor descriptor = m_descriptor.GetDeviceIndirectBufferSignatureDescriptor(0);
            // The lambdas capture device and descriptor by reference, which holds because the
            // matrix runs inside this same scope.
            VqTest::LifecycleCalls<LoggedSignature> calls;
            calls.make = [] { return std::make_unique<LoggedSignature>(); };
            calls.start = [&](LoggedSignature& s) { return s.signature->Init(device, descriptor) == ResultCode::Success; };
            calls.stop = [](LoggedSignature& s) { s.signature->Shutdown(); };
            calls.failingStart = [&](LoggedSignature& s)
            {
                s.log.FailOn("IndirectSignature0.InitInternal", ResultCode::Fail);
                // The difference in the call count tells whether this start reached InitInternal
                // at all. A start refused earlier adds 0, so it is not mistaken for a failed
                // native init.
                const int before = s.log.Count("IndirectSignature0.InitInternal");
                const bool started = s.signature->Init(device, descriptor) == ResultCode::Success;
                s.failedInternalInits += s.log.Count("IndirectSignature0.InitInternal") - before;
                s.log.StopFailing("IndirectSignature0.InitInternal");
                return started;
            };
            calls.state = [](LoggedSignature& s)
            {
                // A failed InitInternal made no native object; every other one did until its ShutdownInternal.
                const int made = s.log.Count("IndirectSignature0.InitInternal") - s.failedInternalInits;
                // For example, two InitInternal calls of which one failed, and no ShutdownInternal
                // yet, give 2 - 1 - 0 = 1 live object. A leaked object would raise the number and
                // a double shutdown would lower it.
                const int live = made - s.log.Count("IndirectSignature.ShutdownInternal");
                return std::string(s.signature->IsInitialized() ? "initialised" : "not initialised") + ", native objects " +
                    std::to_string(live);
            };
            VqTest::RunLifecycleMatrix(calls);
        }
    }

    TEST_F(IndirectBufferTest, ASignatureInitialisedAgainCachesTheStrideOfItsNewLayout)
    {
        IndirectBufferSignatureDescriptor wider;
        // The vertex view goes between the two commands of the fixture's layout, so the stride
        // grows from 32 to 48 and the draw moves from byte 16 to byte 32.
        for (const IndirectCommandType type : { IndirectCommandType::RootConstants, IndirectCommandType::VertexBufferView, IndirectCommandType::Draw })
        {
            wider.m_layout.AddIndirectCommand(IndirectCommandDescriptor(type));
        }
        ASSERT_TRUE(wider.m_layout.Finalize());

        struct Case
        {
            const char* m_name;
            bool m_shutdownFirst;
        };
        for (const Case& c : { Case{ "after a shutdown", true }, Case{ "on a live signature", false } })
        {
            SCOPED_TRACE(c.m_name);
            Ptr<IndirectBufferSignature> signature = new IndirectBufferSignature();
            ASSERT_EQ(signature->Init(0b11, m_descriptor), ResultCode::Success);
            // Reading the stride here also makes sure that a cached 32 exists, which the second
            // Init then has to replace.
            ASSERT_EQ(signature->GetByteStride(), 32u);
            if (c.m_shutdownFirst)
            {
                signature->Shutdown();
            }
            ASSERT_EQ(signature->Init(0b11, wider), ResultCode::Success);
            // The device signature is asked first: if it says 48 and the next check still sees 32,
            // the stale value lies in the multi-device signature.
            EXPECT_EQ(signature->GetDeviceIndirectBufferSignature(0)->GetByteStride(), 48u);
            EXPECT_EQ(signature->GetByteStride(), 48u) << "the stride of the layout it was initialised with last";
            EXPECT_EQ(signature->GetLayout().GetCommands().size(), 3u);
        }
    }

    // Initialised again on fewer devices, a signature answers for those devices only: the device signature left on a
    // device the new mask leaves out was compiled from the old layout and disagrees about every offset.
    TEST_F(IndirectBufferTest, ASignatureInitialisedAgainOnFewerDevicesAsksOnlyThem)
    {
        IndirectBufferSignatureDescriptor wider;
        for (const IndirectCommandType type : { IndirectCommandType::RootConstants, IndirectCommandType::VertexBufferView, IndirectCommandType::Draw })
        {
            wider.m_layout.AddIndirectCommand(IndirectCommandDescriptor(type));
        }
        ASSERT_TRUE(wider.m_layout.Finalize());
        Ptr<IndirectBufferSignature> signature = new IndirectBufferSignature();
        ASSERT_EQ(signature->Init(0b11, m_descriptor), ResultCode::Success);
        // Mask 0b01 leaves device 1 out while the signature is live, so the device signature made
        // for it by the first Init has to be dropped, not just left unused.
        ASSERT_EQ(signature->Init(0b01, wider), ResultCode::Success);
        EXPECT_EQ(signature->GetDeviceObjectCount(), 1u);
        VqTest::RecordingTrace trace;
        // The draw is command 2 of the wider layout, at 2 * 16 = 32. The old layout has no command
        // 2, so a device signature kept on device 1 would disagree and add an assert.
        EXPECT_EQ(signature->GetOffset(wider.m_layout.FindCommandIndex(IndirectCommandDescriptor(IndirectCommandType::Draw))), 32u);
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{});
    }
} // namespace
