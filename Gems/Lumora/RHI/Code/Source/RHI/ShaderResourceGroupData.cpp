/*
 * Keeps the inputs of a shader resource group once for the whole group and once for each device.
 * For views, a set call checks the handle and the range, finds the matching view of each device,
 * passes the list to that device's data, marks the resource type for compilation and stores the
 * multi-device views in the group's own arrays. The getters for inputs read these arrays, or
 * m_constantsData for constants, and not the device data. The constructor sizes the slot arrays
 * from the layout, and the bounded sets never grow them.
 */
#include "BindlessViews.h"
#include "ShaderInputSlots.h"

#include <Lumora/RHI/MultiDeviceObject.h>
#include <Lumora/RHI/ResourcePool.h>
#include <Lumora/RHI/ShaderResourceGroupData.h>

#include <VqCore/Debug/Report.h>

#include <algorithm>

namespace VQ::RHI
{
    using namespace ShaderInputSlots;

    namespace
    {
        //! The device view of a multi-device view: null when the view is null or its
        //! resource does not live on the device. The multi-device view keeps it alive.
        const DeviceImageView* DeviceViewOf(const ImageView* view, int deviceIndex)
        {
            // Bit deviceIndex of the mask stands for the device: index 2 tests 1 << 2 = 4, so a
            // mask of 3 (devices 0 and 1) gives null. The null test has to come first because the
            // resource is reached through the view.
            if (view == nullptr || (view->GetResource().GetDeviceMask() & (MultiDevice::DeviceMask(1) << deviceIndex)) == 0)
            {
                return nullptr;
            }
            return view->GetDeviceImageView(deviceIndex).get();
        }

        const DeviceBufferView* DeviceViewOf(const BufferView* view, int deviceIndex)
        {
            if (view == nullptr || (view->GetResource().GetDeviceMask() & (MultiDevice::DeviceMask(1) << deviceIndex)) == 0)
            {
                return nullptr;
            }
            return view->GetDeviceBufferView(deviceIndex).get();
        }

        template<class ViewT>
        auto DeviceViewsOf(std::span<const ViewT* const> views, int deviceIndex)
        {
            using DeviceViewT = std::remove_pointer_t<decltype(DeviceViewOf(views[0], deviceIndex))>;
            // The views[0] in the alias above is only an operand of decltype and is not evaluated,
            // so an empty list may come in and gives an empty result.
            VQStd::vector<DeviceViewT*> deviceViews;
            deviceViews.reserve(views.size());
            for (const ViewT* view : views)
            {
                // Null results are kept, so element i of the result still belongs to element i of
                // views and goes to the same slot.
                deviceViews.push_back(DeviceViewOf(view, deviceIndex));
            }
            return deviceViews;
        }

        //! False for data without a layout (default-made, or made for a group outside a pool): it has no inputs.
        bool InRange(const ShaderResourceGroupLayout* layout, auto inputIndex, size_t count, uint32_t arrayIndex)
        {
            uint32_t lastIndex = 0;
            // LastArrayIndex has to run before ValidateAccess because it fills lastIndex. Three
            // views from index 2 give 2 + 3 - 1 = 4, so checking element 4 stands for the whole
            // run. An empty list at index 0 gives 0xFFFFFFFF, and the layout's answer for that
            // index then decides.
            return layout != nullptr && LastArrayIndex(arrayIndex, count, lastIndex) && layout->ValidateAccess(inputIndex, lastIndex) &&
                IsInputOf(*layout, inputIndex);
        }

        bool IsUnboundedInput(const ShaderResourceGroupLayout* layout, auto inputIndex)
        {
            return layout != nullptr && layout->ValidateAccess(inputIndex) && IsInputOf(*layout, inputIndex);
        }
    } // namespace

    // Copies the data of each device. When both maps hold the same devices, the entries are
    // assigned where they are, so references to them stay valid and show the new values.
    DeviceShaderResourceGroupDataMap& DeviceShaderResourceGroupDataMap::operator=(const DeviceShaderResourceGroupDataMap& other)
    {
        using Map = VQStd::unordered_map<int, DeviceShaderResourceGroupData>;
        if (this == &other)
        {
            return *this;
        }
        // Equal sizes together with every key of other being present here prove equal key sets,
        // because keys are unique. Devices {0, 1} and {0, 2} have equal sizes, but 2 is not found,
        // so the whole map is replaced.
        const bool sameDevices = size() == other.size() &&
            std::all_of(other.begin(), other.end(), [this](const Map::value_type& entry) { return contains(entry.first); });
        if (!sameDevices)
        {
            // References to the former entries must not be used after this.
            Map::operator=(other);
            return *this;
        }
        for (const auto& [deviceIndex, deviceData] : other)
        {
            // The find cannot miss, since sameDevices has shown that the key is present.
            find(deviceIndex)->second = deviceData;
        }
        return *this;
    }

    // The getters return these by reference when they have no slot to show, so they have to
    // outlive any single data object.
    const ConstPtr<ImageView> ShaderResourceGroupData::s_nullImageView;
    const ConstPtr<BufferView> ShaderResourceGroupData::s_nullBufferView;
    const SamplerState ShaderResourceGroupData::s_nullSamplerState;

    ShaderResourceGroupData::ShaderResourceGroupData(MultiDevice::DeviceMask deviceMask, const ShaderResourceGroupLayout* layout)
        : m_deviceMask(deviceMask)
        , m_shaderResourceGroupLayout(const_cast<ShaderResourceGroupLayout*>(layout))
    {
        VQ_Assert(layout != nullptr, "Shader resource group layout is null");
        // Without a layout the object keeps its device mask but has no slots and no device data:
        // sets of views and samplers return false, and their getters give null values or empty
        // spans.
        if (layout == nullptr)
        {
            return;
        }
        m_constantsData = ConstantsData(layout->GetConstantsLayout());
        m_imageViews.resize(layout->GetGroupSizeForImages());
        m_bufferViews.resize(layout->GetGroupSizeForBuffers());
        // The unbounded size is a marker and not a length; resizing to it would ask for 4294967295
        // sampler states. m_samplers stays empty then, and samplers set later are passed to the
        // device data only.
        if (layout->GetGroupSizeForSamplers() != UnboundedSamplerGroup)
        {
            m_samplers.resize(layout->GetGroupSizeForSamplers());
        }
        // Only devices in the mask get an entry; asking for another one later takes the error path
        // of GetDeviceShaderResourceGroupData.
        MultiDeviceObject::IterateDevices(deviceMask, [this, layout](int deviceIndex) {
            m_deviceShaderResourceGroupDatas.insert_or_assign(deviceIndex, DeviceShaderResourceGroupData(layout));
            return true;
        });
    }

    // This lookup and the three after it differ only in the layout method they pass. FindInput
    // deals with a null layout, so the pointer is not tested here.
    ShaderInputBufferIndex ShaderResourceGroupData::FindShaderInputBufferIndex(const Name& name) const
    {
        return FindInput(m_shaderResourceGroupLayout.get(), &ShaderResourceGroupLayout::FindShaderInputBufferIndex, name);
    }

    ShaderInputImageIndex ShaderResourceGroupData::FindShaderInputImageIndex(const Name& name) const
    {
        return FindInput(m_shaderResourceGroupLayout.get(), &ShaderResourceGroupLayout::FindShaderInputImageIndex, name);
    }

    ShaderInputSamplerIndex ShaderResourceGroupData::FindShaderInputSamplerIndex(const Name& name) const
    {
        return FindInput(m_shaderResourceGroupLayout.get(), &ShaderResourceGroupLayout::FindShaderInputSamplerIndex, name);
    }

    ShaderInputConstantIndex ShaderResourceGroupData::FindShaderInputConstantIndex(const Name& name) const
    {
        return FindInput(m_shaderResourceGroupLayout.get(), &ShaderResourceGroupLayout::FindShaderInputConstantIndex, name);
    }

    const DeviceShaderResourceGroupData& ShaderResourceGroupData::GetDeviceShaderResourceGroupData(int deviceIndex) const
    {
        const auto found = m_deviceShaderResourceGroupDatas.find(deviceIndex);
        if (found == m_deviceShaderResourceGroupDatas.end())
        {
            VQ_Error("ShaderResourceGroupData", false, "No DeviceShaderResourceGroupData found for device index %d\n", deviceIndex);
            // Being static, it keeps the returned reference valid after the call.
            // ShaderResourceGroup::Compile recognizes it by its null layout and skips the device.
            static const DeviceShaderResourceGroupData s_empty;
            return s_empty;
        }
        return found->second;
    }

    // A null view makes a list of one null, not an empty list, so it takes the whole path and
    // empties the slot.
    bool ShaderResourceGroupData::SetImageView(ShaderInputImageIndex inputIndex, const ImageView* imageView, uint32_t arrayIndex)
    {
        return SetImageViewArray(inputIndex, std::span<const ImageView* const>(&imageView, 1), arrayIndex);
    }

    // Replaces a run of slots of one bounded input, on the devices first and then in the group. If
    // the input owns slots 4 to 7 (end excluded), two views from arrayIndex 1 land in
    // m_imageViews[5] and m_imageViews[6].
    bool ShaderResourceGroupData::SetImageViewArray(ShaderInputImageIndex inputIndex, std::span<const ImageView* const> imageViews, uint32_t arrayIndex)
    {
        if (!InRange(m_shaderResourceGroupLayout.get(), inputIndex, imageViews.size(), arrayIndex))
        {
            return false;
        }
        // To swap A and B in slots 0 and 1, the store first puts B in slot 0, which drops that
        // slot's reference to A. If it was the last one, A would be destroyed before slot 1 could
        // take it; this hold prevents that.
        const HeldViews<ImageView> held(imageViews);
        bool accepted = true;
        for (auto& [deviceIndex, deviceData] : m_deviceShaderResourceGroupDatas)
        {
            const auto deviceViews = DeviceViewsOf(imageViews, deviceIndex);
            // The device call stands to the left of && so that it still runs after another device
            // has refused. The other way round, short-circuiting would skip the remaining devices.
            accepted = deviceData.SetImageViewArray(inputIndex, deviceViews, arrayIndex) && accepted;
        }
        // An empty list changes no slot, so no type is marked and nothing is stored.
        if (imageViews.empty())
        {
            return accepted;
        }
        // Marked even when a device has refused, because other devices may already have taken the
        // new views.
        EnableResourceTypeCompilation(ResourceTypeMask::ImageViewMask);
        if (!accepted)
        {
            return false;
        }
        // The slots take their own references here, before held lets go at return. After a refusal
        // this line is not reached and m_imageViews keeps its former views.
        StoreInSlots(*m_shaderResourceGroupLayout, inputIndex, arrayIndex, imageViews, std::span<ConstPtr<ImageView>>(m_imageViews));
        return true;
    }

    // Replaces the whole list, so there is no start index and the length may differ from call to
    // call.
    bool ShaderResourceGroupData::SetImageViewUnboundedArray(
        ShaderInputImageUnboundedArrayIndex inputIndex, std::span<const ImageView* const> imageViews)
    {
        if (!IsUnboundedInput(m_shaderResourceGroupLayout.get(), inputIndex))
        {
            return false;
        }
        // Has to come before the clear below: the list being cleared may hold the last references
        // to these views, and DeviceViewsOf still reads them afterwards.
        const HeldViews<ImageView> held(imageViews);
        // Cleared before the devices are asked, so the group's list is empty after a refusal or an
        // empty input, whereas a refused bounded set keeps its former views.
        m_imageViewsUnboundedArray.clear();
        bool accepted = true;
        for (auto& [deviceIndex, deviceData] : m_deviceShaderResourceGroupDatas)
        {
            const auto deviceViews = DeviceViewsOf(imageViews, deviceIndex);
            accepted = deviceData.SetImageViewUnboundedArray(inputIndex, deviceViews) && accepted;
        }
        // The devices have received the empty list by now, but the type is not marked for
        // compilation.
        if (imageViews.empty())
        {
            return accepted;
        }
        EnableResourceTypeCompilation(ResourceTypeMask::ImageViewUnboundedArrayMask);
        if (!accepted)
        {
            return false;
        }
        m_imageViewsUnboundedArray.assign(imageViews.begin(), imageViews.end());
        return true;
    }

    bool ShaderResourceGroupData::SetBufferView(ShaderInputBufferIndex inputIndex, const BufferView* bufferView, uint32_t arrayIndex)
    {
        return SetBufferViewArray(inputIndex, std::span<const BufferView* const>(&bufferView, 1), arrayIndex);
    }

    bool ShaderResourceGroupData::SetBufferViewArray(
        ShaderInputBufferIndex inputIndex, std::span<const BufferView* const> bufferViews, uint32_t arrayIndex)
    {
        if (!InRange(m_shaderResourceGroupLayout.get(), inputIndex, bufferViews.size(), arrayIndex))
        {
            return false;
        }
        // Keeps alive a buffer view whose only owner is a slot that the store overwrites before a
        // later slot takes the view.
        const HeldViews<BufferView> held(bufferViews);
        bool accepted = true;
        for (auto& [deviceIndex, deviceData] : m_deviceShaderResourceGroupDatas)
        {
            // A view whose resource is not on this device becomes a null entry, so each device
            // gets a list of full length and arrayIndex means the same on each.
            const auto deviceViews = DeviceViewsOf(bufferViews, deviceIndex);
            accepted = deviceData.SetBufferViewArray(inputIndex, deviceViews, arrayIndex) && accepted;
        }
        if (bufferViews.empty())
        {
            return accepted;
        }
        EnableResourceTypeCompilation(ResourceTypeMask::BufferViewMask);
        // m_bufferViews is still untouched here, so GetBufferView goes on returning the earlier
        // views after a refusal.
        if (!accepted)
        {
            return false;
        }
        StoreInSlots(*m_shaderResourceGroupLayout, inputIndex, arrayIndex, bufferViews, std::span<ConstPtr<BufferView>>(m_bufferViews));
        return true;
    }

    bool ShaderResourceGroupData::SetBufferViewUnboundedArray(
        ShaderInputBufferUnboundedArrayIndex inputIndex, std::span<const BufferView* const> bufferViews)
    {
        if (!IsUnboundedInput(m_shaderResourceGroupLayout.get(), inputIndex))
        {
            return false;
        }
        const HeldViews<BufferView> held(bufferViews);
        // Drops the list's own references; held carries the views over to the assign at the end.
        m_bufferViewsUnboundedArray.clear();
        bool accepted = true;
        for (auto& [deviceIndex, deviceData] : m_deviceShaderResourceGroupDatas)
        {
            const auto deviceViews = DeviceViewsOf(bufferViews, deviceIndex);
            accepted = deviceData.SetBufferViewUnboundedArray(inputIndex, deviceViews) && accepted;
        }
        if (bufferViews.empty())
        {
            return accepted;
        }
        EnableResourceTypeCompilation(ResourceTypeMask::BufferViewUnboundedArrayMask);
        if (!accepted)
        {
            return false;
        }
        m_bufferViewsUnboundedArray.assign(bufferViews.begin(), bufferViews.end());
        return true;
    }

    bool ShaderResourceGroupData::SetSampler(ShaderInputSamplerIndex inputIndex, const SamplerState& sampler, uint32_t arrayIndex)
    {
        return SetSamplerArray(inputIndex, std::span<const SamplerState>(&sampler, 1), arrayIndex);
    }

    // Sampler states are stored by value, so no hold is needed. Unlike views, they are stored in
    // the group even when a device refuses, and the result then only reports the refusal.
    bool ShaderResourceGroupData::SetSamplerArray(ShaderInputSamplerIndex inputIndex, std::span<const SamplerState> samplers, uint32_t arrayIndex)
    {
        if (!InRange(m_shaderResourceGroupLayout.get(), inputIndex, samplers.size(), arrayIndex))
        {
            return false;
        }
        bool accepted = true;
        for (auto& [deviceIndex, deviceData] : m_deviceShaderResourceGroupDatas)
        {
            accepted = deviceData.SetSamplerArray(inputIndex, samplers, arrayIndex) && accepted;
        }
        if (samplers.empty())
        {
            return accepted;
        }
        // The values may come from m_samplers itself, for example through GetSamplerArray. Moving
        // A, B, C from index 0 to index 1 with a plain loop would write A over B and then read A
        // again; StoreInSlots copies such values first.
        StoreInSlots(*m_shaderResourceGroupLayout, inputIndex, arrayIndex, samplers, std::span<SamplerState>(m_samplers));
        EnableResourceTypeCompilation(ResourceTypeMask::SamplerMask);
        return accepted;
    }

    bool ShaderResourceGroupData::SetConstantRaw(ShaderInputConstantIndex inputIndex, const void* bytes, uint32_t byteCount)
    {
        return SetConstantRaw(inputIndex, bytes, 0, byteCount);
    }

    // Neither the layout nor the handle is checked here. The group's constants and each device's
    // data judge the write themselves, and the result is true only if none of them refuses.
    bool ShaderResourceGroupData::SetConstantRaw(ShaderInputConstantIndex inputIndex, const void* bytes, uint32_t byteOffset, uint32_t byteCount)
    {
        // Marked before the writes and whatever their result, so the mark is there for a copy that
        // took the bytes even if another one refused them.
        EnableResourceTypeCompilation(ResourceTypeMask::ConstantDataMask);
        bool written = m_constantsData.SetConstantRaw(inputIndex, bytes, byteOffset, byteCount);
        for (auto& [deviceIndex, deviceData] : m_deviceShaderResourceGroupDatas)
        {
            // With written on the right of &&, a failure in the group's copy or on one device does
            // not keep the bytes from the other devices.
            written = deviceData.SetConstantRaw(inputIndex, bytes, byteOffset, byteCount) && written;
        }
        return written;
    }

    bool ShaderResourceGroupData::SetConstantData(const void* bytes, uint32_t byteCount)
    {
        return SetConstantData(bytes, 0, byteCount);
    }

    // Takes no input handle, only a byte range of the constant data. The group's copy and the
    // device copies get the same bytes at the same offset, which keeps them alike while all writes
    // succeed.
    bool ShaderResourceGroupData::SetConstantData(const void* bytes, uint32_t byteOffset, uint32_t byteCount)
    {
        EnableResourceTypeCompilation(ResourceTypeMask::ConstantDataMask);
        bool written = m_constantsData.SetConstantData(bytes, byteOffset, byteCount);
        for (auto& [deviceIndex, deviceData] : m_deviceShaderResourceGroupDatas)
        {
            written = deviceData.SetConstantData(bytes, byteOffset, byteCount) && written;
        }
        return written;
    }

    // The reference is to the slot itself and not to a copy, so a later set of that slot shows
    // through it.
    const ConstPtr<ImageView>& ShaderResourceGroupData::GetImageView(ShaderInputImageIndex inputIndex, uint32_t arrayIndex) const
    {
        if (!m_shaderResourceGroupLayout)
        {
            return s_nullImageView;
        }
        // If the input owns slots 4 to 7 (end excluded) and the layout accepts the access,
        // arrayIndex 2 reads m_imageViews[6], while 3 lies past the three slots and gives
        // s_nullImageView.
        return SlotOrNull(*m_shaderResourceGroupLayout, inputIndex, arrayIndex, std::span<const ConstPtr<ImageView>>(m_imageViews), s_nullImageView);
    }

    // The length of the span is the number of slots of the input, not of views set; slots without
    // a view show up as null pointers.
    std::span<const ConstPtr<ImageView>> ShaderResourceGroupData::GetImageViewArray(ShaderInputImageIndex inputIndex) const
    {
        if (!m_shaderResourceGroupLayout)
        {
            return {};
        }
        return CheckedInputSlots(*m_shaderResourceGroupLayout, inputIndex, std::span<const ConstPtr<ImageView>>(m_imageViews));
    }

    // The index only decides whether access is allowed; the group has one list, whichever
    // unbounded image input filled it. The next unbounded set clears that list, so the span must
    // not be kept across it.
    std::span<const ConstPtr<ImageView>> ShaderResourceGroupData::GetImageViewUnboundedArray(ShaderInputImageUnboundedArrayIndex inputIndex) const
    {
        if (!m_shaderResourceGroupLayout)
        {
            return {};
        }
        return CheckedUnboundedArray(*m_shaderResourceGroupLayout, inputIndex, std::span<const ConstPtr<ImageView>>(m_imageViewsUnboundedArray));
    }

    // A null pointer can mean a missing layout, a refused access or an empty slot; the result does
    // not tell them apart.
    const ConstPtr<BufferView>& ShaderResourceGroupData::GetBufferView(ShaderInputBufferIndex inputIndex, uint32_t arrayIndex) const
    {
        if (!m_shaderResourceGroupLayout)
        {
            return s_nullBufferView;
        }
        return SlotOrNull(*m_shaderResourceGroupLayout, inputIndex, arrayIndex, std::span<const ConstPtr<BufferView>>(m_bufferViews), s_nullBufferView);
    }

    std::span<const ConstPtr<BufferView>> ShaderResourceGroupData::GetBufferViewArray(ShaderInputBufferIndex inputIndex) const
    {
        if (!m_shaderResourceGroupLayout)
        {
            return {};
        }
        return CheckedInputSlots(*m_shaderResourceGroupLayout, inputIndex, std::span<const ConstPtr<BufferView>>(m_bufferViews));
    }

    // The result is also empty after a refused set, because the set clears the list before it asks
    // the devices.
    std::span<const ConstPtr<BufferView>> ShaderResourceGroupData::GetBufferViewUnboundedArray(ShaderInputBufferUnboundedArrayIndex inputIndex) const
    {
        if (!m_shaderResourceGroupLayout)
        {
            return {};
        }
        return CheckedUnboundedArray(*m_shaderResourceGroupLayout, inputIndex, std::span<const ConstPtr<BufferView>>(m_bufferViewsUnboundedArray));
    }

    // The fallback is a default-made sampler state, so the caller cannot tell it from a slot that
    // was never set.
    const SamplerState& ShaderResourceGroupData::GetSampler(ShaderInputSamplerIndex inputIndex, uint32_t arrayIndex) const
    {
        if (!m_shaderResourceGroupLayout)
        {
            return s_nullSamplerState;
        }
        return SlotOrNull(*m_shaderResourceGroupLayout, inputIndex, arrayIndex, std::span<const SamplerState>(m_samplers), s_nullSamplerState);
    }

    std::span<const SamplerState> ShaderResourceGroupData::GetSamplerArray(ShaderInputSamplerIndex inputIndex) const
    {
        if (!m_shaderResourceGroupLayout)
        {
            return {};
        }
        // The handle and the interval are checked here, but ValidateAccess is not called. For an
        // unbounded sampler group the span is empty because m_samplers was never sized.
        return InputSlots(*m_shaderResourceGroupLayout, inputIndex, std::span<const SamplerState>(m_samplers));
    }

    std::span<const uint8_t> ShaderResourceGroupData::GetConstantRaw(ShaderInputConstantIndex inputIndex) const
    {
        return m_constantsData.GetConstantRaw(inputIndex);
    }

    template<class ViewT>
    void ShaderResourceGroupData::SetBindlessViewsOnDevices(ShaderInputBufferIndex indirectResourceBufferIndex,
        const BufferView* indirectResourceBuffer, std::span<const ViewT* const> views, const BindlessIndicesPerDevice& outIndices,
        std::span<const bool> isViewReadOnly, uint32_t bindlessSrgSlot)
    {
        // The list is built anew for each device, since one multi-device view has a different
        // device view on each.
        for (auto& [deviceIndex, deviceData] : m_deviceShaderResourceGroupDatas)
        {
            using DeviceViewT = std::remove_cvref_t<decltype(*DeviceViewOf(views[0], deviceIndex))>;
            VQStd::vector<const DeviceViewT*> deviceViews;
            deviceViews.reserve(views.size());
            for (const ViewT* view : views)
            {
                // Unlike a view set, no device-mask test: a missing device view is reported by the view.
                if constexpr (std::is_same_v<ViewT, ImageView>)
                {
                    deviceViews.push_back(view ? view->GetDeviceImageView(deviceIndex).get() : nullptr);
                }
                else
                {
                    deviceViews.push_back(view ? view->GetDeviceBufferView(deviceIndex).get() : nullptr);
                }
            }
            // A device without an entry in outIndices still gets its views set, with a null output
            // pointer.
            const auto out = outIndices.find(deviceIndex);
            deviceData.SetBindlessViews(indirectResourceBufferIndex,
                indirectResourceBuffer ? indirectResourceBuffer->GetDeviceBufferView(deviceIndex).get() : nullptr,
                std::span<const DeviceViewT* const>(deviceViews), out != outIndices.end() ? out->second : nullptr, isViewReadOnly,
                bindlessSrgSlot);
        }

        // A null buffer or a resource without a pool gives a null descriptor, and the memory check
        // is called with that.
        const ResourcePool* pool = indirectResourceBuffer ? indirectResourceBuffer->GetResource().GetPool() : nullptr;
        BindlessViews::CheckIndirectBufferMemory(pool ? &pool->GetDescriptor() : nullptr);
        // The key joins buffer input and bindless slot. A first call for a pair creates the entry
        // and later calls for it reach the same one, while other pairs keep theirs.
        BindlessResourceViews& entry = m_bindlessResourceViews[BindlessViewKey(indirectResourceBufferIndex, bindlessSrgSlot)];
        constexpr bool isImage = std::is_same_v<ViewT, ImageView>;
        BindlessViews::Record(entry, views, nullptr, isViewReadOnly,
            isImage ? BindlessResourceType::ReadTexture : BindlessResourceType::ReadBuffer,
            isImage ? BindlessResourceType::ReadWriteTexture : BindlessResourceType::ReadWriteBuffer);
        // Binds the indirect buffer to element 0 of its own input, on the devices and in
        // m_bufferViews, which then holds a reference to it. A null buffer empties that slot.
        SetBufferView(indirectResourceBufferIndex, indirectResourceBuffer, 0);
    }

    // The element type of the span selects the image variant of the shared template; the overload
    // below selects the buffer variant in the same way.
    void ShaderResourceGroupData::SetBindlessViews(ShaderInputBufferIndex indirectResourceBufferIndex, const BufferView* indirectResourceBuffer,
        std::span<const ImageView* const> imageViews, BindlessIndicesPerDevice outIndices, std::span<const bool> isViewReadOnly,
        uint32_t bindlessSrgSlot)
    {
        SetBindlessViewsOnDevices(indirectResourceBufferIndex, indirectResourceBuffer, imageViews, outIndices, isViewReadOnly, bindlessSrgSlot);
    }

    void ShaderResourceGroupData::SetBindlessViews(ShaderInputBufferIndex indirectResourceBufferIndex, const BufferView* indirectResourceBuffer,
        std::span<const BufferView* const> bufferViews, BindlessIndicesPerDevice outIndices, std::span<const bool> isViewReadOnly,
        uint32_t bindlessSrgSlot)
    {
        SetBindlessViewsOnDevices(indirectResourceBufferIndex, indirectResourceBuffer, bufferViews, outIndices, isViewReadOnly, bindlessSrgSlot);
    }

    // The masks are kept in the device data and not in this class, so data without devices has
    // nothing to mark.
    void ShaderResourceGroupData::EnableResourceTypeCompilation(ResourceTypeMask resourceTypeMask)
    {
        for (auto& [deviceIndex, deviceData] : m_deviceShaderResourceGroupDatas)
        {
            deviceData.EnableResourceTypeCompilation(resourceTypeMask);
        }
    }

    void ShaderResourceGroupData::ResetUpdateMask()
    {
        for (auto& [deviceIndex, deviceData] : m_deviceShaderResourceGroupDatas)
        {
            deviceData.ResetUpdateMask();
        }
    }

    // Reaches only the device data. The group's own view arrays stay as they are, so the getters
    // still return the earlier views and these remain referenced.
    void ShaderResourceGroupData::ResetViews()
    {
        for (auto& [deviceIndex, deviceData] : m_deviceShaderResourceGroupDatas)
        {
            deviceData.ResetViews();
        }
    }
} // namespace VQ::RHI
