#include "PassSystemTestFixture.h"
#include <Tests/RPI/ShaderRuntimeTestFixture.h>
#include <RHI/TestFrameGraphBuilders.h>
#include "../TaggedPipeline.h"

#include <Lumora/RPI.Public/Pass/Specific/EnvironmentCubeMapPass.h>
#include <Lumora/RPI.Public/RenderPipeline.h>
#include <Lumora/RPI.Reflect/Pass/EnvironmentCubeMapPassData.h>

#include <Lumora/RHI/FrameGraphAttachmentDatabase.h>
#include <Lumora/RHI/FrameGraphBuilder.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

namespace RpiTest
{
    namespace
    {
        using NullBuilder = VqTest::Rhi::NullFrameGraphBuilder;

        //! The pass system beside a shader system whose catalog knows the readbacks' decompose shader, so that the
        //! readbacks the pass makes accept its output.
        class EnvironmentCubeMapPassTest : public PassSystemTestOn<ShaderRuntimeTest>
        {
        protected:
            void SetUp() override
            {
                PassSystemTestOn<ShaderRuntimeTest>::SetUp();
                m_decomposeShader = ReadbackDecomposeShader();
                m_passSystem.AddPassCreator(VQ::Name("TestPass"), [](const PassDescriptor& descriptor) { return Ptr<Pass>(TestPass::Create(descriptor).get()); });
                auto childTemplate = MakeTemplate("EnvironmentCubeMapPipeline", "TestPass");
                childTemplate->m_slots = { MakeSlot("PipelineOutput", PassSlotType::InputOutput) };
                EXPECT_TRUE(m_passSystem.AddPassTemplate(childTemplate->m_name, childTemplate));
                // The pass makes its view the pipeline's default view, so the pipeline's passes name the main view tag.
                m_pipeline = CreateTaggedPipeline("Capture", { { "MainCamera", VQ::RHI::DrawListTag() } });
                ASSERT_TRUE(m_pipeline);
                m_pipeline->BuildPipelineViews();
            }
            void TearDown() override
            {
                // The pass is the pass system's, not a pass of the pipeline's tree, so the pipeline cannot let it
                // go: the pass lets go of the pipeline before the pipeline is destroyed.
                if (m_pass)
                {
                    m_pass->SetRenderPipeline(nullptr);
                }
                m_pass = nullptr;
                m_pipeline = nullptr;
                m_decomposeShader.Reset();
                PassSystemTestOn<ShaderRuntimeTest>::TearDown();
            }

            //! The catalog learns the decompose shader's product path, as when the asset processor has made it.
            void PublishDecomposeShader()
            {
                m_catalog->AddAt(m_decomposeShader.GetId(), "shaders/decomposemsimage.vqshader", (m_folder / "decompose.vqshader").string(),
                    ShaderAsset::RTTI_Type());
            }

            EnvironmentCubeMapPass& MakePass(bool withData = true, bool withDecomposeShader = true)
            {
                if (withDecomposeShader)
                {
                    PublishDecomposeShader();
                }
                auto passTemplate = MakeTemplate("CubeTemplate", "EnvironmentCubeMapPass");
                if (withData)
                {
                    auto data = std::make_shared<EnvironmentCubeMapPassData>();
                    data->m_position = VQ::Vector3(1.0f, 2.0f, 3.0f);
                    passTemplate->m_passData = data;
                }
                m_pass = AddPass(passTemplate, "Cube");
                EXPECT_TRUE(m_pass);
                m_passSystem.ProcessQueuedChanges();
                m_pass->SetRenderPipeline(m_pipeline.get());
                return static_cast<EnvironmentCubeMapPass&>(*m_pass);
            }

            void Frame()
            {
                NullBuilder builder;
                m_pass->FrameBegin(Pass::FramePrepareParams(&builder));
                m_pass->FrameEnd();
            }

            static AttachmentReadback::ReadbackResult FaceResult(uint8_t fill)
            {
                AttachmentReadback::ReadbackResult result;
                result.m_imageDescriptor = VQ::RHI::ImageDescriptor::Create2D(VQ::RHI::ImageBindFlags::None, 1024, 1024, VQ::RHI::Format::R16G16B16A16_FLOAT);
                result.m_dataBuffer = std::make_shared<VQStd::vector<uint8_t>>(8388608, fill);
                return result;
            }

            static void ExpectFace(const View& view, uint32_t face)
            {
                const VQ::Matrix3x4 expected = EnvironmentCubeMapPass::GetFaceTransform(face, VQ::Vector3(1.0f, 2.0f, 3.0f));
                const VQ::Transform camera = view.GetCameraTransform();
                EXPECT_TRUE(camera.GetTranslation().IsClose(VQ::Vector3(1.0f, 2.0f, 3.0f))) << face;
                EXPECT_TRUE(camera.TransformVector(VQ::Vector3(1, 0, 0)).IsClose(expected.GetBasisX())) << face;
                EXPECT_TRUE(camera.TransformVector(VQ::Vector3(0, 1, 0)).IsClose(expected.GetBasisY())) << face;
                EXPECT_TRUE(camera.TransformVector(VQ::Vector3(0, 0, 1)).IsClose(expected.GetBasisZ())) << face;
            }

            VQ::Data::Asset<ShaderAsset> m_decomposeShader;
            RenderPipelinePtr m_pipeline;
            Ptr<Pass> m_pass;
        };
    } // namespace

    TEST_F(EnvironmentCubeMapPassTest, TheChildRendersIntoTheOutputThroughTheViewOfTheFirstFace)
    {
        EnvironmentCubeMapPass& pass = MakePass();
        ASSERT_TRUE(pass.GetChildPass());
        EXPECT_EQ(pass.GetChildPass()->GetName(), VQ::Name("Child"));
        EXPECT_EQ(pass.GetChildPass()->GetParent(), &pass);
        ASSERT_TRUE(pass.GetView());
        EXPECT_EQ(pass.GetView()->GetName(), VQ::Name("EnvironmentCubeMapPipeline_Child"));
        ExpectFace(*pass.GetView(), 0);

        ASSERT_TRUE(pass.GetOutputAttachment());
        const VQ::RHI::ImageDescriptor& image = pass.GetOutputAttachment()->m_descriptor.m_imageDescriptor;
        EXPECT_EQ(image.m_size.m_width, 1024u);
        EXPECT_EQ(image.m_format, VQ::RHI::Format::R16G16B16A16_FLOAT);
        EXPECT_TRUE(pass.GetOwnedAttachments().empty());
        PassAttachmentBinding* childOutput = pass.GetChildPass()->FindAttachmentBinding(VQ::Name("PipelineOutput"));
        ASSERT_NE(childOutput, nullptr);
        EXPECT_EQ(childOutput->m_attachment, pass.GetOutputAttachment());

        NullBuilder builder;
        pass.FrameBegin(Pass::FramePrepareParams(&builder));
        EXPECT_TRUE(builder.m_database.IsAttachmentValid(pass.GetOutputAttachment()->GetAttachmentId()));
        pass.FrameEnd();
        EXPECT_EQ(m_pipeline->GetDefaultView(), pass.GetView());
    }

    TEST_F(EnvironmentCubeMapPassTest, EachFaceIsReadBackAfterFiveFramesAndTheFacesComeInTableOrder)
    {
        EnvironmentCubeMapPass& pass = MakePass();
        for (uint32_t face = 0; face < EnvironmentCubeMapPass::NumCubeMapFaces; ++face)
        {
            for (int frame = 0; frame < 5; ++frame)
            {
                Frame();
            }
            // Until the sixth frame's end a new readback is made at every frame begin.
            const std::shared_ptr<AttachmentReadback> beforeRequest = pass.GetAttachmentReadback();
            Frame();
            EXPECT_NE(pass.GetAttachmentReadback(), beforeRequest) << face;
            const AttachmentReadback* requested = pass.GetAttachmentReadback().get();
            Frame();
            EXPECT_EQ(pass.GetAttachmentReadback().get(), requested) << "the requested readback is kept, face " << face;
            EXPECT_EQ(requested->GetReadbackState(), AttachmentReadback::ReadbackState::Reading) << face;
            EXPECT_EQ(pass.GetRenderFace(), face);
            ExpectFace(*pass.GetView(), face);

            pass.AttachmentReadbackCallback(FaceResult(static_cast<uint8_t>(face + 1)));
            EXPECT_EQ(pass.GetRenderFace(), face + 1);
            ASSERT_EQ(pass.GetTextureData(face).size(), 8388608u);
            EXPECT_EQ(pass.GetTextureData(face)[12345], face + 1);
        }
        EXPECT_TRUE(pass.IsFinished());
        EXPECT_EQ(pass.GetTextureFormat(), VQ::RHI::Format::R16G16B16A16_FLOAT);

        for (int frame = 0; frame < 8; ++frame)
        {
            Frame();
        }
        EXPECT_EQ(pass.GetRenderFace(), EnvironmentCubeMapPass::NumCubeMapFaces);
        ExpectFace(*pass.GetView(), 5);
        EXPECT_EQ(m_pipeline->GetDefaultView(), pass.GetView());
        // A late result changes nothing.
        pass.AttachmentReadbackCallback(FaceResult(99));
        EXPECT_EQ(pass.GetTextureData(5)[0], 6u);
    }

    TEST_F(EnvironmentCubeMapPassTest, AFaceWhoseReadbackFailedIsReadAgain)
    {
        EnvironmentCubeMapPass& pass = MakePass();
        for (int frame = 0; frame < 6; ++frame)
        {
            Frame();
        }
        // Held, so that a new readback cannot take its place in memory.
        const std::shared_ptr<AttachmentReadback> requested = pass.GetAttachmentReadback();
        // The copy could not be mapped, say: the result holds no image of the face.
        AttachmentReadback::ReadbackResult failed = FaceResult(7);
        failed.m_state = AttachmentReadback::ReadbackState::Failed;
        pass.AttachmentReadbackCallback(failed);
        EXPECT_EQ(pass.GetRenderFace(), 0u);
        EXPECT_TRUE(pass.GetTextureData(0).empty());

        // A new readback of the same face, requested after the frames a face waits.
        Frame();
        EXPECT_NE(pass.GetAttachmentReadback(), requested);
        for (int frame = 0; frame < 5; ++frame)
        {
            Frame();
        }
        ExpectFace(*pass.GetView(), 0);
        AttachmentReadback::ReadbackResult succeeded = FaceResult(8);
        succeeded.m_state = AttachmentReadback::ReadbackState::Succeeded;
        pass.AttachmentReadbackCallback(succeeded);
        EXPECT_EQ(pass.GetRenderFace(), 1u);
        ASSERT_EQ(pass.GetTextureData(0).size(), 8388608u);
        EXPECT_EQ(pass.GetTextureData(0)[0], 8u);
    }

    // A frame whose graph never runs (its compile failed, say) never copies the face, and its readback never calls
    // back: the pass must not wait for it for good.
    TEST_F(EnvironmentCubeMapPassTest, AReadbackWhoseResultNeverComesIsGivenUpAndTheFaceReadAgain)
    {
        EnvironmentCubeMapPass& pass = MakePass();
        for (int frame = 0; frame < 6; ++frame)
        {
            Frame();
        }
        const std::shared_ptr<AttachmentReadback> requested = pass.GetAttachmentReadback();
        Frame();
        ASSERT_EQ(requested->GetReadbackState(), AttachmentReadback::ReadbackState::Reading);

        uint32_t frames = 1;
        while (pass.GetAttachmentReadback() == requested && frames < 1000)
        {
            Frame();
            ++frames;
        }
        EXPECT_NE(pass.GetAttachmentReadback().get(), requested.get()) << "the pass waits for good for a result that never comes";
        // Given up at the frame end after its frames, and let go at the frame begin after that.
        EXPECT_EQ(frames, EnvironmentCubeMapPass::MaxFramesForAReadback + 2);
        EXPECT_EQ(pass.GetRenderFace(), 0u);

        // The face is asked for again after the frames a face waits, and read when its result comes.
        for (uint32_t frame = 0; frame < EnvironmentCubeMapPass::NumFramesToWait + 2; ++frame)
        {
            Frame();
        }
        EXPECT_EQ(pass.GetAttachmentReadback()->GetReadbackState(), AttachmentReadback::ReadbackState::Reading);
        pass.AttachmentReadbackCallback(FaceResult(4));
        EXPECT_EQ(pass.GetRenderFace(), 1u);
        EXPECT_EQ(pass.GetTextureData(0)[0], 4u);
    }

    // A readback made while its shader could not be loaded refuses the request: the face is requested again, with a
    // new readback, rather than waited for in vain.
    TEST_F(EnvironmentCubeMapPassTest, ARefusedReadbackRequestIsMadeAgainAfterTheFramesAFaceWaits)
    {
        EnvironmentCubeMapPass& pass = MakePass(true, false);
        for (int frame = 0; frame < 6; ++frame)
        {
            Frame();
        }
        const std::shared_ptr<AttachmentReadback> refused = pass.GetAttachmentReadback();
        ASSERT_EQ(refused->GetReadbackState(), AttachmentReadback::ReadbackState::Uninitialized);

        PublishDecomposeShader();
        for (int frame = 0; frame < 7; ++frame)
        {
            Frame();
        }
        const std::shared_ptr<AttachmentReadback> requested = pass.GetAttachmentReadback();
        EXPECT_NE(requested, refused) << "the pass waits for good on the request that was refused";
        EXPECT_EQ(requested->GetReadbackState(), AttachmentReadback::ReadbackState::Reading);
        EXPECT_EQ(pass.GetRenderFace(), 0u);
        pass.AttachmentReadbackCallback(FaceResult(3));
        EXPECT_EQ(pass.GetRenderFace(), 1u);
    }

    // The view's listeners hear of each turn of the capture view while the pass ends its frame, on the frame's
    // thread: asking the pass from there must not wait for the pass itself.
    TEST_F(EnvironmentCubeMapPassTest, ListenersOfTheCaptureViewMayAskThePassWhichFaceItIsOn)
    {
        using Connect = void (View::*)(View::MatrixChangedEvent::Handler&);
        struct Case
        {
            const char* m_event;
            Connect m_connect;
        };
        const Case cases[] = {
            { "world to view", &View::ConnectWorldToViewMatrixChangedHandler },
            { "world to clip", &View::ConnectWorldToClipMatrixChangedHandler },
        };
        // The child starts a watchdog thread: a child forked from this process, which already runs threads, may
        // not start one under the thread sanitizer, so the child is a fresh run of this test instead.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        EnvironmentCubeMapPass& pass = MakePass();
        for (const Case& c : cases)
        {
            const auto run = [&]()
            {
                // Runs in a child process: a frame end waiting for the lock it holds ends it through the watchdog.
                std::thread([]() {
                    std::this_thread::sleep_for(std::chrono::seconds(10));
                    std::_Exit(3);
                }).detach();
                std::vector<uint32_t> facesHeard;
                View::MatrixChangedEvent::Handler handler([&](const VQ::Matrix4x4&) { facesHeard.push_back(pass.GetRenderFace()); });
                (pass.GetView().get()->*c.m_connect)(handler);
                for (int frame = 0; frame < 6; ++frame)
                {
                    Frame();
                }
                pass.AttachmentReadbackCallback(FaceResult(1));
                Frame();
                // The view turns to face 1 at the last frame's end, which every listener hears.
                std::_Exit(!facesHeard.empty() && facesHeard.back() == 1u && !pass.IsFinished() ? 0 : 4);
            };
            EXPECT_EXIT(run(), testing::ExitedWithCode(0), "") << c.m_event << ": exit code 3: the frame end waited for its own lock";
        }
    }

    TEST_F(EnvironmentCubeMapPassTest, WithoutPassDataThereIsNoChildNoViewAndFramesStillRun)
    {
        EnvironmentCubeMapPass& pass = MakePass(false);
        EXPECT_EQ(CountErrors("[EnvironmentCubeMapPass 'Cube']: Trying to construct without valid EnvironmentCubeMapPassData!"), 1u);
        EXPECT_FALSE(pass.GetChildPass());
        EXPECT_FALSE(pass.GetView());
        for (int frame = 0; frame < 7; ++frame)
        {
            Frame();
        }
        EXPECT_FALSE(m_pipeline->GetDefaultView());
    }
} // namespace RpiTest
