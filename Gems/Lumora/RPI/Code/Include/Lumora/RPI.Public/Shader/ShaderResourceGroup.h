#pragma once
// The resources and constants a shader binds through one binding slot: a
// hardware group from the pool of its layout, a CPU-side copy of every value,
// and the pipeline-level images and buffers bound, held so that they live as
// long as they are bound. Filled through the setters below, then Compile
// queues the hardware group for its pool. Every Create makes a new group;
// groups are never shared by id, their pools are.
//
// Setters answer false, and leave the reference slot untouched, when the data
// refuses the value (it reports why). Reference getters never fail: a bad
// access gives the static empty reference or an empty span. No lock: a group
// is used by one thread at a time.

#include <Lumora/RPI.Public/Buffer/Buffer.h>
#include <Lumora/RPI.Public/Image/Image.h>
#include <Lumora/RPI.Public/Shader/ShaderResourceGroupPool.h>
#include <Lumora/RPI.Reflect/Shader/ShaderAsset.h>
#include <Lumora/RPI.Reflect/Shader/ShaderVariantKey.h>

#include <Lumora/RHI/ShaderResourceGroup.h>
#include <Lumora/RHI/ShaderResourceGroupData.h>
#include <Lumora/RHI.Reflect/ShaderDataMappings.h>
#include <Lumora/RHI.Reflect/ShaderInputNameIndex.h>

#include <VqCore/std/containers.h>

#include <bitset>
#include <span>

namespace VQ::RPI
{
    class ShaderResourceGroup final : public VQ::Data::InstanceData
    {
    public:
        VQ_TYPE_INFO(ShaderResourceGroup, "{88B52D0C-9CBF-4B4D-B9E2-180BA602E1EA}")
        VQ_CLASS_ALLOCATOR(ShaderResourceGroup, VQ::SystemAllocator)

        //! What the group and pool databases are handed, inside an any.
        struct SrgInitParams
        {
            SupervariantIndex m_supervariantIndex;
            VQ::Name m_srgName;
        };

        using ImageRef = VQ::Data::Instance<Image>;
        using BufferRef = VQ::Data::Instance<Buffer>;
        using ShaderInputNameIndex = VQ::RHI::ShaderInputNameIndex;
        using BufferIndex = VQ::RHI::ShaderInputBufferIndex;
        using ImageIndex = VQ::RHI::ShaderInputImageIndex;
        using SamplerIndex = VQ::RHI::ShaderInputSamplerIndex;
        using ConstantIndex = VQ::RHI::ShaderInputConstantIndex;
        using BufferUnboundedArrayIndex = VQ::RHI::ShaderInputBufferUnboundedArrayIndex;
        using ImageUnboundedArrayIndex = VQ::RHI::ShaderInputImageUnboundedArrayIndex;

        //! In the supervariant the asset gives for the empty name.
        static VQ::Data::Instance<ShaderResourceGroup> Create(const VQ::Data::Asset<ShaderAsset>& shaderAsset, const VQ::Name& srgName);
        //! A new group; empty when the asset does not load or the layout, pool or hardware group is missing.
        static VQ::Data::Instance<ShaderResourceGroup> Create(
            const VQ::Data::Asset<ShaderAsset>& shaderAsset, SupervariantIndex supervariantIndex, const VQ::Name& srgName);
        //! The id under which groups of this layout share a pool; invalid, after an assertion, when the asset lacks the layout.
        static VQ::Data::InstanceId MakeSrgPoolInstanceId(
            const VQ::Data::Asset<ShaderAsset>& shaderAsset, SupervariantIndex supervariantIndex, const VQ::Name& srgName);
        //! The params inside a creator's any; null, after the assertion, when there are none.
        static const SrgInitParams* ReadInitParams(const VQStd::any* srgInitParamsAny);
        //! The group database's creator; the any holds SrgInitParams.
        static VQ::Data::Instance<ShaderResourceGroup> CreateInternal(ShaderAsset& shaderAsset, const VQStd::any* srgInitParamsAny);

        ~ShaderResourceGroup() override;

        bool IsInitialized() const { return m_isInitialized; }
        const VQ::RHI::ShaderResourceGroupLayout* GetLayout() const { return m_layout; }
        VQ::RHI::ShaderResourceGroup* GetRHIShaderResourceGroup() { return m_rhiGroup.get(); }
        const VQ::Data::Asset<ShaderAsset>& GetShaderAsset() const { return m_shaderAsset; }
        SupervariantIndex GetSupervariantIndex() const { return m_supervariantIndex; }
        const VQ::RHI::ShaderResourceGroupData& GetData() const { return m_data; }

        BufferIndex FindShaderInputBufferIndex(const VQ::Name& name) const;
        ImageIndex FindShaderInputImageIndex(const VQ::Name& name) const;
        SamplerIndex FindShaderInputSamplerIndex(const VQ::Name& name) const;
        ConstantIndex FindShaderInputConstantIndex(const VQ::Name& name) const;
        BufferUnboundedArrayIndex FindShaderInputBufferUnboundedArrayIndex(const VQ::Name& name) const;
        ImageUnboundedArrayIndex FindShaderInputImageUnboundedArrayIndex(const VQ::Name& name) const;
        bool HasShaderVariantKeyFallbackEntry() const;

        // Images. An empty reference binds a null view; a raw view empties the slot's reference.
        bool SetImage(ShaderInputNameIndex& inputIndex, const ImageRef& image, uint32_t arrayIndex = 0);
        bool SetImage(ImageIndex inputIndex, const ImageRef& image, uint32_t arrayIndex = 0);
        bool SetImageArray(ShaderInputNameIndex& inputIndex, std::span<const ImageRef> images, uint32_t startIndex = 0);
        bool SetImageArray(ImageIndex inputIndex, std::span<const ImageRef> images, uint32_t startIndex = 0);
        const ImageRef& GetImage(ShaderInputNameIndex& inputIndex, uint32_t arrayIndex = 0) const;
        const ImageRef& GetImage(ImageIndex inputIndex, uint32_t arrayIndex = 0) const;
        std::span<const ImageRef> GetImageArray(ShaderInputNameIndex& inputIndex) const;
        std::span<const ImageRef> GetImageArray(ImageIndex inputIndex) const;
        bool SetImageView(ShaderInputNameIndex& inputIndex, const VQ::RHI::ImageView* imageView, uint32_t arrayIndex = 0);
        bool SetImageView(ImageIndex inputIndex, const VQ::RHI::ImageView* imageView, uint32_t arrayIndex = 0);
        bool SetImageViewArray(ShaderInputNameIndex& inputIndex, std::span<const VQ::RHI::ImageView* const> imageViews, uint32_t startIndex = 0);
        bool SetImageViewArray(ImageIndex inputIndex, std::span<const VQ::RHI::ImageView* const> imageViews, uint32_t startIndex = 0);
        bool SetImageViewUnboundedArray(ImageUnboundedArrayIndex inputIndex, std::span<const VQ::RHI::ImageView* const> imageViews);
        const VQ::RHI::ConstPtr<VQ::RHI::ImageView>& GetImageView(ShaderInputNameIndex& inputIndex, uint32_t arrayIndex = 0) const;
        const VQ::RHI::ConstPtr<VQ::RHI::ImageView>& GetImageView(ImageIndex inputIndex, uint32_t arrayIndex = 0) const;
        std::span<const VQ::RHI::ConstPtr<VQ::RHI::ImageView>> GetImageViewArray(ShaderInputNameIndex& inputIndex) const;
        std::span<const VQ::RHI::ConstPtr<VQ::RHI::ImageView>> GetImageViewArray(ImageIndex inputIndex) const;

        // Buffers, as images.
        bool SetBuffer(ShaderInputNameIndex& inputIndex, const BufferRef& buffer, uint32_t arrayIndex = 0);
        bool SetBuffer(BufferIndex inputIndex, const BufferRef& buffer, uint32_t arrayIndex = 0);
        bool SetBufferArray(ShaderInputNameIndex& inputIndex, std::span<const BufferRef> buffers, uint32_t startIndex = 0);
        bool SetBufferArray(BufferIndex inputIndex, std::span<const BufferRef> buffers, uint32_t startIndex = 0);
        const BufferRef& GetBuffer(ShaderInputNameIndex& inputIndex, uint32_t arrayIndex = 0) const;
        const BufferRef& GetBuffer(BufferIndex inputIndex, uint32_t arrayIndex = 0) const;
        std::span<const BufferRef> GetBufferArray(ShaderInputNameIndex& inputIndex) const;
        std::span<const BufferRef> GetBufferArray(BufferIndex inputIndex) const;
        //! Empties the slot's buffer reference on success.
        bool SetBufferView(ShaderInputNameIndex& inputIndex, const VQ::RHI::BufferView* bufferView, uint32_t arrayIndex = 0);
        bool SetBufferView(BufferIndex inputIndex, const VQ::RHI::BufferView* bufferView, uint32_t arrayIndex = 0);
        bool SetBufferViewArray(ShaderInputNameIndex& inputIndex, std::span<const VQ::RHI::BufferView* const> bufferViews, uint32_t startIndex = 0);
        bool SetBufferViewArray(BufferIndex inputIndex, std::span<const VQ::RHI::BufferView* const> bufferViews, uint32_t startIndex = 0);
        bool SetBufferViewUnboundedArray(BufferUnboundedArrayIndex inputIndex, std::span<const VQ::RHI::BufferView* const> bufferViews);
        const VQ::RHI::ConstPtr<VQ::RHI::BufferView>& GetBufferView(ShaderInputNameIndex& inputIndex, uint32_t arrayIndex = 0) const;
        const VQ::RHI::ConstPtr<VQ::RHI::BufferView>& GetBufferView(BufferIndex inputIndex, uint32_t arrayIndex = 0) const;
        std::span<const VQ::RHI::ConstPtr<VQ::RHI::BufferView>> GetBufferViewArray(ShaderInputNameIndex& inputIndex) const;
        std::span<const VQ::RHI::ConstPtr<VQ::RHI::BufferView>> GetBufferViewArray(BufferIndex inputIndex) const;

        // Samplers and constants forward to the data.
        bool SetSampler(ShaderInputNameIndex& inputIndex, const VQ::RHI::SamplerState& sampler, uint32_t arrayIndex = 0);
        bool SetSampler(SamplerIndex inputIndex, const VQ::RHI::SamplerState& sampler, uint32_t arrayIndex = 0);
        bool SetSamplerArray(ShaderInputNameIndex& inputIndex, std::span<const VQ::RHI::SamplerState> samplers, uint32_t startIndex = 0);
        bool SetSamplerArray(SamplerIndex inputIndex, std::span<const VQ::RHI::SamplerState> samplers, uint32_t startIndex = 0);
        const VQ::RHI::SamplerState& GetSampler(ShaderInputNameIndex& inputIndex, uint32_t arrayIndex = 0) const;
        const VQ::RHI::SamplerState& GetSampler(SamplerIndex inputIndex, uint32_t arrayIndex = 0) const;
        std::span<const VQ::RHI::SamplerState> GetSamplerArray(ShaderInputNameIndex& inputIndex) const;
        std::span<const VQ::RHI::SamplerState> GetSamplerArray(SamplerIndex inputIndex) const;
        bool SetConstantRaw(ShaderInputNameIndex& inputIndex, const void* bytes, uint32_t byteCount);
        bool SetConstantRaw(ConstantIndex inputIndex, const void* bytes, uint32_t byteCount);
        bool SetConstantRaw(ShaderInputNameIndex& inputIndex, const void* bytes, uint32_t byteOffset, uint32_t byteCount);
        bool SetConstantRaw(ConstantIndex inputIndex, const void* bytes, uint32_t byteOffset, uint32_t byteCount);
        std::span<const uint8_t> GetConstantRaw(ShaderInputNameIndex& inputIndex) const;
        std::span<const uint8_t> GetConstantRaw(ConstantIndex inputIndex) const;
        //! A typed value (int, unsigned int, float, the vectors, a colour) laid out as the constant layout
        //! lays out its type, on every device; false, after the layout's assertion, when the sizes differ.
        template<class T>
        bool SetConstant(ConstantIndex inputIndex, const T& value);
        //! The first rows of the matrix, four floats each (a 3x3 row padded with a zero).
        bool SetConstantMatrixRows(ConstantIndex inputIndex, const VQ::Matrix3x3& value, uint32_t rowCount);
        bool SetConstantMatrixRows(ConstantIndex inputIndex, const VQ::Matrix4x4& value, uint32_t rowCount);
        //! A 32-bit value that differs per device (a bindless read index): each device gets its own entry.
        bool SetConstant(ConstantIndex inputIndex, const VQStd::unordered_map<int, uint32_t>& valuePerDevice);

        //! Unbinds every view in the data; the pipeline-level references stay.
        void ResetViews();

        //! Writes the lists in a fixed order (colours, integers, floats, 2-, 3-, 4-vectors, 3x3, 4x4 matrices);
        //! the first list with a refused write is cut short there, and the later lists are not written.
        bool ApplyDataMappings(const VQ::RHI::ShaderDataMappings& mappings);
        template<class MappingT>
        bool ApplyDataMappingArray(const VQStd::vector<MappingT>& mappings);

        //! Copies every input of this layout from the input of the same name in the source's layout.
        //! False when one is missing there; a differing descriptor is reported and copied anyway.
        bool CopyShaderResourceGroupData(const ShaderResourceGroup& source);

        void SetBindlessViews(BufferIndex indirectResourceBufferIndex, const VQ::RHI::BufferView* indirectResourceBuffer,
            std::span<const VQ::RHI::ImageView* const> imageViews, VQStd::unordered_map<int, uint32_t*> outIndices,
            std::span<const bool> isViewReadOnly, uint32_t arrayIndex = 0);
        void SetBindlessViews(BufferIndex indirectResourceBufferIndex, const VQ::RHI::BufferView* indirectResourceBuffer,
            std::span<const VQ::RHI::BufferView* const> bufferViews, VQStd::unordered_map<int, uint32_t*> outIndices,
            std::span<const bool> isViewReadOnly, uint32_t arrayIndex = 0);

        //! The key's first bytes into the layout's fallback constant; false when the layout has none.
        bool SetShaderVariantKeyFallbackValue(const std::bitset<ShaderVariantKeyBitCount>& shaderKey);

        //! Queues the hardware group for compilation in its pool and clears the staged-change mask.
        void Compile();
        bool IsQueuedForCompile() const;

    private:
        ShaderResourceGroup() = default;
        VQ::RHI::ResultCode Init(ShaderAsset& shaderAsset, SupervariantIndex supervariantIndex, const VQ::Name& srgName);

        //! The reference slot of (input, array index), or -1 when the input or the index lies outside the layout.
        template<class IndexT>
        int SlotOf(IndexT inputIndex, uint32_t arrayIndex) const;
        //! Puts the reference in the slot of (input, array index) after its view was bound.
        template<class IndexT, class RefT>
        void StoreSlot(IndexT inputIndex, uint32_t arrayIndex, VQStd::vector<RefT>& refs, const RefT& ref);
        //! The single setter for each element at start index + i, after the whole range was checked.
        template<class IndexT, class ElementT, class SetOne>
        bool SetEach(IndexT inputIndex, std::span<const ElementT> elements, uint32_t startIndex, SetOne setOne);
        template<class IndexT, class RefT>
        std::span<const RefT> SlotsOf(IndexT inputIndex, const VQStd::vector<RefT>& refs) const;
        //! Binds through the data; while acceleration-structure lifetime logging is on, a changed binding of such a
        //! buffer is printed with the reference counts of the views and buffers before and after.
        bool BindBufferViewLogged(BufferIndex inputIndex, const VQ::RHI::BufferView* bufferView, uint32_t arrayIndex);
        //! Writes a typed value with the constant layout's own rules for the type, to every device.
        template<class T>
        bool SetTypedConstant(ConstantIndex inputIndex, const T& value);
        //! `write` fills a scratch copy of the constants through their layout; its bytes then go to every device.
        template<class Write>
        bool SetConstantThroughLayout(ConstantIndex inputIndex, Write write);

        static const ImageRef s_nullImage;
        static const BufferRef s_nullBuffer;

        bool m_isInitialized = false;
        VQ::Data::Instance<ShaderResourceGroupPool> m_pool;
        VQ::RHI::ShaderResourceGroupData m_data;
        VQ::RHI::Ptr<VQ::RHI::ShaderResourceGroup> m_rhiGroup;
        VQ::Data::Asset<ShaderAsset> m_shaderAsset;
        const VQ::RHI::ShaderResourceGroupLayout* m_layout = nullptr;
        VQStd::vector<ImageRef> m_imageRefs;
        VQStd::vector<BufferRef> m_bufferRefs;
        SupervariantIndex m_supervariantIndex;
    };
} // namespace VQ::RPI
