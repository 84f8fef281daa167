#pragma once
// The slice dependency browser's requests (answered by
// SliceDependencyBrowserComponent) and the notice it sends for each graph it
// rebuilds. The relationship view meets the browser only through these.

#include <VqToolsFramework/Slice/SliceRelationshipNode.h>

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/EBus/EBus.h>

#include <memory>

namespace VqToolsFramework
{
    class SliceDependencyBrowserRequests : public VQ::EBusTraits
    {
    public:
        //! The slice's node in a graph of every slice related to it; the last graph is reused when it holds the slice.
        virtual std::shared_ptr<SliceRelationshipNode> GetRelationshipsForSlicePath(const VQStd::string& relativePath) = 0;
        //! As above, for the source of the asset.
        virtual std::shared_ptr<SliceRelationshipNode> GetRelationshipsForSliceAsset(const VQ::Data::AssetId& assetId) = 0;
        //! Forgets the last graph; the next request builds anew.
        virtual void ClearRelationships() = 0;

        virtual ~SliceDependencyBrowserRequests() = default;
    };
    using SliceDependencyBrowserRequestBus = VQ::EBus<SliceDependencyBrowserRequests>;

    class SliceDependencyBrowserNotifications : public VQ::EBusTraits
    {
    public:
        //! A graph was rebuilt around this node.
        virtual void OnSliceRelationshipModelUpdated(const std::shared_ptr<SliceRelationshipNode>& focusNode) = 0;

        virtual ~SliceDependencyBrowserNotifications() = default;
    };
    using SliceDependencyBrowserNotificationBus = VQ::EBus<SliceDependencyBrowserNotifications>;
} // namespace VqToolsFramework
