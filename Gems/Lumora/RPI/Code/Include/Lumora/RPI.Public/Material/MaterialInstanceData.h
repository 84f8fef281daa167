#pragma once
// A material's registration with the material system: its type and instance
// ids (-1 while unregistered), whether its type shares the scene material SRG,
// and the SRG and shader parameter values it writes into (both may be null:
// a type without a material SRG layout, or an SRG that could not be made).

#include <Lumora/RPI.Public/Material/MaterialShaderParameter.h>
#include <Lumora/RPI.Public/Shader/ShaderResourceGroup.h>

#include <LumoraCore/Instance/InstanceData.h>

#include <VqCore/std/smart_ptr/intrusive_ptr.h>

#include <cstdint>

namespace VQ::RPI
{
    struct MaterialInstanceData
    {
        int32_t m_materialTypeId = -1;
        int32_t m_materialInstanceId = -1;
        bool m_usesSceneMaterialSrg = false;
        Data::Instance<ShaderResourceGroup> m_shaderResourceGroup;
        VQStd::intrusive_ptr<MaterialShaderParameter> m_materialShaderParameter;
    };
} // namespace VQ::RPI
