#pragma once
// One property of a material type: its full name, its data type, the
// enumerator names of an Enum property (an enumerator's value is its
// position), and the outputs it drives, in the order they were connected.
// The material type asset creator fills the fields directly; afterwards the
// descriptor is read-only. The data type decides which value types a
// property holds: in assets (GetAssetDataTypeId) and in sources
// (GetStorageDataTypeId, where Image and Enum properties are text).

#include <Lumora/RHI.Reflect/Handle.h>

#include <VqCore/Math/Uuid.h>
#include <VqCore/Name/Name.h>
#include <VqCore/RTTI/TypeInfo.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <cstdint>

namespace VQ
{
    class ReflectContext;
}

namespace VQ::RPI
{
    struct MaterialPropertyIndexType
    {
        VQ_TYPE_INFO(MaterialPropertyIndexType, "{A9F923BE-4B7E-4377-B942-779978920907}");
    };
    //! A position in a material type's properties layout; null when all bits are set.
    using MaterialPropertyIndex = VQ::RHI::Handle<uint32_t, MaterialPropertyIndexType>;

    enum class MaterialPropertyDataType : uint32_t
    {
        Invalid,
        Bool,
        Int,
        UInt,
        Float,
        Vector2,
        Vector3,
        Vector4,
        Color,
        Image,
        Enum,
        SamplerState,
        Count
    };

    enum class MaterialPropertyOutputType : int32_t
    {
        ShaderInput,
        ShaderOption,
        ShaderEnabled,
        InternalProperty,
        Count
    };

    //! The name of the type; "<Unknown>", with an assertion, outside the enumeration.
    const char* ToString(MaterialPropertyDataType dataType);
    const char* ToString(MaterialPropertyOutputType outputType);

    //! The data type name of a material property value type ("Bool" ... "SamplerState"; the image
    //! instance is "Image"), or "<Unkonwn type {id}>".
    VQStd::string GetMaterialPropertyDataTypeString(const VQ::Uuid& typeId);

    //! One output connection of a property.
    struct MaterialPropertyOutputId
    {
        VQ_TYPE_INFO(MaterialPropertyOutputId, "{98AAD47F-3603-4CE3-B218-FB920B74027D}");
        static void Reflect(VQ::ReflectContext* context);

        MaterialPropertyOutputType m_type = MaterialPropertyOutputType::Count;
        //! Empty for the material type's own shaders.
        VQ::Name m_materialPipelineName;
        //! The shader's index in its collection, for shader options and enable flags.
        VQ::RHI::Handle<> m_containerIndex;
        //! The shader option's or the internal property's index.
        VQ::RHI::Handle<> m_itemIndex;
        //! For shader inputs.
        VQ::Name m_shaderInputName;
    };

    class MaterialPropertyDescriptor
    {
    public:
        VQ_TYPE_INFO(MaterialPropertyDescriptor, "{FC440E30-297E-4827-A28E-ED35AF1719AF}");
        //! Also reflects the two enumerations and MaterialPropertyIndex.
        static void Reflect(VQ::ReflectContext* context);

        MaterialPropertyDataType GetDataType() const { return m_dataType; }
        const VQ::Name& GetName() const { return m_name; }
        const VQStd::vector<MaterialPropertyOutputId>& GetOutputConnections() const { return m_outputConnections; }

        //! The null id, with an error, for Invalid and values outside the enumeration.
        VQ::Uuid GetAssetDataTypeId() const;
        VQ::Uuid GetStorageDataTypeId() const;

        //! The position of the first enumerator of that name, or 4294967295.
        uint32_t GetEnumValue(const VQ::Name& enumName) const;
        //! The enumerator at that position, or the empty name.
        const VQ::Name& GetEnumName(uint32_t enumValue) const;

        // Set by the material type asset creator.
        MaterialPropertyDataType m_dataType = MaterialPropertyDataType::Invalid;
        VQStd::vector<VQ::Name> m_enumNames;
        VQ::Name m_name;
        VQStd::vector<MaterialPropertyOutputId> m_outputConnections;
    };

    //! True when a value of `typeId` may be stored in the property; otherwise the callback gets the reason.
    bool ValidateMaterialPropertyDataType(
        const VQ::Uuid& typeId, const MaterialPropertyDescriptor* descriptor, const VQStd::function<void(const char*)>& onError);

    inline VQ::Uuid GetZenoTypeId(VQ::Adl, VQStd::type_identity<MaterialPropertyDataType>)
    {
        return VQ::Uuid::CreateString("{3D903D5C-C6AA-452E-A2F8-8948D30833FF}");
    }
    inline VQ::TypeNameString GetZenoTypeName(VQ::Adl, VQStd::type_identity<MaterialPropertyDataType>)
    {
        return VQ::TypeNameString("RPI::MaterialPropertyDataType");
    }
    inline VQ::Uuid GetZenoTypeId(VQ::Adl, VQStd::type_identity<MaterialPropertyOutputType>)
    {
        return VQ::Uuid::CreateString("{42A6E5E8-0FE6-4D7B-884A-1F478E4ADD97}");
    }
    inline VQ::TypeNameString GetZenoTypeName(VQ::Adl, VQStd::type_identity<MaterialPropertyOutputType>)
    {
        return VQ::TypeNameString("RPI::MaterialPropertyOutputType");
    }
} // namespace VQ::RPI
