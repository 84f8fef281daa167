#pragma once
// The values of one shader resource group on one device, kept on the CPU until
// the group compiles them: device image and buffer views, sampler states, the
// two unbounded view arrays and the constant bytes. Built from the group's
// layout, which gives every input a handle and an interval of slots in the
// group-wide arrays (element k of an input is its interval minimum + k).
// Setters validate each value against the input's descriptor while the
// validation switch is on, and mark their resource type in the update mask so
// the group compiles only what changed. Whatever the switch, nothing is
// written or read outside an input's slots. Bindless entries record, per
// indirect buffer input and slot, the views whose bindless indices a shader
// reads from that buffer.
//
// A plain value: copyable, movable, no locks; one thread fills it.

#include <Lumora/RHI/BindlessResourceType.h>
#include <Lumora/RHI/BindlessViewKey.h>
#include <Lumora/RHI/ConstantsData.h>
#include <Lumora/RHI/DeviceBufferView.h>
#include <Lumora/RHI/DeviceImageView.h>
#include <Lumora/RHI.Reflect/SamplerState.h>
#include <Lumora/RHI.Reflect/ShaderResourceGroupLayout.h>

#include <VqCore/std/containers.h>

#include <cstdint>
#include <span>

namespace VQ::RHI
{
    class DeviceShaderResourceGroup;

    class DeviceShaderResourceGroupData
    {
    public:
        enum class ResourceType : uint32_t
        {
            ConstantData = 0,
            BufferView,
            ImageView,
            BufferViewUnboundedArray,
            ImageViewUnboundedArray,
            Sampler,
            Count
        };

        enum class ResourceTypeMask : uint32_t
        {
            None = 0,
            ConstantDataMask = 1u << static_cast<uint32_t>(ResourceType::ConstantData),
            BufferViewMask = 1u << static_cast<uint32_t>(ResourceType::BufferView),
            ImageViewMask = 1u << static_cast<uint32_t>(ResourceType::ImageView),
            BufferViewUnboundedArrayMask = 1u << static_cast<uint32_t>(ResourceType::BufferViewUnboundedArray),
            ImageViewUnboundedArrayMask = 1u << static_cast<uint32_t>(ResourceType::ImageViewUnboundedArray),
            SamplerMask = 1u << static_cast<uint32_t>(ResourceType::Sampler),
        };

        //! The views of one bindless entry and the kind of its last view.
        struct BindlessResourceViews
        {
            BindlessResourceType m_bindlessResourceType = BindlessResourceType::Count;
            VQStd::vector<ConstPtr<DeviceResourceView>> m_resources;
        };
        using BindlessResourceViewMap = VQStd::unordered_map<BindlessViewKey, BindlessResourceViews, BindlessViewKeyHash>;

        //! What invalid reads return.
        static const ConstPtr<DeviceImageView> s_nullImageView;
        static const ConstPtr<DeviceBufferView> s_nullBufferView;
        static const SamplerState s_nullSamplerState;

        //! No layout: the empty data of a shut-down group.
        DeviceShaderResourceGroupData();
        //! Slots sized by the layout, all empty; the layout must not be null.
        explicit DeviceShaderResourceGroupData(const ShaderResourceGroupLayout* layout);
        //! Empty slots of the layout of the group's pool; no layout for a group outside a pool.
        explicit DeviceShaderResourceGroupData(const DeviceShaderResourceGroup& group);

        const ShaderResourceGroupLayout* GetLayout() const { return m_shaderResourceGroupLayout.get(); }
        ShaderInputBufferIndex FindShaderInputBufferIndex(const Name& name) const;
        ShaderInputImageIndex FindShaderInputImageIndex(const Name& name) const;
        ShaderInputSamplerIndex FindShaderInputSamplerIndex(const Name& name) const;
        ShaderInputConstantIndex FindShaderInputConstantIndex(const Name& name) const;

        // Setters return true when every value was accepted. A rejected view leaves
        // its slot as it was; the others are still stored and the type is marked.
        bool SetImageView(ShaderInputImageIndex inputIndex, const DeviceImageView* imageView, uint32_t arrayIndex = 0);
        bool SetImageViewArray(ShaderInputImageIndex inputIndex, std::span<const DeviceImageView* const> imageViews, uint32_t arrayIndex = 0);
        bool SetImageViewUnboundedArray(ShaderInputImageUnboundedArrayIndex inputIndex, std::span<const DeviceImageView* const> imageViews);
        bool SetBufferView(ShaderInputBufferIndex inputIndex, const DeviceBufferView* bufferView, uint32_t arrayIndex = 0);
        bool SetBufferViewArray(ShaderInputBufferIndex inputIndex, std::span<const DeviceBufferView* const> bufferViews, uint32_t arrayIndex = 0);
        bool SetBufferViewUnboundedArray(ShaderInputBufferUnboundedArrayIndex inputIndex, std::span<const DeviceBufferView* const> bufferViews);
        bool SetSampler(ShaderInputSamplerIndex inputIndex, const SamplerState& sampler, uint32_t arrayIndex = 0);
        bool SetSamplerArray(ShaderInputSamplerIndex inputIndex, std::span<const SamplerState> samplers, uint32_t arrayIndex = 0);
        //! Constant setters mark constants even when the write then fails.
        bool SetConstantRaw(ShaderInputConstantIndex inputIndex, const void* bytes, uint32_t byteCount);
        bool SetConstantRaw(ShaderInputConstantIndex inputIndex, const void* bytes, uint32_t byteOffset, uint32_t byteCount);
        bool SetConstantData(const void* bytes, uint32_t byteCount);
        bool SetConstantData(const void* bytes, uint32_t byteOffset, uint32_t byteCount);

        const ConstPtr<DeviceImageView>& GetImageView(ShaderInputImageIndex inputIndex, uint32_t arrayIndex) const;
        std::span<const ConstPtr<DeviceImageView>> GetImageViewArray(ShaderInputImageIndex inputIndex) const;
        std::span<const ConstPtr<DeviceImageView>> GetImageViewUnboundedArray(ShaderInputImageUnboundedArrayIndex inputIndex) const;
        const ConstPtr<DeviceBufferView>& GetBufferView(ShaderInputBufferIndex inputIndex, uint32_t arrayIndex) const;
        std::span<const ConstPtr<DeviceBufferView>> GetBufferViewArray(ShaderInputBufferIndex inputIndex) const;
        std::span<const ConstPtr<DeviceBufferView>> GetBufferViewUnboundedArray(ShaderInputBufferUnboundedArrayIndex inputIndex) const;
        const SamplerState& GetSampler(ShaderInputSamplerIndex inputIndex, uint32_t arrayIndex) const;
        //! Empty for a handle that is not valid.
        std::span<const SamplerState> GetSamplerArray(ShaderInputSamplerIndex inputIndex) const;
        std::span<const uint8_t> GetConstantRaw(ShaderInputConstantIndex inputIndex) const;

        std::span<const ConstPtr<DeviceImageView>> GetImageGroup() const { return m_imageViews; }
        std::span<const ConstPtr<DeviceBufferView>> GetBufferGroup() const { return m_bufferViews; }
        std::span<const SamplerState> GetSamplerGroup() const { return m_samplers; }
        std::span<const uint8_t> GetConstantData() const { return m_constantsData.GetConstantData(); }
        const ConstantsData& GetConstantsData() const { return m_constantsData; }

        //! With validation off these pass at once.
        bool ValidateSetImageView(ShaderInputImageIndex inputIndex, const DeviceImageView* imageView, uint32_t arrayIndex) const;
        bool ValidateSetBufferView(ShaderInputBufferIndex inputIndex, const DeviceBufferView* bufferView, uint32_t arrayIndex) const;

        //! Records the views of the entry (input, slot), replacing the ones recorded
        //! before, writes each view's bindless read or read-write index to outIndices
        //! (when given) as isViewReadOnly says, and binds the indirect buffer to the
        //! input at array index 0. The indirect buffer belongs in device memory.
        void SetBindlessViews(ShaderInputBufferIndex indirectResourceBufferIndex, const DeviceBufferView* indirectResourceBuffer,
            std::span<const DeviceImageView* const> imageViews, uint32_t* outIndices, std::span<const bool> isViewReadOnly,
            uint32_t bindlessSrgSlot = 0);
        void SetBindlessViews(ShaderInputBufferIndex indirectResourceBufferIndex, const DeviceBufferView* indirectResourceBuffer,
            std::span<const DeviceBufferView* const> bufferViews, uint32_t* outIndices, std::span<const bool> isViewReadOnly,
            uint32_t bindlessSrgSlot = 0);
        //! The number of entries, not of views.
        uint32_t GetBindlessViewsSize() const { return static_cast<uint32_t>(m_bindlessResourceViews.size()); }
        const BindlessResourceViewMap& GetBindlessResourceViews() const { return m_bindlessResourceViews; }

        uint32_t GetUpdateMask() const { return m_updateMask; }
        void EnableResourceTypeCompilation(ResourceTypeMask resourceTypeMask) { m_updateMask |= static_cast<uint32_t>(resourceTypeMask); }
        void ResetUpdateMask() { m_updateMask = 0; }

        //! Empties every view slot, keeping each array's length.
        void ResetViews();

    private:
        template<class IndexT>
        bool ValidateImageViewAccess(IndexT inputIndex, const DeviceImageView* imageView, uint32_t arrayIndex) const;
        template<class IndexT>
        bool ValidateBufferViewAccess(IndexT inputIndex, const DeviceBufferView* bufferView, uint32_t arrayIndex) const;

        VQStd::intrusive_ptr<ShaderResourceGroupLayout> m_shaderResourceGroupLayout;
        VQStd::vector<ConstPtr<DeviceImageView>> m_imageViews;
        VQStd::vector<ConstPtr<DeviceBufferView>> m_bufferViews;
        VQStd::vector<SamplerState> m_samplers;
        VQStd::vector<ConstPtr<DeviceImageView>> m_imageViewsUnboundedArray;
        VQStd::vector<ConstPtr<DeviceBufferView>> m_bufferViewsUnboundedArray;
        BindlessResourceViewMap m_bindlessResourceViews;
        ConstantsData m_constantsData;
        uint32_t m_updateMask = 0;
    };
} // namespace VQ::RHI
