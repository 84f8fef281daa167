#pragma once
// The records of a shader that arrives already compiled: the shader asset's
// file, the platforms it serves and, per supervariant, the root variant file
// of each graphics API. They are data only; the builder that reads them lives
// outside this program. Each record owns its children, so records move but
// are never copied member by member (a serialize-context clone copies one).

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/Name/Name.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <memory>

namespace VQ
{
    class ReflectContext;
}

namespace VQ::RPI
{
    class PrecompiledRootShaderVariantAssetSourceData : public VQ::Data::AssetData
    {
    public:
        // Answers only to its own id: tools look these records up by exact type.
        VQ_RTTI(PrecompiledRootShaderVariantAssetSourceData, "{661EF8A7-7BAC-41B6-AD5C-C7249B2390AD}");
        VQ_CLASS_ALLOCATOR(PrecompiledRootShaderVariantAssetSourceData, VQ::SystemAllocator)

        static void Reflect(VQ::ReflectContext* context);

        VQ::Name m_apiName;
        VQStd::string m_rootShaderVariantAssetFileName;
    };

    class PrecompiledSupervariantSourceData : public VQ::Data::AssetData
    {
    public:
        VQ_RTTI(PrecompiledSupervariantSourceData, "{630BDF15-CE7C-4E2C-882E-4F7AF09C8BB6}");
        VQ_CLASS_ALLOCATOR(PrecompiledSupervariantSourceData, VQ::SystemAllocator)

        //! Reflects the root variant record first.
        static void Reflect(VQ::ReflectContext* context);

        VQ::Name m_name;
        VQStd::vector<std::unique_ptr<PrecompiledRootShaderVariantAssetSourceData>> m_rootShaderVariantAssets;
    };

    class PrecompiledShaderAssetSourceData : public VQ::Data::AssetData
    {
    public:
        VQ_RTTI(PrecompiledShaderAssetSourceData, "{C6B606EF-B788-4979-BA0F-6A28B33A1372}");
        VQ_CLASS_ALLOCATOR(PrecompiledShaderAssetSourceData, VQ::SystemAllocator)

        //! Reflects the root variant and the supervariant records first.
        static void Reflect(VQ::ReflectContext* context);

        VQStd::string m_shaderAssetFileName;
        VQStd::vector<VQStd::string> m_platformIdentifiers;
        VQStd::vector<std::unique_ptr<PrecompiledSupervariantSourceData>> m_supervariants;
    };
} // namespace VQ::RPI
