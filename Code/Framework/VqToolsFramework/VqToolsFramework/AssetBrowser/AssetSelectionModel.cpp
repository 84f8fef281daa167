#include <VqToolsFramework/AssetBrowser/AssetSelectionModel.h>

#include <VqToolsFramework/AssetBrowser/Entries/ProductAssetBrowserEntry.h>

#include <VqCore/Asset/AssetTypeInfoBus.h>

#include <algorithm>

namespace VqToolsFramework::AssetBrowser
{
    namespace
    {
        using EntryType = AssetBrowserEntry::AssetEntryType;

        //! An empty list accepts every entry; otherwise only entries of a listed kind.
        QSharedPointer<CustomFilter> EntryTypePredicate(VQStd::vector<EntryType> entryTypes)
        {
            return QSharedPointer<CustomFilter>::create(
                [entryTypes](const AssetBrowserEntry* entry)
                {
                    if (entryTypes.empty())
                    {
                        return true;
                    }
                    return entry && std::find(entryTypes.begin(), entryTypes.end(), entry->GetEntryType()) != entryTypes.end();
                });
        }

        //! An empty list accepts every entry; otherwise only products of a listed asset type.
        QSharedPointer<CustomFilter> AssetTypePredicate(VQStd::vector<VQ::Data::AssetType> assetTypes)
        {
            return QSharedPointer<CustomFilter>::create(
                [assetTypes](const AssetBrowserEntry* entry)
                {
                    if (assetTypes.empty())
                    {
                        return true;
                    }
                    if (!entry || entry->GetEntryType() != EntryType::Product)
                    {
                        return false;
                    }
                    const VQ::Data::AssetType& type = static_cast<const ProductAssetBrowserEntry*>(entry)->GetAssetType();
                    return std::find(assetTypes.begin(), assetTypes.end(), type) != assetTypes.end();
                });
        }
    } // namespace

    void AssetSelectionModel::SetSelectedAssetIds(const VQStd::vector<VQ::Data::AssetId>& selectedIds)
    {
        m_selectedFilePaths.clear();
        m_selectedAssetIds = selectedIds;
    }

    void AssetSelectionModel::SetSelectedAssetId(const VQ::Data::AssetId& selectedId)
    {
        // The id may be one of this record's own: it is taken before the list it lies in is emptied.
        const VQ::Data::AssetId kept = selectedId;
        m_selectedFilePaths.clear();
        m_selectedAssetIds.clear();
        m_selectedAssetIds.push_back(kept);
    }

    void AssetSelectionModel::SetSelectedFilePaths(const VQStd::vector<VQStd::string>& selectedFilePaths)
    {
        m_selectedAssetIds.clear();
        m_selectedFilePaths = selectedFilePaths;
    }

    void AssetSelectionModel::SetSelectedFilePath(const VQStd::string& selectedFilePath)
    {
        // The path may be one of this record's own: it is taken before the list it lies in is emptied.
        VQStd::string kept = selectedFilePath;
        m_selectedAssetIds.clear();
        m_selectedFilePaths.clear();
        m_selectedFilePaths.push_back(std::move(kept));
    }

    QString AssetSelectionModel::GetTitle() const
    {
        if (!m_title.isEmpty())
        {
            return m_title;
        }
        if (m_displayFilter)
        {
            const QString name = m_displayFilter->GetName();
            if (!name.isEmpty())
            {
                return name;
            }
        }
        return QStringLiteral("Asset");
    }

    AssetSelectionModel AssetSelectionModel::AssetTypeSelection(
        const VQ::Data::AssetType& assetType, bool multiselect, bool supportSelectingSources)
    {
        return AssetTypeSelection(VQStd::vector<VQ::Data::AssetType>{ assetType }, multiselect, supportSelectingSources);
    }

    AssetSelectionModel AssetSelectionModel::AssetTypeSelection(
        const VQStd::vector<VQ::Data::AssetType>& assetTypes, bool multiselect, bool supportSelectingSources)
    {
        auto entryTypes = supportSelectingSources ? EntryTypePredicate({ EntryType::Product, EntryType::Source })
                                                  : EntryTypePredicate({ EntryType::Product });
        auto types = AssetTypePredicate(assetTypes);
        if (supportSelectingSources)
        {
            // A folder or source passes when a product below it has one of the types.
            types->SetFilterPropagation(AssetBrowserEntryFilter::Down);
        }
        auto selection = QSharedPointer<CompositeFilter>::create(CompositeFilter::LogicOperatorType::AND);
        selection->AddFilter(types);
        selection->AddFilter(entryTypes);

        AssetSelectionModel model;
        model.SetSelectionFilter(selection);
        model.SetDisplayFilter(types);
        model.SetMultiselect(multiselect);
        return model;
    }

    AssetSelectionModel AssetSelectionModel::AssetTypeSelection(const char* assetTypeName, bool multiselect, bool supportSelectingSources)
    {
        const QString wanted = QString::fromUtf8(assetTypeName ? assetTypeName : "");
        VQ::Data::AssetType found;
        // No name asks for no type: a type registered without a display name would otherwise answer to it.
        bool matched = wanted.isEmpty();
        VQ::AssetTypeInfoBus::EnumerateHandlers(
            [&](VQ::AssetTypeInfo* handler)
            {
                if (matched)
                {
                    return false;
                }
                const VQ::Data::AssetType type = handler->GetAssetType();
                const char* displayName = nullptr;
                VQ::AssetTypeInfoBus::EventResult(displayName, type, &VQ::AssetTypeInfo::GetAssetTypeDisplayName);
                if (QString::fromUtf8(displayName ? displayName : "").compare(wanted, Qt::CaseInsensitive) == 0)
                {
                    found = type;
                    matched = true;
                }
                return true;
            });
        return AssetTypeSelection(found, multiselect, supportSelectingSources);
    }

    AssetSelectionModel AssetSelectionModel::SourceAssetTypeSelection(const QRegularExpression& pattern, bool multiselect)
    {
        auto patternFilter = QSharedPointer<RegExpFilter>::create();
        patternFilter->SetFilterPattern(pattern);
        auto composite = QSharedPointer<CompositeFilter>::create(CompositeFilter::LogicOperatorType::AND);
        composite->AddFilter(EntryTypePredicate({ EntryType::Source }));
        composite->AddFilter(patternFilter);

        AssetSelectionModel model;
        model.SetSelectionFilter(composite);
        model.SetDisplayFilter(composite);
        model.SetMultiselect(multiselect);
        return model;
    }

    AssetSelectionModel AssetSelectionModel::EverythingSelection(bool multiselect)
    {
        AssetSelectionModel model;
        model.SetDisplayFilter(QSharedPointer<CompositeFilter>::create(CompositeFilter::LogicOperatorType::OR));
        model.SetSelectionFilter(EntryTypePredicate({}));
        model.SetMultiselect(multiselect);
        return model;
    }
} // namespace VqToolsFramework::AssetBrowser
