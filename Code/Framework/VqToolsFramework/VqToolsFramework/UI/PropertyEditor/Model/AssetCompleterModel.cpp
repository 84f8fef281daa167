/*
 * Flattens the asset browser's tree into a two-column table for a completer. A private filter
 * model sits on the asset browser model; each SetFilter overload ends in RefreshAssetList, which
 * walks the filtered tree and copies name, path and id of the wanted entries. From then on data
 * and the index getters answer from those copies alone, all through ItemAt, so the tree is not
 * touched between rebuilds. The highlight text is applied when data is asked for column 1.
 */
#include <VqToolsFramework/UI/PropertyEditor/Model/AssetCompleterModel.h>

#include <VqToolsFramework/AssetBrowser/AssetBrowserBus.h>
#include <VqToolsFramework/AssetBrowser/AssetBrowserFilterModel.h>
#include <VqToolsFramework/AssetBrowser/AssetBrowserModel.h>
#include <VqToolsFramework/AssetBrowser/Entries/ProductAssetBrowserEntry.h>

#include <VqQtComponents/Components/Utilities/MarkedText.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/RTTI/RTTI.h>

namespace VqToolsFramework
{
    namespace
    {
        const QString HighlightOpen = QStringLiteral("<span style=\"background-color: #498FE1\">");
        const QString TextOpen = QStringLiteral("<span style=\"color: #fff;\">");
        const QString SpanClose = QStringLiteral("</span>");

        //! The name as rich text with every case-insensitive occurrence of the typed text marked, from the start on.
        //! A marked occurrence is written as typed, so the popup echoes the user's spelling. The text between the
        //! marks and the typed text are escaped on their own: both may hold characters that rich text would read as mark-up.
        QString HighlightTypedText(const QString& name, const QString& typed)
        {
            QString marked;
            int from = 0;
            // The typed text must not be empty: an empty one matches at every position without
            // moving from, and the loop would not end; data checks this. With the name "BigRock"
            // and "ro" typed, the match is at 3: "Big" is copied, "ro" is marked, from becomes 5
            // and the tail "ck" follows after the loop.
            for (int match = name.indexOf(typed, 0, Qt::CaseInsensitive); match >= 0;
                 match = name.indexOf(typed, from, Qt::CaseInsensitive))
            {
                marked += name.mid(from, match - from).toHtmlEscaped();
                marked += HighlightOpen + typed.toHtmlEscaped() + SpanClose;
                from = match + typed.size();
            }
            marked += name.mid(from).toHtmlEscaped();
            return TextOpen + marked + SpanClose;
        }
    } // namespace

    AssetCompleterModel::AssetCompleterModel(QObject* parent)
        : QAbstractTableModel(parent)
    {
        AssetBrowser::AssetBrowserModel* browserModel = nullptr;
        AssetBrowser::AssetBrowserComponentRequestBus::BroadcastResult(
            browserModel, &AssetBrowser::AssetBrowserComponentRequests::GetAssetBrowserModel);
        if (!browserModel)
        {
            VQ_Error("AssetCompleterModel", false, "Unable to setup Source Model, asset browser model was not returned correctly.");
        }
        m_filterModel = new AssetBrowser::AssetBrowserFilterModel(this, false);
        m_filterModel->setSourceModel(browserModel);
        m_filterModel->sort(0, Qt::DescendingOrder);
    }

    AssetCompleterModel::~AssetCompleterModel()
    {
        delete m_filterModel;
    }

    void AssetCompleterModel::SetFilter(const VQ::Data::AssetType& assetType)
    {
        SetFilter(VQStd::vector<VQ::Data::AssetType>{ assetType });
    }

    void AssetCompleterModel::SetFilter(const VQStd::vector<VQ::Data::AssetType>& assetTypes)
    {
        // Downward propagation keeps the folders and sources that lead to an accepted product in the tree,
        // so the walk can reach it; an empty composite accepts everything.
        auto anyType = QSharedPointer<AssetBrowser::CompositeFilter>::create(AssetBrowser::CompositeFilter::LogicOperatorType::OR);
        anyType->SetFilterPropagation(AssetBrowser::AssetBrowserEntryFilter::Down);
        for (const VQ::Data::AssetType& assetType : assetTypes)
        {
            auto typeFilter = QSharedPointer<AssetBrowser::AssetTypeFilter>::create();
            typeFilter->SetAssetType(assetType);
            anyType->AddFilter(typeFilter);
        }
        SetFilter(AssetBrowser::FilterConstType(anyType));
    }

    void AssetCompleterModel::SetFilter(AssetBrowser::FilterConstType filter)
    {
        // The filter has to be in place before the rebuild, because the walk sees only the rows
        // the filter model lets through.
        m_filterModel->SetFilter(std::move(filter));
        RefreshAssetList();
    }

    void AssetCompleterModel::RefreshAssetList()
    {
        // The reset brackets the whole change, so views drop their indexes before the items go and
        // ask again once the new ones are there. String views handed out earlier end with the old
        // items.
        beginResetModel();
        m_assetItems.clear();
        FetchResources(QModelIndex());
        endResetModel();
    }

    void AssetCompleterModel::FetchResources(QModelIndex index)
    {
        const int rows = m_filterModel->rowCount(index);
        for (int row = 0; row < rows; ++row)
        {
            const QModelIndex filterIndex = m_filterModel->index(row, 0, index);
            // Two indexes are in play: the source index leads to the entry, while the filter
            // model's index is the one to descend with, since rowCount above is asked of the
            // filter model.
            AssetBrowser::AssetBrowserEntry* entry = GetAssetEntry(m_filterModel->mapToSource(filterIndex));
            if (!entry)
            {
                continue;
            }
            // The type decides only whether the entry is listed. Entries of another type, such as
            // folders, are still descended into below.
            if (entry->GetEntryType() == m_fetchEntryType)
            {
                AssetItem item{ entry->GetName(), entry->GetFullPath().c_str(), VQ::Data::AssetId() };
                // An entry that is not a product keeps the invalid id, which can happen once
                // SetFetchEntryType asks for another kind.
                if (const auto* product = VQ::RttiCast<const AssetBrowser::ProductAssetBrowserEntry>(entry))
                {
                    item.m_assetId = product->GetAssetId();
                }
                m_assetItems.push_back(std::move(item));
            }
            if (entry->GetChildCount() > 0)
            {
                FetchResources(filterIndex);
            }
        }
    }

    int AssetCompleterModel::rowCount(const QModelIndex& /*parent*/) const
    {
        return static_cast<int>(m_assetItems.size());
    }

    int AssetCompleterModel::columnCount(const QModelIndex& /*parent*/) const
    {
        return 2;
    }

    QVariant AssetCompleterModel::data(const QModelIndex& index, int role) const
    {
        const AssetItem* item = ItemAt(index);
        if (!item)
        {
            return QVariant();
        }
        if (role == Qt::ToolTipRole)
        {
            return VqQtComponents::PlainToolTip(QString::fromUtf8(item->m_path.c_str(), static_cast<int>(item->m_path.size())));
        }
        if (role != Qt::DisplayRole)
        {
            return QVariant();
        }
        const QString name = QString::fromUtf8(item->m_name.c_str(), static_cast<int>(item->m_name.size()));
        // Without typed text column 1 gives the plain name too, which also keeps an empty text out
        // of HighlightTypedText.
        if (index.column() != 0 && !m_highlightText.isEmpty())
        {
            return HighlightTypedText(name, m_highlightText);
        }
        return name;
    }

    Qt::ItemFlags AssetCompleterModel::flags(const QModelIndex& index) const
    {
        return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
    }

    AssetBrowser::AssetBrowserEntry* AssetCompleterModel::GetAssetEntry(QModelIndex index) const
    {
        if (!index.isValid())
        {
            VQ_Error("AssetCompleterModel", false, "Invalid Source Index provided to GetAssetEntry.");
            return nullptr;
        }
        // The pointer is taken as an entry without a check, so the index must come from the asset
        // browser model itself; one of the filter model has to go through mapToSource first.
        return static_cast<AssetBrowser::AssetBrowserEntry*>(index.internalPointer());
    }

    const AssetCompleterModel::AssetItem* AssetCompleterModel::ItemAt(const QModelIndex& index) const
    {
        // The row is checked against the present list as well, because an index kept across a
        // rebuild may point past a list that has become shorter.
        if (!index.isValid() || index.row() < 0 || static_cast<std::size_t>(index.row()) >= m_assetItems.size())
        {
            return nullptr;
        }
        return &m_assetItems[index.row()];
    }

    VQStd::string_view AssetCompleterModel::GetNameFromIndex(const QModelIndex& index)
    {
        const AssetItem* item = ItemAt(index);
        // The view points into m_assetItems and holds only until the next rebuild; a caller that
        // needs the name longer has to copy it.
        return item ? VQStd::string_view(item->m_name) : VQStd::string_view();
    }

    VQStd::string_view AssetCompleterModel::GetPathFromIndex(const QModelIndex& index)
    {
        const AssetItem* item = ItemAt(index);
        return item ? VQStd::string_view(item->m_path) : VQStd::string_view();
    }

    const VQ::Data::AssetId AssetCompleterModel::GetAssetIdFromIndex(const QModelIndex& index)
    {
        const AssetItem* item = ItemAt(index);
        return item ? item->m_assetId : VQ::Data::AssetId();
    }
} // namespace VqToolsFramework
