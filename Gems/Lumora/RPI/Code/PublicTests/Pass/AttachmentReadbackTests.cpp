// Attachment readbacks over the test back end: a decompose shader entered in
// the catalog, the buffer system's read-back pool, hardware images and
// buffers imported into one frame graph, the scopes run by hand, and the
// fence signalled from the CPU as the GPU would once the copies are done.

#include <Tests/RPI/ShaderRuntimeTestFixture.h>
#include <Tests/RPI/ScopeTestSupport.h>
#include <Tests/RPI/PassTestFixture.h>

#include <Lumora/RPI.Public/Buffer/BufferSystem.h>
#include <Lumora/RPI.Public/Pass/AttachmentReadback.h>
#include <Lumora/RPI.Public/Pass/PassAttachment.h>
#include <Lumora/RPI.Reflect/Asset/AssetHandler.h>
#include <Lumora/RPI.Reflect/Buffer/BufferAsset.h>

#include <Lumora/RHI/FrameGraph.h>
#include <Lumora/RHI/FrameGraphBuilder.h>
#include <Lumora/RHI/FrameGraphCompileContext.h>
#include <Lumora/RHI/FrameGraphExecuteContext.h>
#include <Lumora/RHI/FrameGraphInterface.h>
#include <Lumora/RHI/Scope.h>

#include <RHI/TestImagesAndBuffers.h>
#include <RHI/TestQuery.h>
#include <Tests/Support/Deadline.h>
#include <Tests/Support/RefusedThreads.h>
#include <Tests/Support/WaitFor.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <thread>

namespace RpiTest
{
    namespace
    {
        using Readback = AttachmentReadback;
        using State = AttachmentReadback::ReadbackState;

        //! Imports into one frame graph and keeps the producers a frame hands it.
        class GraphBuilder final : public VQ::RHI::FrameGraphBuilder
        {
        public:
            explicit GraphBuilder(VQ::RHI::FrameGraph& graph)
                : m_graph(graph)
            {
            }
            VQ::RHI::FrameGraphAttachmentDatabase& GetAttachmentDatabase() override { return m_graph.GetAttachmentDatabase(); }
            VQ::RHI::ResultCode ImportScopeProducer(VQ::RHI::ScopeProducer& producer) override
            {
                m_imported.push_back(&producer);
                return VQ::RHI::ResultCode::Success;
            }

            VQ::RHI::FrameGraph& m_graph;
            std::vector<VQ::RHI::ScopeProducer*> m_imported;
        };

        class AttachmentReadbackTest : public ShaderRuntimeTest
        {
        protected:
            void SetUp() override
            {
                ShaderRuntimeTest::SetUp();
                // Read-back buffers are buffer assets made in memory, handed back to their handler when released.
                BufferAsset::Reflect(&Context());
                VQ::Data::AssetManager::Instance().RegisterHandler(new AssetHandler<BufferAsset>(), BufferAsset::RTTI_Type());
                m_bufferSystem = std::make_unique<BufferSystem>();
                m_bufferSystem->Init();
                m_decomposeShader = ReadbackDecomposeShader();
                m_trace.Clear();
            }
            void TearDown() override
            {
                m_images.clear();
                m_buffers.clear();
                m_decomposeShader.Reset();
                m_bufferSystem->Shutdown();
                m_bufferSystem.reset();
                ShaderRuntimeTest::TearDown();
            }

            //! A pass attachment of the image, imported under its path.
            Ptr<PassAttachment> ImageAttachment(const char* path, const VQ::RHI::ImageDescriptor& descriptor)
            {
                PassImageAttachmentDesc desc;
                desc.m_name = VQ::Name(path);
                desc.m_imageDescriptor = descriptor;
                Ptr<PassAttachment> attachment = new PassAttachment(desc);
                attachment->m_path = VQ::Name(path);
                VQ::RHI::Ptr<VqTest::Rhi::TestImage> image = new VqTest::Rhi::TestImage;
                image->InitOnDevices(1, descriptor);
                m_images.emplace_back(path, VQ::RHI::Ptr<VQ::RHI::Image>(image.get()));
                return attachment;
            }

            Ptr<PassAttachment> BufferAttachment(const char* path, uint64_t byteCount)
            {
                PassBufferAttachmentDesc desc;
                desc.m_name = VQ::Name(path);
                desc.m_bufferDescriptor.m_byteCount = byteCount;
                Ptr<PassAttachment> attachment = new PassAttachment(desc);
                attachment->m_path = VQ::Name(path);
                VQ::RHI::Ptr<VqTest::Rhi::TestBuffer> buffer = new VqTest::Rhi::TestBuffer;
                buffer->InitOnDevices(1, desc.m_bufferDescriptor);
                m_buffers.emplace_back(path, VQ::RHI::Ptr<VQ::RHI::Buffer>(buffer.get()));
                return attachment;
            }

            struct FrameRecord
            {
                std::vector<std::string> m_scopeIds;
                std::vector<VQ::RHI::DeviceCopyItem> m_copies;
                std::vector<std::string> m_calls;
                VQ::RHI::Ptr<VQ::RHI::Fence> m_fence;
                VQ::RHI::ImageDescriptor m_decomposedImage;
            };

            //! One frame of the readback: frame begin, then each scope's setup, compile and execute on device 0.
            FrameRecord RunFrame(Readback& readback)
            {
                FrameRecord record;
                // Held for the frame as the frame scheduler holds them: a readback let go during the frame takes its
                // producers with it, and the graph still clears their scopes at its end.
                std::vector<VQ::RHI::Ptr<VQ::RHI::Scope>> frameScopes;
                VQ::RHI::FrameGraph graph;
                graph.Begin();
                for (const auto& [id, image] : m_images)
                {
                    graph.GetAttachmentDatabase().ImportImage(VQ::Name(id), image);
                }
                for (const auto& [id, buffer] : m_buffers)
                {
                    graph.GetAttachmentDatabase().ImportBuffer(VQ::Name(id), buffer);
                }
                GraphBuilder builder(graph);
                readback.FrameBegin(Pass::FramePrepareParams(&builder));
                for (VQ::RHI::ScopeProducer* producer : builder.m_imported)
                {
                    record.m_scopeIds.emplace_back(producer->GetScopeId().GetStringView());
                    VQ::RHI::Scope& scope = *producer->GetScope();
                    frameScopes.emplace_back(&scope);
                    scope.SetDeviceIndex(0);
                    graph.BeginScope(scope);
                    producer->SetupFrameGraphDependencies(VQ::RHI::FrameGraphInterface(graph));
                    graph.EndScope();
                    GiveImportedViews(scope);
                    if (!scope.GetFencesToSignal().empty())
                    {
                        record.m_fence = scope.GetFencesToSignal()[0];
                    }
                }
                // Ending the graph activates its scopes, so that its destruction releases what they hold.
                EXPECT_EQ(graph.End(), VQ::RHI::ResultCode::Success);
                if (builder.m_imported.size() == 2)
                {
                    record.m_decomposedImage = graph.GetAttachmentDatabase().GetImageDescriptor(builder.m_imported[0]->GetScopeId());
                }
                for (VQ::RHI::ScopeProducer* producer : builder.m_imported)
                {
                    producer->CompileResources(VQ::RHI::FrameGraphCompileContext(graph.GetAttachmentDatabase(), producer->GetScopeId()));
                    VqTest::Rhi::TestCommandList commandList;
                    VQ::RHI::FrameGraphExecuteContext::Descriptor descriptor;
                    descriptor.m_scopeId = producer->GetScopeId();
                    descriptor.m_commandList = &commandList;
                    descriptor.m_deviceIndex = 0;
                    producer->BuildCommandList(VQ::RHI::FrameGraphExecuteContext(descriptor));
                    record.m_copies.insert(record.m_copies.end(), commandList.m_copies.begin(), commandList.m_copies.end());
                    record.m_calls.insert(record.m_calls.end(), commandList.m_calls.begin(), commandList.m_calls.end());
                }
                return record;
            }

            //! Signals the frame's fence and waits for the callback's result.
            static Readback::ReadbackResult Complete(Readback& readback, FrameRecord& record)
            {
                std::promise<Readback::ReadbackResult> promise;
                std::future<Readback::ReadbackResult> future = promise.get_future();
                readback.SetCallback([&promise](const Readback::ReadbackResult& result) { promise.set_value(result); });
                EXPECT_NE(record.m_fence, nullptr);
                if (!record.m_fence)
                {
                    return {};
                }
                record.m_fence->SignalOnCpu();
                if (future.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
                {
                    // A readback that never calls back fails the test instead of holding it.
                    ADD_FAILURE() << "the readback did not call back";
                    readback.SetCallback(nullptr);
                    return {};
                }
                Readback::ReadbackResult result = future.get();
                // The callback runs on the fence's wait thread, which holds the
                // readback until the callback has returned. Wait until it has let
                // go: otherwise the test's release may not be the last, and the
                // readback would be destroyed on that thread while the fixture
                // takes the shader system it uses down.
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                while (readback.weak_from_this().use_count() > 1 && std::chrono::steady_clock::now() < deadline)
                {
                    std::this_thread::yield();
                }
                EXPECT_EQ(readback.weak_from_this().use_count(), 1);
                readback.SetCallback(nullptr);
                return result;
            }

            //! A readback whose decompose shader the catalog knows, unless asked otherwise.
            std::shared_ptr<Readback> MakeReadback(bool withShader = true)
            {
                if (withShader)
                {
                    m_catalog->AddAt(m_decomposeShader.GetId(), "shaders/decomposemsimage.vqshader",
                        (m_folder / "decompose.vqshader").string(), ShaderAsset::RTTI_Type());
                }
                return std::make_shared<Readback>(VQ::RHI::ScopeId("Readback"));
            }

            std::unique_ptr<BufferSystem> m_bufferSystem;
            VQ::Data::Asset<ShaderAsset> m_decomposeShader;
            std::vector<std::pair<std::string, VQ::RHI::Ptr<VQ::RHI::Image>>> m_images;
            std::vector<std::pair<std::string, VQ::RHI::Ptr<VQ::RHI::Buffer>>> m_buffers;
        };
    } // namespace

    TEST_F(AttachmentReadbackTest, ABufferIsCopiedWholeIntoOneResultWithoutMipBuffers)
    {
        std::shared_ptr<Readback> readback = MakeReadback();
        ASSERT_EQ(readback->GetReadbackState(), State::Idle);
        Ptr<PassAttachment> attachment = BufferAttachment("Pass.Counts", 1000);
        readback->SetUserIdentifier(42);
        ASSERT_TRUE(readback->ReadPassAttachment(attachment.get(), VQ::Name(), nullptr));
        EXPECT_EQ(readback->GetReadbackState(), State::AttachmentSet);

        FrameRecord frame = RunFrame(*readback);
        EXPECT_EQ(frame.m_scopeIds, std::vector<std::string>{ "Readback" });
        EXPECT_EQ(readback->GetReadbackState(), State::Reading);
        EXPECT_FALSE(readback->IsReady());
        ASSERT_EQ(frame.m_copies.size(), 1u);
        ASSERT_EQ(frame.m_copies[0].m_type, VQ::RHI::CopyItemType::Buffer);
        EXPECT_EQ(frame.m_copies[0].m_buffer.m_size, 1000u);
        std::vector<uint8_t> bytes(1000);
        for (size_t i = 0; i < bytes.size(); ++i)
        {
            bytes[i] = static_cast<uint8_t>(i * 7);
        }
        FillDeviceBuffer(*frame.m_copies[0].m_buffer.m_destinationBuffer, bytes);

        // A second request while reading is refused and leaves the running one alone.
        EXPECT_FALSE(readback->ReadPassAttachment(attachment.get(), VQ::Name("Other"), nullptr));
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{ "AttachmentsReadbackGroup is not ready to readback attachments." });

        const Readback::ReadbackResult result = Complete(*readback, frame);
        EXPECT_EQ(result.m_state, State::Succeeded);
        EXPECT_EQ(result.m_attachmentType, VQ::RHI::AttachmentType::Buffer);
        EXPECT_EQ(result.m_name, VQ::Name("Pass.Counts_RB"));
        EXPECT_EQ(result.m_userIdentifier, 42u);
        ASSERT_NE(result.m_dataBuffer, nullptr);
        EXPECT_EQ(std::vector<uint8_t>(result.m_dataBuffer->begin(), result.m_dataBuffer->end()), bytes);
        EXPECT_TRUE(result.m_mipDataBuffers.empty());
        EXPECT_EQ(readback->GetReadbackState(), State::Idle);
        EXPECT_FALSE(readback->IsFinished());
        EXPECT_TRUE(readback->IsReady());
    }

    TEST_F(AttachmentReadbackTest, MipsOfAnImageArePackedWithoutTheDevicesRowPadding)
    {
        std::shared_ptr<Readback> readback = MakeReadback();
        VQ::RHI::ImageDescriptor descriptor = VQ::RHI::ImageDescriptor::Create2D(VQ::RHI::ImageBindFlags::Color, 16, 8, VQ::RHI::Format::R8G8B8A8_UNORM);
        descriptor.m_mipLevels = 4;
        Ptr<PassAttachment> attachment = ImageAttachment("Pass.Colour", descriptor);
        const VQ::RHI::ImageSubresourceRange mips(1, 3, 0, 0);
        ASSERT_TRUE(readback->ReadPassAttachment(attachment.get(), VQ::Name("Capture"), &mips));

        // The device starts every row of a copy at a multiple of 64 bytes.
        static_cast<VqTest::Rhi::TestDeviceImage&>(*m_images.back().second->GetDeviceImage(0)).SetRowPitchAlignment(64);

        FrameRecord frame = RunFrame(*readback);
        ASSERT_EQ(frame.m_copies.size(), 3u);
        const VQ::RHI::Size sizes[] = { { 8, 4, 1 }, { 4, 2, 1 }, { 2, 1, 1 } };
        for (size_t i = 0; i < 3; ++i)
        {
            const VQ::RHI::DeviceCopyImageToBufferDescriptor& copy = frame.m_copies[i].m_imageToBuffer;
            ASSERT_EQ(frame.m_copies[i].m_type, VQ::RHI::CopyItemType::ImageToBuffer);
            EXPECT_EQ(copy.m_sourceSubresource.m_mipSlice, i + 1);
            EXPECT_EQ(copy.m_sourceSize, sizes[i]) << i;
            EXPECT_EQ(copy.m_destinationBytesPerRow, 64u) << i;
        }
        // Mip 1 as the device writes it: four rows of 32 bytes of texels, each padded to 64 bytes.
        std::vector<uint8_t> padded(64 * 4, 0xEE);
        std::vector<uint8_t> packed;
        for (uint32_t row = 0; row < 4; ++row)
        {
            for (uint32_t byte = 0; byte < 32; ++byte)
            {
                padded[row * 64 + byte] = static_cast<uint8_t>(row * 32 + byte);
                packed.push_back(static_cast<uint8_t>(row * 32 + byte));
            }
        }
        FillDeviceBuffer(*frame.m_copies[0].m_imageToBuffer.m_destinationBuffer, padded);

        const Readback::ReadbackResult result = Complete(*readback, frame);
        EXPECT_EQ(result.m_state, State::Succeeded);
        EXPECT_EQ(result.m_name, VQ::Name("Capture"));
        ASSERT_EQ(result.m_mipDataBuffers.size(), 3u);
        for (size_t i = 0; i < 3; ++i)
        {
            EXPECT_EQ(result.m_mipDataBuffers[i].m_mipInfo.m_mipLevel, i + 1);
            EXPECT_EQ(result.m_mipDataBuffers[i].m_mipInfo.m_size, sizes[i]);
            ASSERT_NE(result.m_mipDataBuffers[i].m_mipBuffer, nullptr);
            EXPECT_EQ(result.m_mipDataBuffers[i].m_mipBuffer->size(), sizes[i].m_width * sizes[i].m_height * 4u);
        }
        EXPECT_EQ(result.m_dataBuffer, result.m_mipDataBuffers[0].m_mipBuffer);
        EXPECT_EQ(*result.m_dataBuffer, VQStd::vector<uint8_t>(packed.begin(), packed.end()));
        EXPECT_EQ(result.m_imageDescriptor.m_size, VQ::RHI::Size(16, 8, 1));

        // Without a range only mip 0 is read.
        ASSERT_TRUE(readback->ReadPassAttachment(attachment.get(), VQ::Name(), nullptr));
        frame = RunFrame(*readback);
        ASSERT_EQ(frame.m_copies.size(), 1u);
        EXPECT_EQ(frame.m_copies[0].m_imageToBuffer.m_sourceSubresource.m_mipSlice, 0u);
        EXPECT_EQ(Complete(*readback, frame).m_mipDataBuffers.size(), 1u);
    }

    TEST_F(AttachmentReadbackTest, ARangePastTheLastMipReadsTheMipsTheImageHas)
    {
        std::shared_ptr<Readback> readback = MakeReadback();
        VQ::RHI::ImageDescriptor descriptor = VQ::RHI::ImageDescriptor::Create2D(VQ::RHI::ImageBindFlags::Color, 16, 8, VQ::RHI::Format::R8G8B8A8_UNORM);
        descriptor.m_mipLevels = 4;
        Ptr<PassAttachment> attachment = ImageAttachment("Pass.Colour", descriptor);
        struct Case
        {
            VQ::RHI::ImageSubresourceRange range;
            std::vector<uint32_t> mips; // the mips read
        };
        // The default range is the hardware interface's "every mip": 0 to 65535.
        const Case cases[] = {
            { VQ::RHI::ImageSubresourceRange(2, 7, 0, 0), { 2, 3 } },
            { VQ::RHI::ImageSubresourceRange(), { 0, 1, 2, 3 } },
            { VQ::RHI::ImageSubresourceRange(3, 3, 0, 0), { 3 } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.range.m_mipSliceMax);
            ASSERT_TRUE(readback->ReadPassAttachment(attachment.get(), VQ::Name("Capture"), &c.range));
            FrameRecord frame = RunFrame(*readback);
            std::vector<uint32_t> copied;
            for (const auto& copy : frame.m_copies)
            {
                copied.push_back(copy.m_imageToBuffer.m_sourceSubresource.m_mipSlice);
            }
            EXPECT_EQ(copied, c.mips);
            const Readback::ReadbackResult result = Complete(*readback, frame);
            EXPECT_EQ(result.m_state, State::Succeeded);
            EXPECT_EQ(result.m_mipDataBuffers.size(), c.mips.size());
        }
        EXPECT_TRUE(m_trace.Errors().empty()) << ::testing::PrintToString(m_trace.Errors());

        // A range that starts past the last mip, or ends before it starts, has nothing to read: it is refused
        // at once rather than taken and failed a frame later.
        const VQ::RHI::ImageSubresourceRange nothingToRead[] = {
            VQ::RHI::ImageSubresourceRange(4, 6, 0, 0),
            VQ::RHI::ImageSubresourceRange(3, 1, 0, 0),
        };
        for (const VQ::RHI::ImageSubresourceRange& range : nothingToRead)
        {
            SCOPED_TRACE(::testing::Message() << range.m_mipSliceMin << ".." << range.m_mipSliceMax);
            m_trace.Clear();
            EXPECT_FALSE(readback->ReadPassAttachment(attachment.get(), VQ::Name("Capture"), &range));
            EXPECT_EQ(readback->GetReadbackState(), State::Idle);
            EXPECT_EQ(m_trace.Warnings().size(), 1u);
        }
    }

    TEST_F(AttachmentReadbackTest, AMultisampledImageIsDecomposedIntoASlicePerSampleFirst)
    {
        std::shared_ptr<Readback> readback = MakeReadback();
        VQ::RHI::ImageDescriptor descriptor = VQ::RHI::ImageDescriptor::Create2D(VQ::RHI::ImageBindFlags::Color, 32, 16, VQ::RHI::Format::D32_FLOAT_S8X24_UINT);
        descriptor.m_multisampleState.m_samples = 4;
        Ptr<PassAttachment> attachment = ImageAttachment("Pass.Depth", descriptor);
        ASSERT_TRUE(readback->ReadPassAttachment(attachment.get(), VQ::Name(), nullptr));

        FrameRecord frame = RunFrame(*readback);
        EXPECT_EQ(frame.m_scopeIds, (std::vector<std::string>{ "Pass.Depth_Decomposed", "Readback" }));
        EXPECT_EQ(frame.m_decomposedImage.m_arraySize, 4u);
        EXPECT_EQ(frame.m_decomposedImage.m_size, VQ::RHI::Size(32, 16, 1));
        EXPECT_EQ(frame.m_decomposedImage.m_format, VQ::RHI::Format::R32_FLOAT);
        EXPECT_EQ(frame.m_decomposedImage.m_bindFlags, VQ::RHI::ImageBindFlags::ShaderReadWrite);
        // The decompose scope binds its group and dispatches before the copy scope runs.
        EXPECT_EQ(frame.m_calls, (std::vector<std::string>{ "DispatchSrg 1", "Submit 0" }));
        // The transient array has no memory in this frame graph, so nothing is copied.
        EXPECT_TRUE(frame.m_copies.empty());
        EXPECT_EQ(m_trace.Warnings(),
            (std::vector<std::string>{ "AttachmentReadback: Failed to find attachment image Pass.Depth_Decomposed for copy to buffer",
                "AttachmentReadback: Failed to find attachment image Pass.Depth_Decomposed for copy to buffer" }));
        // Nothing was copied: once the scope has finished, the readback ends as failed, so that its owner hears of it.
        EXPECT_EQ(readback->GetReadbackState(), State::Reading);
        EXPECT_EQ(Complete(*readback, frame).m_state, State::Failed);
        EXPECT_EQ(readback->GetReadbackState(), State::Idle);
    }

    // A readback whose copy never happened used to stay Reading with no callback: an owner waiting for its result
    // waited for ever, and every later request was refused.
    TEST_F(AttachmentReadbackTest, AReadbackWithNothingToCopyEndsAsFailedAndTakesTheNextRequest)
    {
        std::shared_ptr<Readback> readback = MakeReadback();
        PassImageAttachmentDesc desc;
        desc.m_name = VQ::Name("Pass.Gone");
        desc.m_imageDescriptor = VQ::RHI::ImageDescriptor::Create2D(VQ::RHI::ImageBindFlags::Color, 8, 8, VQ::RHI::Format::R8G8B8A8_UNORM);
        Ptr<PassAttachment> gone = new PassAttachment(desc);
        gone->m_path = VQ::Name("Pass.Gone");
        ASSERT_TRUE(readback->ReadPassAttachment(gone.get(), VQ::Name(), nullptr));

        FrameRecord frame = RunFrame(*readback);
        EXPECT_TRUE(frame.m_copies.empty());
        EXPECT_FALSE(readback->IsReady()) << "no new request before the failed one has ended";
        const Readback::ReadbackResult result = Complete(*readback, frame);
        EXPECT_EQ(result.m_state, State::Failed) << "the owner hears of the failure";
        EXPECT_EQ(result.m_name, VQ::Name("Pass.Gone_RB"));
        EXPECT_EQ(readback->GetReadbackState(), State::Idle);

        Ptr<PassAttachment> present = BufferAttachment("Pass.Present", 16);
        m_trace.Clear();
        EXPECT_TRUE(readback->ReadPassAttachment(present.get(), VQ::Name(), nullptr));
        EXPECT_TRUE(m_trace.Asserts().empty());
        FrameRecord next = RunFrame(*readback);
        EXPECT_EQ(Complete(*readback, next).m_state, State::Succeeded);
    }

    // The owner may give up a running readback with Reset and ask for another; the copy it gave up still signals
    // later. That late completion used to end the new request (it reset the readback and called back with it), so
    // the new request was never read.
    TEST_F(AttachmentReadbackTest, TheCompletionOfAReadbackGivenUpLeavesTheNextRequestAlone)
    {
        std::shared_ptr<Readback> readback = MakeReadback();
        Ptr<PassAttachment> first = BufferAttachment("Pass.First", 16);
        Ptr<PassAttachment> second = BufferAttachment("Pass.Second", 16);
        ASSERT_TRUE(readback->ReadPassAttachment(first.get(), VQ::Name(), nullptr));
        FrameRecord givenUp = RunFrame(*readback);
        ASSERT_NE(givenUp.m_fence, nullptr);
        readback->Reset();
        ASSERT_TRUE(readback->ReadPassAttachment(second.get(), VQ::Name(), nullptr));

        std::atomic<int> callbacks{ 0 };
        readback->SetCallback([&callbacks](const Readback::ReadbackResult&) { ++callbacks; });
        givenUp.m_fence->SignalOnCpu();
        // A next wait on the device fence first joins the wait thread of the given-up copy: its completion has run.
        std::promise<void> joined;
        std::future<void> marker = joined.get_future();
        ASSERT_EQ(givenUp.m_fence->GetDeviceFence(0)->WaitOnCpuAsync([&joined] { joined.set_value(); }), VQ::RHI::ResultCode::Success);
        EXPECT_EQ(callbacks.load(), 0) << "the given-up copy calls nobody back";
        EXPECT_EQ(readback->GetReadbackState(), State::AttachmentSet) << "the new request is still armed";
        givenUp.m_fence->SignalOnCpu();
        ASSERT_EQ(marker.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        givenUp.m_fence->Reset();
        readback->SetCallback(nullptr);
        ASSERT_EQ(readback->GetReadbackState(), State::AttachmentSet);

        FrameRecord frame = RunFrame(*readback);
        ASSERT_EQ(frame.m_copies.size(), 1u);
        const std::vector<uint8_t> bytes = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 };
        FillDeviceBuffer(*frame.m_copies[0].m_buffer.m_destinationBuffer, bytes);
        const Readback::ReadbackResult result = Complete(*readback, frame);
        EXPECT_EQ(result.m_state, State::Succeeded);
        EXPECT_EQ(result.m_name, VQ::Name("Pass.Second_RB"));
        ASSERT_NE(result.m_dataBuffer, nullptr);
        EXPECT_EQ(std::vector<uint8_t>(result.m_dataBuffer->begin(), result.m_dataBuffer->end()), bytes);
    }

    // The copy's fence signals as the GPU finishes, and the wait thread looks at it some time later. A readback let
    // go in between must leave that signal alone: a fence reset under the wait keeps the thread waiting for good, and
    // whoever lets the fence go last (the frame's scope) joins that thread.
    TEST_F(AttachmentReadbackTest, AReadbackLetGoAsItsCopyFinishesLeavesNothingWaiting)
    {
        const VqTest::Deadline deadline("a readback let go between its fence's signal and its wait", std::chrono::seconds(30));
        Ptr<PassAttachment> attachment = BufferAttachment("Pass.Counts", 16);
        for (int round = 0; round < 20; ++round)
        {
            SCOPED_TRACE(round);
            std::shared_ptr<Readback> readback = MakeReadback();
            const std::weak_ptr<Readback> watched = readback;
            ASSERT_TRUE(readback->ReadPassAttachment(attachment.get(), VQ::Name(), nullptr));
            FrameRecord frame = RunFrame(*readback);
            ASSERT_NE(frame.m_fence, nullptr);
            frame.m_fence->SignalOnCpu();
            readback.reset();
            // The last reference joins the fence's wait thread: it returns once that thread has seen the signal.
            frame.m_fence = nullptr;
            // A wait thread that saw the signal first holds the readback through its completion: it is gone after it.
            EXPECT_TRUE(VqFrameworkTest::WaitFor([&watched] { return watched.expired(); }));
        }
    }

    // The owner gives a request up just as its copy finishes: the fence has signalled and the wait thread has not
    // looked yet. Unsignalled under that thread, the fence would keep it waiting, and the next request's copy, whose
    // wait first joins it, would hold the render thread for good.
    TEST_F(AttachmentReadbackTest, ARequestGivenUpAsItsCopyFinishesLetsTheNextOneRead)
    {
        const VqTest::Deadline deadline("a request given up between its fence's signal and its wait", std::chrono::seconds(30));
        Ptr<PassAttachment> attachment = BufferAttachment("Pass.Counts", 16);
        const std::vector<uint8_t> bytes = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 };
        std::shared_ptr<Readback> readback = MakeReadback();
        for (int round = 0; round < 20; ++round)
        {
            SCOPED_TRACE(round);
            ASSERT_TRUE(readback->ReadPassAttachment(attachment.get(), VQ::Name(), nullptr));
            FrameRecord givenUp = RunFrame(*readback);
            ASSERT_NE(givenUp.m_fence, nullptr);
            givenUp.m_fence->SignalOnCpu();
            readback->Reset();

            ASSERT_TRUE(readback->ReadPassAttachment(attachment.get(), VQ::Name(), nullptr));
            FrameRecord frame = RunFrame(*readback);
            ASSERT_EQ(frame.m_copies.size(), 1u);
            FillDeviceBuffer(*frame.m_copies[0].m_buffer.m_destinationBuffer, bytes);
            const Readback::ReadbackResult result = Complete(*readback, frame);
            EXPECT_EQ(result.m_state, State::Succeeded);
            ASSERT_NE(result.m_dataBuffer, nullptr);
            EXPECT_EQ(std::vector<uint8_t>(result.m_dataBuffer->begin(), result.m_dataBuffer->end()), bytes);
        }
    }

    // The owner gives a request up while its completion copies the bytes out on the fence's thread: the copy must
    // not read items the reset frees under it. The reset waits for the completion, which ends with what it read.
    TEST_F(AttachmentReadbackTest, AResetWhileTheCompletionCopiesWaitsForItAndTheNextRequestReads)
    {
        const VqTest::Deadline deadline("a reset while the completion copies", std::chrono::seconds(30));
        std::shared_ptr<Readback> readback = MakeReadback();
        Ptr<PassAttachment> attachment = BufferAttachment("Pass.Counts", 16);
        const std::vector<uint8_t> bytes = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 };
        ASSERT_TRUE(readback->ReadPassAttachment(attachment.get(), VQ::Name(), nullptr));
        FrameRecord frame = RunFrame(*readback);
        ASSERT_EQ(frame.m_copies.size(), 1u);
        FillDeviceBuffer(*frame.m_copies[0].m_buffer.m_destinationBuffer, bytes);

        std::promise<void> entered;
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        std::atomic<bool> held{ false };
        m_rhi->Log().RunOn("BufferPool0.MapBufferInternal",
            [&, released]
            {
                if (!held.exchange(true))
                {
                    entered.set_value();
                    released.wait();
                }
            });
        std::promise<Readback::ReadbackResult> heard;
        readback->SetCallback([&heard](const Readback::ReadbackResult& result) { heard.set_value(result); });
        frame.m_fence->SignalOnCpu();
        ASSERT_EQ(entered.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);

        std::future<void> reset = std::async(std::launch::async, [&] { readback->Reset(); });
        EXPECT_EQ(reset.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout)
            << "the reset freed the items the completion was copying";
        release.set_value();
        ASSERT_EQ(reset.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        m_rhi->Log().RunOn("BufferPool0.MapBufferInternal", nullptr);
        std::future<Readback::ReadbackResult> result = heard.get_future();
        ASSERT_EQ(result.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        const Readback::ReadbackResult completed = result.get();
        EXPECT_EQ(completed.m_state, State::Succeeded);
        ASSERT_NE(completed.m_dataBuffer, nullptr);
        EXPECT_EQ(std::vector<uint8_t>(completed.m_dataBuffer->begin(), completed.m_dataBuffer->end()), bytes);
        EXPECT_TRUE(VqFrameworkTest::WaitFor([&readback] { return readback.use_count() == 1; }));
        readback->SetCallback(nullptr);

        ASSERT_TRUE(readback->ReadPassAttachment(attachment.get(), VQ::Name(), nullptr));
        FrameRecord next = RunFrame(*readback);
        ASSERT_EQ(next.m_copies.size(), 1u);
        FillDeviceBuffer(*next.m_copies[0].m_buffer.m_destinationBuffer, bytes);
        EXPECT_EQ(Complete(*readback, next).m_state, State::Succeeded);
    }

    TEST_F(AttachmentReadbackTest, ADepthStencilImageIsReadThroughItsDepthAspect)
    {
        std::shared_ptr<Readback> readback = MakeReadback();
        Ptr<PassAttachment> attachment = ImageAttachment("Pass.DepthStencil",
            VQ::RHI::ImageDescriptor::Create2D(VQ::RHI::ImageBindFlags::DepthStencil, 8, 8, VQ::RHI::Format::D32_FLOAT_S8X24_UINT));
        ASSERT_TRUE(readback->ReadPassAttachment(attachment.get(), VQ::Name(), nullptr));
        FrameRecord frame = RunFrame(*readback);
        ASSERT_EQ(frame.m_copies.size(), 1u);
        EXPECT_EQ(frame.m_copies[0].m_imageToBuffer.m_sourceSubresource.m_aspect, VQ::RHI::ImageAspect::Depth);
        EXPECT_EQ(frame.m_copies[0].m_imageToBuffer.m_destinationFormat, VQ::RHI::Format::R32_FLOAT);
        const Readback::ReadbackResult result = Complete(*readback, frame);
        EXPECT_EQ(result.m_state, State::Succeeded);
        EXPECT_EQ(result.m_imageDescriptor.m_format, VQ::RHI::Format::R32_FLOAT);
    }

    TEST_F(AttachmentReadbackTest, EveryDepthSliceOfA3DMipIsPacked)
    {
        std::shared_ptr<Readback> readback = MakeReadback();
        Ptr<PassAttachment> attachment = ImageAttachment("Pass.Volume",
            VQ::RHI::ImageDescriptor::Create3D(VQ::RHI::ImageBindFlags::Color, 4, 2, 4, VQ::RHI::Format::R8G8B8A8_UNORM));
        ASSERT_TRUE(readback->ReadPassAttachment(attachment.get(), VQ::Name(), nullptr));
        FrameRecord frame = RunFrame(*readback);
        ASSERT_EQ(frame.m_copies.size(), 1u);
        std::vector<uint8_t> volume(4 * 4 * 2 * 4);
        for (size_t i = 0; i < volume.size(); ++i)
        {
            volume[i] = static_cast<uint8_t>(255 - i);
        }
        FillDeviceBuffer(*frame.m_copies[0].m_imageToBuffer.m_destinationBuffer, volume);
        const Readback::ReadbackResult result = Complete(*readback, frame);
        EXPECT_EQ(result.m_state, State::Succeeded);
        ASSERT_NE(result.m_dataBuffer, nullptr);
        EXPECT_EQ(*result.m_dataBuffer, VQStd::vector<uint8_t>(volume.begin(), volume.end()));
    }

    TEST_F(AttachmentReadbackTest, BadRequestsAreRefusedAndAnUnarmedResultFails)
    {
        std::shared_ptr<Readback> readback = MakeReadback();
        EXPECT_EQ(readback->GetReadbackResult().m_state, State::Failed);
        EXPECT_FALSE(readback->ReadPassAttachment(nullptr, VQ::Name(), nullptr));
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{ "ReadPassAttachment: attachment is not a buffer or an image" });
        EXPECT_EQ(readback->GetReadbackState(), State::Idle);

        // A buffer past 4 GiB does not fit the one copy, whose size is 32-bit: taken, only its size modulo 4 GiB
        // would be copied while the result held the whole size.
        PassBufferAttachmentDesc huge;
        huge.m_name = VQ::Name("Pass.Huge");
        huge.m_bufferDescriptor.m_byteCount = (uint64_t(1) << 32) + 16;
        Ptr<PassAttachment> hugeAttachment = new PassAttachment(huge);
        hugeAttachment->m_path = VQ::Name("Pass.Huge");
        m_trace.Clear();
        EXPECT_FALSE(readback->ReadPassAttachment(hugeAttachment.get(), VQ::Name(), nullptr));
        EXPECT_EQ(readback->GetReadbackState(), State::Idle);
        EXPECT_EQ(m_trace.Warnings().size(), 1u);

        // Armed but never framed: a new request replaces it.
        Ptr<PassAttachment> first = BufferAttachment("Pass.First", 16);
        Ptr<PassAttachment> second = BufferAttachment("Pass.Second", 32);
        ASSERT_TRUE(readback->ReadPassAttachment(first.get(), VQ::Name(), nullptr));
        ASSERT_TRUE(readback->ReadPassAttachment(second.get(), VQ::Name(), nullptr));
        FrameRecord frame = RunFrame(*readback);
        ASSERT_EQ(frame.m_copies.size(), 1u);
        EXPECT_EQ(frame.m_copies[0].m_buffer.m_size, 32u);
        EXPECT_EQ(Complete(*readback, frame).m_name, VQ::Name("Pass.Second_RB"));
    }

    TEST_F(AttachmentReadbackTest, WithoutItsShaderAReadbackStaysUninitializedAndRefusesEverything)
    {
        std::shared_ptr<Readback> readback = MakeReadback(false);
        EXPECT_EQ(readback->GetReadbackState(), State::Uninitialized);
        const std::vector<std::string> errors = m_trace.Errors();
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ(errors.back(), "PassSystem: [AttachmentReadback]: Failed to load shader 'shaders/decomposemsimage.vqshader'!");
        Ptr<PassAttachment> attachment = BufferAttachment("Pass.Counts", 16);
        EXPECT_FALSE(readback->ReadPassAttachment(attachment.get(), VQ::Name(), nullptr));
        readback->Reset();
        EXPECT_EQ(readback->GetReadbackState(), State::Uninitialized);
        EXPECT_FALSE(readback->IsReady());
    }

    TEST_F(AttachmentReadbackTest, ACopyNoThreadCanWaitForEndsAsFailedAndTheNextRequestIsTaken)
    {
        // The child starts threads (its deadline's watchdog, the code's own): one forked from this process, which
        // runs threads already, may not start any under the thread sanitizer, so the child is a fresh run instead.
        const std::string style = GTEST_FLAG_GET(death_test_style);
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        const auto run = [this]()
        {
            const VqTest::Deadline deadline("a readback whose wait could not start", std::chrono::seconds(10));
            std::shared_ptr<Readback> readback = MakeReadback();
            Ptr<PassAttachment> attachment = BufferAttachment("Pass.Counts", 16);
            std::vector<State> heard;
            readback->SetCallback([&heard](const Readback::ReadbackResult& result) { heard.push_back(result.m_state); });
            if (!readback->ReadPassAttachment(attachment.get(), VQ::Name(), nullptr) || !VqTest::RefuseNewThreads())
            {
                std::_Exit(6);
            }
            RunFrame(*readback);
            if (heard != std::vector<State>{ State::Failed })
            {
                std::_Exit(3);
            }
            std::_Exit(readback->ReadPassAttachment(attachment.get(), VQ::Name(), nullptr) ? 0 : 4);
        };
        EXPECT_EXIT(run(), testing::ExitedWithCode(0), "")
            << "3: the owner did not hear of the failure, 4: the next request was refused, 6: no request or no refusal";
        GTEST_FLAG_SET(death_test_style, style);
    }

    TEST_F(AttachmentReadbackTest, AnOwnerLettingGoInTheCallbackOfAFailedWaitLeavesNothingFreedInUse)
    {
        // A copy no thread can wait for ends in the frame itself, on the render thread: an owner that lets its
        // readback go when it hears the result must not leave the readback finishing its callback in freed memory.
        // Seen under a memory checker (valgrind, an address sanitizer build).
        const std::string style = GTEST_FLAG_GET(death_test_style);
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        const auto run = [this]()
        {
            const VqTest::Deadline deadline("a readback let go in its own callback", std::chrono::seconds(10));
            m_catalog->AddAt(m_decomposeShader.GetId(), "shaders/decomposemsimage.vqshader", (m_folder / "decompose.vqshader").string(),
                ShaderAsset::RTTI_Type());
            // Freed at once when the last owner lets go, so that a memory checker sees any later use.
            bool destroyed = false;
            std::shared_ptr<Readback> readback(new Readback(VQ::RHI::ScopeId("Readback")),
                [&destroyed](Readback* released)
                {
                    delete released;
                    destroyed = true;
                });
            Ptr<PassAttachment> attachment = BufferAttachment("Pass.Counts", 16);
            std::vector<State> heard;
            readback->SetCallback(
                [&heard, &readback](const Readback::ReadbackResult& result)
                {
                    heard.push_back(result.m_state);
                    readback.reset();
                });
            if (!readback->ReadPassAttachment(attachment.get(), VQ::Name(), nullptr) || !VqTest::RefuseNewThreads())
            {
                std::_Exit(6);
            }
            Readback& held = *readback;
            RunFrame(held);
            if (heard != std::vector<State>{ State::Failed })
            {
                std::_Exit(3);
            }
            std::_Exit(destroyed ? 0 : 4);
        };
        EXPECT_EXIT(run(), testing::ExitedWithCode(0), "")
            << "3: the owner did not hear of the failure, 4: the readback outlived its last owner, 6: no request or no refusal";
        GTEST_FLAG_SET(death_test_style, style);
    }

    TEST_F(AttachmentReadbackTest, WithoutItsFenceAReadbackStaysUninitializedAndTheNextOneReads)
    {
        // The copy's end is heard only through the fence: a request read without one would never call back, and
        // the readback would refuse every later request as still reading.
        m_rhi->Log().FailOn("Fence0.InitInternal state=0 flags=0", VQ::RHI::ResultCode::Fail);
        std::shared_ptr<Readback> unfenced = MakeReadback();
        m_rhi->Log().StopFailing("Fence0.InitInternal state=0 flags=0");
        EXPECT_EQ(unfenced->GetReadbackState(), State::Uninitialized);
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ "AttachmentReadback: [AttachmentReadback]: Failed to init the fence of readback 'Readback'" });
        Ptr<PassAttachment> attachment = BufferAttachment("Pass.Counts", 16);
        EXPECT_FALSE(unfenced->ReadPassAttachment(attachment.get(), VQ::Name(), nullptr));
        EXPECT_TRUE(RunFrame(*unfenced).m_scopeIds.empty());
        EXPECT_NE(unfenced->GetReadbackState(), State::Reading);

        std::shared_ptr<Readback> readback = MakeReadback();
        ASSERT_TRUE(readback->ReadPassAttachment(attachment.get(), VQ::Name(), nullptr));
        FrameRecord frame = RunFrame(*readback);
        EXPECT_EQ(Complete(*readback, frame).m_state, State::Succeeded);
    }
} // namespace RpiTest

namespace RpiTest
{
    // An owner clears its callback before it goes (the cube map pass does so in its destructor): a callback
    // already running on the fence's thread must have returned by then, or it would run on in a freed owner.
    TEST_F(AttachmentReadbackTest, ClearingTheCallbackWaitsForOneUnderWayOnTheFenceThread)
    {
        std::shared_ptr<Readback> readback = MakeReadback();
        Ptr<PassAttachment> attachment = BufferAttachment("Pass.Counts", 16);
        ASSERT_TRUE(readback->ReadPassAttachment(attachment.get(), VQ::Name(), nullptr));
        FrameRecord frame = RunFrame(*readback);
        ASSERT_NE(frame.m_fence, nullptr);

        std::promise<void> entered;
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        std::atomic<bool> callbackReturned{ false };
        readback->SetCallback(
            [&, released](const Readback::ReadbackResult&)
            {
                entered.set_value();
                released.wait();
                callbackReturned = true;
            });
        frame.m_fence->SignalOnCpu();
        ASSERT_EQ(entered.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);

        std::future<bool> cleared = std::async(std::launch::async,
            [&]
            {
                readback->SetCallback(nullptr);
                return callbackReturned.load();
            });
        EXPECT_EQ(cleared.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout)
            << "the callback was cleared while it ran";
        release.set_value();
        ASSERT_EQ(cleared.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        EXPECT_TRUE(cleared.get()) << "clearing returned before the running callback did";

        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (readback.use_count() > 1 && std::chrono::steady_clock::now() < deadline)
        {
            std::this_thread::yield();
        }
    }

    // From inside its callback an owner may clear or replace it: that neither waits for itself nor frees the
    // callback that is running (what it captured stays alive until it returns).
    TEST_F(AttachmentReadbackTest, ACallbackThatClearsOrReplacesItselfFinishesWithWhatItCaptured)
    {
        for (const bool replace : { false, true })
        {
            std::shared_ptr<Readback> readback = MakeReadback();
            Ptr<PassAttachment> attachment = BufferAttachment(replace ? "Pass.B" : "Pass.A", 16);
            ASSERT_TRUE(readback->ReadPassAttachment(attachment.get(), VQ::Name(), nullptr));
            FrameRecord frame = RunFrame(*readback);
            ASSERT_NE(frame.m_fence, nullptr);

            std::promise<std::string> done;
            auto captured = std::make_shared<std::string>("still here");
            Readback* self = readback.get();
            readback->SetCallback(
                [&done, captured, self, replace](const Readback::ReadbackResult&)
                {
                    if (replace)
                    {
                        self->SetCallback([](const Readback::ReadbackResult&) {});
                    }
                    else
                    {
                        self->SetCallback(nullptr);
                    }
                    done.set_value(*captured);
                });
            captured.reset();
            frame.m_fence->SignalOnCpu();
            std::future<std::string> result = done.get_future();
            ASSERT_EQ(result.wait_for(std::chrono::seconds(10)), std::future_status::ready) << replace;
            EXPECT_EQ(result.get(), "still here") << replace;

            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (readback.use_count() > 1 && std::chrono::steady_clock::now() < deadline)
            {
                std::this_thread::yield();
            }
            EXPECT_EQ(readback.use_count(), 1) << replace;
        }
    }
} // namespace RpiTest

#include <Tests/Support/LifecycleMatrix.h>

namespace RpiTest
{
    // Arming is the readback's start and Reset its stop. Real use is a whole read, from the frame to the callback;
    // the work in flight is a copy the GPU has not finished when the readback's owner lets it go.
    TEST_F(AttachmentReadbackTest, LifecycleMatrixOfArmingAndReset)
    {
        struct Held
        {
            std::shared_ptr<Readback> m_readback;
        };
        Ptr<PassAttachment> attachment = BufferAttachment("Pass.Counts", 16);
        std::vector<VQ::RHI::Ptr<VQ::RHI::Fence>> unsignalled;
        VqTest::LifecycleCalls<Held> calls;
        calls.make = [this] { return std::make_unique<Held>(Held{ MakeReadback() }); };
        calls.start = [&attachment](Held& held) { return held.m_readback->ReadPassAttachment(attachment.get(), VQ::Name(), nullptr); };
        calls.stop = [](Held& held) { held.m_readback->Reset(); };
        calls.state = [](Held& held)
        {
            const Readback& readback = *held.m_readback;
            const Readback::ReadbackResult result = readback.GetReadbackResult();
            return "state " + std::to_string(static_cast<uint32_t>(readback.GetReadbackState())) + (readback.IsReady() ? " ready" : " busy") +
                " result " + std::to_string(static_cast<uint32_t>(result.m_state)) + " " + std::string(result.m_name.GetStringView());
        };
        calls.failingStart = [](Held& held) { return held.m_readback->ReadPassAttachment(nullptr, VQ::Name(), nullptr); };
        calls.use = [this](Held& held)
        {
            FrameRecord frame = RunFrame(*held.m_readback);
            EXPECT_EQ(Complete(*held.m_readback, frame).m_state, State::Succeeded);
        };
        calls.launchWork = [this, &unsignalled](Held& held)
        {
            FrameRecord frame = RunFrame(*held.m_readback);
            ASSERT_NE(frame.m_fence, nullptr);
            unsignalled.push_back(frame.m_fence);
        };
        VqTest::RunLifecycleMatrix(calls);
        // The GPU finishes the copy of the readback let go: its wait finds nobody to call back.
        for (const VQ::RHI::Ptr<VQ::RHI::Fence>& fence : unsignalled)
        {
            fence->SignalOnCpu();
        }
        unsignalled.clear();
    }
} // namespace RpiTest
