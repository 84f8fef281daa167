#pragma once
// The list an asset field's completer offers while the user types an asset
// name: every product of the asset browser whose type the field accepts, in
// the order of the asset browser's sorted tree. Column 0 holds the plain name,
// which the completer matches against; column 1 the name with the typed text
// marked as rich text, which the popup shows. The list is rebuilt only by
// SetFilter and RefreshAssetList, each inside one model reset; the highlight
// text changes only what data answers. UI thread only.
//
// Names and paths are read as UTF-8, as the asset browser shows them: read
// byte for byte, a name with non-ASCII letters would look garbled in the popup
// and never match what the user types. Without an asset browser the model
// reports an error once, at construction, and stays empty but usable.

#include <VqToolsFramework/AssetBrowser/Entries/AssetBrowserEntry.h>
#include <VqToolsFramework/AssetBrowser/Search/Filter.h>

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <QAbstractTableModel>

namespace VqToolsFramework
{
    namespace AssetBrowser
    {
        class AssetBrowserFilterModel;
    }

    class AssetCompleterModel : public QAbstractTableModel
    {
        Q_OBJECT
    public:
        VQ_CLASS_ALLOCATOR(AssetCompleterModel, VQ::SystemAllocator);

        //! One offered asset.
        struct AssetItem
        {
            VQStd::string m_name;
            VQStd::string m_path;
            VQ::Data::AssetId m_assetId;
        };

        explicit AssetCompleterModel(QObject* parent = nullptr);
        ~AssetCompleterModel() override;

        //! Products of any of the types (every product for an empty list); rebuilds the list.
        void SetFilter(const VQ::Data::AssetType& assetType);
        void SetFilter(const VQStd::vector<VQ::Data::AssetType>& assetTypes);
        void SetFilter(AssetBrowser::FilterConstType filter);

        //! Rebuilds the list from the filtered asset browser tree.
        void RefreshAssetList();
        //! Appends the items found below the filter model's index, each row before its descendants.
        void FetchResources(QModelIndex index);
        //! The text marked in column 1 from now on; nothing is rebuilt.
        void SearchStringHighlight(QString searchString) { m_highlightText = std::move(searchString); }
        //! The kind of entry that becomes an item at the next rebuild; products by default.
        void SetFetchEntryType(AssetBrowser::AssetBrowserEntry::AssetEntryType entryType) { m_fetchEntryType = entryType; }

        int rowCount(const QModelIndex& parent = QModelIndex()) const override;
        int columnCount(const QModelIndex& parent = QModelIndex()) const override;
        QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
        Qt::ItemFlags flags(const QModelIndex& index) const override;

        //! The entry an index of the asset browser model points at; null, with an error, for an invalid index.
        AssetBrowser::AssetBrowserEntry* GetAssetEntry(QModelIndex index) const;
        //! The item of the index's row; empty, or the invalid id, outside the list.
        VQStd::string_view GetNameFromIndex(const QModelIndex& index);
        VQStd::string_view GetPathFromIndex(const QModelIndex& index);
        const VQ::Data::AssetId GetAssetIdFromIndex(const QModelIndex& index);

    private:
        const AssetItem* ItemAt(const QModelIndex& index) const;

        AssetBrowser::AssetBrowserFilterModel* m_filterModel = nullptr;
        VQStd::vector<AssetItem> m_assetItems;
        QString m_highlightText;
        AssetBrowser::AssetBrowserEntry::AssetEntryType m_fetchEntryType = AssetBrowser::AssetBrowserEntry::AssetEntryType::Product;
    };
} // namespace VqToolsFramework
