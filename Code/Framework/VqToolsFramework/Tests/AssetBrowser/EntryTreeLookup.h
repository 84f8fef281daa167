#pragma once
// Lookups over an entry tree world for the model and changeset tests: the
// world's root shared without ownership (the model and the changeset hold
// their root by shared pointer), and the first entry of a kind and name.

#include "EntryTreeTestWorld.h"

#include <VqToolsFramework/AssetBrowser/Entries/RootAssetBrowserEntry.h>

#include <memory>
#include <string>

namespace VqTest
{
    //! The world keeps ownership; the pointer must not outlive it.
    inline std::shared_ptr<VqToolsFramework::AssetBrowser::RootAssetBrowserEntry> ShareRoot(EntryTreeWorld& world)
    {
        return { world.m_root.get(), [](VqToolsFramework::AssetBrowser::RootAssetBrowserEntry*) {} };
    }

    //! The first entry of that kind and name in a pre-order walk from the given entry, or null.
    inline VqToolsFramework::AssetBrowser::AssetBrowserEntry* FindEntry(const VqToolsFramework::AssetBrowser::AssetBrowserEntry& from,
        const std::string& name, VqToolsFramework::AssetBrowser::AssetBrowserEntry::AssetEntryType type)
    {
        using Entry = VqToolsFramework::AssetBrowser::AssetBrowserEntry;
        const Entry* found = nullptr;
        from.VisitDown(
            [&found, &name, type](const Entry* entry)
            {
                if (!found && entry->GetEntryType() == type && name == entry->GetName().c_str())
                {
                    found = entry;
                }
                return !found;
            });
        return const_cast<Entry*>(found);
    }
} // namespace VqTest
