#pragma once
// Scripts and tools read and set the dynamic flag of slice assets by asset id
// here, without linking the slice utilities. Answered by the
// SliceRequestComponent while it is active; without it a read keeps the
// caller's default.

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/EBus/EBus.h>

namespace VqToolsFramework
{
    class SliceRequests : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Single;

        virtual ~SliceRequests() = default;

        virtual bool IsSliceDynamic(const VQ::Data::AssetId& assetId) = 0;
        virtual void SetSliceDynamic(const VQ::Data::AssetId& assetId, bool isDynamic) = 0;
    };
    using SliceRequestBus = VQ::EBus<SliceRequests>;
} // namespace VqToolsFramework
