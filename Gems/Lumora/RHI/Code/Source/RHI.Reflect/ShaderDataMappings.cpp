/*
 * Registers the name-and-value mapping types for shader data, and the container with one member
 * per value type, for serialization. ShaderDataMappings::Reflect registers the element types first
 * and then the container built from them. The element types share one registration helper, so
 * their registered form differs only in the type of the value. The code keeps no state of its own,
 * and a context of another kind leaves nothing registered.
 */
#include <Lumora/RHI.Reflect/ShaderDataMappings.h>

#include <VqCore/Serialization/SerializeContext.h>

namespace VQ::RHI
{
    namespace
    {
        // Works for a type that exposes m_name and m_value to this function; the value's own type
        // is deduced from the member pointer. A change to the field names or the version here
        // applies to the eight mapping types at once.
        template<class Mapping>
        void ReflectMapping(VQ::SerializeContext& serializeContext)
        {
            serializeContext.Class<Mapping>()->Version(0)->Field("Name", &Mapping::m_name)->Field("Value", &Mapping::m_value);
        }
    } // namespace

    // The cast is repeated in each mapping type, so its Reflect can also be called directly,
    // without going through ShaderDataMappings.
    void ShaderDataMappingColor::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            ReflectMapping<ShaderDataMappingColor>(*serializeContext);
        }
    }

    void ShaderDataMappingUint::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            ReflectMapping<ShaderDataMappingUint>(*serializeContext);
        }
    }

    void ShaderDataMappingFloat::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            ReflectMapping<ShaderDataMappingFloat>(*serializeContext);
        }
    }

    void ShaderDataMappingFloat2::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            ReflectMapping<ShaderDataMappingFloat2>(*serializeContext);
        }
    }

    void ShaderDataMappingFloat3::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            ReflectMapping<ShaderDataMappingFloat3>(*serializeContext);
        }
    }

    void ShaderDataMappingFloat4::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            ReflectMapping<ShaderDataMappingFloat4>(*serializeContext);
        }
    }

    void ShaderDataMappingMatrix3x3::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            ReflectMapping<ShaderDataMappingMatrix3x3>(*serializeContext);
        }
    }

    void ShaderDataMappingMatrix4x4::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            ReflectMapping<ShaderDataMappingMatrix4x4>(*serializeContext);
        }
    }

    void ShaderDataMappings::Reflect(VQ::ReflectContext* context)
    {
        auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context);
        // Leaving here also skips the element types, which would register nothing for such a
        // context anyway.
        if (!serializeContext)
        {
            return;
        }
        // The uncast context is passed on, since the element types take a ReflectContext and do
        // their own cast.
        ShaderDataMappingColor::Reflect(context);
        ShaderDataMappingUint::Reflect(context);
        ShaderDataMappingFloat::Reflect(context);
        ShaderDataMappingFloat2::Reflect(context);
        ShaderDataMappingFloat3::Reflect(context);
        ShaderDataMappingFloat4::Reflect(context);
        ShaderDataMappingMatrix3x3::Reflect(context);
        ShaderDataMappingMatrix4x4::Reflect(context);
        // A new value type needs both a call in the list above and a Field here.
        serializeContext->Class<ShaderDataMappings>()
            ->Version(0)
            ->Field("ColorMappings", &ShaderDataMappings::m_colorMappings)
            ->Field("UintMappings", &ShaderDataMappings::m_uintMappings)
            ->Field("FloatMappings", &ShaderDataMappings::m_floatMappings)
            ->Field("Float2Mappings", &ShaderDataMappings::m_float2Mappings)
            ->Field("Float3Mappings", &ShaderDataMappings::m_float3Mappings)
            ->Field("Float4Mappings", &ShaderDataMappings::m_float4Mappings)
            ->Field("Matrix3x3Mappings", &ShaderDataMappings::m_matrix3x3Mappings)
            ->Field("Matrix4x4Mappings", &ShaderDataMappings::m_matrix4x4Mappings);
    }
} // namespace VQ::RHI
