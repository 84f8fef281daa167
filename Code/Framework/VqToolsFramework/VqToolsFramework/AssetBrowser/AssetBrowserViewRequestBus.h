#pragma once
// Requests to the asset browser's views while they are shown; with no view
// shown nothing happens.

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/EBus/EBus.h>
#include <VqCore/std/string/string.h>

namespace VqToolsFramework::AssetBrowser
{
    class AssetBrowserViewRequests : public VQ::EBusTraits
    {
    public:
        virtual ~AssetBrowserViewRequests() = default;

        //! Clears the view's search filter.
        virtual void ClearFilter() {}
        //! Selects and shows the product with the asset id.
        virtual void SelectProduct(VQ::Data::AssetId /*assetId*/) {}
        //! Selects and shows the file or folder at the absolute path.
        virtual void SelectFileAtPath(const VQStd::string& /*assetPath*/) {}
        //! Repaints the view's visible rows.
        virtual void Update() {}
    };
    using AssetBrowserViewRequestBus = VQ::EBus<AssetBrowserViewRequests>;
} // namespace VqToolsFramework::AssetBrowser
