#pragma once
// What the tools know of the asset processor's sources. One handler (the
// tools' asset system, when connected to the processor); with none connected
// the caller's answer keeps its value.

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/EBus/EBus.h>
#include <VqCore/Math/Uuid.h>
#include <VqCore/std/string/string.h>

namespace VqToolsFramework::AssetSystem
{
    class AssetSystemRequest : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Single;

        virtual ~AssetSystemRequest() = default;

        //! Whether the source is known; fills its asset info and the scan folder holding it.
        virtual bool GetSourceInfoBySourceUUID(const VQ::Uuid& sourceUuid, VQ::Data::AssetInfo& assetInfo, VQStd::string& watchFolder) = 0;
    };

    using AssetSystemRequestBus = VQ::EBus<AssetSystemRequest>;
} // namespace VqToolsFramework::AssetSystem
