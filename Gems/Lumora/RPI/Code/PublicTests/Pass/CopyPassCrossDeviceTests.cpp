// Copy passes between two test devices: the scopes on each device, the
// staging buffers each strategy makes per frame slot, the fences that join
// the scopes, and the CPU hand-over of a copy without shared memory. The
// scopes are run by hand; a test signals the source device's fence as the GPU
// would once the device-to-host copies are done.

#include <Tests/RPI/BufferTestFixture.h>
#include <Tests/RPI/PassTestFixture.h>
#include <Tests/RPI/ScopeTestSupport.h>

#include <Lumora/RPI.Public/Pass/CopyPass.h>
#include <Lumora/RPI.Public/Pass/PassAttachment.h>

#include <Lumora/RHI/FrameGraph.h>
#include <Lumora/RHI/FrameGraphBuilder.h>
#include <Lumora/RHI/FrameGraphCompileContext.h>
#include <Lumora/RHI/FrameGraphExecuteContext.h>
#include <Lumora/RHI/FrameGraphInterface.h>

#include <RHI/TestDevice.h>
#include <RHI/TestImagesAndBuffers.h>
#include <RHI/TestQuery.h>
#include <Tests/Support/Deadline.h>
#include <Tests/Support/RefusedThreads.h>

#include <chrono>
#include <string>
#include <thread>

namespace RpiTest
{
    namespace
    {
        using Strategy = CopyPass::CrossDeviceStrategy;

        // Stands in for the real frame graph builder: it only notes the producers a pass imports,
        // and RunFrame then drives them by hand. An empty list after FrameBegin means that the
        // pass scheduled nothing.
        class ProducerBuilder final : public VQ::RHI::FrameGraphBuilder
        {
        public:
            VQ::RHI::FrameGraphAttachmentDatabase& GetAttachmentDatabase() override { return m_database; }
            VQ::RHI::ResultCode ImportScopeProducer(VQ::RHI::ScopeProducer& producer) override
            {
                // Import order is kept, and the tests rely on it: the scope on the source device
                // comes first, so frame[0] is the copy out of device 0 and frame[1] the copy into
                // device 1.
                m_imported.push_back(&producer);
                return VQ::RHI::ResultCode::Success;
            }

            // Only satisfies the interface. RunFrame imports the images and buffers into the
            // database of its own FrameGraph, not into this one.
            VQ::RHI::FrameGraphAttachmentDatabase m_database;
            std::vector<VQ::RHI::ScopeProducer*> m_imported;
        };

        // What one scope left behind after a frame, copied out because the graph and the command
        // list are gone by the time a test looks. The copy items hold pointers to device objects,
        // so the pass and m_imports must outlive any use of them.
        struct ScopeRecord
        {
            std::string m_id;
            int m_deviceIndex = -1;
            VQ::RHI::HardwareQueueClass m_queue = VQ::RHI::HardwareQueueClass::Graphics;
            // Counted references, so a fence can still be signalled or waited on after RunFrame
            // has returned, even from another thread.
            std::vector<VQ::RHI::Ptr<VQ::RHI::Fence>> m_signals;
            std::vector<VQ::RHI::Ptr<VQ::RHI::Fence>> m_waits;
            std::vector<VQ::RHI::DeviceCopyItem> m_copies;
            //! "<attachment id> <access>" of each declared attachment.
            std::vector<std::string> m_uses;
        };

        //! Two devices; Root > Pipeline > Copy from the pipeline's 8 x 4 image or 256-byte buffer "Source".
        class CopyPassCrossDeviceTest : public BufferTest
        {
        protected:
            int DeviceCount() const override { return 2; }

            // GoogleTest destroys the fixture's members only after TearDown, so the passes and
            // imported resources are let go here, before the base class cleans up what it set up.
            void TearDown() override
            {
                m_root = nullptr;
                m_pipeline = nullptr;
                m_imports.clear();
                BufferTest::TearDown();
            }

            //! Both devices get the features; every device signals fences from the CPU.
            void ShareBetweenDevices(bool deviceMemory, bool hostMemory, bool fences)
            {
                // Starts from the features a device already has and changes just these four. Tests
                // call this before MakeCopyPass, because the pass has chosen its strategy by the
                // time that returns.
                for (int device = 0; device < 2; ++device)
                {
                    VQ::RHI::DeviceFeatures features = m_rhi->Device(device).GetFeatures();
                    // Needed whatever the case under test: the tests play the GPU by calling
                    // SignalOnCpu on the source fence.
                    features.m_cpuFenceSignalling = true;
                    features.m_crossDeviceDeviceMemory = deviceMemory;
                    features.m_crossDeviceHostMemory = hostMemory;
                    features.m_crossDeviceFences = fences;
                    static_cast<VqTest::Rhi::TestDevice&>(m_rhi->Device(device)).SetFeatures(features);
                }
            }

            //! The source: an image of the format, or a buffer when the format is Unknown; the destination a clone of it,
            //! or a pipeline attachment of the other kind when asked.
            Ptr<CopyPass> MakeCopyPass(VQ::RHI::Format format, bool destinationIsBuffer = false, bool useCopyQueue = false, bool inputOutput = false)
            {
                // Builds a new tree on each call and replaces m_root and m_pipeline, so a test
                // that loops over cases gets a freshly built pass each time. The pass comes back
                // built and initialized, with its bindings resolved.
                auto pipelineTemplate = MakeTemplate("PipelineTemplate", "ParentPass");
                if (format != VQ::RHI::Format::Unknown)
                {
                    PassImageAttachmentDesc image = MakeImage("Source", 8, 4);
                    image.m_imageDescriptor.m_format = format;
                    pipelineTemplate->m_imageAttachments = { image };
                }
                // The pipeline has this buffer in every case. With format Unknown it is the source
                // itself; otherwise it is called "Target" and stays unconnected unless
                // destinationIsBuffer is set.
                PassBufferAttachmentDesc buffer;
                buffer.m_name = VQ::Name(format == VQ::RHI::Format::Unknown ? "Source" : "Target");
                buffer.m_bufferDescriptor.m_byteCount = 256;
                // 64 elements of 4 bytes cover the 256 bytes exactly.
                buffer.m_bufferViewDescriptor = VQ::RHI::BufferViewDescriptor::CreateStructured(0, 64, 4);
                pipelineTemplate->m_bufferAttachments = { buffer };
                m_root = TestRootPass::Create("Root");
                m_pipeline = TestParentPass::Create(MakeDescriptor("Pipeline", pipelineTemplate));
                m_root->AddChild(Ptr<Pass>(m_pipeline.get()));

                auto copyTemplate = MakeTemplate("CopyTemplate", "CopyPass");
                // With the single InputOutput slot, source and destination are the same
                // attachment, so no Output connection and no clone is needed.
                copyTemplate->m_slots = inputOutput
                    ? VQStd::vector<PassSlot>{ MakeSlot("InputOutput", PassSlotType::InputOutput, VQ::RHI::ScopeAttachmentUsage::Copy) }
                    : VQStd::vector<PassSlot>{ MakeSlot("Input", PassSlotType::Input, VQ::RHI::ScopeAttachmentUsage::Copy),
                          MakeSlot("Output", PassSlotType::Output, VQ::RHI::ScopeAttachmentUsage::Copy) };
                copyTemplate->m_connections = { MakeConnection(inputOutput ? "InputOutput" : "Input", "Parent", "Source") };
                auto data = std::make_shared<CopyPassData>();
                data->m_sourceDeviceIndex = 0;
                data->m_destinationDeviceIndex = 1;
                data->m_useCopyQueue = useCopyQueue;
                if (destinationIsBuffer)
                {
                    copyTemplate->m_connections.push_back(MakeConnection("Output", "Parent", "Target"));
                    // The output is now connected to the pipeline's buffer, so the pass must not
                    // make a clone of the input for it.
                    data->m_cloneInput = false;
                }
                copyTemplate->m_passData = data;
                Ptr<CopyPass> pass = CopyPass::Create(MakeDescriptor("Copy", copyTemplate));
                m_pipeline->AddChild(Ptr<Pass>(pass.get()), true);
                BuildAndInitialize(*m_root);
                return pass;
            }

            //! A hardware image or buffer on both devices under the attachment id of the pass's binding; a buffer of the
            //! given size when one is given.
            void Provide(CopyPass& pass, bool input, uint64_t bufferBytes = 0)
            {
                // Reads binding 0, so the pass must be built and the attachment still set. A pass
                // with only an InputOutput slot has neither of these bindings, and its test
                // imports the image by hand.
                const PassAttachment& attachment = *(input ? pass.GetInputBinding(0) : pass.GetOutputBinding(0)).m_attachment;
                if (attachment.GetAttachmentType() == VQ::RHI::AttachmentType::Image)
                {
                    VQ::RHI::Ptr<VqTest::Rhi::TestImage> image = new VqTest::Rhi::TestImage;
                    image->InitOnDevices(3, attachment.m_descriptor.m_imageDescriptor);
                    // Entries pile up and RunFrame imports all of them, so a test that builds
                    // several passes clears m_imports before it provides for the next one.
                    m_imports.push_back({ attachment.GetAttachmentId(), VQ::RHI::Ptr<VQ::RHI::Image>(image.get()), nullptr });
                }
                else
                {
                    VQ::RHI::BufferDescriptor descriptor = attachment.m_descriptor.m_bufferDescriptor;
                    // Zero keeps the attachment's own size, 256 bytes in these tests. Another size
                    // changes only the hardware buffer; the attachment's descriptor stays as it
                    // was, so the two then differ.
                    descriptor.m_byteCount = bufferBytes ? bufferBytes : descriptor.m_byteCount;
                    VQ::RHI::Ptr<VqTest::Rhi::TestBuffer> buffer = new VqTest::Rhi::TestBuffer;
                    buffer->InitOnDevices(3, descriptor);
                    m_imports.push_back({ attachment.GetAttachmentId(), nullptr, VQ::RHI::Ptr<VQ::RHI::Buffer>(buffer.get()) });
                }
            }

            //! One frame: frame begin, then each imported scope's setup, compile and execute on its device.
            std::vector<ScopeRecord> RunFrame(CopyPass& pass)
            {
                // Nothing here signals a fence. The frame comes back with its GPU work still
                // pending, and the test has to signal the source fence, through FinishGpuCopies,
                // Settle or directly, or later waits of the pass have nothing to end them.
                ProducerBuilder builder;
                // The pass moves on to its next frame slot here and imports its scopes into the
                // builder, so GetFrameSlot after RunFrame names the slot this frame used.
                pass.FrameBegin(Pass::FramePrepareParams(&builder));
                VQ::RHI::FrameGraph graph;
                graph.Begin();
                // The attachments go into the graph's database before any scope is set up, because
                // the scopes declare their use by attachment id.
                for (const Import& import : m_imports)
                {
                    if (import.m_image)
                    {
                        graph.GetAttachmentDatabase().ImportImage(import.m_id, import.m_image);
                    }
                    else
                    {
                        graph.GetAttachmentDatabase().ImportBuffer(import.m_id, import.m_buffer);
                    }
                }
                std::vector<ScopeRecord> records;
                // Every scope is declared before the graph ends, and only then does the second
                // loop compile and execute them in the same order. That is why there are two loops
                // over the same producers.
                for (VQ::RHI::ScopeProducer* producer : builder.m_imported)
                {
                    VQ::RHI::Scope& scope = *producer->GetScope();
                    scope.SetDeviceIndex(producer->GetDeviceIndex());
                    graph.BeginScope(scope);
                    producer->SetupFrameGraphDependencies(VQ::RHI::FrameGraphInterface(graph));
                    graph.EndScope();
                }
                // Ending the graph activates its scopes, so that its destruction releases what they hold.
                EXPECT_EQ(graph.End(), VQ::RHI::ResultCode::Success);
                for (VQ::RHI::ScopeProducer* producer : builder.m_imported)
                {
                    VQ::RHI::Scope& scope = *producer->GetScope();
                    GiveImportedViews(scope);
                    producer->CompileResources(VQ::RHI::FrameGraphCompileContext(graph.GetAttachmentDatabase(), producer->GetScopeId()));
                    // A fresh list for each scope, so the copies recorded below belong to this
                    // scope alone.
                    VqTest::Rhi::TestCommandList commandList;
                    VQ::RHI::FrameGraphExecuteContext::Descriptor descriptor;
                    descriptor.m_scopeId = producer->GetScopeId();
                    descriptor.m_commandList = &commandList;
                    descriptor.m_deviceIndex = producer->GetDeviceIndex();
                    producer->BuildCommandList(VQ::RHI::FrameGraphExecuteContext(descriptor));
                    ScopeRecord record;
                    record.m_id = std::string(producer->GetScopeId().GetStringView());
                    record.m_deviceIndex = producer->GetDeviceIndex();
                    record.m_queue = scope.GetHardwareQueueClass();
                    record.m_signals.assign(scope.GetFencesToSignal().begin(), scope.GetFencesToSignal().end());
                    record.m_waits.assign(scope.GetFencesToWaitFor().begin(), scope.GetFencesToWaitFor().end());
                    record.m_copies = commandList.m_copies;
                    for (const VQ::RHI::ScopeAttachment* use : scope.GetAttachments())
                    {
                        record.m_uses.push_back(std::string(use->GetFrameAttachment().GetId().GetCStr()) + " " +
                            std::to_string(static_cast<int>(use->GetAccess())));
                    }
                    records.push_back(record);
                }
                pass.FrameEnd();
                return records;
            }

            //! Signals the frame's source fence as the GPU would; waits for the destination fence when there is one.
            static void FinishGpuCopies(const std::vector<ScopeRecord>& frame)
            {
                ASSERT_EQ(frame.size(), 2u);
                ASSERT_EQ(frame[0].m_signals.size(), 1u);
                // The signal must come before the wait below: the destination's fence follows from
                // the source's, so waiting first would block for good.
                frame[0].m_signals[0]->SignalOnCpu();
                ASSERT_EQ(frame[1].m_waits.size(), 1u);
                // Once this returns, the bytes have reached the destination's staging buffer, so a
                // test may read them without a race.
                frame[1].m_waits[0]->GetDeviceFence(1)->WaitOnCpu();
            }

            //! Finishes a frame that copied; a frame that copied nothing has no copy to wait for, and its fences are
            //! signalled here, so that no wait at the pass's end can hang the suite.
            static void Settle(const std::vector<ScopeRecord>& frame)
            {
                // The size is checked first, so a frame without scopes is never indexed. Such a
                // frame falls through to the loop, which then has nothing to signal.
                if (frame.size() == 2 && !frame[0].m_copies.empty())
                {
                    FinishGpuCopies(frame);
                    return;
                }
                for (const ScopeRecord& record : frame)
                {
                    for (const VQ::RHI::Ptr<VQ::RHI::Fence>& fence : record.m_signals)
                    {
                        fence->SignalOnCpu();
                    }
                }
            }

            //! The name of the multi-device buffer that the device buffer belongs to: a device's object carries its index after it.
            static std::string NameOf(const VQ::RHI::DeviceBuffer* buffer, int device)
            {
                // For device 0, "Root.Pipeline.Copy_hostbuffer_00" loses its last character and
                // gives "Root.Pipeline.Copy_hostbuffer_0". A null buffer becomes an empty name,
                // and like a name with the wrong index it yields a "<... is not of device 0>" text
                // that matches no expected name and explains the failure.
                const std::string name = buffer ? buffer->GetName().GetCStr() : "";
                const std::string index = std::to_string(device);
                const bool suffixed = name.size() > index.size() && name.compare(name.size() - index.size(), index.size(), index) == 0;
                return suffixed ? name.substr(0, name.size() - index.size()) : "<" + name + " is not of device " + index + ">";
            }

            // The device's part of a common pool, to be compared by address with what a staging
            // buffer returns from GetPool.
            const VQ::RHI::DeviceBufferPool* CommonPool(CommonBufferPoolType type, int device) const
            {
                return m_system->GetCommonBufferPool(type)->GetDeviceBufferPool(device).get();
            }

            // Exactly one of the two pointers is set; RunFrame takes the buffer whenever m_image
            // is null.
            struct Import
            {
                VQ::Name m_id;
                VQ::RHI::Ptr<VQ::RHI::Image> m_image;
                VQ::RHI::Ptr<VQ::RHI::Buffer> m_buffer;
            };

            Ptr<TestRootPass> m_root;
            Ptr<TestParentPass> m_pipeline;
            // Holds the references that keep the imported resources alive from frame to frame, so
            // device pointers in earlier records stay valid.
            std::vector<Import> m_imports;
        };
    } // namespace

    TEST_F(CopyPassCrossDeviceTest, TheStrategyFollowsWhatBothDevicesShare)
    {
        struct Case
        {
            bool m_deviceMemory, m_hostMemory, m_fences;
            Strategy m_strategy;
        };
        // Fences alone share no memory and lead to the CPU copy. Device memory without shared
        // fences is not enough either, while host memory works with or without them and is chosen
        // in the fourth row although device memory is shared too.
        const Case cases[] = {
            { false, false, false, Strategy::CpuCopy },
            { true, false, false, Strategy::CpuCopy },
            { false, true, false, Strategy::HostMemory },
            { true, true, false, Strategy::HostMemory },
            { true, false, true, Strategy::DeviceMemoryAndFences },
            { false, true, true, Strategy::HostMemoryAndFences },
            { false, false, true, Strategy::CpuCopy },
        };
        for (const Case& c : cases)
        {
            ShareBetweenDevices(c.m_deviceMemory, c.m_hostMemory, c.m_fences);
            // A new pass for each row, since the strategy belongs to a pass that was built under
            // these features.
            Ptr<CopyPass> pass = MakeCopyPass(VQ::RHI::Format::R8G8B8A8_UNORM);
            ASSERT_EQ(pass->GetDeviceMode(), CopyPass::CopyDeviceMode::CrossDevice);
            // The flags are printed as digits when this fails: 101 means device memory and fences
            // without host memory.
            EXPECT_EQ(pass->GetCrossDeviceStrategy(), c.m_strategy) << c.m_deviceMemory << c.m_hostMemory << c.m_fences;
            // HostMemory shares the staging memory but not the fence, so the two queries below
            // differ for that strategy.
            EXPECT_EQ(pass->UseCrossDeviceFence(), c.m_strategy == Strategy::DeviceMemoryAndFences || c.m_strategy == Strategy::HostMemoryAndFences);
            EXPECT_EQ(pass->UseCrossDeviceMemory(), c.m_strategy != Strategy::CpuCopy);
        }
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{});
    }

    TEST_F(CopyPassCrossDeviceTest, WithoutSharedMemoryTheCpuCopiesBetweenTwoHostBuffers)
    {
        ShareBetweenDevices(false, false, false);
        Ptr<CopyPass> pass = MakeCopyPass(VQ::RHI::Format::R8G8B8A8_UNORM);
        Provide(*pass, true);
        Provide(*pass, false);
        std::vector<ScopeRecord> frame = RunFrame(*pass);
        // The slot advances before it is used, so the first frame runs on slot 1 and not on slot
        // 0.
        EXPECT_EQ(pass->GetFrameSlot(), 1);
        ASSERT_EQ(frame.size(), 2u);
        EXPECT_EQ(frame[0].m_id, "Root.Pipeline.Copy");
        EXPECT_EQ(frame[0].m_deviceIndex, 0);
        EXPECT_EQ(frame[1].m_id, "Root.Pipeline.Copy_2");
        EXPECT_EQ(frame[1].m_deviceIndex, 1);

        ASSERT_EQ(frame[0].m_copies.size(), 1u);
        const VQ::RHI::DeviceCopyImageToBufferDescriptor& out = frame[0].m_copies[0].m_imageToBuffer;
        ASSERT_EQ(frame[0].m_copies[0].m_type, VQ::RHI::CopyItemType::ImageToBuffer);
        EXPECT_EQ(out.m_sourceSize, VQ::RHI::Size(8, 4, 1));
        // A row is 8 texels of 4 bytes, 32 bytes in all. The copy into the destination image must
        // use the same row size, or the rows would shear.
        EXPECT_EQ(out.m_destinationBytesPerRow, 32u);
        // The trailing 0 numbers the copy within the frame, one for each image aspect. It is not
        // the frame slot, which is 1 here.
        EXPECT_EQ(NameOf(out.m_destinationBuffer, 0), "Root.Pipeline.Copy_hostbuffer_0");
        // The GPU writes this buffer and the CPU reads it, hence the read-back pool. On the
        // destination device it is the other way round, and the buffer comes from the staging
        // pool.
        EXPECT_EQ(out.m_destinationBuffer->GetPool(), CommonPool(CommonBufferPoolType::ReadBack, 0));

        ASSERT_EQ(frame[1].m_copies.size(), 1u);
        const VQ::RHI::DeviceCopyBufferToImageDescriptor& in = frame[1].m_copies[0].m_bufferToImage;
        ASSERT_EQ(frame[1].m_copies[0].m_type, VQ::RHI::CopyItemType::BufferToImage);
        EXPECT_EQ(NameOf(in.m_sourceBuffer, 1), "Root.Pipeline.Copy_hostbuffer2_0");
        EXPECT_EQ(in.m_sourceBuffer->GetPool(), CommonPool(CommonBufferPoolType::Staging, 1));
        EXPECT_EQ(in.m_sourceBytesPerRow, 32u);
        EXPECT_EQ(in.m_sourceSize, VQ::RHI::Size(8, 4, 1));
        EXPECT_EQ(in.m_sourceFormat, VQ::RHI::Format::R8G8B8A8_UNORM);

        // The destination waits for a fence of its own, which the CPU signals once it has copied the bytes over.
        ASSERT_EQ(frame[0].m_signals.size(), 1u);
        ASSERT_EQ(frame[1].m_waits.size(), 1u);
        // Two distinct fences: the copies on device 0 being done does not yet mean that the bytes
        // have arrived for device 1.
        EXPECT_NE(frame[0].m_signals[0], frame[1].m_waits[0]);
        std::vector<uint8_t> texels(8 * 4 * 4);
        for (size_t i = 0; i < texels.size(); ++i)
        {
            // Since 3 is odd, the 128 values are all different modulo 256: index 0 gives 1, index
            // 85 gives 0, index 127 gives 126. A shifted, repeated or missing byte therefore
            // shows.
            texels[i] = static_cast<uint8_t>(3 * i + 1);
        }
        // Stands for what the GPU copy would have written. It has to happen before the fence is
        // signalled, because the CPU hand-over may read the buffer from that moment on.
        FillDeviceBuffer(*out.m_destinationBuffer, texels);
        FinishGpuCopies(frame);
        EXPECT_EQ(ReadDeviceBuffer(*in.m_sourceBuffer, texels.size()), texels);
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{});
    }

    TEST_F(CopyPassCrossDeviceTest, SharedDeviceMemoryAndFencesNeedOneBufferAndNoCpuHandOver)
    {
        ShareBetweenDevices(true, false, true);
        // The last argument asks for the copy queue, which both scopes must then use, not just the
        // one on the source device.
        Ptr<CopyPass> pass = MakeCopyPass(VQ::RHI::Format::R8G8B8A8_UNORM, false, true);
        Provide(*pass, true);
        Provide(*pass, false);
        std::vector<ScopeRecord> frame = RunFrame(*pass);
        ASSERT_EQ(frame.size(), 2u);
        ASSERT_EQ(frame[0].m_copies.size(), 1u);
        ASSERT_EQ(frame[1].m_copies.size(), 1u);
        const VQ::RHI::DeviceBuffer* staging = frame[0].m_copies[0].m_imageToBuffer.m_destinationBuffer;
        EXPECT_EQ(NameOf(staging, 0), "Root.Pipeline.Copy_crossdevicebuffer_0");
        // The one shared buffer comes from the read-write pool, not from the read-back or staging
        // pools, since no CPU touches its bytes.
        EXPECT_EQ(staging->GetPool(), CommonPool(CommonBufferPoolType::ReadWrite, 0));
        // The same name seen from device 1: both scopes work on the one multi-device buffer, each
        // through its own device object.
        EXPECT_EQ(NameOf(frame[1].m_copies[0].m_bufferToImage.m_sourceBuffer, 1), "Root.Pipeline.Copy_crossdevicebuffer_0");
        // The destination waits on the source device's fence itself.
        ASSERT_EQ(frame[1].m_waits.size(), 1u);
        EXPECT_EQ(frame[0].m_signals, frame[1].m_waits);
        EXPECT_EQ(frame[0].m_queue, VQ::RHI::HardwareQueueClass::Copy);
        EXPECT_EQ(frame[1].m_queue, VQ::RHI::HardwareQueueClass::Copy);
        // No hand-over follows the signal, so there is no second fence to wait for and
        // FinishGpuCopies is not used.
        frame[0].m_signals[0]->SignalOnCpu();
    }

    TEST_F(CopyPassCrossDeviceTest, ADepthStencilImageCrossesAspectByAspect)
    {
        ShareBetweenDevices(false, true, false);
        Ptr<CopyPass> pass = MakeCopyPass(VQ::RHI::Format::D32_FLOAT_S8X24_UINT);
        Provide(*pass, true);
        Provide(*pass, false);
        std::vector<ScopeRecord> frame = RunFrame(*pass);
        ASSERT_EQ(frame.size(), 2u);
        ASSERT_EQ(frame[0].m_copies.size(), 2u);
        ASSERT_EQ(frame[1].m_copies.size(), 2u);
        // Both sides must go through the aspects in the same order, because copy n on device 1
        // reads the buffer that copy n on device 0 wrote.
        const VQ::RHI::ImageAspect aspects[] = { VQ::RHI::ImageAspect::Depth, VQ::RHI::ImageAspect::Stencil };
        for (size_t n = 0; n < 2; ++n)
        {
            EXPECT_EQ(frame[0].m_copies[n].m_imageToBuffer.m_sourceSubresource.m_aspect, aspects[n]);
            EXPECT_EQ(frame[1].m_copies[n].m_bufferToImage.m_destinationSubresource.m_aspect, aspects[n]);
            // Each aspect has its own shared buffer, with suffix 0 for depth and 1 for stencil.
            EXPECT_EQ(NameOf(frame[0].m_copies[n].m_imageToBuffer.m_destinationBuffer, 0), "Root.Pipeline.Copy_crossdevicebuffer_" + std::to_string(n));
        }
        // Stencil travels as one byte per texel, apart from the image's combined format.
        EXPECT_EQ(frame[0].m_copies[1].m_imageToBuffer.m_destinationFormat, VQ::RHI::Format::R8_UINT);
        // FinishGpuCopies expects one signal and one wait, so a single pair of fences covers both
        // aspects.
        FinishGpuCopies(frame);
    }

    TEST_F(CopyPassCrossDeviceTest, AnImageWithTwoAspectsCannotGoIntoABuffer)
    {
        ShareBetweenDevices(false, false, false);
        Ptr<CopyPass> pass = MakeCopyPass(VQ::RHI::Format::D32_FLOAT_S8X24_UINT, true);
        // The type describes the copy from end to end; the staging step in between does not change
        // it.
        ASSERT_EQ(pass->GetCopyItemType(), VQ::RHI::CopyItemType::ImageToBuffer);
        Provide(*pass, true);
        Provide(*pass, false);
        // The refused copy still schedules both scopes with their fences, so the frame has to be
        // finished like any other.
        FinishGpuCopies(RunFrame(*pass));
        // The whole list is compared, so the refusal must be reported once for the frame and not
        // once for each aspect or scope.
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{ "CopyPass cannot copy 2 image aspects into a buffer." });
    }

    TEST_F(CopyPassCrossDeviceTest, AnImageLargerThanTheTargetBufferFillsItAndNoMore)
    {
        // 8 x 4 texels of 16 bytes: 512 bytes cross over, and the target buffer holds 256.
        ShareBetweenDevices(false, false, false);
        Ptr<CopyPass> pass = MakeCopyPass(VQ::RHI::Format::R32G32B32A32_FLOAT, true);
        ASSERT_EQ(pass->GetCopyItemType(), VQ::RHI::CopyItemType::ImageToBuffer);
        Provide(*pass, true);
        Provide(*pass, false);
        const std::vector<ScopeRecord> frame = RunFrame(*pass);
        ASSERT_EQ(frame.size(), 2u);
        ASSERT_EQ(frame[0].m_copies.size(), 1u);
        // The staging buffer takes the whole image, 8 x 4 x 16 = 512 bytes; only the second copy
        // is cut.
        EXPECT_EQ(frame[0].m_copies[0].m_imageToBuffer.m_destinationBuffer->GetDescriptor().m_byteCount, 512u);
        ASSERT_EQ(frame[1].m_copies.size(), 1u);
        // From staging to target both ends are buffers, so the second half of an image-to-buffer
        // copy is a plain buffer copy. Its size is the smaller of 512 and 256.
        ASSERT_EQ(frame[1].m_copies[0].m_type, VQ::RHI::CopyItemType::Buffer);
        EXPECT_EQ(frame[1].m_copies[0].m_buffer.m_size, 256u);
        FinishGpuCopies(frame);
    }

    TEST_F(CopyPassCrossDeviceTest, ABufferTooLargeForOneCopyItemDoesNotCrossAndIsReported)
    {
        // A copy item holds its size in 32 bits: 4 GiB and 16 bytes cut to what fits would hand on part of the source.
        ShareBetweenDevices(false, false, false);
        Ptr<CopyPass> pass = MakeCopyPass(VQ::RHI::Format::Unknown);
        // 2^32 + 16 is 4294967312, and cut to 32 bits it would be 16. The shift is done on a
        // uint64_t because an int cannot hold it.
        const uint64_t bytes = (uint64_t{ 1 } << 32) + 16;
        // Only the hardware buffers are this large; the attachment still describes 256 bytes. The
        // pass therefore has to judge by the imported buffer to notice the size.
        Provide(*pass, true, bytes);
        Provide(*pass, false, bytes);
        // Twice: a refused frame leaves nothing behind that makes the next one differ.
        for (int frameIndex = 0; frameIndex < 2; ++frameIndex)
        {
            // Leaves only this frame's messages for the comparison below, so each frame has to
            // report the refusal itself.
            m_trace.Clear();
            const std::vector<ScopeRecord> frame = RunFrame(*pass);
            // Comes before the assertions: a failed ASSERT leaves the test at once, and the fences
            // must already be signalled by then.
            Settle(frame);
            ASSERT_EQ(frame.size(), 2u);
            EXPECT_TRUE(frame[0].m_copies.empty()) << frameIndex;
            EXPECT_TRUE(frame[1].m_copies.empty()) << frameIndex;
            EXPECT_EQ(m_trace.Errors(), (std::vector<std::string>{ "CopyPass: CopyPass Root.Pipeline.Copy copies nothing: 4294967312 "
                                                                   "bytes are more than one buffer copy can hold (4294967295)." }))
                << frameIndex;
        }
    }

    TEST_F(CopyPassCrossDeviceTest, ACopyWhoseBindingLostItsAttachmentRecordsNothingOfAnEarlierFrame)
    {
        ShareBetweenDevices(false, false, false);
        Ptr<CopyPass> pass = MakeCopyPass(VQ::RHI::Format::R8G8B8A8_UNORM);
        Provide(*pass, true);
        Provide(*pass, false);
        const std::vector<ScopeRecord> first = RunFrame(*pass);
        ASSERT_EQ(first.size(), 2u);
        ASSERT_EQ(first[0].m_copies.size(), 1u);
        ASSERT_EQ(first[1].m_copies.size(), 1u);
        // Completes the first frame, so that the second one differs only in the lost attachment.
        FinishGpuCopies(first);

        // Taken away without a rebuild, so the pass still holds whatever the first frame prepared.
        // Both scopes have to drop it rather than record it again.
        pass->GetOutputBinding(0).m_attachment = nullptr;
        ASSERT_EQ(pass->GetCopyItemType(), VQ::RHI::CopyItemType::Invalid);
        const std::vector<ScopeRecord> second = RunFrame(*pass);
        ASSERT_EQ(second.size(), 2u);
        EXPECT_TRUE(second[0].m_copies.empty()) << "the source device copied into a staging buffer for nobody";
        EXPECT_TRUE(second[1].m_copies.empty()) << "the destination device copied into an image of an earlier frame";
        // A frame without copies still signals and waits once, so the hand-over has to finish as
        // usual.
        FinishGpuCopies(second);
    }

    TEST_F(CopyPassCrossDeviceTest, SlotsRotateAndKeepTheirBuffersWhileTheSizeStays)
    {
        ShareBetweenDevices(false, false, false);
        Ptr<CopyPass> pass = MakeCopyPass(VQ::RHI::Format::Unknown);
        Provide(*pass, true);
        Provide(*pass, false);
        std::vector<int32_t> slots;
        std::vector<const VQ::RHI::DeviceBuffer*> stagings;
        // Three slots take four frames to come round: 1, 2, 0 and then 1 again, so the last frame
        // meets the slot of the first.
        for (int frameIndex = 0; frameIndex < 4; ++frameIndex)
        {
            std::vector<ScopeRecord> frame = RunFrame(*pass);
            slots.push_back(pass->GetFrameSlot());
            ASSERT_EQ(frame.size(), 2u);
            ASSERT_EQ(frame[0].m_copies.size(), 1u);
            ASSERT_EQ(frame[0].m_copies[0].m_type, VQ::RHI::CopyItemType::Buffer);
            EXPECT_EQ(frame[0].m_copies[0].m_buffer.m_size, 256u);
            // Staging buffers for a buffer copy carry no number in their name, unlike those for
            // the aspects of an image.
            EXPECT_EQ(NameOf(frame[0].m_copies[0].m_buffer.m_destinationBuffer, 0), "Root.Pipeline.Copy_hostbuffer");
            ASSERT_EQ(frame[1].m_copies.size(), 1u);
            EXPECT_EQ(NameOf(frame[1].m_copies[0].m_buffer.m_sourceBuffer, 1), "Root.Pipeline.Copy_hostbuffer2");
            stagings.push_back(frame[0].m_copies[0].m_buffer.m_destinationBuffer);
            // Each frame is finished before the next one begins, so slot 1 is free when its second
            // turn comes.
            FinishGpuCopies(frame);
        }
        EXPECT_EQ(slots, (std::vector<int32_t>{ 1, 2, 0, 1 }));
        EXPECT_NE(stagings[0], stagings[1]);
        EXPECT_EQ(stagings[0], stagings[3]) << "slot 1 keeps its buffer while the byte count stays";
    }

    TEST_F(CopyPassCrossDeviceTest, AStagingBufferThePoolRefusedIsAskedForAgainAtTheSlotsNextTurn)
    {
        // One case for the buffer shared between devices and one for the host buffer of the CPU
        // copy, since the two are made in different ways and a refusal must be survived by both.
        const struct
        {
            bool m_deviceMemory, m_fences;
            const char* m_staging;
        } cases[] = { { true, true, "Root.Pipeline.Copy_crossdevicebuffer_" }, { false, false, "Root.Pipeline.Copy_hostbuffer" } };
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.m_staging);
            ShareBetweenDevices(c.m_deviceMemory, false, c.m_fences);
            // Drops the buffers given to the previous case's pass, so RunFrame imports only those
            // of this one.
            m_imports.clear();
            Ptr<CopyPass> pass = MakeCopyPass(VQ::RHI::Format::Unknown);
            Provide(*pass, true);
            Provide(*pass, false);
            // The buffer shared between devices is made owned by the source device.
            const char* const inits[] = { "BufferPool0.InitBufferInternal", "BufferPool0.InitBufferInternal owned" };
            // Set up only after the pass is built and its buffers are provided, so the failure
            // meets what the frame itself creates.
            for (const char* init : inits)
            {
                m_rhi->Log().FailOn(init, VQ::RHI::ResultCode::OutOfMemory);
            }
            std::vector<ScopeRecord> refused = RunFrame(*pass);
            const int32_t refusedSlot = pass->GetFrameSlot();
            for (const char* init : inits)
            {
                m_rhi->Log().StopFailing(init);
            }
            // The refused frame has no copy, so its fences are signalled directly. The failures
            // are already lifted, and the frames that follow can get their buffers.
            Settle(refused);
            ASSERT_FALSE(refused.empty());
            EXPECT_TRUE(refused[0].m_copies.empty()) << "no staging buffer, no copy";
            // Round the slots once more, back to the one whose buffer was refused: the size has not changed.
            for (int frameIndex = 0; frameIndex < 3; ++frameIndex)
            {
                std::vector<ScopeRecord> frame = RunFrame(*pass);
                Settle(frame);
                ASSERT_EQ(frame.size(), 2u);
                ASSERT_EQ(frame[0].m_copies.size(), 1u) << "slot " << pass->GetFrameSlot();
                EXPECT_EQ(NameOf(frame[0].m_copies[0].m_buffer.m_destinationBuffer, 0), c.m_staging);
            }
            EXPECT_EQ(pass->GetFrameSlot(), refusedSlot);
        }
    }

    TEST_F(CopyPassCrossDeviceTest, ASlotIsReusedOnlyOnceTheFrameBeforeHasCrossedOnIt)
    {
        // The copies of frame 1 are slow: the GPU reaches their fence only while frame 4 takes slot 1 again. That
        // frame's copy to the destination device must then wait for its own bytes, not for the hand-over of frame 1.
        ShareBetweenDevices(false, false, false);
        Ptr<CopyPass> pass = MakeCopyPass(VQ::RHI::Format::Unknown);
        Provide(*pass, true);
        Provide(*pass, false);
        // Left unfinished on purpose, while the two frames after it complete on slots 2 and 0.
        const std::vector<ScopeRecord> slow = RunFrame(*pass);
        ASSERT_EQ(slow.size(), 2u);
        ASSERT_EQ(slow[0].m_signals.size(), 1u);
        FinishGpuCopies(RunFrame(*pass));
        FinishGpuCopies(RunFrame(*pass));

        // The signal must come from another thread, because the RunFrame below may block until
        // frame 1 has crossed and the main thread could not signal meanwhile. The lambda holds its
        // own reference to the fence.
        std::thread gpu(
            [fence = slow[0].m_signals[0]]()
            {
                // Gives RunFrame time to reach its wait. The checks below hold in either order;
                // the delay only makes the overlap likely.
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                fence->SignalOnCpu();
            });
        const std::vector<ScopeRecord> again = RunFrame(*pass);
        // Joined before any assertion: an ASSERT that returned with the thread still joinable
        // would end the whole process.
        gpu.join();
        ASSERT_EQ(pass->GetFrameSlot(), 1);
        ASSERT_EQ(again.size(), 2u);
        ASSERT_EQ(again[1].m_waits.size(), 1u);
        // Frame 4's own copies are not signalled yet, so its destination fence must still be
        // unsignalled. Had frame 1's hand-over finished only after the slot was taken again, it
        // would have signalled this fence too early.
        EXPECT_EQ(again[1].m_waits[0]->GetDeviceFence(1)->GetFenceState(), VQ::RHI::FenceState::Reset)
            << "the destination may read the staging bytes before this frame's copy wrote them";
        FinishGpuCopies(again);
    }

    TEST_F(CopyPassCrossDeviceTest, OneInputOutputSlotIsCopiedOntoItselfOnTheOtherDevice)
    {
        ShareBetweenDevices(false, true, true);
        Ptr<CopyPass> pass = MakeCopyPass(VQ::RHI::Format::R8G8B8A8_UNORM, false, false, true);
        EXPECT_TRUE(pass->GetOwnedAttachments().empty()) << "no clone";
        ASSERT_EQ(pass->GetCopyItemType(), VQ::RHI::CopyItemType::Image);
        // Provide looks up the Input and Output bindings, which this pass does not have. The image
        // is imported once, since both scopes use the same attachment id.
        const PassAttachment& attachment = *pass->GetInputOutputBinding(0).m_attachment;
        VQ::RHI::Ptr<VqTest::Rhi::TestImage> image = new VqTest::Rhi::TestImage;
        image->InitOnDevices(3, attachment.m_descriptor.m_imageDescriptor);
        m_imports.push_back({ attachment.GetAttachmentId(), VQ::RHI::Ptr<VQ::RHI::Image>(image.get()), nullptr });
        const std::vector<ScopeRecord> frame = RunFrame(*pass);
        ASSERT_EQ(frame.size(), 2u);
        const std::string id = attachment.GetAttachmentId().GetCStr();
        // The source device only reads the image, while on the other device the same attachment is
        // open for writing.
        EXPECT_EQ(frame[0].m_uses, std::vector<std::string>{ id + " " + std::to_string(static_cast<int>(VQ::RHI::ScopeAttachmentAccess::Read)) });
        EXPECT_EQ(frame[1].m_uses, std::vector<std::string>{ id + " " + std::to_string(static_cast<int>(VQ::RHI::ScopeAttachmentAccess::ReadWrite)) });
        ASSERT_EQ(frame[0].m_copies.size(), 1u);
        ASSERT_EQ(frame[1].m_copies.size(), 1u);
        // The target is device 1's own image behind the shared attachment, not the one that device
        // 0 read from.
        EXPECT_EQ(frame[1].m_copies[0].m_bufferToImage.m_destinationImage, image->GetDeviceImage(1).get());
        frame[0].m_signals[0]->SignalOnCpu();
    }

    TEST_F(CopyPassCrossDeviceTest, FencesThatCannotBeMadeScheduleNothingAndTheNextBuildCopies)
    {
        // Each slot's fences start signalled, so their init calls read state 1; the destination's are shared (flags 1).
        const struct
        {
            // The log entry that is made to fail: first the fence on the source device, then the
            // one on the destination. Either one missing must stop the whole copy.
            const char* m_fence;
        } cases[] = { { "Fence0.InitInternal state=1 flags=0" }, { "Fence1.InitInternal state=1 flags=1" } };
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.m_fence);
            ShareBetweenDevices(false, false, false);
            m_imports.clear();
            m_trace.Clear();
            // Has to be in place before MakeCopyPass, because the fences are made during the
            // build. It is lifted right afterwards so that the second build can succeed.
            m_rhi->Log().FailOn(c.m_fence, VQ::RHI::ResultCode::Fail);
            Ptr<CopyPass> pass = MakeCopyPass(VQ::RHI::Format::R8G8B8A8_UNORM);
            m_rhi->Log().StopFailing(c.m_fence);
            EXPECT_TRUE(SawError("CopyPass Root.Pipeline.Copy copies nothing between devices: its fences could not be made."));
            Provide(*pass, true);
            Provide(*pass, false);
            // A scope signalling or waiting for a fence that never started would leave the hand-over unrun and the
            // destination, and the pass's own end, waiting for good.
            EXPECT_TRUE(RunFrame(*pass).empty());

            // The same pass object is built again, and the resources provided earlier still serve
            // it.
            m_root->Reset();
            BuildAndInitialize(*m_root);
            std::vector<ScopeRecord> frame = RunFrame(*pass);
            ASSERT_EQ(frame.size(), 2u);
            ASSERT_EQ(frame[0].m_copies.size(), 1u);
            ASSERT_EQ(frame[1].m_copies.size(), 1u);
            std::vector<uint8_t> texels(8 * 4 * 4);
            for (size_t i = 0; i < texels.size(); ++i)
            {
                // Also an odd factor, so the 128 bytes all differ: index 0 gives 2 and index 51
                // wraps from 257 to 1.
                texels[i] = static_cast<uint8_t>(5 * i + 2);
            }
            FillDeviceBuffer(*frame[0].m_copies[0].m_imageToBuffer.m_destinationBuffer, texels);
            FinishGpuCopies(frame);
            EXPECT_EQ(ReadDeviceBuffer(*frame[1].m_copies[0].m_bufferToImage.m_sourceBuffer, texels.size()), texels);
        }
    }

    TEST_F(CopyPassCrossDeviceTest, AHandOverNoThreadCanWaitForIsReportedAndNothingWaitsForIt)
    {
        // The child starts threads (its deadline's watchdog, the code's own): one forked from this process, which
        // runs threads already, may not start any under the thread sanitizer, so the child is a fresh run instead.
        const std::string style = GTEST_FLAG_GET(death_test_style);
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        // Runs only in the child. What goes wrong is told to the parent by exit code, and
        // std::_Exit skips destructors, so no clean-up can wait on a fence on the way out.
        const auto run = [this]()
        {
            // Must be made before new threads are refused, since its watchdog is a thread itself.
            // It bounds the run should something wait after all.
            const VqTest::Deadline deadline("a copy pass whose hand-over could not wait", std::chrono::seconds(10));
            ShareBetweenDevices(false, false, false);
            Ptr<CopyPass> pass = MakeCopyPass(VQ::RHI::Format::R8G8B8A8_UNORM);
            Provide(*pass, true);
            Provide(*pass, false);
            // Comes after the pass is built and its resources exist, so the refusal meets only
            // what the frame tries to start.
            if (!VqTest::RefuseNewThreads())
            {
                std::_Exit(6);
            }
            m_trace.Clear();
            const std::vector<ScopeRecord> frame = RunFrame(*pass);
            if (frame.size() != 2 || frame[0].m_signals.size() != 1 || frame[1].m_waits.size() != 1)
            {
                std::_Exit(7);
            }
            // The GPU ends the copy; the destination's wait and the pass's reset then return.
            frame[0].m_signals[0]->SignalOnCpu();
            // Looks at the state rather than waiting, so a fence left unsignalled ends in exit
            // code 4 at once instead of running into the deadline.
            if (frame[1].m_waits[0]->GetDeviceFence(1)->GetFenceState() != VQ::RHI::FenceState::Signaled)
            {
                std::_Exit(4);
            }
            if (!SawError("CopyPass Root.Pipeline.Copy cannot wait for its copy on device 0: this frame's copy does not reach the other device."))
            {
                std::_Exit(3);
            }
            // Resetting may wait for the pass's outstanding work, so reaching the next line shows
            // that the failed hand-over left nothing to wait for.
            m_root->Reset();
            // The only way to code 0. The death test also fails if the lambda simply returns, so
            // the good path has to exit explicitly.
            std::_Exit(0);
        };
        EXPECT_EXIT(run(), testing::ExitedWithCode(0), "")
            << "3: not reported, 4: the destination would wait for good, 6: no refusal, 7: not the two scopes of a copy";
        GTEST_FLAG_SET(death_test_style, style);
    }
} // namespace RpiTest
