/*
 * Lays out the structure that carries material parameters to the shader, connects its members to
 * shader resource group inputs and writes it as shader source. Members are appended one behind the
 * other, with pads where the shader's matrix rows need them, and the name map and the descriptor
 * vector grow together so that an index is a position in the vector. FinalizeLayout belongs after
 * the last member, since it pads the size reached so far. ConnectParametersToSrg has to run before
 * IsPropertyTypeCompatibleWithSrg can give a useful answer, because that check reads the input
 * index stored in the descriptor.
 */
#include <Lumora/RPI.Reflect/Material/MaterialShaderParameterLayout.h>

#include <Lumora/RHI.Reflect/HandleReflect.h>
#include <Lumora/RHI.Reflect/NameIdReflectionMapReflect.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Serialization/StdGenericClassInfo.h>
#include <VqCore/Utils/WholeFile.h>

#include <algorithm>

namespace VQ::RPI
{
    namespace
    {
        // AddParameter puts no pad in front of a name that starts like this, which keeps a matrix
        // pad from asking for another pad before itself.
        constexpr std::string_view PadMatrixPrefix = "m_pad_matrix";

        // The end is computed in 64 bits, because the product of two 32-bit fields can pass 32
        // bits. Offset 16 with 3 elements of 12 bytes gives 52.
        uint64_t EndOf(const MaterialShaderParameterDescriptor& descriptor)
        {
            const auto& binding = descriptor.m_structuredBufferBinding;
            return binding.m_offset + uint64_t{ binding.m_elementSize } * binding.m_elementCount;
        }

        //! A member whose size is no multiple of 4 still ends before the next one starts.
        uint64_t RoundUpToWord(uint64_t end)
        {
            // Adds 3 and clears the two lowest bits: 13 becomes 16, and 16 stays 16.
            return (end + 3) & ~uint64_t{ 3 };
        }
    } // namespace

    void MaterialShaderParameterLayout::Reflect(VQ::ReflectContext* context)
    {
        // The types used by the fields are registered ahead of the classes that contain them:
        // index and name map here, then the binding and the input variant, then the descriptor and
        // the layout.
        Index::Reflect(context);
        VQ::RHI::NameIdReflectionMap<Index>::Reflect(context);
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            using Descriptor = MaterialShaderParameterDescriptor;
            serialize->Class<Descriptor::BufferBinding>()
                ->Version(1)
                ->Field("m_elementSize", &Descriptor::BufferBinding::m_elementSize)
                ->Field("m_elementCount", &Descriptor::BufferBinding::m_elementCount)
                ->Field("m_offset", &Descriptor::BufferBinding::m_offset);
            VQ::SerializeGenericTypeInfo<Descriptor::SrgInputIndex>::GetGenericInfo()->Reflect(serialize);
            serialize->Class<Descriptor>()
                ->Version(0)
                ->Field("m_name", &Descriptor::m_name)
                ->Field("m_typeName", &Descriptor::m_typeName)
                ->Field("m_structuredBufferBinding", &Descriptor::m_structuredBufferBinding)
                ->Field("m_srgInputIndex", &Descriptor::m_srgInputIndex)
                ->Field("m_isBindlessReadIndex", &Descriptor::m_isBindlessReadIndex)
                ->Field("m_isPseudoparam", &Descriptor::m_isPseudoparam);
            serialize->Class<MaterialShaderParameterNameIndex>()
                ->Version(0)
                ->Field("m_name", &MaterialShaderParameterNameIndex::m_name)
                ->Field("m_index", &MaterialShaderParameterNameIndex::m_index);
            serialize->Class<MaterialShaderParameterLayout>()
                ->Version(0)
                ->Field("m_names", &MaterialShaderParameterLayout::m_names)
                ->Field("m_descriptors", &MaterialShaderParameterLayout::m_descriptors);
        }
    }

    // Returns the index of the new member, the index of the member that already has this name, or
    // an invalid index if the member does not fit. A refused member leaves the layout as it was.
    // The order is fixed: check the space, add the pad, look the name up, append.
    MaterialShaderParameterLayout::Index MaterialShaderParameterLayout::AddParameter(std::string_view name, std::string_view typeName,
        std::size_t elementSize, bool isBindlessReadIndex, bool isPseudoparam, std::size_t elementCount, bool warnOnRedefinition)
    {
        // A float3x3 takes three rows of 12 bytes where the shader reads 16-byte rows: the next member of
        // another type must start past a pad. A member found again is no next member and adds none.
        const VQ::Name parameterName(name);
        // With a float3x3 at byte 0 that ends at 36, a float added next gets a pad from 36 to 52
        // and starts at 52 itself. Several float3x3 in a row get no pad between them, only one
        // before the next member of another type.
        const bool padFirst = !m_descriptors.empty() && m_descriptors.back().m_typeName == "float3x3" && typeName != "float3x3" &&
            name.substr(0, PadMatrixPrefix.size()) != PadMatrixPrefix && !m_names.Find(parameterName).IsValid();

        // Offsets are 32-bit: a member that would end past them wrapped round onto the members before it. It is
        // refused before its pad is added, which would otherwise stay behind the matrix without a member.
        if (!m_names.Find(parameterName).IsValid())
        {
            const uint64_t start = getStructuredBufferOffset() + (padFirst ? uint64_t{ Internal::MaterialParameterType<VQ::Vector4>::Size } : 0);
            // The first two tests keep size and count within 32 bits, so their product cannot wrap
            // in 64 bits and the casts further down lose nothing. From a start of 4294967280, 12
            // bytes end at 4294967292 and are accepted, while 16 bytes end at 4294967296 and are
            // refused.
            if (elementSize > UINT32_MAX || elementCount > UINT32_MAX || RoundUpToWord(start + uint64_t{ elementSize } * elementCount) > UINT32_MAX)
            {
                VQ_Error("MaterialParameterBuffer", false,
                    "Parameter %s of %zu element(s) of %zu bytes does not fit after byte %llu of the structure.", VQStd::string(name).c_str(),
                    elementCount, elementSize, static_cast<unsigned long long>(start));
                return Index();
            }
        }

        if (padFirst)
        {
            // A member may bear a pad's name (a connection or a functor parameter called so, or a pad of a stored
            // layout, whose count starts again at 0): found instead of added, the pad would be missing.
            VQStd::string padName;
            // The count moves on with each try, so a taken name is skipped and the next pad starts
            // its search behind the name used here.
            do
            {
                padName = VQStd::string::format("m_pad_matrix_%d", static_cast<int>(m_padMatrixCount++));
            } while (m_names.Find(VQ::Name(std::string_view(padName))).IsValid());
            // The pad is in place before the member's offset and index are taken below, so both
            // already account for it.
            AddMaterialParameter<VQ::Vector4>(padName, true, 1);
        }

        const Index existing = m_names.Find(parameterName);
        if (existing.IsValid())
        {
            const MaterialShaderParameterDescriptor& descriptor = m_descriptors[existing.GetIndex()];
            const VQStd::string text(name);
            // The first definition stands: count and type are compared with it, but the stored
            // descriptor is not changed and its index is returned. The element size is not
            // compared.
            VQ_Assert(descriptor.m_structuredBufferBinding.m_elementCount == elementCount,
                "MaterialParameterBuffer: Redefinition of Buffer entry %s with element count (%d -> %d)", text.c_str(),
                static_cast<int>(descriptor.m_structuredBufferBinding.m_elementCount), static_cast<int>(elementCount));
            VQ_Assert(descriptor.m_typeName == typeName, "MaterialParameterBuffer: Redefinition of Buffer entry %s with new type: %s -> %s",
                text.c_str(), descriptor.m_typeName.c_str(), VQStd::string(typeName).c_str());
            if (warnOnRedefinition)
            {
                VQ_Warning("MaterialParameterBuffer", false, "Parameter %s with type %s is defined more than once.", text.c_str(),
                    descriptor.m_typeName.c_str());
            }
            return existing;
        }

        // Before the insertion the number of names equals the number of descriptors, so it is the
        // position push_back will give the new one. Adding to one container without the other
        // would make every later index name the wrong member.
        const Index index(m_names.Size());
        m_names.Insert(parameterName, index);
        MaterialShaderParameterDescriptor descriptor;
        descriptor.m_name = VQStd::string(name);
        descriptor.m_typeName = VQStd::string(typeName);
        // The offset is derived from the last descriptor, so it must be read before the new one is
        // pushed. A float3 added after a single float at byte 0 gets offset 4, and the member
        // after it starts at 16.
        descriptor.m_structuredBufferBinding = { static_cast<uint32_t>(elementSize), static_cast<uint32_t>(elementCount),
            getStructuredBufferOffset() };
        descriptor.m_isBindlessReadIndex = isBindlessReadIndex;
        descriptor.m_isPseudoparam = isPseudoparam;
        m_descriptors.push_back(std::move(descriptor));
        return index;
    }

    MaterialShaderParameterLayout::Index MaterialShaderParameterLayout::AddTypedMaterialParameter(
        std::string_view name, std::string_view typeName, std::size_t elementSize, bool isPseudoparam, std::size_t elementCount)
    {
        // Members added by type name are never marked as bindless read indices, and adding one a
        // second time gives a warning.
        return AddParameter(name, typeName, elementSize, false, isPseudoparam, elementCount, true);
    }

    // For the type names listed here the size comes from the matching C++ type and typeSize is
    // ignored. Any other name is taken as it stands, with typeSize as the size of its single
    // element.
    MaterialShaderParameterLayout::Index MaterialShaderParameterLayout::AddParameterFromFunctor(
        const VQStd::string& name, const VQStd::string& typeName, std::size_t typeSize)
    {
        if (typeName == "float")
        {
            return AddMaterialParameter<float>(name);
        }
        if (typeName == "int")
        {
            return AddMaterialParameter<int>(name);
        }
        if (typeName == "uint")
        {
            return AddMaterialParameter<unsigned int>(name);
        }
        if (typeName == "float2")
        {
            return AddMaterialParameter<VQ::Vector2>(name);
        }
        if (typeName == "float3")
        {
            return AddMaterialParameter<VQ::Vector3>(name);
        }
        if (typeName == "float4")
        {
            return AddMaterialParameter<VQ::Vector4>(name);
        }
        if (typeName == "float3x3")
        {
            return AddMaterialParameter<VQ::Matrix3x3>(name);
        }
        if (typeName == "float3x4")
        {
            return AddMaterialParameter<VQ::Matrix3x4>(name);
        }
        if (typeName == "float4x4")
        {
            return AddMaterialParameter<VQ::Matrix4x4>(name);
        }
        // A member of size 0 would take up no bytes, and the next member would start at the same
        // offset.
        VQ_Assert(typeSize != 0, "CreateMaterialShaderParameterLayout: Type %s of Material-Functor shader parameter %s is unknown and needs a valid size.",
            typeName.c_str(), name.c_str());
        return AddTypedMaterialParameter(name, typeName, typeSize, false, 1);
    }

    // The property's name becomes the member's name, and its data type picks the C++ type that
    // sets the member's size and shader type.
    MaterialShaderParameterLayout::Index MaterialShaderParameterLayout::AddParameterFromPropertyConnection(
        const VQ::Name& propertyName, MaterialPropertyDataType dataType)
    {
        const std::string_view name = propertyName.GetStringView();
        switch (dataType)
        {
        case MaterialPropertyDataType::Bool:
            return AddMaterialParameter<bool>(name);
        case MaterialPropertyDataType::Int:
        // An enum is stored by its number, so it shares the int member.
        case MaterialPropertyDataType::Enum:
            return AddMaterialParameter<int>(name);
        case MaterialPropertyDataType::UInt:
            return AddMaterialParameter<unsigned int>(name);
        case MaterialPropertyDataType::Float:
            return AddMaterialParameter<float>(name);
        case MaterialPropertyDataType::Vector2:
            return AddMaterialParameter<VQ::Vector2>(name);
        case MaterialPropertyDataType::Vector3:
            return AddMaterialParameter<VQ::Vector3>(name);
        case MaterialPropertyDataType::Vector4:
            return AddMaterialParameter<VQ::Vector4>(name);
        case MaterialPropertyDataType::Color:
            return AddMaterialParameter<VQ::Color>(name);
        case MaterialPropertyDataType::Image:
            return AddMaterialParameter<VQ::Data::Asset<Image>>(name);
        case MaterialPropertyDataType::SamplerState:
            return AddMaterialParameter<VQ::RHI::SamplerState>(name);
        default:
            VQ_Error("MaterialShaderParameterLayout", false,
                "Material property '%s': Properties of this type cannot be mapped to a Shader Parameter input.", propertyName.GetCStr());
            // The invalid index tells the caller that no member was added for this property.
            return Index();
        }
    }

    // Fills the structure up to a multiple of 16 bytes. Members added later would land behind the
    // padding and could leave the size uneven again.
    void MaterialShaderParameterLayout::FinalizeLayout()
    {
        if (m_descriptors.empty())
        {
            return;
        }
        // Counts the missing 4-byte words; the division is exact because the offset is a multiple
        // of 4. An end at 20 gives (16 - 4) / 4 = 3, and a float3 fills up to 32. An end at 32
        // gives 4, which the switch leaves alone. If the last member is a float3x3, a 16-byte
        // matrix pad goes in before this one and does not change the remainder.
        const uint32_t remaining = (16 - (getStructuredBufferOffset() % 16)) / 4;
        // As the matrix pads: a member called so would be found instead, and the structure would stay unpadded.
        VQStd::string padName = "m_finalPadding";
        for (int suffix = 1; m_names.Find(VQ::Name(std::string_view(padName))).IsValid(); ++suffix)
        {
            padName = VQStd::string::format("m_finalPadding_%d", suffix);
        }
        switch (remaining)
        {
        case 3:
            AddMaterialParameter<VQ::Vector3>(padName, true);
            break;
        case 2:
            AddMaterialParameter<VQ::Vector2>(padName, true);
            break;
        case 1:
            AddMaterialParameter<float>(padName, true);
            break;
        default:
            break;
        }
    }

    void MaterialShaderParameterLayout::Reset()
    {
        m_names.Clear();
        m_descriptors.clear();
        // Counting from 0 again gives the pads the same names when the same members are added once
        // more.
        m_padMatrixCount = 0;
    }

    // Returns how many members found an input. Pads are looked up like the others, so the result
    // can be lower than the number of descriptors even if each real parameter is connected. A null
    // layout disconnects them all and gives 0.
    uint32_t MaterialShaderParameterLayout::ConnectParametersToSrg(const VQ::RHI::ShaderResourceGroupLayout* srgLayout)
    {
        uint32_t connected = 0;
        for (MaterialShaderParameterDescriptor& descriptor : m_descriptors)
        {
            connected += ConnectParameterToSrg(descriptor, srgLayout) ? 1 : 0;
        }
        return connected;
    }

    bool MaterialShaderParameterLayout::ConnectParameterToSrg(
        MaterialShaderParameterDescriptor& descriptor, const VQ::RHI::ShaderResourceGroupLayout* srgLayout)
    {
        // An index found in an SRG before this one would name another input of this one, or none: a member this
        // SRG does not carry is connected to nothing.
        descriptor.m_srgInputIndex = std::monostate{};
        if (!srgLayout)
        {
            return false;
        }
        // The member is first looked for inside the m_params structure and then as an input of its
        // own. A member m_color is tried as m_params.m_color, as a constant and then as an image,
        // before plain m_color is tried the same way. The first match wins.
        for (const VQStd::string& inputName : { "m_params." + descriptor.m_name, descriptor.m_name })
        {
            const VQ::Name name{ std::string_view(inputName) };
            if (const auto constant = srgLayout->FindShaderInputConstantIndex(name); constant.IsValid())
            {
                descriptor.m_srgInputIndex = constant;
                return true;
            }
            if (const auto image = srgLayout->FindShaderInputImageIndex(name); image.IsValid())
            {
                descriptor.m_srgInputIndex = image;
                return true;
            }
        }
        return false;
    }

    // Compares the property with the type name the member has in the structure. Whether the member
    // is connected to an SRG is a separate question, answered by IsPropertyTypeCompatibleWithSrg.
    bool MaterialShaderParameterLayout::IsPropertyTypeCompatibleWithShaderParameter(
        const MaterialShaderParameterDescriptor& descriptor, MaterialPropertyDataType dataType)
    {
        const VQStd::string& type = descriptor.m_typeName;
        switch (dataType)
        {
        case MaterialPropertyDataType::Bool:
            return type == "bool";
        case MaterialPropertyDataType::Int:
        case MaterialPropertyDataType::UInt:
        case MaterialPropertyDataType::Enum:
            // Signedness is not told apart: an int, uint or enum property may feed either kind of
            // member.
            return type == "int" || type == "uint";
        case MaterialPropertyDataType::Float:
            return type == "float";
        case MaterialPropertyDataType::Vector2:
            return type == "float2";
        case MaterialPropertyDataType::Vector3:
            return type == "float3";
        case MaterialPropertyDataType::Vector4:
        case MaterialPropertyDataType::Color:
            return type == "float4";
        case MaterialPropertyDataType::Image:
            // The structure holds no image or sampler objects but integers for them: an int for an
            // image and a uint for a sampler state.
            return type == "int";
        case MaterialPropertyDataType::SamplerState:
            return type == "uint";
        default:
            return false;
        }
    }

    bool MaterialShaderParameterLayout::IsPropertyTypeCompatibleWithSrg(
        const MaterialShaderParameterDescriptor& descriptor, MaterialPropertyDataType dataType)
    {
        // At most one of the two pointers is set. A member that was never connected, or not found,
        // holds monostate; both are then null and every data type is refused.
        const auto* constant = std::get_if<VQ::RHI::ShaderInputConstantIndex>(&descriptor.m_srgInputIndex);
        const auto* image = std::get_if<VQ::RHI::ShaderInputImageIndex>(&descriptor.m_srgInputIndex);
        switch (dataType)
        {
        case MaterialPropertyDataType::Invalid:
            return false;
        case MaterialPropertyDataType::Image:
            // An image can go to an image input directly, or to a constant if the member is marked
            // as a bindless read index. A plain constant is not enough.
            return (image && image->IsValid()) || (constant && descriptor.m_isBindlessReadIndex && constant->IsValid());
        default:
            // Only the presence of a constant is checked here, not its type.
            return constant && constant->IsValid();
        }
    }

    MaterialShaderParameterLayout::Index MaterialShaderParameterLayout::GetParameterIndex(std::string_view name) const
    {
        // A stored layout is read back as it was written: a position past its members, or at another member, would
        // have a value written outside the parameter data or over another member's bytes.
        const Index index = m_names.Find(VQ::Name(name));
        const MaterialShaderParameterDescriptor* descriptor = GetDescriptor(index);
        return descriptor && descriptor->m_name == name ? index : Index();
    }

    // The pointer leads into the descriptor vector, so adding a member or calling Reset may leave
    // it dangling. Null is returned for an invalid index and for one past the last member.
    MaterialShaderParameterDescriptor* MaterialShaderParameterLayout::GetDescriptor(Index index)
    {
        return index.IsValid() && index.GetIndex() < m_descriptors.size() ? &m_descriptors[index.GetIndex()] : nullptr;
    }

    const MaterialShaderParameterDescriptor* MaterialShaderParameterLayout::GetDescriptor(Index index) const
    {
        return index.IsValid() && index.GetIndex() < m_descriptors.size() ? &m_descriptors[index.GetIndex()] : nullptr;
    }

    // Gives the offset the next member would get, which is also the size so far. The last
    // descriptor is enough because members are appended in offset order: one of 1 byte at offset 8
    // ends at 9 and yields 12. The upper limit is 4294967292, itself a multiple of 4, so the cast
    // cannot wrap and the result stays aligned.
    uint32_t MaterialShaderParameterLayout::getStructuredBufferOffset() const
    {
        // Members are refused when this would pass 32 bits; a stored layout read from a product may still hold such.
        return m_descriptors.empty() ? 0 : static_cast<uint32_t>(std::min<uint64_t>(RoundUpToWord(EndOf(m_descriptors.back())), UINT32_MAX & ~3u));
    }

    // Members are written in descriptor order, pads included, so that the shader's structure
    // follows the same sequence as the offsets computed here.
    bool MaterialShaderParameterLayout::WriteMaterialParameterStructureVqsli(const VQ::IO::Path& path) const
    {
        std::size_t typeWidth = 0;
        for (const MaterialShaderParameterDescriptor& descriptor : m_descriptors)
        {
            typeWidth = std::max(typeWidth, descriptor.m_typeName.size());
        }
        VQStd::string text = "// This code was generated from the MaterialShaderParameterLayout. Do not modify.\n#pragma once\n\n"
                             "struct MaterialParameters {\n";
        for (const MaterialShaderParameterDescriptor& descriptor : m_descriptors)
        {
            // Lines the member names up in one column: with float3x3 as the longest type, an int
            // is followed by 8 + 1 - 3 = 6 spaces and float3x3 by one.
            const VQStd::string gap(typeWidth + 1 - descriptor.m_typeName.size(), ' ');
            const uint32_t count = descriptor.m_structuredBufferBinding.m_elementCount;
            // Array brackets are written from two elements on; a single element becomes a plain
            // member.
            text += count >= 2
                ? VQStd::string::format("    %s%s%s[%u];\n", descriptor.m_typeName.c_str(), gap.c_str(), descriptor.m_name.c_str(), count)
                : VQStd::string::format("    %s%s%s;\n", descriptor.m_typeName.c_str(), gap.c_str(), descriptor.m_name.c_str());
        }
        text += "}; \n\n";
        if (!VQ::Utils::WriteFile(text, path))
        {
            VQ_Assert(false, "Error writing MaterialParameterStruct to file %s", path.c_str());
            // The result reports the failure as well, so a caller does not depend on the assert to
            // notice it.
            return false;
        }
        return true;
    }

    // Changes the name that ValidateOrFindIndex looks up, so it has to run before the index is
    // found. Without a context for SRG inputs the name stays as it is.
    void MaterialShaderParameterNameIndex::ContextualizeName(const MaterialNameContext* nameContext)
    {
        if (nameContext && nameContext->HasContextForSrgInputs())
        {
            nameContext->ContextualizeSrgInput(m_name);
        }
    }

    bool MaterialShaderParameterNameIndex::ValidateOrFindIndex(const MaterialShaderParameterLayout* layout)
    {
        // An index once found is kept without consulting the layout again, so it is meaningful
        // only for the layout it was found in.
        if (m_index.IsValid())
        {
            return true;
        }
        // A null layout or an unknown name leaves the index invalid, and a later call searches
        // again.
        m_index = layout ? layout->GetParameterIndex(m_name.GetStringView()) : MaterialShaderParameterLayout::Index();
        return m_index.IsValid();
    }
} // namespace VQ::RPI
