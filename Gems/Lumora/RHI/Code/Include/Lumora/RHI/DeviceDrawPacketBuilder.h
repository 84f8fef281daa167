#pragma once
// Collects what one device draw packet needs in fixed-capacity storage
// (nothing is allocated while adding) and lays the packet and all its arrays
// out in one block at End. The root-constant bytes are only viewed until End.
// Not thread-safe: one builder per thread.

#include <Lumora/RHI/DeviceDrawPacket.h>
#include <Lumora/RHI/DrawItem.h>
#include <Lumora/RHI/DrawListTag.h>

#include <VqCore/std/containers/fixed_vector.h>

#include <cstdint>
#include <span>

namespace VQ
{
    class IAllocator;
}

namespace VQ::RHI
{
    class DeviceDrawPacketBuilder
    {
    public:
        static constexpr size_t DrawItemCountMax = 16;
        static constexpr size_t ShaderResourceGroupCountMax = 8;
        static constexpr size_t ScissorCountMax = 8;
        static constexpr size_t ViewportCountMax = 8;
        static constexpr size_t RootConstantByteCountMax = 255;

        struct DeviceDrawRequest
        {
            DrawListTag m_listTag;
            uint8_t m_stencilRef = 0;
            StreamBufferIndices m_streamIndices;
            const DeviceShaderResourceGroup* m_uniqueShaderResourceGroup = nullptr;
            const DevicePipelineState* m_pipelineState = nullptr;
            int64_t m_sortKey = 0;
            DrawFilterMask m_drawFilterMask = DrawFilterMaskDefaultValue;
        };

        //! Records the allocator (null: the system allocator); resets nothing.
        void Begin(IAllocator* allocator);
        void SetGeometryView(const DeviceGeometryView* geometryView) { m_geometryView = geometryView; }
        void SetDrawInstanceArguments(const DrawInstanceArguments& drawInstanceArgs) { m_drawInstanceArgs = drawInstanceArgs; }
        //! The bytes are copied at End; a packet records at most 255 of them, so more is reported.
        void SetRootConstants(std::span<const uint8_t> rootConstants);
        void SetScissors(std::span<const Scissor> scissors);
        void SetScissor(const Scissor& scissor);
        void SetViewports(std::span<const Viewport> viewports);
        void SetViewport(const Viewport& viewport);
        //! Null is ignored; with validation on a group already added is refused with a warning.
        void AddShaderResourceGroup(const DeviceShaderResourceGroup* shaderResourceGroup);
        //! A request without a tag is refused with a warning.
        void AddDrawItem(const DeviceDrawRequest& request);

        //! The packet of everything added, null when no request was added. Leaves the builder
        //! empty apart from the geometry view and instance arguments.
        DeviceDrawPacket* End();
        //! Drops everything added except the geometry view and instance arguments.
        void ClearData();
        //! A new packet with the source's contents (and anything already in this builder).
        DeviceDrawPacket* Clone(const DeviceDrawPacket* original);

        IAllocator* GetAllocator() const { return m_allocator; }
        const DeviceGeometryView* GetGeometryView() const { return m_geometryView; }
        DrawListMask GetDrawListMask() const { return m_drawListMask; }
        size_t GetDrawRequestCount() const { return m_drawRequests.size(); }
        size_t GetShaderResourceGroupCount() const { return m_shaderResourceGroups.size(); }
        size_t GetScissorCount() const { return m_scissors.size(); }

    private:
        //! The packet of what this builder holds, in one block from its allocator; null when that block is refused.
        DeviceDrawPacket* BuildPacket() const;

        IAllocator* m_allocator = nullptr;
        const DeviceGeometryView* m_geometryView = nullptr;
        DrawInstanceArguments m_drawInstanceArgs;
        DrawListMask m_drawListMask;
        VQStd::fixed_vector<DeviceDrawRequest, DrawItemCountMax> m_drawRequests;
        VQStd::fixed_vector<const DeviceShaderResourceGroup*, ShaderResourceGroupCountMax> m_shaderResourceGroups;
        std::span<const uint8_t> m_rootConstants;
        VQStd::fixed_vector<Scissor, ScissorCountMax> m_scissors;
        VQStd::fixed_vector<Viewport, ViewportCountMax> m_viewports;
    };
} // namespace VQ::RHI
