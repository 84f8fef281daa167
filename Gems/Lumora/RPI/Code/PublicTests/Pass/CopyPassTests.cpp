/*
 * Checks how a CopyPass builds its output attachment, its copy scopes and the copy item that ends
 * up in a command list. The fixture builds a small pass tree around the pass, and the frame helper
 * then takes the pass's scope producer through frame begin, setup, compile and recording by hand.
 * The hardware resources of a frame are supplied by a callback, so a test can make them smaller
 * than the attachments claim or leave one out. Results are read from the pass's own copy item,
 * from the recorded copies, and from the asserts and errors collected in the shared trace. The
 * source name has to be chosen before the tree is built, because the connection is made from it.
 */
#include <Tests/RPI/PassTestFixture.h>
#include <Tests/RPI/ScopeTestSupport.h>

#include <Lumora/RPI.Public/Pass/CopyPass.h>
#include <Lumora/RPI.Public/Pass/PassAttachment.h>

#include <Lumora/RHI/FrameGraph.h>
#include <Lumora/RHI/FrameGraphAttachmentDatabase.h>
#include <Lumora/RHI/FrameGraphBuilder.h>
#include <Lumora/RHI/FrameGraphCompileContext.h>
#include <Lumora/RHI/FrameGraphExecuteContext.h>
#include <Lumora/RHI/FrameGraphInterface.h>

#include <RHI/TestImagesAndBuffers.h>

#include <RHI/TestQuery.h>

#include <functional>

namespace RpiTest
{
    namespace
    {
        //! Keeps the producers a frame imports.
        class RecordingBuilder final : public VQ::RHI::FrameGraphBuilder
        {
        public:
            VQ::RHI::FrameGraphAttachmentDatabase& GetAttachmentDatabase() override { return m_database; }
            // Success is returned without looking at the producer, so the pass's frame begin goes
            // on as if a real frame had taken it. The order of the calls is kept, and a producer
            // imported twice would appear twice.
            VQ::RHI::ResultCode ImportScopeProducer(VQ::RHI::ScopeProducer& producer) override
            {
                m_imported.push_back(&producer);
                return VQ::RHI::ResultCode::Success;
            }

            VQ::RHI::FrameGraphAttachmentDatabase m_database;
            // Plain pointers that own nothing: they can be compared with the pass's producers for
            // as long as the pass keeps those alive.
            std::vector<VQ::RHI::ScopeProducer*> m_imported;
        };

        // The device indices of one copy, with -1 for an unset index. Equal indices, { -1, -1 } or
        // { 1, 1 }, make a copy on one device; { -1, 1 } is half set, which the pass reports and
        // then treats as a copy between devices.
        struct Devices
        {
            int32_t m_source;
            int32_t m_destination;
        };

        //! Root > Pipeline > Copy, the copy's "Input" slot on the pipeline's owned image "Source".
        class CopyPassTest : public ::testing::Test
        {
        protected:
            // An empty `slots` means the usual Input and Output pair. Each call replaces m_root
            // and m_pipeline with a new tree, so a test can call this in a loop and get the same
            // path, Root.Pipeline.Copy, every time. The input is connected to whatever
            // m_sourceName says at the time of the call.
            Ptr<CopyPass> MakeCopyPass(const std::shared_ptr<CopyPassData>& copyData, VQStd::vector<PassSlot> slots = {})
            {
                auto pipelineTemplate = MakeTemplate("PipelineTemplate", "ParentPass");
                // The pipeline owns both an image and a buffer, and the connection below picks one
                // of them by name. The same tree thus serves image and buffer copies.
                pipelineTemplate->m_imageAttachments = { MakeImage("Source", 32, 16) };
                PassBufferAttachmentDesc buffer;
                buffer.m_name = VQ::Name("SourceBuffer");
                buffer.m_bufferDescriptor.m_byteCount = 256;
                pipelineTemplate->m_bufferAttachments = { buffer };
                m_root = TestRootPass::Create("Root");
                m_pipeline = TestParentPass::Create(MakeDescriptor("Pipeline", pipelineTemplate));
                m_root->AddChild(Ptr<Pass>(m_pipeline.get()));

                auto copyTemplate = MakeTemplate("CopyTemplate", "CopyPass");
                copyTemplate->m_slots = slots.empty()
                    ? VQStd::vector<PassSlot>{ MakeSlot("Input", PassSlotType::Input, VQ::RHI::ScopeAttachmentUsage::Copy),
                          MakeSlot("Output", PassSlotType::Output, VQ::RHI::ScopeAttachmentUsage::Copy) }
                    : slots;
                // Only the first slot is connected, so a caller's own slot list has to begin with
                // the input. The output stays unconnected, which leaves it to the pass to make an
                // attachment for it.
                copyTemplate->m_connections = { MakeConnection(copyTemplate->m_slots[0].m_name.GetCStr(), "Parent", m_sourceName) };
                copyTemplate->m_passData = copyData;
                Ptr<CopyPass> pass = CopyPass::Create(MakeDescriptor("Copy", copyTemplate));
                m_pipeline->AddChild(Ptr<Pass>(pass.get()), true);
                // Built from the root once the whole tree is linked, since the copy's connection
                // names its parent and needs the parent's attachments.
                BuildAndInitialize(*m_root);
                return pass;
            }

            // Each call makes a new object, so a test can set offsets or a mip on it before
            // handing it to MakeCopyPass without touching the data of another pass.
            static std::shared_ptr<CopyPassData> Data(Devices devices, bool useCopyQueue = false)
            {
                auto data = std::make_shared<CopyPassData>();
                data->m_sourceDeviceIndex = devices.m_source;
                data->m_destinationDeviceIndex = devices.m_destination;
                data->m_useCopyQueue = useCopyQueue;
                return data;
            }

            //! One frame of the pass's same-device scope: frame begin, setup and compile against the hardware resources that
            //! `provide` puts into the frame's attachments, then frame end. The copies its command list then records.
            std::vector<VQ::RHI::DeviceCopyItem> RunSameDeviceFrame(
                CopyPass& pass, const std::function<void(VQ::RHI::FrameGraphAttachmentDatabase&)>& provide)
            {
                const std::shared_ptr<VQ::RHI::ScopeProducer>& producer = pass.GetSameDeviceScopeProducer();
                EXPECT_NE(producer, nullptr);
                // The expectation above does not stop the function, and a googletest ASSERT cannot
                // be used in a function that returns a value. The early return keeps the null
                // producer from being dereferenced.
                if (!producer)
                {
                    return {};
                }
                // This builder only takes the import made at frame begin. The scope gets into the
                // frame graph by the explicit BeginScope and EndScope below.
                RecordingBuilder builder;
                pass.FrameBegin(Pass::FramePrepareParams(&builder));
                VQ::RHI::FrameGraph graph;
                graph.Begin();
                // The resources go in before the scope declares its dependencies, so that the
                // attachment ids it names can be found in the database. A callback that leaves one
                // out gives a frame in which that attachment is missing.
                provide(graph.GetAttachmentDatabase());
                VQ::RHI::Scope& scope = *producer->GetScope();
                graph.BeginScope(scope);
                producer->SetupFrameGraphDependencies(VQ::RHI::FrameGraphInterface(graph));
                graph.EndScope();
                EXPECT_EQ(graph.End(), VQ::RHI::ResultCode::Success);
                GiveImportedViews(scope);
                producer->CompileResources(VQ::RHI::FrameGraphCompileContext(graph.GetAttachmentDatabase(), producer->GetScopeId()));
                VqTest::Rhi::TestCommandList commandList;
                VQ::RHI::FrameGraphExecuteContext::Descriptor descriptor;
                descriptor.m_scopeId = producer->GetScopeId();
                descriptor.m_commandList = &commandList;
                // The helpers below create their resources on one device only, so the commands are
                // recorded for index 0.
                descriptor.m_deviceIndex = 0;
                producer->BuildCommandList(VQ::RHI::FrameGraphExecuteContext(descriptor));
                pass.FrameEnd();
                // Returned by value, because the command list is a local and ends with this
                // function. The pass's own copy item can still be read after the frame, and
                // several tests do so.
                return commandList.m_copies;
            }

            //! The errors the pass reported; the frame graph's own about the test's bare scopes are left out.
            std::vector<std::string> CopyPassErrors() const
            {
                std::vector<std::string> errors;
                for (const std::string& error : m_trace.Errors())
                {
                    // Searching backwards from position 0 can match only at the very start, so
                    // this is a prefix test. An error that merely mentions CopyPass further on is
                    // left out.
                    if (error.rfind("CopyPass: ", 0) == 0)
                    {
                        errors.push_back(error);
                    }
                }
                return errors;
            }

            //! One-device hardware buffers of the given sizes under the attachment ids of the bindings.
            static std::function<void(VQ::RHI::FrameGraphAttachmentDatabase&)> BuffersFor(
                std::vector<std::pair<const PassAttachmentBinding*, uint64_t>> buffers)
            {
                // The list is captured by value, so the callback may run after this function has
                // returned. The binding pointers in it are not owned: the pass must outlive the
                // callback, and each binding must have an attachment when the callback runs.
                return [buffers](VQ::RHI::FrameGraphAttachmentDatabase& database)
                {
                    for (const auto& [binding, byteCount] : buffers)
                    {
                        // A copy of the attachment's descriptor with only the size replaced. The
                        // attachment goes on claiming 256 bytes while the hardware buffer may have
                        // 128, which is how the tests tell the two sizes apart.
                        VQ::RHI::BufferDescriptor descriptor = binding->m_attachment->m_descriptor.m_bufferDescriptor;
                        descriptor.m_byteCount = byteCount;
                        VQ::RHI::Ptr<VqTest::Rhi::TestBuffer> buffer = new VqTest::Rhi::TestBuffer;
                        buffer->InitOnDevices(1, descriptor);
                        database.ImportBuffer(binding->m_attachment->GetAttachmentId(), VQ::RHI::Ptr<VQ::RHI::Buffer>(buffer.get()));
                    }
                };
            }

            //! A one-device hardware image under the attachment id of each binding, made from its descriptor.
            static std::function<void(VQ::RHI::FrameGraphAttachmentDatabase&)> ImagesFor(std::vector<const PassAttachmentBinding*> bindings)
            {
                // As with the buffers, the pointers are followed only when the callback runs. A
                // binding whose attachment has been set to null must therefore be left out of the
                // list.
                return [bindings](VQ::RHI::FrameGraphAttachmentDatabase& database)
                {
                    for (const PassAttachmentBinding* binding : bindings)
                    {
                        VQ::RHI::Ptr<VqTest::Rhi::TestImage> image = new VqTest::Rhi::TestImage;
                        image->InitOnDevices(1, binding->m_attachment->m_descriptor.m_imageDescriptor);
                        database.ImportImage(binding->m_attachment->GetAttachmentId(), VQ::RHI::Ptr<VQ::RHI::Image>(image.get()));
                    }
                };
            }

            // Names the pipeline attachment to copy from. A test that wants the buffer sets this
            // to "SourceBuffer" before it calls MakeCopyPass; a later change has no effect on a
            // pass already built.
            const char* m_sourceName = "Source";
            // Declared before the passes, and members are destroyed in reverse order, so the
            // environment and the trace are still there when the pass tree goes.
            VqTest::Rhi::TestRhiEnvironment m_rhi;
            VqTest::RecordingTrace m_trace;
            Ptr<TestRootPass> m_root;
            Ptr<TestParentPass> m_pipeline;
        };
    } // namespace

    TEST_F(CopyPassTest, WithoutCopyDataTheDefaultsApplySilently)
    {
        // Created from a bare descriptor and neither given a parent nor built, hence the mode
        // NotBuilt and the invalid item type below. The remaining values are the defaults that
        // apply when no copy data is given.
        Ptr<CopyPass> pass = CopyPass::Create(PassDescriptor(VQ::Name("Bare")));
        EXPECT_EQ(pass->GetDeviceMode(), CopyPass::CopyDeviceMode::NotBuilt);
        EXPECT_EQ(pass->GetQueueClass(), VQ::RHI::HardwareQueueClass::Graphics);
        EXPECT_TRUE(pass->GetCopyData().m_cloneInput);
        EXPECT_EQ(pass->GetCopyData().m_sourceDeviceIndex, -1);
        EXPECT_EQ(pass->GetCopyItemType(), VQ::RHI::CopyItemType::Invalid);
        EXPECT_TRUE(m_trace.Errors().empty());
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(CopyPassTest, OnOneDeviceTheOutputIsATransientCloneOfTheInputThatOnlyTheCopyWrites)
    {
        Ptr<CopyPass> pass = MakeCopyPass(Data({ -1, -1 }));
        ASSERT_EQ(pass->GetDeviceMode(), CopyPass::CopyDeviceMode::SameDevice);
        const Ptr<PassAttachment>& source = pass->GetInputBinding(0).m_attachment;
        const Ptr<PassAttachment>& clone = pass->GetOutputBinding(0).m_attachment;
        ASSERT_NE(source, nullptr);
        ASSERT_NE(clone, nullptr);
        EXPECT_NE(clone.get(), source.get());
        EXPECT_EQ(clone->m_lifetime, VQ::RHI::AttachmentLifetimeType::Transient);
        // Compared for equality rather than tested for one flag, so a bind flag carried over from
        // the source would fail here.
        EXPECT_EQ(clone->m_descriptor.m_imageDescriptor.m_bindFlags, VQ::RHI::ImageBindFlags::CopyWrite);
        EXPECT_EQ(clone->m_descriptor.m_imageDescriptor.m_size.m_width, 32u);
        // The id is the path of the copy pass followed by the source's name, which keeps the clone
        // apart from the pipeline's own "Source".
        EXPECT_EQ(clone->GetAttachmentId(), VQ::Name("Root.Pipeline.Copy.Source"));
        // The clone is the one attachment the pass owns; the source still belongs to the pipeline
        // and is only referred to by the input binding.
        ASSERT_EQ(pass->GetOwnedAttachments().size(), 1u);
        EXPECT_EQ(pass->GetOwnedAttachments()[0].get(), clone.get());
        EXPECT_EQ(pass->GetCopyItemType(), VQ::RHI::CopyItemType::Image);
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(CopyPassTest, ABufferCloneIsWrittenOnlyByTheCopyAndViewedWhole)
    {
        // Has to come before MakeCopyPass, which makes the connection from this name.
        m_sourceName = "SourceBuffer";
        Ptr<CopyPass> pass = MakeCopyPass(Data({ -1, -1 }));
        const Ptr<PassAttachment>& clone = pass->GetOutputBinding(0).m_attachment;
        ASSERT_NE(clone, nullptr);
        ASSERT_EQ(clone->GetAttachmentType(), VQ::RHI::AttachmentType::Buffer);
        EXPECT_EQ(clone->m_descriptor.m_bufferDescriptor.m_bindFlags, VQ::RHI::BufferBindFlags::CopyWrite);
        // A raw view of the whole buffer: 256 bytes as 64 words.
        EXPECT_EQ(clone->m_descriptor.m_bufferViewDescriptor.m_elementCount, 64u);
        EXPECT_EQ(clone->m_descriptor.m_bufferViewDescriptor.m_elementSize, 4u);
        EXPECT_EQ(clone->GetAttachmentId(), VQ::Name("Root.Pipeline.Copy.SourceBuffer"));
        EXPECT_EQ(pass->GetCopyItemType(), VQ::RHI::CopyItemType::Buffer);
    }

    TEST_F(CopyPassTest, OneDeviceGivesOneScopeNamedAfterThePathOnTheChosenQueue)
    {
        struct Case
        {
            Devices m_devices;
            bool m_useCopyQueue;
            VQ::RHI::HardwareQueueClass m_queue;
        };
        // The second row shows that equal, set indices count as one device just as two unset ones
        // do. The producer then reports the index it was given, so 1 for that row and -1 for the
        // others.
        const Case cases[] = {
            { { -1, -1 }, false, VQ::RHI::HardwareQueueClass::Graphics },
            { { 1, 1 }, false, VQ::RHI::HardwareQueueClass::Graphics },
            { { -1, -1 }, true, VQ::RHI::HardwareQueueClass::Copy },
        };
        for (const Case& c : cases)
        {
            Ptr<CopyPass> pass = MakeCopyPass(Data(c.m_devices, c.m_useCopyQueue));
            ASSERT_EQ(pass->GetDeviceMode(), CopyPass::CopyDeviceMode::SameDevice);
            const std::shared_ptr<VQ::RHI::ScopeProducer>& producer = pass->GetSameDeviceScopeProducer();
            ASSERT_NE(producer, nullptr);
            EXPECT_EQ(producer->GetScopeId(), VQ::RHI::ScopeId("Root.Pipeline.Copy"));
            EXPECT_EQ(producer->GetDeviceIndex(), c.m_devices.m_source);
            ASSERT_NE(producer->GetScope(), nullptr);
            EXPECT_EQ(producer->GetScope()->GetHardwareQueueClass(), c.m_queue);

            RecordingBuilder builder;
            pass->FrameBegin(Pass::FramePrepareParams(&builder));
            pass->FrameEnd();
            // Comparing the whole list proves two things at once: exactly one producer was
            // imported, and it is the same one the pass hands out.
            EXPECT_EQ(builder.m_imported, std::vector<VQ::RHI::ScopeProducer*>{ producer.get() });
        }
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(CopyPassTest, AnAttachmentTheFrameCannotResolveIsNotCopied)
    {
        Ptr<CopyPass> pass = MakeCopyPass(Data({ -1, -1 }));
        const std::shared_ptr<VQ::RHI::ScopeProducer>& producer = pass->GetSameDeviceScopeProducer();
        ASSERT_NE(producer, nullptr);
        VQ::RHI::FrameGraphAttachmentDatabase emptyDatabase;
        // Compile is called directly with a database that knows neither image. Both lookups come
        // up empty, and the item has to become Invalid instead of naming resources that are not
        // there.
        producer->CompileResources(VQ::RHI::FrameGraphCompileContext(emptyDatabase, producer->GetScopeId()));
        EXPECT_EQ(pass->GetSameDeviceCopyItem().m_type, VQ::RHI::CopyItemType::Invalid);

        VqTest::Rhi::TestCommandList commandList;
        VQ::RHI::FrameGraphExecuteContext::Descriptor descriptor;
        descriptor.m_scopeId = producer->GetScopeId();
        descriptor.m_commandList = &commandList;
        // Recording is still run after the failed compile, since a frame would do so too. The
        // invalid item must put nothing into the command list, and the warning check below shows
        // that this happens silently.
        producer->BuildCommandList(VQ::RHI::FrameGraphExecuteContext(descriptor));
        EXPECT_TRUE(commandList.m_copies.empty());
        EXPECT_TRUE(m_trace.Warnings().empty());
    }

    TEST_F(CopyPassTest, WrongBindingsAndHalfSetDevicesAreReported)
    {
        // A slot list with an input and no output, which breaks both the one-of-each rule and the
        // count of two bindings. The full list is compared, so the order of the two asserts
        // matters and a third would fail.
        MakeCopyPass(Data({ -1, -1 }), { MakeSlot("Input", PassSlotType::Input, VQ::RHI::ScopeAttachmentUsage::Copy) });
        EXPECT_EQ(m_trace.Asserts(), (std::vector<std::string>{
                                         "CopyPass has 1 inputs and 0 outputs. It should have exactly one of each.",
                                         "CopyPass must have exactly 2 bindings: 1 input and 1 output. Root.Pipeline.Copy has 1 bindings.",
                                     }));

        // Without this, the asserts of the first pass would still be in the trace and asserts[0]
        // would be one of those.
        m_trace.Clear();
        Ptr<CopyPass> halfSet = MakeCopyPass(Data({ -1, 1 }));
        const std::vector<std::string> asserts = m_trace.Asserts();
        ASSERT_FALSE(asserts.empty());
        EXPECT_EQ(asserts[0], "CopyPass: Either source and destination device indices must be invalid, or both must be valid");
        // The pass goes on as a copy between devices, the unset index read as the first device.
        EXPECT_EQ(halfSet->GetDeviceMode(), CopyPass::CopyDeviceMode::CrossDevice);
        RecordingBuilder builder;
        halfSet->FrameBegin(Pass::FramePrepareParams(&builder));
        // A copy between devices imports two producers where a copy on one device imports one.
        EXPECT_EQ(builder.m_imported.size(), 2u);
        // A frame whose scopes never ran leaves nothing in flight: the pass goes without waiting for it.
    }

    // The size is that of the chosen mip less the origin. Mip 1 of 32 x 16 is 16 x 8, so from
    // origin (4, 2) there are 12 x 6 texels left. At mip 5 the height would be 16 >> 5 = 0 and is
    // raised to 1; mip 40 is beyond the width of a 32-bit shift and still has to give one texel.
    TEST_F(CopyPassTest, AnImageCopyFromALowerMipCopiesNoMoreThanThatMip)
    {
        // The 32 x 16 source: each mip halves it, down to one texel (also past the last bit); the copy runs from its
        // origin to the end of that mip.
        const struct
        {
            uint16_t m_mip;
            VQ::RHI::Origin m_origin;
            VQ::RHI::Size m_size;
        } cases[] = {
            { 0, { 0, 0, 0 }, { 32, 16, 1 } },
            { 2, { 0, 0, 0 }, { 8, 4, 1 } },
            { 5, { 0, 0, 0 }, { 1, 1, 1 } },
            { 40, { 0, 0, 0 }, { 1, 1, 1 } },
            { 0, { 4, 2, 0 }, { 28, 14, 1 } },
            { 1, { 4, 2, 0 }, { 12, 6, 1 } },
        };
        for (const auto& c : cases)
        {
            std::shared_ptr<CopyPassData> data = Data({ -1, -1 });
            data->m_imageSourceSubresource.m_mipSlice = c.m_mip;
            data->m_imageSourceOrigin = c.m_origin;
            Ptr<CopyPass> pass = MakeCopyPass(data);
            // The recorded copies are not needed here; the checks read the item that compiling
            // left in the pass.
            RunSameDeviceFrame(*pass, ImagesFor({ &pass->GetInputBinding(0), &pass->GetOutputBinding(0) }));

            const VQ::RHI::CopyItem& copy = pass->GetSameDeviceCopyItem();
            ASSERT_EQ(copy.m_type, VQ::RHI::CopyItemType::Image) << c.m_mip;
            EXPECT_EQ(copy.m_image.m_sourceSubresource.m_mipSlice, c.m_mip);
            EXPECT_EQ(copy.m_image.m_sourceSize, c.m_size) << "mip " << c.m_mip;
        }
    }

    // The size is the smaller of what is left of each buffer past its own offset. With 256 bytes
    // from 64 and 128 bytes at 32, the source has 192 left and the destination 96, so 96 are
    // copied. An offset at or past the end, such as 300 of 256, gives 0 and must not wrap to a
    // huge unsigned value.
    TEST_F(CopyPassTest, ABufferCopyStaysInsideBothBuffersPastTheirOffsets)
    {
        // The source is the 256-byte buffer; the frame's hardware buffers may be smaller than the attachments say.
        m_sourceName = "SourceBuffer";
        const struct
        {
            uint64_t m_sourceBytes;
            uint64_t m_destinationBytes;
            uint32_t m_sourceOffset;
            uint32_t m_destinationOffset;
            uint32_t m_size;
        } cases[] = {
            { 256, 256, 0, 0, 256 },
            { 256, 256, 64, 0, 192 },
            { 256, 128, 0, 0, 128 },
            { 256, 256, 0, 200, 56 },
            { 256, 128, 64, 32, 96 },
            { 256, 256, 300, 0, 0 },
            { 256, 256, 0, 256, 0 },
        };
        for (const auto& c : cases)
        {
            std::shared_ptr<CopyPassData> data = Data({ -1, -1 });
            data->m_bufferSourceOffset = c.m_sourceOffset;
            data->m_bufferDestinationOffset = c.m_destinationOffset;
            Ptr<CopyPass> pass = MakeCopyPass(data);
            RunSameDeviceFrame(
                *pass, BuffersFor({ { &pass->GetInputBinding(0), c.m_sourceBytes }, { &pass->GetOutputBinding(0), c.m_destinationBytes } }));

            const VQ::RHI::CopyItem& copy = pass->GetSameDeviceCopyItem();
            // A copy of zero bytes keeps the type Buffer. This differs from a copy that is too
            // large, which makes the item Invalid.
            ASSERT_EQ(copy.m_type, VQ::RHI::CopyItemType::Buffer) << c.m_sourceOffset << " " << c.m_destinationOffset;
            EXPECT_EQ(copy.m_buffer.m_sourceOffset, c.m_sourceOffset);
            EXPECT_EQ(copy.m_buffer.m_destinationOffset, c.m_destinationOffset);
            EXPECT_EQ(copy.m_buffer.m_size, c.m_size)
                << c.m_sourceBytes << " from " << c.m_sourceOffset << " into " << c.m_destinationBytes << " at " << c.m_destinationOffset;
        }
    }

    TEST_F(CopyPassTest, ABufferCopyTooLargeForOneCopyItemIsRefusedWithAnError)
    {
        // A copy item holds its size in 32 bits. What fits is copied whole; a larger copy is refused whole, with an
        // error, rather than cut to part of the source.
        m_sourceName = "SourceBuffer";
        constexpr uint64_t largest = 0xFFFFFFFFull;
        // The limit applies to the bytes to be copied, not to the buffers. A source of largest +
        // 17 is fine into 256 bytes, or from offset 17, which leaves exactly the largest size;
        // from offset 16 one byte too many is left and the copy is refused.
        const struct
        {
            uint64_t m_sourceBytes;
            uint64_t m_destinationBytes;
            uint32_t m_sourceOffset;
            uint64_t m_size; //!< 0: refused
        } cases[] = {
            { largest, largest, 0, largest },
            { largest + 17, largest + 17, 0, 0 },
            { largest + 17, 256, 0, 256 },
            { largest + 17, largest + 17, 16, 0 },
            { largest + 17, largest + 17, 17, largest },
        };
        for (const auto& c : cases)
        {
            // The errors are compared as a whole list for each row, so those of the row before
            // have to go first.
            m_trace.Clear();
            std::shared_ptr<CopyPassData> data = Data({ -1, -1 });
            data->m_bufferSourceOffset = c.m_sourceOffset;
            Ptr<CopyPass> pass = MakeCopyPass(data);
            const std::vector<VQ::RHI::DeviceCopyItem> recorded = RunSameDeviceFrame(
                *pass, BuffersFor({ { &pass->GetInputBinding(0), c.m_sourceBytes }, { &pass->GetOutputBinding(0), c.m_destinationBytes } }));

            const VQ::RHI::CopyItem& copy = pass->GetSameDeviceCopyItem();
            if (c.m_size == 0)
            {
                EXPECT_EQ(copy.m_type, VQ::RHI::CopyItemType::Invalid) << c.m_sourceBytes << " from " << c.m_sourceOffset << ": " << copy.m_buffer.m_size;
                EXPECT_TRUE(recorded.empty());
                // The message gives the bytes that would have been copied. Source size less offset
                // is right for both refused rows because their destination has at least that much
                // room.
                EXPECT_EQ(CopyPassErrors(), (std::vector<std::string>{ "CopyPass: CopyPass Root.Pipeline.Copy copies nothing: " +
                                                std::to_string(c.m_sourceBytes - c.m_sourceOffset) +
                                                " bytes are more than one buffer copy can hold (4294967295)." }));
                continue;
            }
            ASSERT_EQ(copy.m_type, VQ::RHI::CopyItemType::Buffer) << c.m_sourceBytes << " from " << c.m_sourceOffset;
            EXPECT_EQ(copy.m_buffer.m_size, c.m_size) << c.m_sourceBytes << " from " << c.m_sourceOffset;
            EXPECT_EQ(recorded.size(), 1u);
            EXPECT_TRUE(CopyPassErrors().empty());
        }
    }

    TEST_F(CopyPassTest, ACopyWhoseBindingLostItsAttachmentRecordsNothingOfAnEarlierFrame)
    {
        Ptr<CopyPass> pass = MakeCopyPass(Data({ -1, -1 }));
        const std::vector<VQ::RHI::DeviceCopyItem> first =
            RunSameDeviceFrame(*pass, ImagesFor({ &pass->GetInputBinding(0), &pass->GetOutputBinding(0) }));
        ASSERT_EQ(first.size(), 1u);
        ASSERT_EQ(pass->GetSameDeviceCopyItem().m_type, VQ::RHI::CopyItemType::Image);

        // The images of that frame are gone; the output no longer has an attachment, so there is nothing to copy.
        const PassAttachmentBinding& source = pass->GetInputBinding(0);
        // Only the output loses its attachment; `source` still refers to the input binding, whose
        // image is supplied again below. The output cannot be passed to ImagesFor now, as that
        // follows the attachment pointer.
        pass->GetOutputBinding(0).m_attachment = nullptr;
        ASSERT_EQ(pass->GetCopyItemType(), VQ::RHI::CopyItemType::Invalid);
        const std::vector<VQ::RHI::DeviceCopyItem> second = RunSameDeviceFrame(*pass, ImagesFor({ &source }));
        // The first frame left a valid image item in the pass. The second frame has to reset it
        // even though there is nothing to compile, or recording would repeat the earlier copy.
        EXPECT_EQ(pass->GetSameDeviceCopyItem().m_type, VQ::RHI::CopyItemType::Invalid);
        EXPECT_TRUE(second.empty()) << "the copy of the earlier frame names images that frame has released";
    }
} // namespace RpiTest
