/*
 * Checks how a View gets its shader resource group from the common shader asset and what UpdateSrg
 * writes into it. TestPipelineSystem supplies the asset and the view layout; until Publish fills
 * them, a view has no group. A view tries to make its group at construction and again in
 * OnAddToRenderPipeline, so a test that needs one at once publishes before it creates the view.
 * The constants are then read back as raw bytes and compared with the view's own matrices.
 */
#include <Tests/RPI/ShaderRuntimeTestFixture.h>
#include "TestPipelineSystem.h"

#include <Lumora/RPI.Public/RPISystemInterface.h>
#include <Lumora/RPI.Public/View.h>
#include <Lumora/RPI.Reflect/Shader/ShaderAssetCreator.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace RpiTest
{
    namespace
    {
        using VQ::Matrix4x4;
        using VQ::RPI::RPISystemInterface;
        using VQ::RPI::View;
        using VQ::RPI::ViewPtr;

        class ViewShaderResourceGroupTest : public ShaderRuntimeTest
        {
        protected:
            void TearDown() override
            {
                // The asset and layout hold names and shader data that the base fixture tears down.
                m_source.m_asset.Reset();
                m_source.m_viewLayout = nullptr;
                // The base fixture comes last, after both references above have been released.
                ShaderRuntimeTest::TearDown();
            }

            //! A view layout at slot 5 with four of the ten view constants; m_unprojectionConstants among the missing.
            static VQStd::intrusive_ptr<VQ::RHI::ShaderResourceGroupLayout> ViewLayout()
            {
                // Each constant is given by its byte offset and size: two matrices of 64 bytes
                // fill 0 to 127, the position takes 12 bytes at 128, and the last one starts at
                // 144, the next multiple of 16.
                auto layout = VQ::RHI::ShaderResourceGroupLayout::Create();
                layout->SetName(VQ::Name("ViewSrg"));
                layout->SetBindingSlot(5);
                layout->AddShaderInput(VQ::RHI::ShaderInputConstantDescriptor(VQ::Name("m_viewProjectionMatrix"), 0, 64, 0, 0));
                layout->AddShaderInput(VQ::RHI::ShaderInputConstantDescriptor(VQ::Name("m_projectionMatrix"), 64, 64, 0, 0));
                layout->AddShaderInput(VQ::RHI::ShaderInputConstantDescriptor(VQ::Name("m_worldPosition"), 128, 12, 0, 0));
                layout->AddShaderInput(VQ::RHI::ShaderInputConstantDescriptor(VQ::Name("m_linearizeDepthConstants"), 144, 16, 0, 0));
                return layout;
            }

            void Publish()
            {
                // The layout is stored first because the asset is built from that same object.
                m_source.m_viewLayout = ViewLayout();
                m_source.m_asset = CreateCommonSrgsAsset({ m_source.m_viewLayout });
            }

            // Copies a constant's bytes into a T. A size mismatch fails the test but does not stop
            // it, so the copy is limited to the smaller size and the rest of the value stays zero.
            template<class T>
            static T Read(ShaderResourceGroup& group, const char* name)
            {
                VQ::RHI::ShaderInputNameIndex index(name);
                const auto bytes = group.GetConstantRaw(index);
                T value{};
                EXPECT_EQ(bytes.size(), sizeof(T)) << name;
                std::memcpy(&value, bytes.data(), std::min(bytes.size(), sizeof(T)));
                return value;
            }

            TestPipelineSystem m_source;
        };
    } // namespace

    TEST_F(ViewShaderResourceGroupTest, AViewWithoutACommonShaderAssetHasNoGroupUntilOneIsReady)
    {
        ViewPtr view = View::CreateView(VQ::Name("Camera"), View::UsageCameraView);
        EXPECT_FALSE(view->GetShaderResourceGroup());
        // Without a group this call must do nothing harmful. The check below expects exactly one
        // warning for construction, update and adding to a pipeline together.
        view->UpdateSrg();
        view->OnAddToRenderPipeline();
        EXPECT_EQ(m_trace.Warnings(), std::vector<std::string>{ "RPI::View: Shader Resource Group failed to initialize" });
        EXPECT_EQ(view->GetRHIShaderResourceGroup(), nullptr);
        EXPECT_TRUE(m_trace.HasAssert("You can't dereference a null pointer"));

        Publish();
        m_trace.Clear();
        // The same view tries again now that the asset exists, so an early view does not have to
        // be recreated.
        view->OnAddToRenderPipeline();
        ASSERT_TRUE(view->GetShaderResourceGroup());
        EXPECT_EQ(view->GetShaderResourceGroup()->GetLayout()->GetName(), VQ::Name("ViewSrg"));
        EXPECT_NE(view->GetRHIShaderResourceGroup(), nullptr);
        EXPECT_TRUE(m_trace.Warnings().empty());
        EXPECT_TRUE(View::CreateView(VQ::Name("Another"), View::UsageCameraView)->GetShaderResourceGroup()) << "made at construction";
    }

    TEST_F(ViewShaderResourceGroupTest, UpdateSrgWritesTheConstantsTheLayoutHasAndCompiles)
    {
        // Must come before the view is made, since the test expects the group to exist right after
        // construction.
        Publish();
        ViewPtr view = View::CreateView(VQ::Name("Camera"), View::UsageCameraView);
        ASSERT_TRUE(view->GetShaderResourceGroup());
        view->SetCameraTransform(VQ::Matrix3x4::CreateTranslation(VQ::Vector3(1, 2, 3)));
        view->SetClipSpaceOffset(0.5f, 0.0f);
        // Leaves just the messages of UpdateSrg for the checks at the end.
        m_trace.Clear();
        view->UpdateSrg();
        ShaderResourceGroup& group = *view->GetShaderResourceGroup();
        EXPECT_TRUE(group.IsQueuedForCompile());
        EXPECT_TRUE(Read<Matrix4x4>(group, "m_viewProjectionMatrix").IsClose(view->GetWorldToClipMatrixWithOffset()));
        const Matrix4x4 projection = Read<Matrix4x4>(group, "m_projectionMatrix");
        // The x offset of 0.5 lands in row 0, column 2 of the projection that is uploaded.
        EXPECT_FLOAT_EQ(projection.GetElement(0, 2), 0.5f) << "the jittered projection";
        const auto position = Read<std::array<float, 3>>(group, "m_worldPosition");
        EXPECT_EQ(position, (std::array<float, 3>{ 1, 2, 3 }));
        const auto linearize = Read<std::array<float, 4>>(group, "m_linearizeDepthConstants");
        // The first component is the far plane distance, 1000 by default. It is worked out from
        // the matrix in floats, hence the tolerance.
        EXPECT_NEAR(linearize[0], 1000.0f, 0.05f);
        EXPECT_TRUE(m_trace.Errors().empty()) << "missing constants are skipped without a message";
        EXPECT_TRUE(m_trace.Asserts().empty());
    }
} // namespace RpiTest
