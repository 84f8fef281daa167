/*
 * Holds the draw items of one draw for a set of devices and passes changes on to each. The items
 * either live in this object or, with the second constructor, belong to somebody else; the rest of
 * the code goes through the pointer map alone and so treats both alike. The arrays of resource
 * groups the items point into are kept here in both cases.
 */
#include <Lumora/RHI/DeviceShaderResourceGroup.h>
#include <Lumora/RHI/DrawItem.h>
#include <Lumora/RHI/MultiDeviceObject.h>
#include <Lumora/RHI/ShaderResourceGroup.h>

#include <VqCore/Debug/Report.h>

#include <limits>

namespace VQ::RHI
{
    namespace
    {
        // Few devices per item: one bucket to start keeps an item small.
        template<class Map>
        void UseSmallBuckets(Map& map)
        {
            // With up to four entries allowed per bucket, a map for one to four devices need not
            // grow past the single bucket asked for.
            map.max_load_factor(4.0f);
            map.rehash(1);
        }
    } // namespace

    DrawItem::DrawItem(MultiDevice::DeviceMask deviceMask)
        : m_deviceMask(deviceMask)
    {
        UseSmallBuckets(m_deviceDrawItems);
        UseSmallBuckets(m_deviceDrawItemPtrs);
        UseSmallBuckets(m_deviceShaderResourceGroups);
        MultiDeviceObject::IterateDevices(deviceMask,
            [this](int deviceIndex)
            {
                m_deviceDrawItems.emplace(deviceIndex, DeviceDrawItem{});
                return true;
            });
        for (auto& [deviceIndex, deviceItem] : m_deviceDrawItems)
        {
            m_deviceDrawItemPtrs.emplace(deviceIndex, &deviceItem);
        }
    }

    // The item map stays empty here. The pointed-to items have to outlive this object's use of
    // them, and an entry may be null, which is why the setters test each pointer.
    DrawItem::DrawItem(MultiDevice::DeviceMask deviceMask, VQStd::unordered_map<int, DeviceDrawItem*>&& deviceDrawItemPtrs)
        : m_deviceMask(deviceMask)
        , m_deviceDrawItemPtrs(std::move(deviceDrawItemPtrs))
    {
        UseSmallBuckets(m_deviceDrawItems);
        UseSmallBuckets(m_deviceShaderResourceGroups);
    }

    void DrawItem::SetEnabled(bool enabled)
    {
        m_enabled = enabled;
        for (auto& [deviceIndex, deviceItem] : m_deviceDrawItemPtrs)
        {
            if (deviceItem)
            {
                deviceItem->SetEnabled(enabled);
            }
        }
    }

    DeviceDrawItem* DrawItem::GetDeviceDrawItem(int deviceIndex)
    {
        const auto found = m_deviceDrawItemPtrs.find(deviceIndex);
        return found == m_deviceDrawItemPtrs.end() ? nullptr : found->second;
    }

    const DeviceDrawItem* DrawItem::GetDeviceDrawItem(int deviceIndex) const
    {
        const auto found = m_deviceDrawItemPtrs.find(deviceIndex);
        return found == m_deviceDrawItemPtrs.end() ? nullptr : found->second;
    }

    void DrawItem::SetShaderResourceGroups(std::span<const ShaderResourceGroup* const> shaderResourceGroups)
    {
        // A device item counts its shared groups in eight bits: more would wrap, and the item would draw with
        // fewer groups than it was given, or none.
        constexpr size_t GroupCountMax = std::numeric_limits<uint8_t>::max();
        // 255 groups pass; 256 would be stored as 0 and 257 as 1. A refused call leaves the
        // earlier groups in place.
        if (shaderResourceGroups.size() > GroupCountMax)
        {
            VQ_Error("DrawItem", false, "%zu shader resource groups were given; a draw item holds at most %zu.", shaderResourceGroups.size(),
                GroupCountMax);
            return;
        }
        for (auto& [deviceIndex, deviceItem] : m_deviceDrawItemPtrs)
        {
            if (!deviceItem)
            {
                continue;
            }
            VQStd::vector<const DeviceShaderResourceGroup*>& deviceGroups = m_deviceShaderResourceGroups[deviceIndex];
            deviceGroups.clear();
            for (const ShaderResourceGroup* group : shaderResourceGroups)
            {
                // A null group keeps its place as a null entry, so A, null, B counts three and B
                // stays at position 2.
                deviceGroups.push_back(group ? group->GetDeviceShaderResourceGroup(deviceIndex).get() : nullptr);
            }
            deviceItem->m_shaderResourceGroupCount = static_cast<uint8_t>(deviceGroups.size());
            // Read after the vector has stopped growing, as a push_back may move the array.
            deviceItem->m_shaderResourceGroups = deviceGroups.empty() ? nullptr : deviceGroups.data();
        }
    }
} // namespace VQ::RHI
