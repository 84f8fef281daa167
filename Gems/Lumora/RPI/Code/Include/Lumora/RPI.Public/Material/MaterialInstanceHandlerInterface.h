#pragma once
// The material system's face to the materials it serves, registered once per
// process through VQ::Interface. Materials register and release themselves
// through it; a material's shader parameter values register the sampler
// states they write. The handler may be absent (no renderer pipeline): callers
// then go on without ids, buffers or shared samplers.

#include <Lumora/RHI.Reflect/SamplerState.h>

#include <LumoraCore/Instance/InstanceData.h>

#include <VqCore/Interface/Interface.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/containers.h>

#include <cstdint>

namespace VQ::RPI
{
    class Image;
    class Material;
    struct MaterialInstanceData;
    struct SharedSamplerState;

    class IMaterialInstanceHandler
    {
    public:
        VQ_RTTI(IMaterialInstanceHandler, "{2A5C9E1B-7D43-4F8A-B6E0-93C1D54A7F28}");

        virtual ~IMaterialInstanceHandler() = default;

        //! The material's ids, its SRG and its shader parameter values.
        virtual MaterialInstanceData RegisterMaterialInstance(VQ::Data::Instance<Material> material) = 0;
        //! Gives back what registration handed out.
        virtual void ReleaseMaterialInstance(const MaterialInstanceData& materialInstance) = 0;
        virtual int32_t RegisterMaterialTexture(int32_t materialTypeId, int32_t materialInstanceId, VQ::Data::Instance<Image> image) = 0;
        virtual void ReleaseMaterialTexture(int32_t materialTypeId, int32_t materialInstanceId, int32_t textureIndex) = 0;
        //! The registered state with its index, kept registered while the pointer lives; empty when refused.
        virtual VQStd::shared_ptr<SharedSamplerState> RegisterTextureSampler(
            int32_t materialTypeId, int32_t materialInstanceId, const VQ::RHI::SamplerState& samplerState) = 0;
        //! The state under that index; the registry's default, or a default state without a registry.
        virtual VQ::RHI::SamplerState GetRegisteredTextureSampler(int32_t materialTypeId, int32_t materialInstanceId, uint32_t samplerIndex) = 0;
        virtual void Compile() = 0;
    };
} // namespace VQ::RPI
