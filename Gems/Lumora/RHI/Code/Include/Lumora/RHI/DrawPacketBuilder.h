#pragma once
// The multi-device front of DeviceDrawPacketBuilder: one device builder per
// device of the mask given at construction; every setter reaches each of them
// with the matching device objects, and End gathers their packets into one
// DrawPacket with a DrawItem per request. Not thread-safe.

#include <Lumora/RHI/DeviceDrawPacketBuilder.h>
#include <Lumora/RHI/DrawPacket.h>

#include <Lumora/RHI.Reflect/ResourcePoolDescriptor.h>

#include <VqCore/std/containers.h>
#include <VqCore/std/containers/fixed_vector.h>
#include <VqCore/std/smart_ptr/intrusive_ptr.h>

namespace VQ::RHI
{
    class GeometryView;
    class PipelineState;

    class DrawPacketBuilder
    {
    public:
        struct DrawRequest
        {
            //! The same request with the group and pipeline state of the device index (null stays null).
            DeviceDrawPacketBuilder::DeviceDrawRequest GetDeviceDrawRequest(int deviceIndex) const;

            DrawListTag m_listTag;
            uint8_t m_stencilRef = 0;
            StreamBufferIndices m_streamIndices;
            const ShaderResourceGroup* m_uniqueShaderResourceGroup = nullptr;
            const PipelineState* m_pipelineState = nullptr;
            int64_t m_sortKey = 0;
            DrawFilterMask m_drawFilterMask = DrawFilterMaskDefaultValue;
        };

        //! One device builder per device of the mask; a zero mask is reported and makes none.
        explicit DrawPacketBuilder(MultiDevice::DeviceMask deviceMask);
        DrawPacketBuilder(const DrawPacketBuilder& other);
        DrawPacketBuilder& operator=(const DrawPacketBuilder& other);

        //! Starts a new packet; every device builder records the allocator (null: the system allocator).
        void Begin(IAllocator* allocator);
        //! Each device builder gets the view's device view (null, reported, when the view has none).
        void SetGeometryView(const GeometryView* geometryView);
        void SetDrawInstanceArguments(const DrawInstanceArguments& drawInstanceArgs);
        void SetRootConstants(std::span<const uint8_t> rootConstants);
        void SetScissors(std::span<const Scissor> scissors);
        void SetScissor(const Scissor& scissor);
        void SetViewports(std::span<const Viewport> viewports);
        void SetViewport(const Viewport& viewport);
        void AddShaderResourceGroup(const ShaderResourceGroup* shaderResourceGroup);
        //! Begin must come first; a request without a tag is refused with a warning.
        void AddDrawItem(const DrawRequest& request);

        //! The finished packet, null (and the builder as it was) when no request was added.
        VQStd::intrusive_ptr<DrawPacket> End();
        //! A new packet with the source's contents, rebuilt for every device of the builder; a build under way is
        //! left as it was.
        VQStd::intrusive_ptr<DrawPacket> Clone(const DrawPacket* original);

        MultiDevice::DeviceMask GetDeviceMask() const { return m_deviceMask; }
        size_t GetDeviceBuilderCount() const { return m_deviceDrawPacketBuilders.size(); }
        const DeviceDrawPacketBuilder* GetDeviceDrawPacketBuilder(int deviceIndex) const;

    private:
        void Assign(const DrawPacketBuilder& other);

        MultiDevice::DeviceMask m_deviceMask = 0;
        VQStd::fixed_vector<DrawRequest, DeviceDrawPacketBuilder::DrawItemCountMax> m_drawRequests;
        VQStd::intrusive_ptr<DrawPacket> m_drawPacket;
        VQStd::unordered_map<int, DeviceDrawPacketBuilder> m_deviceDrawPacketBuilders;
    };
} // namespace VQ::RHI
