#pragma once
// The shader parameter values of one material instance: the bytes of the
// structure its type's MaterialShaderParameterLayout describes, kept once per
// device of the renderer hardware interface. Every write goes into every
// device's bytes and, when the layout connects the member to an input of the
// material SRG, into that SRG too. The material system copies the bytes into
// its shared parameter buffer; images and samplers are stored as 32-bit
// bindless read indices (a sampler's index comes from the material system's
// shared sampler registry, whose entry is held while the member uses it).
//
// Writes answer false, and write nothing, for a null or out-of-range index.
// Failures of the layout or sizes are assertions; the operation goes on. No
// lock: the caller serialises writes to one object.

#include <Lumora/RPI.Reflect/Material/MaterialShaderParameterLayout.h>
#include <Lumora/RPI.Public/Shader/ShaderResourceGroup.h>

#include <Lumora/RHI.Reflect/SamplerState.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Math/Color.h>
#include <VqCore/Math/Matrix3x3.h>
#include <VqCore/Math/Matrix4x4.h>
#include <VqCore/Math/Vector2.h>
#include <VqCore/Math/Vector3.h>
#include <VqCore/Math/Vector4.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/smart_ptr/intrusive_ptr.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace VQ::RPI
{
    class Image;
    struct SharedSamplerState;

    class MaterialShaderParameter : public VQStd::intrusive_base
    {
    public:
        using Index = MaterialShaderParameterLayout::Index;

        //! Zeroed bytes of the layout's size for every device, then the two ids in "m_materialType" and
        //! "m_materialInstance". A missing or empty layout is asserted and leaves no bytes.
        MaterialShaderParameter(int materialTypeId, int materialInstanceId, const MaterialShaderParameterLayout* layout,
            VQ::Data::Instance<ShaderResourceGroup> materialSrg);

        bool SetParameter(const Index& index, bool value);
        bool SetParameter(const Index& index, int value);
        bool SetParameter(const Index& index, unsigned int value);
        bool SetParameter(const Index& index, float value);
        bool SetParameter(const Index& index, const VQ::Vector2& value);
        bool SetParameter(const Index& index, const VQ::Vector3& value);
        bool SetParameter(const Index& index, const VQ::Vector4& value);
        //! The result is the SRG constant write's when the member is mirrored (r, g, b only into a 12-byte constant).
        bool SetParameter(const Index& index, const VQ::Color& value);
        bool SetParameter(const Index& index, const VQ::Matrix3x3& value);
        bool SetParameter(const Index& index, const VQ::Matrix4x4& value);
        //! Each device's bindless read index of the image's view (0xFFFFFFFF for no image); an image input
        //! that no constant carries gets the image bound at array index 0.
        bool SetParameter(const Index& index, VQStd::intrusive_ptr<Image> image);
        //! The index of the state in the material system's sampler registry (0xFFFFFFFF without one).
        bool SetParameter(const Index& index, const VQ::RHI::SamplerState& samplerState);

        //! By member name; an absent name is asserted and answers false.
        template<class T>
        bool SetParameter(std::string_view name, const T& value);

        //! Copies at most the member's bytes to its offset, growing the device's bytes when they are short;
        //! a span of another size is asserted.
        void SetStructuredBufferData(const MaterialShaderParameterDescriptor* descriptor, std::span<const uint8_t> data, int deviceIndex);
        void SetStructuredBufferData(const MaterialShaderParameterDescriptor* descriptor, std::span<const uint8_t> data);
        //! The member's bytes on the device; empty for a null descriptor (asserted), a device without bytes
        //! or a member reaching past them.
        std::span<const uint8_t> GetRawBufferParameterData(const MaterialShaderParameterDescriptor* descriptor, uint32_t deviceIndex) const;
        //! Only the SRG constant the member is connected to; false when there is none. The bytes stay.
        bool SetMaterialSrgDeviceReadIndex(const MaterialShaderParameterDescriptor* descriptor, int deviceIndex, int readIndex);
        VQ::RHI::SamplerState GetSharedSamplerState(uint32_t samplerIndex) const;
        //! The first byte of every device's bytes.
        VQStd::unordered_map<int, const void*> GetStructuredBufferData() const;

        //! The SRG mirrored members are written into from now on; the material system moves materials that share
        //! the scene material SRG to the group a reload of its shader made.
        void SetMaterialSrg(VQ::Data::Instance<ShaderResourceGroup> materialSrg) { m_materialSrg = std::move(materialSrg); }

        //! The material system that made these parameters stopped: the ids it gave and the layout copy it kept for the
        //! type are gone. From then on the parameters name no member and register no sampler.
        void ForgetRegistration()
        {
            m_layout = nullptr;
            m_materialTypeId = -1;
            m_materialInstanceId = -1;
        }

        //! The layout the bytes follow, as given at construction (may be null).
        const MaterialShaderParameterLayout* GetLayout() const { return m_layout; }

    private:
        static int DeviceCount();
        //! The member's descriptor, or null for a null or out-of-range index.
        const MaterialShaderParameterDescriptor* Find(const Index& index) const;
        //! The constant index the member is mirrored into, or null when it is not.
        VQ::RHI::ShaderInputConstantIndex MirroredConstant(const MaterialShaderParameterDescriptor& descriptor) const;
        //! The bytes to every device, then the value into the member's SRG constant, if any.
        template<class T>
        bool WriteValue(const Index& index, const void* bytes, std::size_t byteCount, const T& srgValue);
        template<class Matrix>
        bool WriteMatrix(const Index& index, const Matrix& value, uint32_t rowCount);

        const MaterialShaderParameterLayout* m_layout = nullptr;
        VQStd::unordered_map<uint32_t, VQStd::vector<uint8_t>> m_structuredBufferData;
        VQ::Data::Instance<ShaderResourceGroup> m_materialSrg;
        int32_t m_materialTypeId = -1;
        int32_t m_materialInstanceId = -1;
        VQStd::unordered_map<Index, VQStd::shared_ptr<SharedSamplerState>> m_sharedSamplerStates;
    };

    template<class T>
    bool MaterialShaderParameter::SetParameter(std::string_view name, const T& value)
    {
        const Index index = m_layout ? m_layout->GetParameterIndex(name) : Index();
        if (!index.IsValid())
        {
            VQ_Assert(false, "Member index %s not found in MaterialShaderParameter", std::string(name).c_str());
            return false;
        }
        return SetParameter(index, value);
    }
} // namespace VQ::RPI
