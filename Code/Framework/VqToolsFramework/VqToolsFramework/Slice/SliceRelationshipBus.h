#pragma once
// Asks the slice relationship panel to show a slice.

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/EBus/EBus.h>

namespace VqToolsFramework
{
    class SliceRelationshipRequests : public VQ::EBusTraits
    {
    public:
        virtual void OnSliceRelationshipViewRequested(const VQ::Data::AssetId& sliceAssetId) = 0;

        virtual ~SliceRelationshipRequests() = default;
    };
    using SliceRelationshipRequestBus = VQ::EBus<SliceRelationshipRequests>;
} // namespace VqToolsFramework
