/*
 * Pairs a name with a value of one fixed type and gathers such pairs in a separate list for each
 * type. The list a pair sits in tells its value's type, so the records need no type tag and no
 * union. The container checks nothing across its lists: a name may occur twice in one list or in
 * several. Supporting a further value type takes a record with a type id of its own, a list for
 * it, and reflection of both.
 */
#pragma once
// Named values, one list per value type, that a shader resource group applies
// to its constants by name. Pure data.

#include <Lumora/RHI.Reflect/Base.h>

#include <VqCore/Math/Color.h>
#include <VqCore/Math/Matrix3x3.h>
#include <VqCore/Math/Matrix4x4.h>
#include <VqCore/Math/Vector2.h>
#include <VqCore/Math/Vector3.h>
#include <VqCore/Math/Vector4.h>
#include <VqCore/Name/Name.h>
#include <VqCore/std/containers.h>

namespace VQ::RHI
{
    // Kept apart from the four-component vector record, so a colour and a plain vector stay
    // different types and cannot land in each other's list.
    struct ShaderDataMappingColor
    {
        VQ_TYPE_INFO(ShaderDataMappingColor, "{C71FE47C-FD3E-4032-A842-99D9BF86CE19}")
        static void Reflect(VQ::ReflectContext* context);

        VQ::Name m_name;
        VQ::Color m_value{};
    };

    // Integers and floats are not interchangeable for a shader that reads a constant's bits: 3 is
    // 0x00000003 as a uint32_t but 0x40400000 as a float.
    struct ShaderDataMappingUint
    {
        VQ_TYPE_INFO(ShaderDataMappingUint, "{1ECEAEF0-AA15-4836-8A48-402CC66E7651}")
        static void Reflect(VQ::ReflectContext* context);

        VQ::Name m_name;
        // The braces set the number to zero; without them a default-constructed record would hold
        // an indeterminate value.
        uint32_t m_value{};
    };

    struct ShaderDataMappingFloat
    {
        VQ_TYPE_INFO(ShaderDataMappingFloat, "{AE684716-7F84-4DBC-B21F-82664E88F1AD}")
        static void Reflect(VQ::ReflectContext* context);

        VQ::Name m_name;
        float m_value{};
    };

    struct ShaderDataMappingFloat2
    {
        VQ_TYPE_INFO(ShaderDataMappingFloat2, "{A8D3B3CC-B00E-44FE-9038-0C9CEE0F606E}")
        static void Reflect(VQ::ReflectContext* context);

        VQ::Name m_name;
        VQ::Vector2 m_value{};
    };

    struct ShaderDataMappingFloat3
    {
        VQ_TYPE_INFO(ShaderDataMappingFloat3, "{E23F423D-7200-49CB-8048-9C3D7FCC3AAD}")
        static void Reflect(VQ::ReflectContext* context);

        VQ::Name m_name;
        VQ::Vector3 m_value{};
    };

    struct ShaderDataMappingFloat4
    {
        VQ_TYPE_INFO(ShaderDataMappingFloat4, "{16FEB44A-FE90-4406-923A-3A5E1C849E97}")
        static void Reflect(VQ::ReflectContext* context);

        VQ::Name m_name;
        VQ::Vector4 m_value{};
    };

    struct ShaderDataMappingMatrix3x3
    {
        VQ_TYPE_INFO(ShaderDataMappingMatrix3x3, "{86EA4178-F8CA-4AF3-8D6E-F91A1875608D}")
        static void Reflect(VQ::ReflectContext* context);

        VQ::Name m_name;
        VQ::Matrix3x3 m_value{};
    };

    struct ShaderDataMappingMatrix4x4
    {
        VQ_TYPE_INFO(ShaderDataMappingMatrix4x4, "{7DBD1EFA-CA1B-4950-B9CB-C36426C30535}")
        static void Reflect(VQ::ReflectContext* context);

        VQ::Name m_name;
        VQ::Matrix4x4 m_value{};
    };

    // A default-constructed object has eight empty lists and so carries no values.
    struct ShaderDataMappings
    {
        VQ_TYPE_INFO(ShaderDataMappings, "{0C522693-ED7D-4E46-8C8F-1171994D9EEF}")
        //! The eight record types first, in list order.
        static void Reflect(VQ::ReflectContext* context);

        VQStd::vector<ShaderDataMappingColor> m_colorMappings;
        VQStd::vector<ShaderDataMappingUint> m_uintMappings;
        VQStd::vector<ShaderDataMappingFloat> m_floatMappings;
        VQStd::vector<ShaderDataMappingFloat2> m_float2Mappings;
        VQStd::vector<ShaderDataMappingFloat3> m_float3Mappings;
        VQStd::vector<ShaderDataMappingFloat4> m_float4Mappings;
        VQStd::vector<ShaderDataMappingMatrix3x3> m_matrix3x3Mappings;
        VQStd::vector<ShaderDataMappingMatrix4x4> m_matrix4x4Mappings;
    };
} // namespace VQ::RHI
