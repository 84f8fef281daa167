#pragma once
// Where product changes and removals announced by the asset processor go: the
// asset catalog registers itself here (through VQ::Interface) while it
// monitors assets. Called on the connection's receive thread.

#include <VqFramework/Asset/DazazIredizireMessages.h>

#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

namespace VqFramework::AssetSystem
{
    class NetworkAssetUpdateInterface
    {
    public:
        VQ_RTTI(NetworkAssetUpdateInterface, "{5041D165-41CF-4ED0-AD90-FBB7025AB2DC}");

        virtual ~NetworkAssetUpdateInterface() = default;

        //! Registers or updates each product; the flag is true when the list came in one bulk message.
        virtual void AssetChanged(const VQStd::vector<AssetNotificationMessage>& messages, bool isCatalogInitialize) = 0;
        virtual void AssetRemoved(const VQStd::vector<AssetNotificationMessage>& messages) = 0;
        virtual VQStd::string GetSupportedPlatforms() { return {}; }
    };
} // namespace VqFramework::AssetSystem
