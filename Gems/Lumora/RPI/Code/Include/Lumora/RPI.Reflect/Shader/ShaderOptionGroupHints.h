#pragma once
// Two baking hints stored with a shader source: whether the variants that
// precede a listed one are baked too, and whether an empty option set bakes
// as the defaults.

#include <VqCore/RTTI/TypeInfo.h>

namespace VQ
{
    class ReflectContext;
} // namespace VQ

namespace VQ::RPI
{
    struct ShaderOptionGroupHints
    {
        VQ_TYPE_INFO(ShaderOptionGroupHints, "{09FB2541-DD10-46B9-AAF0-FF8EE8B59FEB}")

        static void Reflect(VQ::ReflectContext* context);

        bool m_bakePrecedingVariants = false;
        bool m_bakeEmptyAsDefault = false;
    };
} // namespace VQ::RPI
