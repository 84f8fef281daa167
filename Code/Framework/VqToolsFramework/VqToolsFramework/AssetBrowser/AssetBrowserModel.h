#pragma once
// The Qt item model over the asset browser's entry tree. It owns no entries:
// the tree is built and changed by the asset browser component, and each
// change reaches the model through the model request bus, where the model
// brackets it with Qt's begin and end notifications. Every index carries its
// entry as the internal pointer and reports one column, whatever column was
// asked for: the path column, or the display name when the list view is set
// to go without the path when the model is built; views and proxies read
// entries through EntryRole. Dropping entries on a folder moves or copies
// their files on disk; the tree follows later, through database updates.
// Assets the editor created are opened for editing as soon as they appear.
// Main thread only.

#include <VqToolsFramework/AssetBrowser/AssetBrowserModelBus.h>

#include <VqCore/Component/TickBus.h>
#include <VqCore/Math/Crc.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <VqCore/Asset/AssetCommon.h>

#include <QAbstractItemModel>

#include <memory>

namespace VqToolsFramework::AssetBrowser
{
    class AssetBrowserEntry;
    class AssetBrowserFilterModel;
    class RootAssetBrowserEntry;

    class AssetBrowserModel
        : public QAbstractItemModel
        , public AssetBrowserModelRequestBus::Handler
        , public VQ::TickBus::Handler
    {
        Q_OBJECT

    public:
        //! The role under which every index answers its const AssetBrowserEntry*.
        static constexpr int EntryRole = Qt::UserRole + 100;

        explicit AssetBrowserModel(QObject* parent = nullptr);
        ~AssetBrowserModel() override;

        // QAbstractItemModel
        QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
        QModelIndex parent(const QModelIndex& child) const override;
        int rowCount(const QModelIndex& parent = QModelIndex()) const override;
        int columnCount(const QModelIndex& parent = QModelIndex()) const override;
        QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
        Qt::ItemFlags flags(const QModelIndex& index) const override;
        QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
        QStringList mimeTypes() const override;
        QMimeData* mimeData(const QModelIndexList& indexes) const override;
        bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column, const QModelIndex& parent) const override;
        Qt::DropActions supportedDropActions() const override;
        //! Moves or copies the dragged files to the folder on disk; false, touching nothing, when the drop cannot be done.
        bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column, const QModelIndex& parent) override;

        // AssetBrowserModelRequestBus
        bool IsLoaded() const override { return m_loaded; }
        void BeginAddEntry(AssetBrowserEntry* parent) override;
        void EndAddEntry(AssetBrowserEntry* parent) override;
        void BeginRemoveEntry(AssetBrowserEntry* entry) override;
        void EndRemoveEntry() override;
        void BeginReset() override;
        void EndReset() override;

        // TickBus
        void OnTick(float deltaTime, VQ::ScriptTimePoint time) override;

        std::shared_ptr<RootAssetBrowserEntry> GetRootEntry() const { return m_rootEntry; }
        //! A different root replaces every row, with a reset of the model.
        void SetRootEntry(std::shared_ptr<RootAssetBrowserEntry> rootEntry);
        AssetBrowserFilterModel* GetFilterModel() const { return m_filterModel; }
        void SetFilterModel(AssetBrowserFilterModel* filterModel) { m_filterModel = filterModel; }
        //! Switch the per-tick thumbnail refresh on and off.
        void EnableTickBus() { m_isTickBusEnabled = true; }
        void DisableTickBus() { m_isTickBusEnabled = false; }

        //! False for a null entry or an entry without a parent; the root answers the invalid index.
        bool GetEntryIndex(AssetBrowserEntry* entry, QModelIndex& index) const;
        //! The index of the entry whose full path is absolutePath; invalid when there is none.
        QModelIndex findIndex(const QString& absolutePath) const;

        //! Appends the asset ids of the product indexes.
        static void SourceIndexesToAssetIds(const QModelIndexList& indexes, VQStd::vector<VQ::Data::AssetId>& assetIds);
        //! Appends each valid index's entry as its own model answers it.
        static void SourceIndexesToAssetDatabaseEntries(const QModelIndexList& indexes, VQStd::vector<const AssetBrowserEntry*>& entries);

        //! Opens the asset for editing now when it is in the tree, else as soon as it is added.
        void HandleAssetCreatedInEditor(const VQStd::string& assetPath, const VQ::Crc32& creatorBusId, bool openForEditing);

    Q_SIGNALS:
        void RequestOpenItemForEditing(const QModelIndex& index);

    private:
        void WatchForExpectedAssets(AssetBrowserEntry* entry);
        //! Whether the entry belongs to the tree under the root shown.
        bool IsInShownTree(const AssetBrowserEntry* entry) const;
        //! Shows the root asked for while a change was open, once that change has ended.
        void ShowPendingRoot();

        std::shared_ptr<RootAssetBrowserEntry> m_rootEntry;
        //! The column of every index the model hands out; it changes, with a reset, when the list view's switch does.
        int m_rowColumn;
        AssetBrowserFilterModel* m_filterModel = nullptr;
        bool m_loaded = false;
        bool m_addingEntry = false;
        //! The folder of the open add: only its own end closes it, not that of another tree changed meanwhile.
        const AssetBrowserEntry* m_addingParent = nullptr;
        bool m_removingEntry = false;
        //! Removals left alone (of another tree) that began inside the open one; each one's end is theirs.
        int m_removalsLeftAloneInside = 0;
        //! A root asked for while a change of the shown tree was open: the change ends first, then this is shown.
        std::shared_ptr<RootAssetBrowserEntry> m_pendingRootEntry;
        bool m_rootPending = false;
        bool m_isTickBusEnabled = false;
        VQStd::unordered_map<VQStd::string, VQ::Crc32> m_assetEntriesToCreatorBusIds;
        bool m_isResetting = false;
    };
} // namespace VqToolsFramework::AssetBrowser
