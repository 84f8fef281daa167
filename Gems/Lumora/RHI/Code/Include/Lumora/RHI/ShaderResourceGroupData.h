#pragma once
// The values of one shader resource group on every device of a mask, as
// higher layers fill them: multi-device views, sampler states and constants.
// It keeps its own copy for reading back and fans every set out to one
// DeviceShaderResourceGroupData per device index, translating each view into
// that device's view (null on a device the view's resource does not live on).
// Checks and update masks live in the device data; this class has none.
//
// A plain value: copyable, no locks; one thread fills it and a group copies
// it when asked to compile.

#include <Lumora/RHI/BufferView.h>
#include <Lumora/RHI/ConstantsData.h>
#include <Lumora/RHI/DeviceShaderResourceGroupData.h>
#include <Lumora/RHI/ImageView.h>
#include <Lumora/RHI.Reflect/ResourcePoolDescriptor.h>
#include <Lumora/RHI.Reflect/SamplerState.h>
#include <Lumora/RHI.Reflect/ShaderResourceGroupLayout.h>

#include <VqCore/std/containers.h>

#include <cstdint>
#include <span>

namespace VQ::RHI
{
    class ShaderResourceGroup;

    //! Device data by device index. Copied into a map of the same device indices, it assigns each device's data in
    //! place, so that a group compiled every frame takes its data without making every container of it anew.
    class DeviceShaderResourceGroupDataMap : public VQStd::unordered_map<int, DeviceShaderResourceGroupData>
    {
    public:
        DeviceShaderResourceGroupDataMap() = default;
        DeviceShaderResourceGroupDataMap(const DeviceShaderResourceGroupDataMap&) = default;
        DeviceShaderResourceGroupDataMap(DeviceShaderResourceGroupDataMap&&) = default;
        ~DeviceShaderResourceGroupDataMap() = default;
        DeviceShaderResourceGroupDataMap& operator=(DeviceShaderResourceGroupDataMap&&) = default;
        DeviceShaderResourceGroupDataMap& operator=(const DeviceShaderResourceGroupDataMap& other);
    };

    class ShaderResourceGroupData
    {
    public:
        using ResourceTypeMask = DeviceShaderResourceGroupData::ResourceTypeMask;

        //! The multi-device views of one bindless entry and the kind of its last view.
        struct BindlessResourceViews
        {
            BindlessResourceType m_bindlessResourceType = BindlessResourceType::Count;
            VQStd::vector<ConstPtr<ResourceView>> m_resources;
        };
        using BindlessResourceViewMap = VQStd::unordered_map<BindlessViewKey, BindlessResourceViews, BindlessViewKeyHash>;
        //! Where each device writes the bindless indices of its views.
        using BindlessIndicesPerDevice = VQStd::unordered_map<int, uint32_t*>;

        static const ConstPtr<ImageView> s_nullImageView;
        static const ConstPtr<BufferView> s_nullBufferView;
        static const SamplerState s_nullSamplerState;

        ShaderResourceGroupData() = default;
        //! One device data per device of the mask (an empty mask is reported); the layout must not be null.
        ShaderResourceGroupData(MultiDevice::DeviceMask deviceMask, const ShaderResourceGroupLayout* layout);
        //! Empty data for the devices and layout of the group's pool; no layout for a group outside a pool.
        explicit ShaderResourceGroupData(const ShaderResourceGroup& group);

        const ShaderResourceGroupLayout* GetLayout() const { return m_shaderResourceGroupLayout.get(); }
        MultiDevice::DeviceMask GetDeviceMask() const { return m_deviceMask; }
        ShaderInputBufferIndex FindShaderInputBufferIndex(const Name& name) const;
        ShaderInputImageIndex FindShaderInputImageIndex(const Name& name) const;
        ShaderInputSamplerIndex FindShaderInputSamplerIndex(const Name& name) const;
        ShaderInputConstantIndex FindShaderInputConstantIndex(const Name& name) const;

        //! The device data of the index; for an index without one the error is
        //! reported and an empty, layout-less data is returned.
        const DeviceShaderResourceGroupData& GetDeviceShaderResourceGroupData(int deviceIndex) const;

        // Setters return true when every device data accepted every value. A
        // rejected view list leaves the own slots unchanged (the own unbounded
        // array empty) while device data may already hold what they accepted.
        bool SetImageView(ShaderInputImageIndex inputIndex, const ImageView* imageView, uint32_t arrayIndex = 0);
        bool SetImageViewArray(ShaderInputImageIndex inputIndex, std::span<const ImageView* const> imageViews, uint32_t arrayIndex = 0);
        bool SetImageViewUnboundedArray(ShaderInputImageUnboundedArrayIndex inputIndex, std::span<const ImageView* const> imageViews);
        bool SetBufferView(ShaderInputBufferIndex inputIndex, const BufferView* bufferView, uint32_t arrayIndex = 0);
        bool SetBufferViewArray(ShaderInputBufferIndex inputIndex, std::span<const BufferView* const> bufferViews, uint32_t arrayIndex = 0);
        bool SetBufferViewUnboundedArray(ShaderInputBufferUnboundedArrayIndex inputIndex, std::span<const BufferView* const> bufferViews);
        bool SetSampler(ShaderInputSamplerIndex inputIndex, const SamplerState& sampler, uint32_t arrayIndex = 0);
        bool SetSamplerArray(ShaderInputSamplerIndex inputIndex, std::span<const SamplerState> samplers, uint32_t arrayIndex = 0);
        bool SetConstantRaw(ShaderInputConstantIndex inputIndex, const void* bytes, uint32_t byteCount);
        bool SetConstantRaw(ShaderInputConstantIndex inputIndex, const void* bytes, uint32_t byteOffset, uint32_t byteCount);
        bool SetConstantData(const void* bytes, uint32_t byteCount);
        bool SetConstantData(const void* bytes, uint32_t byteOffset, uint32_t byteCount);

        //! The value as ConstantsData lays it out, here and on every device.
        template<class T>
        bool SetConstant(ShaderInputConstantIndex inputIndex, const T& value)
        {
            return WriteTypedConstant(inputIndex, [&](ConstantsData& constants) { return constants.SetConstant(inputIndex, value); });
        }

        //! The first rowCount rows of a Matrix3x3 or Matrix4x4, as ConstantsData lays them out.
        template<class MatrixT>
        bool SetConstantMatrixRows(ShaderInputConstantIndex inputIndex, const MatrixT& value, uint32_t rowCount)
        {
            return WriteTypedConstant(
                inputIndex, [&](ConstantsData& constants) { return constants.SetConstantMatrixRows(inputIndex, value, rowCount); });
        }

        //! A value of its own per device index; devices without an entry keep theirs. The
        //! own copy takes the value of the first matching device. False when no device matched.
        template<class T>
        bool SetConstant(ShaderInputConstantIndex inputIndex, const VQStd::unordered_map<int, T>& valuePerDevice);

        //! The elements' bytes as the constant's bytes; an empty span marks nothing.
        template<class T>
        bool SetConstantArray(ShaderInputConstantIndex inputIndex, std::span<const T> values);

        // Getters read the own copies only.
        const ConstPtr<ImageView>& GetImageView(ShaderInputImageIndex inputIndex, uint32_t arrayIndex) const;
        std::span<const ConstPtr<ImageView>> GetImageViewArray(ShaderInputImageIndex inputIndex) const;
        std::span<const ConstPtr<ImageView>> GetImageViewUnboundedArray(ShaderInputImageUnboundedArrayIndex inputIndex) const;
        const ConstPtr<BufferView>& GetBufferView(ShaderInputBufferIndex inputIndex, uint32_t arrayIndex) const;
        std::span<const ConstPtr<BufferView>> GetBufferViewArray(ShaderInputBufferIndex inputIndex) const;
        std::span<const ConstPtr<BufferView>> GetBufferViewUnboundedArray(ShaderInputBufferUnboundedArrayIndex inputIndex) const;
        const SamplerState& GetSampler(ShaderInputSamplerIndex inputIndex, uint32_t arrayIndex) const;
        std::span<const SamplerState> GetSamplerArray(ShaderInputSamplerIndex inputIndex) const;
        std::span<const uint8_t> GetConstantRaw(ShaderInputConstantIndex inputIndex) const;
        std::span<const ConstPtr<ImageView>> GetImageGroup() const { return m_imageViews; }
        std::span<const ConstPtr<BufferView>> GetBufferGroup() const { return m_bufferViews; }
        std::span<const SamplerState> GetSamplerGroup() const { return m_samplers; }

        //! Records the entry (input, slot) on every device data, each writing its
        //! views' bindless indices to the array given for its device index (none
        //! when absent), records the multi-device views here and binds the
        //! indirect buffer on every device.
        void SetBindlessViews(ShaderInputBufferIndex indirectResourceBufferIndex, const BufferView* indirectResourceBuffer,
            std::span<const ImageView* const> imageViews, BindlessIndicesPerDevice outIndices, std::span<const bool> isViewReadOnly,
            uint32_t bindlessSrgSlot = 0);
        void SetBindlessViews(ShaderInputBufferIndex indirectResourceBufferIndex, const BufferView* indirectResourceBuffer,
            std::span<const BufferView* const> bufferViews, BindlessIndicesPerDevice outIndices, std::span<const bool> isViewReadOnly,
            uint32_t bindlessSrgSlot = 0);
        uint32_t GetBindlessViewsSize() const { return static_cast<uint32_t>(m_bindlessResourceViews.size()); }
        const BindlessResourceViewMap& GetBindlessResourceViews() const { return m_bindlessResourceViews; }

        //! Applied to every device data.
        void EnableResourceTypeCompilation(ResourceTypeMask resourceTypeMask);
        void ResetUpdateMask();
        void ResetViews();

    private:
        template<class WriteT>
        bool WriteTypedConstant(ShaderInputConstantIndex inputIndex, const WriteT& write);

        template<class ViewT>
        void SetBindlessViewsOnDevices(ShaderInputBufferIndex indirectResourceBufferIndex, const BufferView* indirectResourceBuffer,
            std::span<const ViewT* const> views, const BindlessIndicesPerDevice& outIndices, std::span<const bool> isViewReadOnly,
            uint32_t bindlessSrgSlot);

        MultiDevice::DeviceMask m_deviceMask = 0;
        VQStd::intrusive_ptr<ShaderResourceGroupLayout> m_shaderResourceGroupLayout;
        VQStd::vector<ConstPtr<ImageView>> m_imageViews;
        VQStd::vector<ConstPtr<BufferView>> m_bufferViews;
        VQStd::vector<SamplerState> m_samplers;
        VQStd::vector<ConstPtr<ImageView>> m_imageViewsUnboundedArray;
        VQStd::vector<ConstPtr<BufferView>> m_bufferViewsUnboundedArray;
        BindlessResourceViewMap m_bindlessResourceViews;
        ConstantsData m_constantsData;
        DeviceShaderResourceGroupDataMap m_deviceShaderResourceGroupDatas;
    };

    template<class T>
    bool ShaderResourceGroupData::SetConstant(ShaderInputConstantIndex inputIndex, const VQStd::unordered_map<int, T>& valuePerDevice)
    {
        EnableResourceTypeCompilation(ResourceTypeMask::ConstantDataMask);
        bool matched = false;
        bool allWritten = true;
        for (auto& [deviceIndex, deviceData] : m_deviceShaderResourceGroupDatas)
        {
            const auto value = valuePerDevice.find(deviceIndex);
            if (value == valuePerDevice.end())
            {
                continue;
            }
            if (!matched)
            {
                m_constantsData.SetConstantRaw(inputIndex, &value->second, static_cast<uint32_t>(sizeof(T)));
                matched = true;
            }
            allWritten = deviceData.SetConstantRaw(inputIndex, &value->second, static_cast<uint32_t>(sizeof(T))) && allWritten;
        }
        return matched && allWritten;
    }

    template<class WriteT>
    bool ShaderResourceGroupData::WriteTypedConstant(ShaderInputConstantIndex inputIndex, const WriteT& write)
    {
        // A value's bytes are not its memory image (a 3-vector fills 12 bytes, a bool 4, a 3x3 matrix rows of
        // four floats), so every copy is written by the typed setter of its constants. The device data take raw
        // bytes only: the value is laid out on a copy of their constants and the bytes of the input handed over.
        EnableResourceTypeCompilation(ResourceTypeMask::ConstantDataMask);
        bool written = write(m_constantsData);
        for (auto& [deviceIndex, deviceData] : m_deviceShaderResourceGroupDatas)
        {
            ConstantsData laidOut = deviceData.GetConstantsData();
            bool deviceWritten = write(laidOut);
            if (deviceWritten)
            {
                const std::span<const uint8_t> bytes = laidOut.GetConstantRaw(inputIndex);
                deviceWritten = deviceData.SetConstantRaw(inputIndex, bytes.data(), static_cast<uint32_t>(bytes.size()));
            }
            written = deviceWritten && written;
        }
        return written;
    }

    template<class T>
    bool ShaderResourceGroupData::SetConstantArray(ShaderInputConstantIndex inputIndex, std::span<const T> values)
    {
        const uint32_t byteCount = static_cast<uint32_t>(values.size_bytes());
        if (values.empty())
        {
            bool valid = m_constantsData.ValidateConstantAccess(inputIndex, ValidateConstantAccessExpect::Range, 0, 0);
            for (const auto& [deviceIndex, deviceData] : m_deviceShaderResourceGroupDatas)
            {
                valid = deviceData.GetConstantsData().ValidateConstantAccess(inputIndex, ValidateConstantAccessExpect::Range, 0, 0) && valid;
            }
            return valid;
        }
        return SetConstantRaw(inputIndex, values.data(), byteCount);
    }
} // namespace VQ::RHI
