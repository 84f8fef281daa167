/*
 * Provides pools that set up RHI shader resource groups sharing one layout. A lookup turns the
 * shader asset, supervariant and group name into an instance id and asks the instance database for
 * the pool under it. The database makes a pool through CreateInternal, which returns it only after
 * Init has found the layout and started the RHI pool. Groups are then drawn from that RHI pool, so
 * Init must have succeeded first.
 */
#include <Lumora/RPI.Public/Shader/ShaderResourceGroupPool.h>

#include <Lumora/RPI.Public/Shader/ShaderResourceGroup.h>

#include <LumoraCore/Instance/InstanceDatabase.h>

#include <VqCore/Debug/Report.h>

#include <string>

namespace VQ::RPI
{
    namespace
    {
        constexpr const char* PoolWindow = "ShaderResourceGroupPool";
    }

    VQ::Data::Instance<ShaderResourceGroupPool> ShaderResourceGroupPool::FindOrCreate(
        const VQ::Data::Asset<ShaderAsset>& shaderAsset, SupervariantIndex supervariantIndex, const VQ::Name& srgName)
    {
        const VQ::Data::InstanceId id = ShaderResourceGroup::MakeSrgPoolInstanceId(shaderAsset, supervariantIndex, srgName);
        // Carries the same supervariant and name that went into the id, so a pool made under the
        // id gets the matching layout.
        const VQStd::any params = ShaderResourceGroup::SrgInitParams{ supervariantIndex, srgName };
        auto* database = VQ::Data::InstanceDatabase<ShaderResourceGroupPool>::TryInstance();
        // The database exists between ShaderSystem's Init and Shutdown; without one the caller
        // gets null.
        return database ? database->FindOrCreate(id, shaderAsset, &params) : nullptr;
    }

    VQ::Data::Instance<ShaderResourceGroupPool> ShaderResourceGroupPool::CreateInternal(ShaderAsset& shaderAsset, const VQStd::any* srgInitParamsAny)
    {
        const ShaderResourceGroup::SrgInitParams* params = ShaderResourceGroup::ReadInitParams(srgInitParamsAny);
        if (!params)
        {
            return nullptr;
        }
        VQ::Data::Instance<ShaderResourceGroupPool> pool(new ShaderResourceGroupPool());
        // The result code stops here: callers see null whatever the cause.
        if (pool->Init(shaderAsset, params->m_supervariantIndex, params->m_srgName) != VQ::RHI::ResultCode::Success)
        {
            return nullptr;
        }
        return pool;
    }

    VQ::RHI::ResultCode ShaderResourceGroupPool::Init(ShaderAsset& shaderAsset, SupervariantIndex supervariantIndex, const VQ::Name& srgName)
    {
        m_pool = new VQ::RHI::ShaderResourceGroupPool();
        if (!m_pool)
        {
            VQ_Error(PoolWindow, false, "Failed to create RHI::ShaderResourceGroupPool");
            return VQ::RHI::ResultCode::Fail;
        }
        VQ::RHI::ShaderResourceGroupPoolDescriptor descriptor;
        // The name goes first here, the reverse of this method's own parameter order.
        descriptor.m_layout = shaderAsset.FindShaderResourceGroupLayout(srgName, supervariantIndex);
        if (!descriptor.m_layout)
        {
            // The hardware pool refuses a missing layout only while validation is on; without one no group could be made.
            VQ_Error(PoolWindow, false, "ShaderResourceGroupPoolDescriptor::m_layout must not be null.");
            return VQ::RHI::ResultCode::InvalidArgument;
        }
        // A shader named "Sky" with group "ObjectSrg" gives "Sky_ObjectSrg".
        const std::string poolName = std::string(shaderAsset.GetName().GetStringView()) + "_" + std::string(srgName.GetStringView());
        m_pool->SetName(VQ::Name(poolName));
        return m_pool->Init(descriptor);
    }

    VQ::RHI::Ptr<VQ::RHI::ShaderResourceGroup> ShaderResourceGroupPool::CreateRHIShaderResourceGroup()
    {
        VQ::RHI::Ptr<VQ::RHI::ShaderResourceGroup> group = new VQ::RHI::ShaderResourceGroup();
        if (!group)
        {
            VQ_Error(PoolWindow, false, "Failed to create RHI::ShaderResourceGroup");
            return nullptr;
        }
        // On failure the half-made group is released with its pointer, so callers get an
        // initialized group or null.
        if (m_pool->InitGroup(*group) != VQ::RHI::ResultCode::Success)
        {
            VQ_Error(PoolWindow, false, "Failed to initialize RHI::ShaderResourceGroup");
            return nullptr;
        }
        return group;
    }
} // namespace VQ::RPI
