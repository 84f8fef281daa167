/*
 * Keeps, for each device, a byte copy of the shader parameter structure that the layout describes,
 * and repeats writes in a ShaderResourceGroup when the descriptor names an input there. The
 * SetParameter overloads find the descriptor, pack the value into 32-bit words or floats, copy
 * these to the descriptor's offset in the buffers and then set the matching constant. Images and
 * samplers go in as indices, and sampler registrations are held here while a member uses them. The
 * buffer getters hand out views into the same storage, so they show the latest writes without a
 * copy.
 */
#include <Lumora/RPI.Public/Material/MaterialShaderParameter.h>

#include <Lumora/RPI.Public/Image/Image.h>
#include <Lumora/RPI.Public/Material/MaterialInstanceHandlerInterface.h>
#include <Lumora/RPI.Public/Material/TextureSamplerRegistry.h>

#include <Lumora/RHI/ImageView.h>
#include <Lumora/RHI/RHISystemInterface.h>

#include <algorithm>
#include <cstring>

namespace VQ::RPI
{
    namespace
    {
        // Stands for no image or no registered sampler. It differs from 0, which an image gets
        // when it has no read index for a device.
        constexpr uint32_t NoReadIndex = 0xFFFFFFFFu;

        // Three elements of 4 bytes give 12. Writers and readers both take a member's extent from
        // here, so they agree on where it ends.
        uint32_t ByteCountOf(const MaterialShaderParameterDescriptor& descriptor)
        {
            const auto& binding = descriptor.m_structuredBufferBinding;
            return binding.m_elementSize * binding.m_elementCount;
        }

        std::span<const uint8_t> BytesOf(const void* bytes, std::size_t byteCount)
        {
            return { static_cast<const uint8_t*>(bytes), byteCount };
        }

        // Row by row and without gaps: element (1, 2) of a 3x3 matrix lands at 1 * 3 + 2 = 5.
        template<class Matrix, int Rows, int Columns>
        void StoreRows(const Matrix& value, float (&out)[Rows * Columns])
        {
            for (int row = 0; row < Rows; ++row)
            {
                for (int column = 0; column < Columns; ++column)
                {
                    out[row * Columns + column] = value.GetElement(row, column);
                }
            }
        }
    } // namespace

    MaterialShaderParameter::MaterialShaderParameter(int materialTypeId, int materialInstanceId, const MaterialShaderParameterLayout* layout,
        VQ::Data::Instance<ShaderResourceGroup> materialSrg)
        : m_layout(layout)
        , m_materialSrg(std::move(materialSrg))
        , m_materialTypeId(materialTypeId)
        , m_materialInstanceId(materialInstanceId)
    {
        if (m_layout && !m_layout->GetDescriptors().empty())
        {
            // The size comes from the last descriptor: offset 32 plus 16 bytes gives 48. That
            // counts on descriptors in ascending offset order; a member that ends later makes
            // SetStructuredBufferData grow the buffer.
            const MaterialShaderParameterDescriptor& last = m_layout->GetDescriptors().back();
            const uint32_t size = last.m_structuredBufferBinding.m_offset + ByteCountOf(last);
            for (int device = 0; device < DeviceCount(); ++device)
            {
                m_structuredBufferData[static_cast<uint32_t>(device)].assign(size, 0);
            }
        }
        else
        {
            VQ_Assert(false, "MaterialShaderParameter needs a layout");
        }
        SetParameter("m_materialType", materialTypeId);
        SetParameter("m_materialInstance", materialInstanceId);
    }

    int MaterialShaderParameter::DeviceCount()
    {
        // Read at every write: devices can be added while materials live. Without a hardware interface there
        // is no device to keep bytes for.
        const VQ::RHI::RHISystemInterface* rhi = VQ::RHI::RHISystemInterface::Get();
        return rhi ? rhi->GetDeviceCount() : 0;
    }

    const MaterialShaderParameterDescriptor* MaterialShaderParameter::Find(const Index& index) const
    {
        return m_layout && index.IsValid() ? m_layout->GetDescriptor(index) : nullptr;
    }

    // A valid result implies that m_materialSrg is set, which is why callers dereference it after
    // checking only the index. A descriptor whose input is not a constant gives an invalid index,
    // and the caller then sets no constant.
    VQ::RHI::ShaderInputConstantIndex MaterialShaderParameter::MirroredConstant(const MaterialShaderParameterDescriptor& descriptor) const
    {
        if (!m_materialSrg)
        {
            return {};
        }
        const auto* constant = std::get_if<VQ::RHI::ShaderInputConstantIndex>(&descriptor.m_srgInputIndex);
        return constant ? *constant : VQ::RHI::ShaderInputConstantIndex();
    }

    // The value comes in twice because the two targets differ: packed bytes for the structured
    // buffer, and the typed value for SetConstant. True means that the descriptor was found; the
    // result of SetConstant is not passed on.
    template<class T>
    bool MaterialShaderParameter::WriteValue(const Index& index, const void* bytes, std::size_t byteCount, const T& srgValue)
    {
        const MaterialShaderParameterDescriptor* descriptor = Find(index);
        if (!descriptor)
        {
            return false;
        }
        SetStructuredBufferData(descriptor, BytesOf(bytes, byteCount));
        const VQ::RHI::ShaderInputConstantIndex constant = MirroredConstant(*descriptor);
        if (constant.IsValid())
        {
            m_materialSrg->SetConstant(constant, srgValue);
        }
        return true;
    }

    bool MaterialShaderParameter::SetParameter(const Index& index, bool value)
    {
        // Widened to four bytes, since sizeof(bool) is usually 1 and the byte count has to match
        // the descriptor's.
        const uint32_t word = value ? 1u : 0u;
        return WriteValue(index, &word, sizeof(word), word);
    }

    bool MaterialShaderParameter::SetParameter(const Index& index, int value)
    {
        const int32_t word = value;
        return WriteValue(index, &word, sizeof(word), value);
    }

    bool MaterialShaderParameter::SetParameter(const Index& index, unsigned int value)
    {
        const uint32_t word = value;
        return WriteValue(index, &word, sizeof(word), value);
    }

    bool MaterialShaderParameter::SetParameter(const Index& index, float value)
    {
        return WriteValue(index, &value, sizeof(value), value);
    }

    bool MaterialShaderParameter::SetParameter(const Index& index, const VQ::Vector2& value)
    {
        const float floats[2] = { value.GetX(), value.GetY() };
        return WriteValue(index, floats, sizeof(floats), value);
    }

    bool MaterialShaderParameter::SetParameter(const Index& index, const VQ::Vector3& value)
    {
        // Components are copied out one at a time, giving exactly 12 bytes whatever size or
        // padding the Vector3 class has.
        const float floats[3] = { value.GetX(), value.GetY(), value.GetZ() };
        return WriteValue(index, floats, sizeof(floats), value);
    }

    bool MaterialShaderParameter::SetParameter(const Index& index, const VQ::Vector4& value)
    {
        const float floats[4] = { value.GetX(), value.GetY(), value.GetZ(), value.GetW() };
        return WriteValue(index, floats, sizeof(floats), value);
    }

    // Does not go through WriteValue because the type passed to SetConstant depends on the
    // constant's width. When there is a constant, its result is returned, so false can also mean
    // that the bytes were stored but the constant was not.
    bool MaterialShaderParameter::SetParameter(const Index& index, const VQ::Color& value)
    {
        const MaterialShaderParameterDescriptor* descriptor = Find(index);
        if (!descriptor)
        {
            return false;
        }
        const float floats[4] = { value.GetR(), value.GetG(), value.GetB(), value.GetA() };
        SetStructuredBufferData(descriptor, BytesOf(floats, sizeof(floats)));
        const VQ::RHI::ShaderInputConstantIndex constant = MirroredConstant(*descriptor);
        if (!constant.IsValid())
        {
            return true;
        }
        // A colour may feed a float3 constant: then only its first three channels fit.
        if (m_materialSrg->GetLayout()->GetShaderInput(constant).m_constantByteCount == 12)
        {
            return m_materialSrg->SetConstant(constant, VQ::Vector3(value.GetR(), value.GetG(), value.GetB()));
        }
        return m_materialSrg->SetConstant(constant, value);
    }

    // The buffer gets the full square matrix, 9 floats or 16, while rowCount applies only to the
    // constant. Types other than Matrix3x3 are read as 4x4, so another matrix shape needs its own
    // case.
    template<class Matrix>
    bool MaterialShaderParameter::WriteMatrix(const Index& index, const Matrix& value, uint32_t rowCount)
    {
        const MaterialShaderParameterDescriptor* descriptor = Find(index);
        if (!descriptor)
        {
            return false;
        }
        constexpr int Size = std::is_same_v<Matrix, VQ::Matrix3x3> ? 3 : 4;
        float floats[Size * Size];
        StoreRows<Matrix, Size, Size>(value, floats);
        SetStructuredBufferData(descriptor, BytesOf(floats, sizeof(floats)));
        const VQ::RHI::ShaderInputConstantIndex constant = MirroredConstant(*descriptor);
        if (constant.IsValid())
        {
            m_materialSrg->SetConstantMatrixRows(constant, value, rowCount);
        }
        return true;
    }

    bool MaterialShaderParameter::SetParameter(const Index& index, const VQ::Matrix3x3& value)
    {
        return WriteMatrix(index, value, 3);
    }

    bool MaterialShaderParameter::SetParameter(const Index& index, const VQ::Matrix4x4& value)
    {
        return WriteMatrix(index, value, 4);
    }

    // An image is stored as its bindless read index, which may differ from device to device, so
    // each buffer is written separately instead of through the overload that covers them all.
    bool MaterialShaderParameter::SetParameter(const Index& index, VQStd::intrusive_ptr<Image> image)
    {
        const MaterialShaderParameterDescriptor* descriptor = Find(index);
        if (!descriptor)
        {
            return false;
        }
        VQStd::unordered_map<int, uint32_t> readIndices;
        if (image && image->GetImageView())
        {
            readIndices = image->GetImageView()->GetBindlessReadIndex();
        }
        const auto* imageInput = std::get_if<VQ::RHI::ShaderInputImageIndex>(&descriptor->m_srgInputIndex);
        const VQ::RHI::ShaderInputConstantIndex constant = MirroredConstant(*descriptor);
        for (int device = 0; device < DeviceCount(); ++device)
        {
            uint32_t readIndex = NoReadIndex;
            if (image)
            {
                const auto found = readIndices.find(device);
                readIndex = found != readIndices.end() ? found->second : 0;
            }
            SetStructuredBufferData(descriptor, BytesOf(&readIndex, sizeof(readIndex)), device);
            // The descriptor's input is either a constant or an image, so at most one of the two
            // writes applies. NoReadIndex becomes -1 in the cast to int, with the same bits.
            const bool writtenToConstant = constant.IsValid() && m_materialSrg->SetConstant(constant, static_cast<int>(readIndex));
            if (!writtenToConstant && m_materialSrg && imageInput && imageInput->IsValid())
            {
                m_materialSrg->SetImage(*imageInput, image, 0);
            }
        }
        return true;
    }

    bool MaterialShaderParameter::SetParameter(const Index& index, const VQ::RHI::SamplerState& samplerState)
    {
        // Checked before the erase, so an unknown index leaves the held samplers untouched.
        if (!Find(index))
        {
            return false;
        }
        uint32_t samplerIndex = NoReadIndex;
        // The member's previous sampler goes first: in a full registry its slot is the one the new state can take,
        // and a member whose registration fails uses no sampler at all.
        m_sharedSamplerStates.erase(index);
        if (IMaterialInstanceHandler* handler = VQ::Interface<IMaterialInstanceHandler>::Get())
        {
            if (VQStd::shared_ptr<SharedSamplerState> shared = handler->RegisterTextureSampler(m_materialTypeId, m_materialInstanceId, samplerState))
            {
                samplerIndex = shared->m_samplerIndex;
                // Keeping the shared pointer keeps the registration object alive as long as this
                // member refers to its index. The index is read first because the pointer is moved
                // from.
                m_sharedSamplerStates[index] = std::move(shared);
            }
        }
        return SetParameter(index, samplerIndex);
    }

    void MaterialShaderParameter::SetStructuredBufferData(
        const MaterialShaderParameterDescriptor* descriptor, std::span<const uint8_t> data, int deviceIndex)
    {
        if (!descriptor)
        {
            return;
        }
        const uint32_t expected = ByteCountOf(*descriptor);
        VQ_Assert(data.size() == expected,
            "Size mismatch when setting the Material Shader Parameter data for %s %s: expected: %lld bytes, provided %lld bytes",
            descriptor->m_typeName.c_str(), descriptor->m_name.c_str(), static_cast<long long>(expected), static_cast<long long>(data.size()));
        auto [entry, added] = m_structuredBufferData.try_emplace(static_cast<uint32_t>(deviceIndex));
        VQStd::vector<uint8_t>& bytes = entry->second;
        if (added)
        {
            // A device added while the material lives starts from the structure the others hold (every write went
            // to all of them), not from the bytes of this one member: the material system copies the whole
            // structure of every device.
            const auto first = m_structuredBufferData.find(0);
            if (first != m_structuredBufferData.end() && first != entry)
            {
                bytes = first->second;
            }
        }
        // Widened before adding, so the sum is done in size_t. A buffer that is still too short,
        // such as a newly created first one, is filled with zeros up to this end.
        const std::size_t end = std::size_t(descriptor->m_structuredBufferBinding.m_offset) + expected;
        if (bytes.size() < end)
        {
            bytes.resize(end, 0);
        }
        // The smaller length bounds the copy: 16 bytes offered to a 12-byte member copy 12 and
        // spare the next member, while shorter data leaves the rest of the member as it was.
        std::memcpy(bytes.data() + descriptor->m_structuredBufferBinding.m_offset, data.data(), std::min<std::size_t>(data.size(), expected));
    }

    void MaterialShaderParameter::SetStructuredBufferData(const MaterialShaderParameterDescriptor* descriptor, std::span<const uint8_t> data)
    {
        for (int device = 0; device < DeviceCount(); ++device)
        {
            SetStructuredBufferData(descriptor, data, device);
        }
    }

    // Returns a view, not a copy. It is empty for a device with no buffer yet or a member reaching
    // past its end, so callers must test the size before reading.
    std::span<const uint8_t> MaterialShaderParameter::GetRawBufferParameterData(
        const MaterialShaderParameterDescriptor* descriptor, uint32_t deviceIndex) const
    {
        if (!descriptor)
        {
            VQ_Assert(false, "GetRawBufferParameterData: desc is nullptr!");
            return {};
        }
        const auto bytes = m_structuredBufferData.find(deviceIndex);
        const std::size_t offset = descriptor->m_structuredBufferBinding.m_offset;
        const std::size_t count = ByteCountOf(*descriptor);
        if (bytes == m_structuredBufferData.end() || offset + count > bytes->second.size())
        {
            return {};
        }
        return { bytes->second.data() + offset, count };
    }

    // Touches only the constant in the resource group, leaving the structured buffers as they are.
    // The validity test comes first and also covers a null group, so the dereference after it is
    // guarded.
    bool MaterialShaderParameter::SetMaterialSrgDeviceReadIndex(const MaterialShaderParameterDescriptor* descriptor, int, int readIndex)
    {
        const VQ::RHI::ShaderInputConstantIndex constant = descriptor ? MirroredConstant(*descriptor) : VQ::RHI::ShaderInputConstantIndex();
        return constant.IsValid() && m_materialSrg->SetConstant(constant, readIndex);
    }

    // Looks up by the same type and instance ids that registration used, so the index has to come
    // from a sampler registered by this object. Without a handler the result is a
    // default-constructed state.
    VQ::RHI::SamplerState MaterialShaderParameter::GetSharedSamplerState(uint32_t samplerIndex) const
    {
        IMaterialInstanceHandler* handler = VQ::Interface<IMaterialInstanceHandler>::Get();
        return handler ? handler->GetRegisteredTextureSampler(m_materialTypeId, m_materialInstanceId, samplerIndex) : VQ::RHI::SamplerState();
    }

    // Devices without a buffer are left out instead of being mapped to null. The memory stays
    // owned by this object, and a pointer goes stale when a later write grows its buffer.
    VQStd::unordered_map<int, const void*> MaterialShaderParameter::GetStructuredBufferData() const
    {
        VQStd::unordered_map<int, const void*> result;
        for (int device = 0; device < DeviceCount(); ++device)
        {
            const auto bytes = m_structuredBufferData.find(static_cast<uint32_t>(device));
            if (bytes != m_structuredBufferData.end())
            {
                result[device] = bytes->second.data();
            }
        }
        return result;
    }
} // namespace VQ::RPI
