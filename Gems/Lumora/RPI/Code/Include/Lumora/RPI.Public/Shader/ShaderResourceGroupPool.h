#pragma once
// The shared hardware pool of one resource-group layout. Pools are found or
// created under an id made from the layout's source file, the group's name,
// the supervariant and the layout hash, so groups of one layout share a pool
// whichever shader they come from; the pool goes with its last group. The
// instance database serialises creation; a pool has no lock of its own.

#include <LumoraCore/Instance/InstanceData.h>

#include <Lumora/RPI.Reflect/Shader/ShaderAsset.h>

#include <Lumora/RHI/ShaderResourceGroup.h>
#include <Lumora/RHI/ShaderResourceGroupPool.h>

#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/std/containers.h>

namespace VQ::RPI
{
    class ShaderResourceGroupPool final : public VQ::Data::InstanceData
    {
    public:
        VQ_TYPE_INFO(ShaderResourceGroupPool, "{D75561AF-C10A-41BC-BABF-63DBFA160388}")
        VQ_CLASS_ALLOCATOR(ShaderResourceGroupPool, VQ::SystemAllocator)

        //! Empty when the pool database is missing or the pool cannot be made (reported on the way).
        static VQ::Data::Instance<ShaderResourceGroupPool> FindOrCreate(const VQ::Data::Asset<ShaderAsset>& shaderAsset,
            SupervariantIndex supervariantIndex, const VQ::Name& srgName);
        //! The pool database's creator; the any holds the group's init params.
        static VQ::Data::Instance<ShaderResourceGroupPool> CreateInternal(ShaderAsset& shaderAsset, const VQStd::any* srgInitParamsAny);

        ~ShaderResourceGroupPool() override = default;

        //! A new hardware group initialised in this pool; null, with an error, when that fails.
        VQ::RHI::Ptr<VQ::RHI::ShaderResourceGroup> CreateRHIShaderResourceGroup();

        VQ::RHI::ShaderResourceGroupPool* GetRHIPool() { return m_pool.get(); }
        const VQ::RHI::ShaderResourceGroupPool* GetRHIPool() const { return m_pool.get(); }

    private:
        ShaderResourceGroupPool() = default;
        VQ::RHI::ResultCode Init(ShaderAsset& shaderAsset, SupervariantIndex supervariantIndex, const VQ::Name& srgName);

        VQ::RHI::Ptr<VQ::RHI::ShaderResourceGroupPool> m_pool;
    };
} // namespace VQ::RPI
