#pragma once
// Shared pieces of the asset browser's model, changeset and proxy tests: the
// world's root shared without ownership (the model and the changeset hold
// their root by shared pointer), a small project to fill it with, the first
// entry of a kind and name, the row of an entry in any model of the chain,
// a browser that answers that its entries are ready, and the list-view
// setting held for the models built while it lives.

#include "EntryTreeTestWorld.h"

#include <VqToolsFramework/AssetBrowser/AssetBrowserBus.h>
#include <VqToolsFramework/AssetBrowser/AssetBrowserModel.h>
#include <VqToolsFramework/AssetBrowser/Entries/RootAssetBrowserEntry.h>

#include <VqCore/Console/ConsoleDataWrapper.h>
#include <VqCore/Console/IConsole.h>

#include <QAbstractItemModel>

#include <memory>
#include <string>

VQ_CVAR_EXTERNED(bool, ed_useNewAssetBrowserListView);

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
    //! The guid of a.txt in the small project.
    inline const VQ::Uuid SmallProjectSourceGuid = VQ::Uuid::CreateString("{AAAAAAAA-0000-0000-0000-000000000001}");

    //! Scan folder 1 "/engine/Project" with a.txt (file 10, source 100 and its product sub 0 named by productName),
    //! the folder sub (11) and sub/b.png (12, no source).
    inline void FillSmallProject(EntryTreeWorld& world, const char* productName = "pc/a.txt")
    {
        world.ScanFolder(1, "/engine/Project");
        world.File(10, 1, "a.txt");
        world.File(11, 1, "sub", true);
        world.File(12, 1, "sub/b.png");
        world.Source(10, 100, SmallProjectSourceGuid);
        world.Product(SmallProjectSourceGuid, 0, productName);
    }

    //! The row of that entry in the model, found by walking it and reading each row's entry; invalid when absent.
    inline QModelIndex FindRow(const QAbstractItemModel& model, const std::string& name,
        VqToolsFramework::AssetBrowser::AssetBrowserEntry::AssetEntryType type, const QModelIndex& parent = QModelIndex())
    {
        using namespace VqToolsFramework::AssetBrowser;
        for (int row = 0; row < model.rowCount(parent); ++row)
        {
            const QModelIndex index = model.index(row, 0, parent);
            const auto* entry = index.data(AssetBrowserModel::EntryRole).value<const AssetBrowserEntry*>();
            if (entry && entry->GetEntryType() == type && entry->GetName() == name.c_str())
            {
                return index;
            }
            if (const QModelIndex found = FindRow(model, name, type, index); found.isValid())
            {
                return found;
            }
        }
        return QModelIndex();
    }

    //! Answers that the entries are ready, as an activated asset browser does after its first tick,
    //! and answers the model a test gives it (none by default).
    class ReadyBrowser : public VqToolsFramework::AssetBrowser::AssetBrowserComponentRequestBus::Handler
    {
    public:
        explicit ReadyBrowser(VqToolsFramework::AssetBrowser::AssetBrowserModel* model = nullptr)
            : m_model(model)
        {
            BusConnect();
        }
        ~ReadyBrowser() override { BusDisconnect(); }
        bool AreEntriesReady() override { return true; }
        VqToolsFramework::AssetBrowser::AssetBrowserModel* GetAssetBrowserModel() override { return m_model; }

    private:
        VqToolsFramework::AssetBrowser::AssetBrowserModel* m_model;
    };

    //! Sets the list-view setting for the models built after it, as the editor's start-up does, and restores it.
    struct ListViewSetting
    {
        explicit ListViewSetting(bool pathColumn) { ed_useNewAssetBrowserListView = pathColumn; }
        ~ListViewSetting() { ed_useNewAssetBrowserListView = m_saved; }
        ListViewSetting(const ListViewSetting&) = delete;
        ListViewSetting& operator=(const ListViewSetting&) = delete;

        bool m_saved = ed_useNewAssetBrowserListView;
    };
} // namespace VqTest
