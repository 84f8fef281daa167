#pragma once
// Moves and renames done in the asset browser, announced to every listener
// with the paths before and after, so services holding paths can follow them.

#include <VqCore/EBus/EBus.h>
#include <VqCore/std/string/string.h>

namespace VqToolsFramework::AssetBrowser
{
    class AssetBrowserFileActionNotifications : public VQ::EBusTraits
    {
    public:
        virtual ~AssetBrowserFileActionNotifications() = default;

        virtual void OnSourceFilePathNameChanged(VQStd::string_view /*fromPath*/, VQStd::string_view /*toPath*/) {}
        virtual void OnSourceFolderPathNameChanged(VQStd::string_view /*fromFolder*/, VQStd::string_view /*toFolder*/) {}
    };
    using AssetBrowserFileActionNotificationBus = VQ::EBus<AssetBrowserFileActionNotifications>;
} // namespace VqToolsFramework::AssetBrowser
