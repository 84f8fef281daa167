#include <Lumora/RHI/DevicePipelineState.h>
#include <Lumora/RHI/DeviceShaderResourceGroup.h>
#include <Lumora/RHI/DrawPacketBuilder.h>
#include <Lumora/RHI/GeometryView.h>
#include <Lumora/RHI/MultiDeviceObject.h>
#include <Lumora/RHI/PipelineState.h>
#include <Lumora/RHI/RHISystemInterface.h>
#include <Lumora/RHI/ShaderResourceGroup.h>

#include <VqCore/Debug/Report.h>

#include <algorithm>

namespace VQ::RHI
{
    DeviceDrawPacketBuilder::DeviceDrawRequest DrawPacketBuilder::DrawRequest::GetDeviceDrawRequest(int deviceIndex) const
    {
        DeviceDrawPacketBuilder::DeviceDrawRequest request;
        request.m_listTag = m_listTag;
        request.m_stencilRef = m_stencilRef;
        request.m_streamIndices = m_streamIndices;
        request.m_uniqueShaderResourceGroup =
            m_uniqueShaderResourceGroup ? m_uniqueShaderResourceGroup->GetDeviceShaderResourceGroup(deviceIndex).get() : nullptr;
        request.m_pipelineState = m_pipelineState ? m_pipelineState->GetDevicePipelineState(deviceIndex).get() : nullptr;
        request.m_sortKey = m_sortKey;
        request.m_drawFilterMask = m_drawFilterMask;
        return request;
    }

    DrawPacketBuilder::DrawPacketBuilder(MultiDevice::DeviceMask deviceMask)
        : m_deviceMask(deviceMask)
    {
        MultiDeviceObject::IterateDevices(deviceMask,
            [this](int deviceIndex)
            {
                m_deviceDrawPacketBuilders.emplace(deviceIndex, DeviceDrawPacketBuilder{});
                return true;
            });
    }

    DrawPacketBuilder::DrawPacketBuilder(const DrawPacketBuilder& other)
    {
        Assign(other);
    }

    DrawPacketBuilder& DrawPacketBuilder::operator=(const DrawPacketBuilder& other)
    {
        Assign(other);
        return *this;
    }

    void DrawPacketBuilder::Assign(const DrawPacketBuilder& other)
    {
        m_deviceMask = other.m_deviceMask;
        if (this != &other)
        {
            m_drawRequests = other.m_drawRequests;
        }
        // A copy never shares the packet under construction: that would let two builders end one packet.
        const VQStd::intrusive_ptr<DrawPacket> otherPacket = other.m_drawPacket;
        m_drawPacket = new DrawPacket();
        if (otherPacket)
        {
            m_drawPacket->m_drawListMask = otherPacket->m_drawListMask;
        }
        if (this != &other)
        {
            m_deviceDrawPacketBuilders = other.m_deviceDrawPacketBuilders;
        }
    }

    void DrawPacketBuilder::Begin(IAllocator* allocator)
    {
        VQ_Error("DrawPacketBuilder", m_deviceMask != 0, "DrawPacketBuilder not initialized");
        m_drawPacket = new DrawPacket();
        // Like the device builders, which keep what was added, the new packet keeps the lists of the requests this
        // builder still holds: their items would otherwise end in a packet whose mask leaves them out.
        for (const DrawRequest& request : m_drawRequests)
        {
            m_drawPacket->m_drawListMask.set(request.m_listTag.GetIndex());
        }
        for (auto& [deviceIndex, builder] : m_deviceDrawPacketBuilders)
        {
            builder.Begin(allocator);
        }
    }

    void DrawPacketBuilder::SetGeometryView(const GeometryView* geometryView)
    {
        for (auto& [deviceIndex, builder] : m_deviceDrawPacketBuilders)
        {
            builder.SetGeometryView(geometryView ? geometryView->GetDeviceGeometryView(deviceIndex) : nullptr);
        }
    }

    void DrawPacketBuilder::SetDrawInstanceArguments(const DrawInstanceArguments& drawInstanceArgs)
    {
        for (auto& [deviceIndex, builder] : m_deviceDrawPacketBuilders)
        {
            builder.SetDrawInstanceArguments(drawInstanceArgs);
        }
    }

    void DrawPacketBuilder::SetRootConstants(std::span<const uint8_t> rootConstants)
    {
        for (auto& [deviceIndex, builder] : m_deviceDrawPacketBuilders)
        {
            builder.SetRootConstants(rootConstants);
        }
    }

    void DrawPacketBuilder::SetScissors(std::span<const Scissor> scissors)
    {
        for (auto& [deviceIndex, builder] : m_deviceDrawPacketBuilders)
        {
            builder.SetScissors(scissors);
        }
    }

    void DrawPacketBuilder::SetScissor(const Scissor& scissor)
    {
        for (auto& [deviceIndex, builder] : m_deviceDrawPacketBuilders)
        {
            builder.SetScissor(scissor);
        }
    }

    void DrawPacketBuilder::SetViewports(std::span<const Viewport> viewports)
    {
        for (auto& [deviceIndex, builder] : m_deviceDrawPacketBuilders)
        {
            builder.SetViewports(viewports);
        }
    }

    void DrawPacketBuilder::SetViewport(const Viewport& viewport)
    {
        for (auto& [deviceIndex, builder] : m_deviceDrawPacketBuilders)
        {
            builder.SetViewport(viewport);
        }
    }

    void DrawPacketBuilder::AddShaderResourceGroup(const ShaderResourceGroup* shaderResourceGroup)
    {
        if (!shaderResourceGroup)
        {
            return;
        }
        for (auto& [deviceIndex, builder] : m_deviceDrawPacketBuilders)
        {
            builder.AddShaderResourceGroup(shaderResourceGroup->GetDeviceShaderResourceGroup(deviceIndex).get());
        }
    }

    void DrawPacketBuilder::AddDrawItem(const DrawRequest& request)
    {
        if (request.m_listTag.IsNull())
        {
            VQ_Warning("DeviceDrawPacketBuilder", false, "Attempted to add a draw item to draw packet with no draw list tag assigned. Skipping.");
            return;
        }
        if (request.m_listTag.GetIndex() >= DrawListTagCountMax)
        {
            VQ_Assert(false, "Invalid position %d (%d)", static_cast<int>(request.m_listTag.GetIndex()), static_cast<int>(DrawListTagCountMax));
            return;
        }
        if (!m_drawPacket)
        {
            // Without Begin there is no packet to mark; refusing keeps the builder sound.
            VQ_Error("DrawPacketBuilder", false, "AddDrawItem called before Begin");
            return;
        }
        // Refused by the full list, the request reaches neither the packet's mask nor the device builders.
        if (!m_drawRequests.emplace_back(request))
        {
            return;
        }
        m_drawPacket->m_drawListMask.set(request.m_listTag.GetIndex());
        for (auto& [deviceIndex, builder] : m_deviceDrawPacketBuilders)
        {
            builder.AddDrawItem(request.GetDeviceDrawRequest(deviceIndex));
        }
    }

    VQStd::intrusive_ptr<DrawPacket> DrawPacketBuilder::End()
    {
        if (m_drawRequests.empty())
        {
            return nullptr;
        }
        // Each device builder's End calls the caller's allocator, which may use this builder meanwhile. The packet is
        // built from the requests, the packet and the device builders as they were when End began, taken out first:
        // the device packets then hold the same items, and what is set or added meanwhile is the next packet's.
        const VQStd::intrusive_ptr<DrawPacket> built = std::move(m_drawPacket);
        const VQStd::fixed_vector<DrawRequest, DeviceDrawPacketBuilder::DrawItemCountMax> requests = m_drawRequests;
        m_drawRequests.clear();
        VQStd::unordered_map<int, DeviceDrawPacketBuilder> deviceBuilders = m_deviceDrawPacketBuilders;
        for (auto& [deviceIndex, builder] : m_deviceDrawPacketBuilders)
        {
            builder.ClearData();
        }
        DrawPacket& packet = *built;
        bool allDevicesBuilt = true;
        for (auto& [deviceIndex, builder] : deviceBuilders)
        {
            DeviceDrawPacket* devicePacket = builder.End();
            // A device builder that failed reported it; its requests go with the dropped build below.
            allDevicesBuilt = allDevicesBuilt && devicePacket != nullptr;
            packet.m_deviceDrawPackets[deviceIndex] = devicePacket;
        }
        if (!allDevicesBuilt)
        {
            // A packet missing a device's packet cannot be drawn on that device: the build is dropped whole.
            return nullptr;
        }

        const size_t n = requests.size();
        packet.m_drawListTags.resize(n);
        packet.m_drawFilterMasks.resize(n);
        packet.m_sortKeys.resize(n);
        packet.m_drawItems.reserve(n);
        for (size_t i = 0; i < n; ++i)
        {
            VQStd::unordered_map<int, DeviceDrawItem*> deviceItems;
            for (auto& [deviceIndex, devicePacket] : packet.m_deviceDrawPackets)
            {
                deviceItems.emplace(deviceIndex, devicePacket ? devicePacket->GetDrawItem(i) : nullptr);
            }
            packet.m_drawItems.emplace_back(m_deviceMask, std::move(deviceItems));
        }

        RHISystemInterface* system = RHISystemInterface::Get();
        const VQStd::vector<DrawListTag>* disabledTags = system ? &system->GetDrawListTagsDisabledByDefault() : nullptr;
        for (size_t i = 0; i < n; ++i)
        {
            const DrawRequest& request = requests[i];
            packet.m_drawListTags[i] = request.m_listTag;
            packet.m_drawFilterMasks[i] = request.m_drawFilterMask;
            packet.m_sortKeys[i] = request.m_sortKey;
            const bool disabled = disabledTags && std::find(disabledTags->begin(), disabledTags->end(), request.m_listTag) != disabledTags->end();
            packet.m_drawItems[i].SetEnabled(!disabled);
        }

        return built;
    }

    VQStd::intrusive_ptr<DrawPacket> DrawPacketBuilder::Clone(const DrawPacket* original)
    {
        // A clone is built beside any build under way: through the device builders holding that build, the pending
        // requests would become the clone's first device items, under the source's tags, and the build would lose
        // its packet.
        VQStd::intrusive_ptr<DrawPacket> clone = new DrawPacket();
        DrawPacket& packet = *clone;
        packet.m_drawListMask = original->m_drawListMask;
        packet.m_drawListTags = original->m_drawListTags;
        packet.m_drawFilterMasks = original->m_drawFilterMasks;
        packet.m_sortKeys = original->m_sortKeys;

        for (const auto& [deviceIndex, builder] : m_deviceDrawPacketBuilders)
        {
            const DeviceDrawPacket* source = original->GetDeviceDrawPacket(deviceIndex);
            if (!source)
            {
                VQ_Assert(false, "Element with key is not present");
                continue;
            }
            DeviceDrawPacketBuilder cloner;
            DeviceDrawPacket* devicePacket = cloner.Clone(source);
            if (!devicePacket)
            {
                return nullptr;
            }
            packet.m_deviceDrawPackets[deviceIndex] = devicePacket;
        }

        const size_t m = packet.m_drawListTags.size();
        packet.m_drawItems.reserve(m);
        for (size_t i = 0; i < m; ++i)
        {
            VQStd::unordered_map<int, DeviceDrawItem*> deviceItems;
            for (auto& [deviceIndex, devicePacket] : packet.m_deviceDrawPackets)
            {
                deviceItems.emplace(deviceIndex, devicePacket ? devicePacket->GetDrawItem(i) : nullptr);
            }
            packet.m_drawItems.emplace_back(m_deviceMask, std::move(deviceItems));
        }
        return clone;
    }

    const DeviceDrawPacketBuilder* DrawPacketBuilder::GetDeviceDrawPacketBuilder(int deviceIndex) const
    {
        const auto found = m_deviceDrawPacketBuilders.find(deviceIndex);
        return found == m_deviceDrawPacketBuilders.end() ? nullptr : &found->second;
    }
} // namespace VQ::RHI
