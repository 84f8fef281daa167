#pragma once
// Captures the surroundings of a scene position as the six faces of a cube
// map. A parent pass with one child, an instance of the template
// "EnvironmentCubeMapPipeline", that renders into this pass's 1024 by 1024
// output through its "PipelineOutput" slot. The pass owns a view with a
// 90-degree square frustum at the position (from its
// EnvironmentCubeMapPassData) and makes it its pipeline's default view at
// every frame end. For each face it lets the scene render five frames, reads
// the output back, keeps the face's bytes and turns the view to the next face;
// after the sixth face it stops turning and requests nothing more. Without
// pass data it has no child and no view (reported at construction).
// Frame operations run on the pass system's thread; the readback's callback
// may arrive on another thread, and the lock serialises its update of the
// face, the request flag and the frame count with frame begin and end. A
// face's bytes and the format are written before the face advances: read
// them only once the render face is past that face. Made only through Create,
// which the pass factory registers as "EnvironmentCubeMapPass".

#include <Lumora/RPI.Public/Pass/AttachmentReadback.h>
#include <Lumora/RPI.Public/Pass/ParentPass.h>
#include <Lumora/RPI.Public/View.h>

#include <Lumora/RHI.Reflect/ImageDescriptor.h>
#include <Lumora/RHI.Reflect/Scissor.h>
#include <Lumora/RHI.Reflect/Viewport.h>

#include <VqCore/Math/Vector3.h>

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>

namespace VQ::RPI
{
    class EnvironmentCubeMapPass : public ParentPass
    {
    public:
        VQ_RTTI(EnvironmentCubeMapPass, "{B7EA8010-FB24-451C-890B-6E40B94546B9}", ParentPass)
        VQ_CLASS_ALLOCATOR(EnvironmentCubeMapPass, VQ::SystemAllocator)

        static constexpr uint32_t NumCubeMapFaces = 6;
        static constexpr uint32_t CubeMapFaceSize = 1024;
        //! Frames rendered at a face before its readback is requested.
        static constexpr uint32_t NumFramesToWait = 5;
        //! Frame ends a requested readback may take for its result; after them it is given up and the face asked for
        //! again. Far more frames than are ever in flight: a result this late comes from a frame that never ran.
        static constexpr uint32_t MaxFramesForAReadback = 120;

        static Ptr<EnvironmentCubeMapPass> Create(const PassDescriptor& descriptor);
        ~EnvironmentCubeMapPass() override;

        //! Makes the capture view the default view of the pass's pipeline, when it has one.
        void SetDefaultView();
        //! Stores the current face's bytes and moves on to the next face.
        void AttachmentReadbackCallback(const AttachmentReadback::ReadbackResult& result);

        //! The face being captured; NumCubeMapFaces once all are done.
        uint32_t GetRenderFace() const;
        bool IsFinished() const { return GetRenderFace() >= NumCubeMapFaces; }
        //! The bytes read back for the face; empty until its readback arrived.
        const VQStd::vector<uint8_t>& GetTextureData(uint32_t face) const { return m_textureData[face]; }
        VQ::RHI::Format GetTextureFormat() const { return m_textureFormat; }
        const VQ::Vector3& GetPosition() const { return m_position; }
        const std::shared_ptr<View>& GetView() const { return m_view; }
        const Ptr<Pass>& GetChildPass() const { return m_childPass; }
        const Ptr<PassAttachment>& GetOutputAttachment() const { return m_outputAttachment; }
        const std::shared_ptr<AttachmentReadback>& GetAttachmentReadback() const { return m_attachmentReadback; }

        //! The capture view's transform for the face at the position: the face's rotation columns, then the position.
        static VQ::Matrix3x4 GetFaceTransform(uint32_t face, const VQ::Vector3& position);

    protected:
        explicit EnvironmentCubeMapPass(const PassDescriptor& descriptor);

        // Pass
        void BuildInternal() override;
        void FrameBeginInternal(FramePrepareParams params) override;
        void FrameEndInternal() override;
        // ParentPass
        void CreateChildPassesInternal() override;

    private:
        VQ::Vector3 m_position = VQ::Vector3::CreateZero();
        VQ::RHI::ImageDescriptor m_outputImageDesc;
        Ptr<PassAttachment> m_outputAttachment;
        Ptr<Pass> m_childPass;
        std::shared_ptr<AttachmentReadback> m_attachmentReadback;
        std::shared_ptr<View> m_view;
        VQ::RHI::Scissor m_scissor;
        VQ::RHI::Viewport m_viewport;
        uint32_t m_renderFace = 0;
        bool m_readbackRequested = false;
        std::array<VQStd::vector<uint8_t>, NumCubeMapFaces> m_textureData;
        VQ::RHI::Format m_textureFormat = VQ::RHI::Format::Unknown;
        uint32_t m_framesWaited = 0;
        uint32_t m_framesReading = 0;
        mutable std::mutex m_readbackMutex;
    };
} // namespace VQ::RPI
