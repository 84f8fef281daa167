#pragma once
// A source file's reference to another asset: the source-relative path as
// written, and the asset id it resolved to (null until resolved).

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/string/string.h>

namespace VQ
{
    class ReflectContext;
}

namespace VQ::RPI
{
    struct AssetReference
    {
        VQ_RTTI(AssetReference, "{33895678-2406-46F5-9303-103C3FB6C40F}");

        static void Reflect(VQ::ReflectContext* context);

        virtual ~AssetReference() = default;

        VQStd::string m_filePath;
        VQ::Data::AssetId m_assetId;
    };
} // namespace VQ::RPI
