/*
 * Checks that indirect buffer writers put draw, dispatch, view and constant commands at the right
 * bytes, and that they refuse what does not fit, for one device and for several. A writer is
 * initialised over a buffer range or caller memory with a stride, a sequence count and a
 * signature; each write lands at the current sequence's start plus the command's offset, and
 * NextSequence and Seek move that sequence. Buffer ranges are mapped by Init, unmapped by Flush or
 * Shutdown, and mapped again by the next write, so many tests balance the map and unmap counts in
 * the call log. The fixture owns a host-writable pool on both devices and reads the written words
 * back out of it. The last tests start signatures, writers and buffers again in place, where
 * lifetimes matter most.
 */
#include <Lumora/RHI/BufferPool.h>
#include <Lumora/RHI/Factory.h>
#include <Lumora/RHI/IndirectBufferWriter.h>

#include <Common/RecordingTrace.h>
#include <RHI/TestBufferPool.h>
#include <RHI/TestImagesAndBuffers.h>
#include <RHI/TestIndirectBuffers.h>
#include <RHI/TestRhiEnvironment.h>
#include <RHI/ValidationScope.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace
{
    using namespace VQ::RHI;
    using VqTest::RecordingTrace;
    using VqTest::Rhi::TestBuffer;
    using VqTest::Rhi::TestDeviceBufferPool;
    using VqTest::Rhi::TestDeviceIndirectBufferWriter;
    using VqTest::Rhi::TestRhiEnvironment;
    using VqTest::Rhi::ValidationScope;

    // The test back end places command i of a layout at byte 16 i and gives a
    // sequence 16 bytes per command.
    class IndirectBufferWriterTest : public ::testing::Test
    {
    protected:
        // Sets up one pool for both devices. Host memory with write access is what lets a writer
        // map the buffers, and the Indirect bind flag matches the one MakeBuffer asks for.
        IndirectBufferWriterTest()
        {
            BufferPoolDescriptor descriptor;
            descriptor.m_heapMemoryLevel = HeapMemoryLevel::Host;
            descriptor.m_hostMemoryAccess = HostMemoryAccess::Write;
            descriptor.m_bindFlags = BufferBindFlags::Indirect;
            descriptor.m_deviceMask = 0b11;
            EXPECT_EQ(m_pool->Init(descriptor), ResultCode::Success);
        }

        // The buffers were initialised from the pool, so they are shut down before it. Writers
        // local to a test body are already gone by then, since the fixture is destroyed after the
        // body has returned.
        ~IndirectBufferWriterTest() override
        {
            for (auto& buffer : m_buffers)
            {
                buffer->Shutdown();
            }
            m_pool->Shutdown();
        }

        // Builds a finalised layout from the commands in the order given and returns a signature
        // initialised on both devices. The order decides the offsets: { RootConstantsCommand,
        // DrawCommand } puts the draw at byte 16 of a 32-byte sequence. EXPECT is used because the
        // ASSERT macros need a function returning void.
        Ptr<IndirectBufferSignature> Signature(std::initializer_list<IndirectCommandDescriptor> commands)
        {
            IndirectBufferSignatureDescriptor descriptor;
            for (const IndirectCommandDescriptor& command : commands)
            {
                EXPECT_TRUE(descriptor.m_layout.AddIndirectCommand(command));
            }
            EXPECT_TRUE(descriptor.m_layout.Finalize());
            Ptr<IndirectBufferSignature> signature = new IndirectBufferSignature();
            EXPECT_EQ(signature->Init(0b11, descriptor), ResultCode::Success);
            return signature;
        }

        // The fixture keeps the owning pointer until its destructor, so the returned reference
        // lasts for the whole test. Later calls may grow the vector, but that moves the pointers
        // and not the buffers.
        Buffer& MakeBuffer(uint64_t byteCount)
        {
            m_buffers.push_back(new TestBuffer());
            BufferInitRequest request;
            request.m_buffer = m_buffers.back().get();
            request.m_descriptor.m_byteCount = byteCount;
            request.m_descriptor.m_bindFlags = BufferBindFlags::Indirect;
            EXPECT_EQ(m_pool->InitBuffer(request), ResultCode::Success);
            return *m_buffers.back();
        }

        // Returns a device writer that is created but not yet initialised, so that each test
        // chooses how Init is called and what it should answer.
        Ptr<DeviceIndirectBufferWriter> NewDeviceWriter() { return Factory::Get().CreateIndirectBufferWriter(); }

        //! The four words the test back end wrote at the byte offset of the device buffer.
        std::vector<uint32_t> WordsAt(const Buffer& buffer, int deviceIndex, uint64_t byteOffset)
        {
            const DeviceBuffer& deviceBuffer = *buffer.GetDeviceBuffer(deviceIndex);
            // The cast relies on the test environment, whose device pools are of the test type.
            // The bytes are copied into a local vector, so the result does not change with later
            // writes.
            const std::vector<uint8_t> memory = static_cast<TestDeviceBufferPool&>(*m_pool->GetDeviceBufferPool(deviceIndex)).Memory(deviceBuffer);
            std::vector<uint32_t> words(4);
            EXPECT_LE(byteOffset + 16, memory.size());
            std::memcpy(words.data(), memory.data() + byteOffset, 16);
            return words;
        }

        // Counts run from the start of the test and are never reset here, so checks either expect
        // a total or subtract a count taken beforehand.
        int Calls(const std::string& call) { return m_rhi.Log().Count(call); }

        // Declared first, so the environment outlives the pool and the buffers, which are
        // destroyed before it.
        TestRhiEnvironment m_rhi{ 2 };
        ValidationScope m_validation;
        Ptr<BufferPool> m_pool = new BufferPool();
        std::vector<Ptr<TestBuffer>> m_buffers;
    };

    const IndirectCommandDescriptor DrawCommand{ IndirectCommandType::Draw };
    const IndirectCommandDescriptor DrawIndexedCommand{ IndirectCommandType::DrawIndexed };
    const IndirectCommandDescriptor DispatchCommand{ IndirectCommandType::Dispatch };
    const IndirectCommandDescriptor RootConstantsCommand{ IndirectCommandType::RootConstants };
    const IndirectCommandDescriptor IndexViewCommand{ IndirectCommandType::IndexBufferView };
    // The slot is part of the command's identity in the layout: a write with SetVertexView(1, ...)
    // goes with a layout that holds VertexViewCommand(1).
    IndirectCommandDescriptor VertexViewCommand(uint32_t slot)
    {
        IndirectBufferViewArguments arguments;
        arguments.m_slot = slot;
        return IndirectCommandDescriptor(IndirectCommandType::VertexBufferView, arguments);
    }

    // Init is a gate in front of the mapping: a stride, count or range that does not fit must be
    // refused before any memory is mapped, with validation on or off.
    TEST_F(IndirectBufferWriterTest, InitChecksTheStrideTheCountAndTheBufferRange)
    {
        Ptr<IndirectBufferSignature> signature = Signature({ RootConstantsCommand, DrawCommand });
        const DeviceIndirectBufferSignature& deviceSignature = *signature->GetDeviceIndirectBufferSignature(0);
        Buffer& buffer = MakeBuffer(512);
        DeviceBuffer& deviceBuffer = *buffer.GetDeviceBuffer(0);
        Ptr<IndirectBufferSignature> unfinished = new IndirectBufferSignature();

        struct Case
        {
            const char* m_name;
            uint64_t m_byteOffset;
            uint32_t m_byteStride;
            uint32_t m_maxSequences;
            ResultCode m_result;
            std::vector<std::string> m_asserts;
        };
        // The buffer has 512 bytes. From offset 256, eight sequences of 32 end at exactly 512 and
        // are accepted, while a ninth would end at 544. The signature has two commands and so
        // needs 32 bytes per sequence, which makes 24 too small.
        const Case cases[] = {
            { "the signature's stride", 0, 32, 16, ResultCode::Success, {} },
            { "exactly to the end", 256, 32, 8, ResultCode::Success, {} },
            { "one past the end", 256, 32, 9, ResultCode::InvalidArgument, { "DeviceBuffer is too small to contain the required commands" } },
            { "below the signature's stride", 0, 24, 4, ResultCode::InvalidArgument,
                { "Byte stride (24) is smaller than the minimum required stride (32)" } },
            { "no sequences", 0, 32, 0, ResultCode::InvalidArgument, { "Invalid max sequences count" } },
        };
        // With validation off too: a stride below the signature's, or no sequence at all, has the commands written past
        // the range the writer maps, and a range past the buffer maps memory beyond it.
        for (const bool validation : { true, false })
        {
            SCOPED_TRACE(validation ? "validation on" : "validation off");
            const ValidationScope scope(validation);
            for (const Case& c : cases)
            {
                RecordingTrace trace;
                // Taken before each Init, because the log accumulates over all cases. An accepted
                // Init maps exactly once and a refused one not at all.
                const int mapsBefore = Calls("BufferPool0.MapBufferInternal");
                Ptr<DeviceIndirectBufferWriter> writer = NewDeviceWriter();
                EXPECT_EQ(writer->Init(deviceBuffer, c.m_byteOffset, c.m_byteStride, c.m_maxSequences, deviceSignature), c.m_result) << c.m_name;
                EXPECT_EQ(trace.Asserts(), c.m_asserts) << c.m_name;
                EXPECT_EQ(writer->IsInitialized(), c.m_result == ResultCode::Success) << c.m_name;
                EXPECT_EQ(writer->GetTargetMemory() != nullptr, c.m_result == ResultCode::Success) << c.m_name;
                EXPECT_EQ(Calls("BufferPool0.MapBufferInternal") - mapsBefore, c.m_result == ResultCode::Success ? 1 : 0) << c.m_name;
            }
        }

        RecordingTrace trace;
        Ptr<DeviceIndirectBufferWriter> writer = NewDeviceWriter();
        ASSERT_EQ(writer->Init(deviceBuffer, 0, 32, 4, deviceSignature), ResultCode::Success);
        // A live writer refuses another Init even with identical arguments; it has to be shut down
        // first.
        EXPECT_EQ(writer->Init(deviceBuffer, 0, 32, 4, deviceSignature), ResultCode::InvalidOperation);
        uint8_t memory[64] = {};
        // This form of Init takes a plain pointer instead of a buffer, so there is no size to
        // check against and a null pointer is what gets refused.
        EXPECT_EQ(NewDeviceWriter()->Init(nullptr, 32, 2, deviceSignature), ResultCode::InvalidArgument);
        // The signature comes straight from the factory and was not initialised, so its layout is
        // not finalised and gives neither a stride nor offsets.
        EXPECT_EQ(NewDeviceWriter()->Init(memory, 32, 2, *Factory::Get().CreateIndirectBufferSignature()), ResultCode::InvalidArgument);
        EXPECT_EQ(trace.Asserts(), (std::vector<std::string>{ "DeviceIndirectBufferWriter cannot be initialized when calling this method.",
                                       "Null target memory", "Layout is not finalized" }));
        writer->Shutdown();
        // Without an active range there is no current sequence, and 0xFFFFFFFF stands for that. It
        // cannot be confused with sequence 0, where an initialised writer starts.
        EXPECT_EQ(writer->GetCurrentSequenceIndex(), 0xFFFFFFFFu);
        EXPECT_FALSE(writer->IsInitialized());
        EXPECT_EQ(writer->Init(memory, 32, 2, deviceSignature), ResultCode::Success) << "a writer that was shut down starts again";
    }

    TEST_F(IndirectBufferWriterTest, ASecondInitWithValidationOffIsRefusedAndLeavesNoMappingBehind)
    {
        // With validation off, the refusal has to come from Init itself, and it is the result code
        // that tells the caller.
        ValidationScope off(false);
        Buffer& buffer = MakeBuffer(256);
        Ptr<IndirectBufferSignature> signature = Signature({ DrawCommand });
        const DeviceIndirectBufferSignature& deviceSignature = *signature->GetDeviceIndirectBufferSignature(0);
        Ptr<DeviceIndirectBufferWriter> writer = NewDeviceWriter();
        ASSERT_EQ(writer->Init(*buffer.GetDeviceBuffer(0), 0, 32, 4, deviceSignature), ResultCode::Success);
        uint8_t* const mapped = writer->GetTargetMemory();
        uint8_t memory[128] = {};
        RecordingTrace trace;
        // Both forms of Init are tried on the live writer. Either one, if accepted, would replace
        // the mapped range, and Shutdown would then no longer know about the first mapping.
        EXPECT_EQ(writer->Init(memory, 32, 2, deviceSignature), ResultCode::InvalidOperation);
        EXPECT_EQ(writer->Init(*buffer.GetDeviceBuffer(0), 32, 32, 2, deviceSignature), ResultCode::InvalidOperation);
        EXPECT_EQ(writer->GetTargetMemory(), mapped) << "the writer left the range it mapped";
        writer->Shutdown();
        // One map and one unmap over the whole test: neither refused Init mapped anything, and the
        // first mapping was given back.
        EXPECT_EQ(Calls("BufferPool0.MapBufferInternal"), 1);
        EXPECT_EQ(Calls("BufferPool0.UnmapBufferInternal"), 1) << "a mapping outlived the writer";
    }

    TEST_F(IndirectBufferWriterTest, CommandsLandAtTheirOffsetInTheCurrentSequenceOfTheMappedRange)
    {
        // Three commands of 16 bytes: the vertex view at 0, the index view at 16 and the indexed
        // draw at 32, for a stride of 48.
        Ptr<IndirectBufferSignature> signature = Signature({ VertexViewCommand(1), IndexViewCommand, DrawIndexedCommand });
        Buffer& buffer = MakeBuffer(512);
        Ptr<DeviceIndirectBufferWriter> writer = NewDeviceWriter();
        // The range starts at byte 64 of the buffer and covers 3 * 48 = 144 bytes, so it ends at
        // byte 208. The non-zero start shows whether the offset is applied exactly once.
        ASSERT_EQ(writer->Init(*buffer.GetDeviceBuffer(0), 64, 48, 3, *signature->GetDeviceIndirectBufferSignature(0)), ResultCode::Success);
        EXPECT_EQ(Calls("BufferPool0.MapBufferInternal"), 1);

        const DeviceBuffer& geometry = *MakeBuffer(256).GetDeviceBuffer(0);
        // Each setter returns the writer, so a sequence can be written as one chain. All three
        // commands go into sequence 0, as only NextSequence and Seek move on.
        writer->SetVertexView(1, DeviceStreamBufferView(geometry, 8, 96, 12))
            ->SetIndexView(DeviceIndexBufferView(geometry, 128, 64, IndexFormat::Uint16))
            ->DrawIndexed(VQ::RHI::DrawIndexed(36, 6, 0), DrawInstanceArguments(2, 0));
        ASSERT_TRUE(writer->NextSequence());
        writer->DrawIndexed(VQ::RHI::DrawIndexed(12, 0, 0), DrawInstanceArguments(1, 0));
        EXPECT_EQ(Calls("BufferPool0.MapBufferInternal"), 1) << "the range stays mapped across writes";
        // Flush ends the mapping, so the target pointer becomes null, but the writer stays
        // initialised and can go on.
        writer->Flush();
        EXPECT_EQ(writer->GetTargetMemory(), nullptr);
        EXPECT_EQ(Calls("BufferPool0.UnmapBufferInternal"), 1);

        using W = TestDeviceIndirectBufferWriter;
        EXPECT_EQ(WordsAt(buffer, 0, 64 + 0), (std::vector<uint32_t>{ W::VertexViewTag, 8, 96, 12 }));
        EXPECT_EQ(WordsAt(buffer, 0, 64 + 16), (std::vector<uint32_t>{ W::IndexViewTag, 128, 64, uint32_t(IndexFormat::Uint16) }));
        // The words after the tag mix both arguments: 36 and 6 come from the indexed draw, with
        // the 2 of the instance arguments between them.
        EXPECT_EQ(WordsAt(buffer, 0, 64 + 32), (std::vector<uint32_t>{ W::DrawIndexedTag, 36, 2, 6 }));
        // Sequence 1 begins at 64 + 48 = 112, and its draw sits 32 bytes further, at 144.
        EXPECT_EQ(WordsAt(buffer, 0, 64 + 48 + 32), (std::vector<uint32_t>{ W::DrawIndexedTag, 12, 1, 0 })) << "sequence 1 starts one stride on";

        // Seek works while nothing is mapped. The draw after it triggers the second mapping and
        // goes to 64 + 2 * 48 + 32 = 192, which shows that the writer kept its range and position
        // logic across the flush.
        writer->Seek(2);
        writer->DrawIndexed(VQ::RHI::DrawIndexed(3, 0, 0), DrawInstanceArguments(1, 0));
        EXPECT_EQ(Calls("BufferPool0.MapBufferInternal"), 2) << "a write after a flush maps again";
        // Shutdown unmaps what the last write mapped, which brings the count to two maps and two
        // unmaps.
        writer->Shutdown();
        EXPECT_EQ(Calls("BufferPool0.UnmapBufferInternal"), 2);
        EXPECT_EQ(WordsAt(buffer, 0, 64 + 96 + 32), (std::vector<uint32_t>{ W::DrawIndexedTag, 3, 1, 0 }));
    }

    TEST_F(IndirectBufferWriterTest, SequencesMoveOnlyInsideTheRange)
    {
        Ptr<IndirectBufferSignature> signature = Signature({ DispatchCommand });
        uint8_t memory[64] = {};
        Ptr<DeviceIndirectBufferWriter> writer = NewDeviceWriter();
        // Four sequences of 16 bytes fill the 64 bytes of caller memory exactly, so the valid
        // indices are 0 to 3.
        ASSERT_EQ(writer->Init(memory, 16, 4, *signature->GetDeviceIndirectBufferSignature(0)), ResultCode::Success);
        EXPECT_TRUE(writer->Seek(3));
        // At the last sequence the move is refused and the index stays at 3. The refused Seek(4)
        // below behaves the same, so a caller that ignores the result keeps writing inside the
        // range.
        EXPECT_FALSE(writer->NextSequence());
        EXPECT_EQ(writer->GetCurrentSequenceIndex(), 3u);
        EXPECT_FALSE(writer->Seek(4));
        EXPECT_EQ(writer->GetCurrentSequenceIndex(), 3u);
        // Written while sequence 3 is current, so it lands at 3 * 16 = 48. The test back end
        // stores the tag and the first three arguments.
        writer->Dispatch(DispatchDirect(8, 4, 2, 8, 8, 1));
        EXPECT_TRUE(writer->Seek(0));
        EXPECT_TRUE(writer->NextSequence());
        EXPECT_EQ(writer->GetCurrentSequenceIndex(), 1u);
        uint32_t words[4];
        std::memcpy(words, memory + 48, sizeof(words));
        EXPECT_EQ(std::vector<uint32_t>(words, words + 4), (std::vector<uint32_t>{ TestDeviceIndirectBufferWriter::DispatchTag, 8, 4, 2 }));
        // The writer did not map this memory, so Flush has nothing to unmap and the target pointer
        // stays as it was, unlike with a buffer.
        writer->Flush();
        EXPECT_EQ(writer->GetTargetMemory(), memory) << "caller memory is not unmapped";
    }

    TEST_F(IndirectBufferWriterTest, RefusedWritesReachNoHookAndStillReturnTheWriter)
    {
        // The two layouts put the root constants first and last. In the first their room is
        // bounded by the draw at byte 16, in the second by the stride of 32, so both have 16 bytes
        // of room but for different reasons.
        Ptr<IndirectBufferSignature> rootFirst = Signature({ RootConstantsCommand, DrawCommand });
        Ptr<IndirectBufferSignature> rootLast = Signature({ DrawCommand, RootConstantsCommand });
        uint8_t memory[256] = {};
        // Only the first byte is non-zero. It marks where constants were written, and a single
        // accepted write of any size would upset the count of zeros further down.
        const uint8_t constants[32] = { 7 };

        Ptr<DeviceIndirectBufferWriter> uninitialised = NewDeviceWriter();
        Ptr<DeviceIndirectBufferWriter> first = NewDeviceWriter();
        Ptr<DeviceIndirectBufferWriter> last = NewDeviceWriter();
        // The writers share the array without overlapping: the first covers bytes 0 to 63, the
        // other starts at 64 and covers 2 * 48 = 96 bytes, up to 159.
        ASSERT_EQ(first->Init(memory, 32, 2, *rootFirst->GetDeviceIndirectBufferSignature(0)), ResultCode::Success);
        // A wider sequence than the signature's: the last command's room still ends at the signature's stride.
        ASSERT_EQ(last->Init(memory + 64, 48, 2, *rootLast->GetDeviceIndirectBufferSignature(0)), ResultCode::Success);

        struct Case
        {
            const char* m_name;
            // A plain function pointer, so the lambdas in the table capture nothing; the writer
            // and the constants are handed in as arguments.
            DeviceIndirectBufferWriter* (*m_write)(DeviceIndirectBufferWriter&, const uint8_t*);
            DeviceIndirectBufferWriter* m_writer;
            const char* m_assert;
            //! Refused with validation off too, silently, where the refusal only reports a misuse that writes nothing.
            bool m_reportedOnlyWithValidation;
        };
        // The constants have 16 bytes of room in either layout. A size of 12 is too short and 32
        // too long, and both are reported regardless of validation, while the other two cases
        // report only when it is on.
        const Case cases[] = {
            { "a command the layout lacks", [](DeviceIndirectBufferWriter& w, const uint8_t*) { return w.Dispatch(DispatchDirect()); }, first.get(),
                "Command is not included in the Indirect Buffer Layout", true },
            // Constants of another size than the command's room are written over the next command or past the range.
            { "constants short of the next command", [](DeviceIndirectBufferWriter& w, const uint8_t* c) { return w.SetRootConstants(c, 12); },
                first.get(), "Size of inline constants command doesn't match the expected size from the signature.", false },
            { "constants past the signature's stride", [](DeviceIndirectBufferWriter& w, const uint8_t* c) { return w.SetRootConstants(c, 32); },
                last.get(), "Size of inline constants command doesn't match the expected size from the signature.", false },
            { "a writer never initialised", [](DeviceIndirectBufferWriter& w, const uint8_t*) { return w.Draw(DrawLinear(3, 0), {}); },
                uninitialised.get(), "DeviceIndirectBufferWriter must be initialized when calling this method.", true },
        };
        for (const bool validation : { true, false })
        {
            SCOPED_TRACE(validation ? "validation on" : "validation off");
            const ValidationScope scope(validation);
            for (const Case& c : cases)
            {
                RecordingTrace trace;
                // A refused write returns its own writer, not null, so a chain of calls can carry
                // on past it.
                EXPECT_EQ(c.m_write(*c.m_writer, constants), c.m_writer) << c.m_name;
                EXPECT_EQ(trace.Asserts(), validation || !c.m_reportedOnlyWithValidation ? std::vector<std::string>{ c.m_assert } : std::vector<std::string>{})
                    << c.m_name;
            }
        }
        // The hooks are counted over both validation passes, so a total of 0 means that no refused
        // write got through in either of them.
        EXPECT_EQ(Calls("IndirectWriter.DispatchInternal") + Calls("IndirectWriter.SetRootConstantsInternal") + Calls("IndirectWriter.DrawInternal"), 0);
        EXPECT_EQ(std::count(std::begin(memory), std::end(memory), 0), 256) << "nothing was written";

        RecordingTrace trace;
        // The matching size of 16 is accepted by both writers, which shows that the refusals above
        // depended on the size and left the writers usable.
        first->SetRootConstants(constants, 16);
        last->SetRootConstants(constants, 16);
        EXPECT_TRUE(trace.Asserts().empty());
        EXPECT_EQ(Calls("IndirectWriter.SetRootConstantsInternal"), 2);
        EXPECT_EQ(memory[0], 7);
        // The second writer starts at byte 64 and its constants follow the draw, so their first
        // byte is at 64 + 16 = 80.
        EXPECT_EQ(memory[64 + 16], 7);
    }

    TEST_F(IndirectBufferWriterTest, AFailedMapIsReturnedAndWritesWaitForTheNextMap)
    {
        Ptr<IndirectBufferSignature> signature = Signature({ DrawCommand });
        Buffer& buffer = MakeBuffer(64);
        Ptr<DeviceIndirectBufferWriter> writer = NewDeviceWriter();
        // The failure stays in force until StopFailing, so it hits the mapping in Init and also
        // the one that the first draw needs.
        m_rhi.Log().FailOn("BufferPool0.MapBufferInternal", ResultCode::OutOfMemory);
        RecordingTrace trace;
        // The map's own result code is passed on instead of a general failure, so the caller can
        // tell that memory ran out.
        EXPECT_EQ(writer->Init(*buffer.GetDeviceBuffer(0), 0, 16, 4, *signature->GetDeviceIndirectBufferSignature(0)), ResultCode::OutOfMemory);
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{ "Failed to map buffer for DeviceIndirectBufferWriter" });
        EXPECT_EQ(writer->GetTargetMemory(), nullptr);
        // There is still no target memory, so the draw is dropped before it reaches the hook. It
        // is not queued either: the count after the next draw is 1, not 2.
        writer->Draw(DrawLinear(3, 0), {});
        EXPECT_EQ(Calls("IndirectWriter.DrawInternal"), 0);

        m_rhi.Log().StopFailing("BufferPool0.MapBufferInternal");
        // The writer kept its range and signature through the failed map, so a write is enough to
        // map again once mapping works, with no second Init.
        writer->Draw(DrawLinear(3, 0), {});
        EXPECT_EQ(Calls("IndirectWriter.DrawInternal"), 1);
        writer->Shutdown();
        // Default instance arguments give an instance count of 1, the second word after the tag.
        EXPECT_EQ(WordsAt(buffer, 0, 0), (std::vector<uint32_t>{ TestDeviceIndirectBufferWriter::DrawTag, 3, 1, 0 }));
    }

    TEST_F(IndirectBufferWriterTest, TheMultiDeviceWriterWritesEveryDevicesBufferWithItsViews)
    {
        Ptr<IndirectBufferSignature> signature = Signature({ VertexViewCommand(0), DrawCommand });
        Buffer& buffer = MakeBuffer(128);
        Buffer& geometry = MakeBuffer(64);
        Ptr<IndirectBufferWriter> writer = new IndirectBufferWriter();
        // Before Init there are no device writers to ask, so the index is 0xFFFFFFFF and moving on
        // is refused.
        EXPECT_EQ(writer->GetCurrentSequenceIndex(), 0xFFFFFFFFu);
        EXPECT_FALSE(writer->IsInitialized());
        EXPECT_FALSE(writer->NextSequence());
        // Four sequences of 32 bytes fill the 128-byte buffer exactly.
        ASSERT_EQ(writer->Init(buffer, 0, 32, 4, *signature), ResultCode::Success);
        EXPECT_TRUE(writer->IsInitialized());

        // One call writes on both devices. The multi-device stream view has to be turned into the
        // view of each device, since a device writer works with that device's own buffers.
        writer->SetVertexView(0, StreamBufferView(geometry, 4, 48, 12))->Draw(DrawLinear(3, 9), DrawInstanceArguments(5, 0));
        EXPECT_TRUE(writer->NextSequence());
        EXPECT_EQ(writer->GetCurrentSequenceIndex(), 1u);
        writer->Draw(DrawLinear(6, 0), {});
        writer->Flush();
        for (int deviceIndex : { 0, 1 })
        {
            EXPECT_EQ(WordsAt(buffer, deviceIndex, 0), (std::vector<uint32_t>{ TestDeviceIndirectBufferWriter::VertexViewTag, 4, 48, 12 }));
            EXPECT_EQ(WordsAt(buffer, deviceIndex, 16), (std::vector<uint32_t>{ TestDeviceIndirectBufferWriter::DrawTag, 3, 5, 9 }));
            // Sequence 1 starts at byte 32 and its draw is command 1, so it is at 32 + 16 = 48.
            // That sequence's vertex view was not written and is not checked.
            EXPECT_EQ(WordsAt(buffer, deviceIndex, 48), (std::vector<uint32_t>{ TestDeviceIndirectBufferWriter::DrawTag, 6, 1, 0 }));
            EXPECT_EQ(Calls("BufferPool" + std::to_string(deviceIndex) + ".UnmapBufferInternal"), 1);
        }
        EXPECT_FALSE(writer->Seek(4));

        RecordingTrace trace;
        // Moves device 1 alone to sequence 3, while device 0 stays at 1. Moving a device writer
        // directly breaks the rule that all of them share one index, and the next query reports
        // that.
        writer->GetDeviceIndirectBufferWriter(1)->Seek(3);
        const uint32_t reported = writer->GetCurrentSequenceIndex();
        EXPECT_TRUE(reported == 1u || reported == 3u) << "the index of the table's first device writer, not " << reported;
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{ "Device DeviceIndirectBufferWriter CurrentSequenceIndex do not match" });
        trace.Clear();
        EXPECT_EQ(writer->Init(buffer, 0, 32, 4, *signature), ResultCode::InvalidOperation);
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{ "IndirectBufferWriter cannot be initialized when calling this method." });
        writer->Shutdown();
        EXPECT_FALSE(writer->IsInitialized());
        EXPECT_EQ(writer->GetCurrentSequenceIndex(), 0xFFFFFFFFu);
    }

    // A multi-device Init is all or nothing: when one device cannot start, the writers already
    // made for the others are dropped and their mappings undone.
    TEST_F(IndirectBufferWriterTest, AMultiDeviceInitThatFailsOnOneDeviceKeepsNoWriter)
    {
        Ptr<IndirectBufferSignature> signature = Signature({ DrawCommand });
        Buffer& buffer = MakeBuffer(64);
        uint8_t memory0[64] = {};

        struct Case
        {
            const char* m_name;
            // Every case gets the same four arguments and uses what it needs. The last pointer is
            // the memory for device 0.
            ResultCode (*m_init)(IndirectBufferWriter&, Buffer&, const IndirectBufferSignature&, void*);
            ResultCode m_result;
            std::vector<std::string> m_asserts;
        };
        // In the first case the 64-byte buffer would need 32 + 3 * 16 = 80 bytes. In the last, the
        // signature covers both devices but memory is given only for device 0, which is refused by
        // result code without an assert.
        const Case cases[] = {
            { "a buffer too small", [](IndirectBufferWriter& w, Buffer& b, const IndirectBufferSignature& s, void*) { return w.Init(b, 32, 16, 3, s); },
                ResultCode::InvalidArgument, { "Buffer is too small to contain the required commands" } },
            { "a signature never initialised",
                [](IndirectBufferWriter& w, Buffer& b, const IndirectBufferSignature&, void*)
                {
                    Ptr<IndirectBufferSignature> none = new IndirectBufferSignature();
                    return w.Init(b, 0, 16, 4, *none);
                },
                ResultCode::InvalidArgument, { "Layout is not finalized" } },
            { "no memory at all", [](IndirectBufferWriter& w, Buffer&, const IndirectBufferSignature& s, void*) { return w.Init({}, 16, 4, s); },
                ResultCode::InvalidArgument, { "Null target memory" } },
            { "memory for device 0 only",
                [](IndirectBufferWriter& w, Buffer&, const IndirectBufferSignature& s, void* m) { return w.Init({ { 0, m } }, 16, 4, s); },
                ResultCode::InvalidArgument, {} },
        };
        for (const Case& c : cases)
        {
            RecordingTrace trace;
            Ptr<IndirectBufferWriter> writer = new IndirectBufferWriter();
            EXPECT_EQ(c.m_init(*writer, buffer, *signature, memory0), c.m_result) << c.m_name;
            EXPECT_EQ(trace.Asserts(), c.m_asserts) << c.m_name;
            // Device 0 is the one to look at, because it had usable memory in the last case: its
            // writer must not survive the failure on device 1.
            EXPECT_FALSE(writer->GetDeviceIndirectBufferWriter(0)) << c.m_name;
            EXPECT_FALSE(writer->IsInitialized()) << c.m_name;
        }
        // Compares totals over all cases, so it holds whether a failing Init mapped nothing or
        // mapped and then unmapped again.
        EXPECT_EQ(Calls("BufferPool0.MapBufferInternal"), Calls("BufferPool0.UnmapBufferInternal")) << "no mapping outlives a failed init";

        uint8_t memory1[64] = {};
        Ptr<IndirectBufferWriter> writer = new IndirectBufferWriter();
        ASSERT_EQ(writer->Init({ { 0, memory0 }, { 1, memory1 } }, 16, 4, *signature), ResultCode::Success);
        RecordingTrace trace;
        // The layout holds only a draw. The multi-device writer passes the dispatch on, and each
        // of the two device writers reports once.
        writer->Dispatch(DispatchDirect());
        EXPECT_EQ(trace.Asserts().size(), 2u) << "each device writer refuses the missing command";
        Ptr<IndirectBufferWriter> empty = new IndirectBufferWriter();
        trace.Clear();
        // A writer without device writers reports once at its own level and still returns itself,
        // so chained calls do not run into a null pointer.
        EXPECT_EQ(empty->Draw(DrawLinear(), {}), empty.get());
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{ "IndirectBufferWriter must be initialized when calling this method." });
    }

    // A start after a shut-down, on fewer devices, keeps the writers of its own devices only: the shut-down writer of
    // a device it left would make the writer count as not initialised and every write report so.
    TEST_F(IndirectBufferWriterTest, AStartOnFewerDevicesKeepsOnlyTheirWriters)
    {
        Ptr<IndirectBufferSignature> both = Signature({ DrawCommand });
        IndirectBufferSignatureDescriptor descriptor;
        EXPECT_TRUE(descriptor.m_layout.AddIndirectCommand(DrawCommand));
        EXPECT_TRUE(descriptor.m_layout.Finalize());
        // The same layout as the other signature but compiled for device 0 only, so the second
        // start differs from the first in its devices and not in its commands.
        Ptr<IndirectBufferSignature> device0 = new IndirectBufferSignature();
        ASSERT_EQ(device0->Init(0b01, descriptor), ResultCode::Success);
        Buffer& buffer = MakeBuffer(64);
        uint8_t memory0[64] = {};
        uint8_t memory1[64] = {};

        struct Case
        {
            const char* m_name;
            // These cases capture the buffer, the memory and the signature from the test, which a
            // plain function pointer cannot hold, hence std::function.
            std::function<ResultCode(IndirectBufferWriter&)> m_firstStart;
        };
        const Case cases[] = {
            { "into both devices' buffers", [&](IndirectBufferWriter& w) { return w.Init(buffer, 0, 16, 4, *both); } },
            { "into both devices' memory", [&](IndirectBufferWriter& w) { return w.Init({ { 0, memory0 }, { 1, memory1 } }, 16, 4, *both); } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            Ptr<IndirectBufferWriter> writer = new IndirectBufferWriter();
            ASSERT_EQ(c.m_firstStart(*writer), ResultCode::Success);
            writer->Shutdown();
            // Memory for device 0 alone is enough here because the signature covers only that
            // device; with the two-device signature this start would be refused.
            ASSERT_EQ(writer->Init({ { 0, memory0 } }, 16, 4, *device0), ResultCode::Success);
            EXPECT_TRUE(writer->IsInitialized());
            EXPECT_FALSE(writer->GetDeviceIndirectBufferWriter(1));
            RecordingTrace trace;
            writer->Draw(DrawLinear(3, 0), {});
            EXPECT_EQ(trace.Asserts(), std::vector<std::string>{});
            // A fresh start begins at sequence 0, and a draw does not advance it. The query also
            // compares the device writers' indices, so a leftover one could show up here.
            EXPECT_EQ(writer->GetCurrentSequenceIndex(), 0u);
        }
    }

    // A signature started again lets go of its device signatures, and so does a start refused on a live one; the
    // device writers made over them write on with them, so they must outlive the signature's hold on them.
    TEST_F(IndirectBufferWriterTest, AWriterWritesOnWhenItsSignatureIsStartedAgainOrFailsToStartAgain)
    {
        struct Case
        {
            const char* m_name;
            const char* m_failingCall;
            //! The device signatures that start made and let go of at once: only the one of device 0.
            int m_shutDownByTheStart;
        };
        // A null m_failingCall means the second start succeeds. In the other case, device 0's new
        // signature is made before device 1 fails and is then let go, which is the single shutdown
        // expected.
        const Case cases[] = {
            { "started again", nullptr, 0 },
            { "a start that fails on device 1", "IndirectSignature1.InitInternal", 1 },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            Ptr<IndirectBufferSignature> signature = Signature({ DrawCommand });
            Buffer& buffer = MakeBuffer(64);
            Ptr<IndirectBufferWriter> writer = new IndirectBufferWriter();
            ASSERT_EQ(writer->Init(buffer, 0, 16, 4, *signature), ResultCode::Success);

            const int shutDownBefore = Calls("IndirectSignature.ShutdownInternal");
            if (c.m_failingCall)
            {
                m_rhi.Log().FailOn(c.m_failingCall, ResultCode::Fail);
            }
            // Copied out before Init, so the call does not read its argument from the very
            // signature it is replacing.
            const IndirectBufferSignatureDescriptor descriptor = signature->GetDescriptor();
            EXPECT_EQ(signature->Init(0b11, descriptor), c.m_failingCall ? ResultCode::Fail : ResultCode::Success);
            if (c.m_failingCall)
            {
                m_rhi.Log().StopFailing(c.m_failingCall);
            }
            // The signature has dropped its old device signatures in both cases. They do not show
            // up as shut down because the device writers still hold them; if they did not, the
            // count would be higher by two.
            EXPECT_EQ(Calls("IndirectSignature.ShutdownInternal") - shutDownBefore, c.m_shutDownByTheStart)
                << "the writer's device signatures are still alive";

            // Goes through the device signatures of the first start. The words read back on both
            // devices show that the offset lookup and the mapped range still work.
            writer->Draw(DrawLinear(3, 0), DrawInstanceArguments(2, 0));
            writer->Flush();
            for (int deviceIndex : { 0, 1 })
            {
                EXPECT_EQ(WordsAt(buffer, deviceIndex, 0), (std::vector<uint32_t>{ TestDeviceIndirectBufferWriter::DrawTag, 3, 2, 0 }))
                    << "device " << deviceIndex;
            }
            writer->Shutdown();
        }
    }

    // The buffer shut down, or set up again, while a writer has its range mapped: the device buffers it wrote are let
    // go by the buffer, and the mapped range with them. Later writes, the flush and the writer's own end must neither
    // reach that memory nor the freed device buffers.
    TEST_F(IndirectBufferWriterTest, ABufferShutDownUnderAMappedWriterIsWrittenNoMore)
    {
        for (const bool setUpAgain : { false, true })
        {
            SCOPED_TRACE(setUpAgain ? "set up again" : "shut down");
            Ptr<IndirectBufferSignature> signature = Signature({ DrawCommand });
            Buffer& buffer = MakeBuffer(64);
            Ptr<IndirectBufferWriter> writer = new IndirectBufferWriter();
            ASSERT_EQ(writer->Init(buffer, 0, 16, 4, *signature), ResultCode::Success);
            // Shut down while both device writers have the range mapped, and without telling the
            // writer, which has to find out by itself on its next use.
            buffer.Shutdown();
            if (setUpAgain)
            {
                // The second round sets the same Buffer object up again, so it is valid once more
                // but has other device buffers. A check that only asks whether the buffer is
                // initialised would not notice.
                BufferInitRequest request;
                request.m_buffer = &buffer;
                request.m_descriptor.m_byteCount = 64;
                request.m_descriptor.m_bindFlags = BufferBindFlags::Indirect;
                ASSERT_EQ(m_pool->InitBuffer(request), ResultCode::Success);
            }

            RecordingTrace trace;
            // Taken per round, as the log runs on through both rounds. The draw must leave it
            // unchanged on both devices.
            const int drawsBefore = Calls("IndirectWriter.DrawInternal");
            writer->Draw(DrawLinear(3, 0), DrawInstanceArguments(2, 0));
            EXPECT_EQ(Calls("IndirectWriter.DrawInternal"), drawsBefore) << "the draw went into the range the buffer let go";
            writer->Flush();
            // Releases the writer while the recorder is still active, so anything its end reports
            // is part of the errors compared next.
            writer = nullptr;
            std::vector<std::string> errors = trace.Errors();
            // Sorted because the order in which the devices report is not part of what is tested.
            std::sort(errors.begin(), errors.end());
            // Exactly one message per device, although the draw, the flush and the release each
            // come across the lost buffer: a device is reported once and then left alone.
            EXPECT_EQ(errors, (std::vector<std::string>{
                                          "IndirectBufferWriter: The buffer of the writer was shut down or set up again: device 0 is written no more.",
                                          "IndirectBufferWriter: The buffer of the writer was shut down or set up again: device 1 is written no more.",
                                      }));
        }
    }

    // The signature was never initialised and validation is off, so Init itself has to refuse it.
    // Afterwards no device writer is kept, and maps and unmaps balance.
    TEST_F(IndirectBufferWriterTest, WithoutValidationAWriterNeverKeepsASignatureMadeForTheCall)
    {
        Buffer& buffer = MakeBuffer(64);
        ValidationScope off(false);
        Ptr<IndirectBufferSignature> none = new IndirectBufferSignature();
        Ptr<IndirectBufferWriter> writer = new IndirectBufferWriter();
        EXPECT_EQ(writer->Init(buffer, 0, 16, 4, *none), ResultCode::InvalidArgument);
        EXPECT_FALSE(writer->GetDeviceIndirectBufferWriter(0));
        EXPECT_EQ(Calls("BufferPool0.MapBufferInternal"), Calls("BufferPool0.UnmapBufferInternal"));
    }
} // namespace
