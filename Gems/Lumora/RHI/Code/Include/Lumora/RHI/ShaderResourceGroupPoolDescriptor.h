#pragma once
// How a pool of shader resource groups is made, on one device or many: the
// layout all its groups share and their usage, which only the back end reads.
// Copies share the layout.

#include <Lumora/RHI/Ptr.h>

#include <Lumora/RHI.Reflect/ResourcePoolDescriptor.h>
#include <Lumora/RHI.Reflect/ShaderResourceGroupLayout.h>

namespace VQ::RHI
{
    enum class ShaderResourceGroupUsage : uint32_t
    {
        Persistent = 0,
        Transient
    };
    //! Stored as its number.
    VQ_RHI_ENUM_WITHOUT_TYPE_ID(ShaderResourceGroupUsage, "ShaderResourceGroupUsage")

    struct ShaderResourceGroupPoolDescriptor : ResourcePoolDescriptor
    {
        VQ_RTTI(ShaderResourceGroupPoolDescriptor, "{7074E7D1-B98D-48C7-8622-D6635CAEFBB4}", ResourcePoolDescriptor)
        //! With the serialize context only; the layout is not stored.
        static void Reflect(VQ::ReflectContext* context);

        Ptr<ShaderResourceGroupLayout> m_layout;
        ShaderResourceGroupUsage m_usage = ShaderResourceGroupUsage::Persistent;
    };
} // namespace VQ::RHI
