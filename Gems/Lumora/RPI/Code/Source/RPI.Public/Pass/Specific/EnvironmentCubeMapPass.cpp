#include <Lumora/RPI.Public/Pass/Specific/EnvironmentCubeMapPass.h>

#include <Lumora/RPI.Public/Pass/PassSystemInterface.h>
#include <Lumora/RPI.Public/Pass/PassUtils.h>
#include <Lumora/RPI.Public/RenderPipeline.h>
#include <Lumora/RPI.Reflect/Pass/EnvironmentCubeMapPassData.h>
#include <Lumora/RPI.Reflect/Pass/PassRequest.h>

#include <Lumora/RHI/FrameGraphAttachmentDatabase.h>
#include <Lumora/RHI/FrameGraphBuilder.h>
#include <Lumora/RHI.Reflect/ImageSubresource.h>
#include <Lumora/RHI.Reflect/TransientAttachmentDescriptors.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Math/MatrixUtils.h>
#include <VqCore/std/string/string.h>

#include <algorithm>
#include <cstring>

namespace VQ::RPI
{
    namespace
    {
        constexpr const char* ChildTemplateName = "EnvironmentCubeMapPipeline";
        constexpr const char* ChildPassName = "Child";

        //! The rotation columns X, Y and Z of each face's capture view.
        constexpr float FaceColumns[EnvironmentCubeMapPass::NumCubeMapFaces][3][3] = {
            { { 0, 1, 0 }, { -1, 0, 0 }, { 0, 0, 1 } },
            { { 0, -1, 0 }, { 1, 0, 0 }, { 0, 0, 1 } },
            { { -1, 0, 0 }, { 0, 0, 1 }, { 0, 1, 0 } },
            { { -1, 0, 0 }, { 0, 0, -1 }, { 0, -1, 0 } },
            { { -1, 0, 0 }, { 0, -1, 0 }, { 0, 0, 1 } },
            { { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 } },
        };
    } // namespace

    Ptr<EnvironmentCubeMapPass> EnvironmentCubeMapPass::Create(const PassDescriptor& descriptor)
    {
        return new EnvironmentCubeMapPass(descriptor);
    }

    VQ::Matrix3x4 EnvironmentCubeMapPass::GetFaceTransform(uint32_t face, const VQ::Vector3& position)
    {
        const auto& columns = FaceColumns[std::min(face, NumCubeMapFaces - 1)];
        const auto column = [&columns](int index) { return VQ::Vector3(columns[index][0], columns[index][1], columns[index][2]); };
        return VQ::Matrix3x4::CreateFromColumns(column(0), column(1), column(2), position);
    }

    EnvironmentCubeMapPass::EnvironmentCubeMapPass(const PassDescriptor& descriptor)
        : ParentPass(descriptor)
    {
        const EnvironmentCubeMapPassData* passData = PassUtils::GetPassData<EnvironmentCubeMapPassData>(descriptor);
        if (!passData)
        {
            VQ_Error("PassSystem", false, "[EnvironmentCubeMapPass '%s']: Trying to construct without valid EnvironmentCubeMapPassData!",
                GetPathName().GetCStr());
            return;
        }
        m_position = passData->m_position;

        PassRequest childRequest;
        childRequest.m_passName = VQ::Name(ChildPassName);
        childRequest.m_templateName = VQ::Name(ChildTemplateName);
        PassConnection connection;
        connection.m_localSlot = VQ::Name("PipelineOutput");
        connection.m_attachmentRef.m_pass = VQ::Name("Parent");
        connection.m_attachmentRef.m_attachment = VQ::Name("Output");
        childRequest.m_connections.push_back(connection);
        childRequest.m_passEnabled = true;
        if (PassSystemInterface* passSystem = PassSystemInterface::Get())
        {
            m_childPass = passSystem->CreatePassFromRequest(&childRequest);
        }
        VQ_Assert(m_childPass, "EnvironmentCubeMap child pass is invalid");

        const float size = static_cast<float>(CubeMapFaceSize);
        m_viewport = VQ::RHI::Viewport(0.0f, size, 0.0f, size, 0.0f, 1.0f);
        m_scissor = VQ::RHI::Scissor(0, 0, static_cast<int32_t>(CubeMapFaceSize), static_cast<int32_t>(CubeMapFaceSize));

        const VQ::Name viewName(VQStd::string::format("%s_%s", ChildTemplateName, ChildPassName));
        m_view = View::CreateView(viewName, View::UsageCubeMapFace);
        m_view->SetCameraTransform(GetFaceTransform(0, m_position));
        VQ::Matrix4x4 viewToClip;
        VQ::MakePerspectiveFovMatrixRH(viewToClip, VQ::Constants::HalfPi, 1.0f, 0.1f, 100.0f, true);
        m_view->SetViewToClipMatrix(viewToClip);
    }

    EnvironmentCubeMapPass::~EnvironmentCubeMapPass()
    {
        // A readback still in flight must not call back into a pass that is gone: clearing the callback waits for
        // one under way, which takes the pass's lock, so the lock is not held while clearing.
        std::shared_ptr<AttachmentReadback> readback;
        {
            std::lock_guard<std::mutex> lock(m_readbackMutex);
            readback = std::move(m_attachmentReadback);
        }
        if (readback)
        {
            readback->SetCallback(nullptr);
        }
    }

    uint32_t EnvironmentCubeMapPass::GetRenderFace() const
    {
        std::lock_guard<std::mutex> lock(m_readbackMutex);
        return m_renderFace;
    }

    void EnvironmentCubeMapPass::SetDefaultView()
    {
        if (m_renderPipeline && m_view)
        {
            m_renderPipeline->SetDefaultView(m_view);
        }
    }

    void EnvironmentCubeMapPass::CreateChildPassesInternal()
    {
        if (m_childPass)
        {
            AddChild(m_childPass);
        }
    }

    void EnvironmentCubeMapPass::BuildInternal()
    {
        m_outputImageDesc = VQ::RHI::ImageDescriptor::Create2D(VQ::RHI::ImageBindFlags::Color | VQ::RHI::ImageBindFlags::CopyRead,
            CubeMapFaceSize, CubeMapFaceSize, VQ::RHI::Format::R16G16B16A16_FLOAT);

        // Not an owned attachment: the pass creates its transient image itself each frame.
        m_outputAttachment = new PassAttachment();
        m_outputAttachment->m_name = VQ::Name("Output");
        m_outputAttachment->ComputePathName(GetPathName());
        m_outputAttachment->m_lifetime = VQ::RHI::AttachmentLifetimeType::Transient;
        m_outputAttachment->m_descriptor = VQ::RHI::UnifiedAttachmentDescriptor(m_outputImageDesc);
        m_outputAttachment->m_ownerPass = this;

        PassAttachmentBinding output;
        output.m_name = VQ::Name("Output");
        output.m_slotType = PassSlotType::InputOutput;
        output.m_scopeAttachmentUsage = VQ::RHI::ScopeAttachmentUsage::RenderTarget;
        output.SetAttachment(m_outputAttachment);
        AddAttachmentBinding(output);

        ParentPass::BuildInternal();
    }

    void EnvironmentCubeMapPass::FrameBeginInternal(FramePrepareParams params)
    {
        params.m_scissorState = m_scissor;
        params.m_viewportState = m_viewport;

        if (params.m_frameGraphBuilder && m_outputAttachment)
        {
            const VQ::RHI::TransientImageDescriptor transient(
                m_outputAttachment->GetAttachmentId(), m_outputImageDesc, VQ::RHI::HardwareQueueClassMask::All, nullptr);
            params.m_frameGraphBuilder->GetAttachmentDatabase().CreateTransientImage(transient);
        }

        std::shared_ptr<AttachmentReadback> readback;
        std::shared_ptr<AttachmentReadback> replaced;
        {
            std::lock_guard<std::mutex> lock(m_readbackMutex);
            if (!m_attachmentReadback || !m_readbackRequested)
            {
                replaced = std::move(m_attachmentReadback);
                m_attachmentReadback = std::make_shared<AttachmentReadback>(VQ::RHI::ScopeId("EnvironmentCubeMapReadBack"));
                m_attachmentReadback->SetCallback(
                    [this](const AttachmentReadback::ReadbackResult& result) { AttachmentReadbackCallback(result); });
            }
            readback = m_attachmentReadback;
        }
        // The replaced readback may still be finishing a callback into this pass; after this it makes none.
        if (replaced)
        {
            replaced->SetCallback(nullptr);
        }

        ParentPass::FrameBeginInternal(params);
        readback->FrameBegin(params);
    }

    void EnvironmentCubeMapPass::FrameEndInternal()
    {
        // Turning the view tells its listeners and the pipeline, which may ask this pass: not under the lock.
        bool turnView = false;
        uint32_t face = 0;
        {
            std::lock_guard<std::mutex> lock(m_readbackMutex);
            if (m_renderFace < NumCubeMapFaces)
            {
                if (m_readbackRequested && ++m_framesReading > MaxFramesForAReadback)
                {
                    // A frame whose graph never ran never copies the face, and its readback never calls back: the
                    // face is asked for again, by a new readback, after the frames a face waits. The readback given
                    // up is let go at the next frame begin, which stops its callback.
                    m_readbackRequested = false;
                    m_framesWaited = 0;
                    m_framesReading = 0;
                }
                else if (!m_readbackRequested)
                {
                    if (m_framesWaited < NumFramesToWait)
                    {
                        ++m_framesWaited;
                    }
                    else if (m_attachmentReadback && m_outputAttachment)
                    {
                        const VQ::Name readbackName(
                            VQStd::string::format("%s_%s", m_outputAttachment->GetAttachmentId().GetCStr(), GetName().GetCStr()));
                        // A refused request never calls back: waited for, it would hold the pass on this face for good.
                        // The face is asked for again, by a new readback, after the frames a face waits.
                        m_readbackRequested = m_attachmentReadback->ReadPassAttachment(m_outputAttachment.get(), readbackName, nullptr);
                        m_framesReading = 0;
                        if (!m_readbackRequested)
                        {
                            m_framesWaited = 0;
                        }
                    }
                }
                turnView = true;
                face = m_renderFace;
            }
        }
        // Without pass data there is no view to turn.
        if (turnView && m_view)
        {
            m_view->SetCameraTransform(GetFaceTransform(face, m_position));
            SetDefaultView();
        }
        ParentPass::FrameEndInternal();
    }

    void EnvironmentCubeMapPass::AttachmentReadbackCallback(const AttachmentReadback::ReadbackResult& result)
    {
        uint32_t face = 0;
        {
            std::lock_guard<std::mutex> lock(m_readbackMutex);
            face = m_renderFace;
        }
        if (face >= NumCubeMapFaces)
        {
            return;
        }
        if (result.m_state == AttachmentReadback::ReadbackState::Failed)
        {
            // The result holds no image of the face (its copy was missing or could not be mapped): the face is read
            // again after the frames a face waits, rather than stored black.
            std::lock_guard<std::mutex> lock(m_readbackMutex);
            m_readbackRequested = false;
            m_framesWaited = 0;
            m_framesReading = 0;
            return;
        }
        const VQ::RHI::DeviceImageSubresourceLayout layout =
            VQ::RHI::GetImageSubresourceLayout(result.m_imageDescriptor.m_size, result.m_imageDescriptor.m_format);
        VQStd::vector<uint8_t>& bytes = m_textureData[face];
        bytes.assign(layout.m_bytesPerImage, 0);
        if (result.m_dataBuffer)
        {
            std::memcpy(bytes.data(), result.m_dataBuffer->data(), std::min<size_t>(bytes.size(), result.m_dataBuffer->size()));
        }
        m_textureFormat = result.m_imageDescriptor.m_format;

        std::lock_guard<std::mutex> lock(m_readbackMutex);
        ++m_renderFace;
        m_readbackRequested = false;
        m_framesWaited = 0;
        m_framesReading = 0;
    }
} // namespace VQ::RPI
