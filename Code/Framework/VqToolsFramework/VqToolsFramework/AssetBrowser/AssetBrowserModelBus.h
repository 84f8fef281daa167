#pragma once
// What the entry tree tells the asset browser model: every structural change
// is announced before and after it happens, so the model can emit the
// matching Qt row signals.

#include <VqCore/EBus/EBus.h>

namespace VqToolsFramework::AssetBrowser
{
    class AssetBrowserEntry;

    class AssetBrowserModelRequests : public VQ::EBusTraits
    {
    public:
        virtual ~AssetBrowserModelRequests() = default;

        virtual bool IsLoaded() const { return false; }
        //! A child is about to be appended to the parent (it is not yet among the children).
        virtual void BeginAddEntry(AssetBrowserEntry* /*parent*/) {}
        virtual void EndAddEntry(AssetBrowserEntry* /*parent*/) {}
        //! The entry is about to leave its parent; its row and parent are still intact.
        virtual void BeginRemoveEntry(AssetBrowserEntry* /*entry*/) {}
        virtual void EndRemoveEntry() {}
        virtual void BeginReset() {}
        virtual void EndReset() {}
    };
    using AssetBrowserModelRequestBus = VQ::EBus<AssetBrowserModelRequests>;

    class AssetBrowserModelNotifications : public VQ::EBusTraits
    {
    public:
        virtual ~AssetBrowserModelNotifications() = default;

        virtual void EntryAdded(const AssetBrowserEntry* /*entry*/) {}
        virtual void EntryRemoved(const AssetBrowserEntry* /*entry*/) {}
    };
    using AssetBrowserModelNotificationBus = VQ::EBus<AssetBrowserModelNotifications>;
} // namespace VqToolsFramework::AssetBrowser
