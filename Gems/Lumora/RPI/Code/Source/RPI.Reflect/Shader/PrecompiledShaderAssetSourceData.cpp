/*
 * Registers the source description of a precompiled shader as three nested records. A shader lists
 * its supervariants, and a supervariant lists its root variant files, one record per API name and
 * file name. Registration runs down the same chain, so calling Reflect on the outermost record
 * registers all three.
 */
#include <Lumora/RPI.Reflect/Shader/PrecompiledShaderAssetSourceData.h>

#include <VqCore/Serialization/SerializeContext.h>

namespace VQ::RPI
{
    void PrecompiledRootShaderVariantAssetSourceData::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serializeContext->Class<PrecompiledRootShaderVariantAssetSourceData>()
                ->Version(0)
                ->Field("APIName", &PrecompiledRootShaderVariantAssetSourceData::m_apiName)
                ->Field("RootShaderVariantAssetFileName", &PrecompiledRootShaderVariantAssetSourceData::m_rootShaderVariantAssetFileName);
        }
    }

    void PrecompiledSupervariantSourceData::Reflect(VQ::ReflectContext* context)
    {
        // The element type of RootShaderVariantAssets is registered before the record that lists
        // it. It is called outside the cast because it checks the context itself.
        PrecompiledRootShaderVariantAssetSourceData::Reflect(context);
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serializeContext->Class<PrecompiledSupervariantSourceData>()
                ->Version(0)
                ->Field("Name", &PrecompiledSupervariantSourceData::m_name)
                ->Field("RootShaderVariantAssets", &PrecompiledSupervariantSourceData::m_rootShaderVariantAssets);
        }
    }

    void PrecompiledShaderAssetSourceData::Reflect(VQ::ReflectContext* context)
    {
        // This also brings in the root variant record, through the supervariant's own Reflect, so
        // calling either of them separately as well would repeat the registration.
        PrecompiledSupervariantSourceData::Reflect(context);
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serializeContext->Class<PrecompiledShaderAssetSourceData>()
                ->Version(2)
                ->Field("ShaderAssetFileName", &PrecompiledShaderAssetSourceData::m_shaderAssetFileName)
                ->Field("PlatformIdentifiers", &PrecompiledShaderAssetSourceData::m_platformIdentifiers)
                ->Field("Supervariants", &PrecompiledShaderAssetSourceData::m_supervariants);
        }
    }
} // namespace VQ::RPI
