#pragma once
// Tells the features that read the asset processor's database when its
// location is known and the database can be opened.

#include <VqCore/EBus/EBus.h>

namespace VqToolsFramework::AssetBrowser
{
    class AssetDatabaseLocationNotifications : public VQ::EBusTraits
    {
    public:
        virtual ~AssetDatabaseLocationNotifications() = default;

        //! Once the database location is known.
        virtual void OnDatabaseInitialized() = 0;
    };
    using AssetDatabaseLocationNotificationBus = VQ::EBus<AssetDatabaseLocationNotifications>;
} // namespace VqToolsFramework::AssetBrowser
