// The settings registry comes before Qt: its members use a word Qt defines as a macro.
#include <VqCore/Settings/SettingsRegistry.h>

#include <VqToolsFramework/AssetBrowser/Search/SearchWidget.h>

#include <VqToolsFramework/AssetBrowser/Entries/ProductAssetBrowserEntry.h>

#include <VqFramework/Application/ApplicationAPI.h>

#include <VqCore/Asset/AssetTypeInfoBus.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Utils/EnginePaths.h>

#include <QLineEdit>
#include <QPointer>
#include <QToolButton>

#include <algorithm>

namespace VqToolsFramework::AssetBrowser
{
    namespace
    {
        constexpr const char* s_excludedTypesKey = "/ZENO/AssetBrowser/AssetTypeUuidExcludes";

        // The direction comes as an integer so that Up and Down can be combined in one argument,
        // and is cast back here. A null tag leaves the composite untagged, as the root is.
        QSharedPointer<CompositeFilter> MakeComposite(CompositeFilter::LogicOperatorType op, VQ::u32 direction, const char* tag)
        {
            auto composite = QSharedPointer<CompositeFilter>::create(op);
            composite->SetFilterPropagation(static_cast<AssetBrowserEntryFilter::PropagateDirection>(direction));
            if (tag)
            {
                composite->SetTag(QString::fromUtf8(tag));
            }
            return composite;
        }

        QString GroupOf(VQ::AssetTypeInfo* handler)
        {
            // As in the type selector, a null group name is read as an empty one.
            const char* group = handler->GetGroup();
            return QString::fromUtf8(group ? group : "");
        }

        //! The string fields directly inside the excludes object, each read as a type id.
        class ExcludedTypesVisitor : public VQ::SettingsRegistryInterface::Visitor
        {
        public:
            VQ::SettingsRegistryInterface::VisitResponse Traverse(
                const VQ::SettingsRegistryInterface::VisitArgs& args, VQ::SettingsRegistryInterface::VisitAction action) override
            {
                // An object or array that begins below the key has a longer path and is skipped
                // whole. A string "a" directly under the key is collected, while one at "b/c" is
                // not, because "b" begins with a path other than the key.
                if (action == VQ::SettingsRegistryInterface::VisitAction::Begin && args.m_jsonKeyPath != s_excludedTypesKey)
                {
                    return VQ::SettingsRegistryInterface::VisitResponse::Skip;
                }
                return VQ::SettingsRegistryInterface::VisitResponse::Continue;
            }
            void Visit(const VQ::SettingsRegistryInterface::VisitArgs&, VQStd::string_view value) override
            {
                // Values longer than the reader's buffer are cut as it cuts them.
                m_types.push_back(VQ::Uuid::CreateStringSkipWarnings(value.substr(0, 1024), false));
            }
            VQStd::vector<VQ::Uuid> m_types;
        };
    } // namespace

    // The six composites are created once and never replaced; Setup only changes what is in them.
    // Pointers handed out by the getters and connections made to the root therefore stay good
    // across set-ups. Types are joined by OR because an asset need match only one ticked group,
    // while AND would ask for all of them.
    SearchWidget::SearchWidget(QWidget* parent)
        : FilteredSearchWidget(parent, false)
        , m_filter(MakeComposite(CompositeFilter::LogicOperatorType::AND, AssetBrowserEntryFilter::Down, nullptr))
        , m_stringFilter(MakeComposite(CompositeFilter::LogicOperatorType::AND, AssetBrowserEntryFilter::Up | AssetBrowserEntryFilter::Down, "String"))
        , m_typesFilter(MakeComposite(CompositeFilter::LogicOperatorType::OR, AssetBrowserEntryFilter::Down, "AssetTypes"))
        , m_engineFilter(MakeComposite(CompositeFilter::LogicOperatorType::AND, AssetBrowserEntryFilter::Down, "ProjectAssets"))
        , m_unusableProductsFilter(MakeComposite(CompositeFilter::LogicOperatorType::AND, AssetBrowserEntryFilter::Down, "UnusableProducts"))
        , m_folderFilter(MakeComposite(CompositeFilter::LogicOperatorType::AND, AssetBrowserEntryFilter::Down, "Folder"))
    {
        connect(this, &FilteredSearchWidget::TextFilterChanged, this, &SearchWidget::OnTextChanged);
        connect(this, &FilteredSearchWidget::TypeFilterChanged, this, &SearchWidget::OnTypeFilterChanged);
    }

    void SearchWidget::Setup(bool stringFilter, bool assetTypeFilter, bool useFavorites)
    {
        // Nearly every step below is announced through the root filter, and a listener may set the widget up again
        // meanwhile: that set-up has built the whole root when this one resumes, and this one must add nothing to it.
        // A listener may also close the window holding this widget, which then goes without touching it again.
        const unsigned setup = ++m_setups;
        const QPointer<SearchWidget> alive(this);
        // The order matters: m_setups is a member and may only be read while the widget exists. If
        // this call took number 1 and a listener starts another set-up, m_setups becomes 2, and
        // this call stops at its next check.
        const auto replaced = [this, setup, &alive] { return !alive || setup != m_setups; };
        // Both inputs are cleared before their visibility changes. OnTextChanged and
        // OnTypeFilterChanged ignore a hidden input, so clearing after hiding would leave the old
        // words and types in their composites.
        ClearTextFilter();
        ClearTypeFilter();
        if (replaced())
        {
            return;
        }
        // This also takes out the engine, unusable-products and folder composites if they were
        // toggled on. They are filled again below but not added, so the owner has to toggle them
        // on after each set-up.
        m_filter->RemoveAllFilters();
        if (replaced())
        {
            return;
        }

        SetTextFilterVisible(stringFilter);
        SetTypeFilterVisible(assetTypeFilter);
        SetUseFavorites(useFavorites);

        if (stringFilter)
        {
            m_filter->AddFilter(m_stringFilter);
            if (replaced())
            {
                return;
            }
        }

        // The exclusion of the "Hidden" group and the filter added after it are held by the root
        // alone. They have no toggle or getter and stay until the next set-up.
        auto hidden = QSharedPointer<AssetGroupFilter>::create();
        hidden->SetAssetGroup(QStringLiteral("Hidden"));
        auto notHidden = QSharedPointer<InverseFilter>::create();
        notHidden->SetFilter(hidden);
        m_filter->AddFilter(notHidden);
        if (replaced())
        {
            return;
        }
        m_filter->AddFilter(QSharedPointer<CleanerProductsFilter>::create());
        if (replaced())
        {
            return;
        }

        if (assetTypeFilter)
        {
            // Added before the entries are built, so a selection announced while they are
            // installed already acts through the root.
            m_filter->AddFilter(m_typesFilter);
            if (replaced())
            {
                return;
            }
            BuildTypeEntries();
            if (replaced())
            {
                return;
            }
        }

        // The toggled composites get this call's rules only: rules of an earlier set-up would keep applying the
        // engine path and excluded types of that moment beside the current ones.
        for (const auto* composite : { &m_engineFilter, &m_unusableProductsFilter, &m_folderFilter })
        {
            (*composite)->RemoveAllFilters();
            // The array holds addresses of members, so the check has to come before the next pass
            // reads one of them.
            if (replaced())
            {
                return;
            }
        }

        // Hides the engine's own assets while the project-assets toggle is on.
        const VQ::IO::Path engineRoot(VQ::Utils::GetEnginePath().c_str(), '/');
        // For an engine at "/eng" the two folders are "/eng/Assets/Engine" and "/eng/Registry",
        // and an entry whose path lies under either is turned away.
        const VQ::IO::Path engineAssets = (VQ::IO::Path(engineRoot) / "Assets" / "Engine").NormalizedCopy();
        const VQ::IO::Path engineRegistry = (VQ::IO::Path(engineRoot) / "Registry").NormalizedCopy();
        // The paths are captured by value because the filter outlives this call.
        m_engineFilter->AddFilter(FilterConstType(new CustomFilter([engineAssets, engineRegistry](const AssetBrowserEntry* entry) {
            // A product is judged by the path of its parent entry, and by its own only if it has
            // no parent.
            const AssetBrowserEntry* pathOwner =
                entry->GetEntryType() == AssetBrowserEntry::AssetEntryType::Product && entry->GetParent() ? entry->GetParent() : entry;
            const VQ::IO::Path& path = pathOwner->GetFullPath();
            return !path.StartsWithPathParts(engineAssets) && !path.StartsWithPathParts(engineRegistry);
        })));
        if (replaced())
        {
            return;
        }

        // The list is read once and copied into the filter, so a change of the setting takes
        // effect at the next set-up.
        const VQStd::vector<VQ::Uuid> excluded = BuildAssetTypeList();
        m_unusableProductsFilter->AddFilter(FilterConstType(new CustomFilter([excluded](const AssetBrowserEntry* entry) {
            // Folders and sources have no product type to compare and pass. The check also makes
            // the cast below valid.
            if (entry->GetEntryType() != AssetBrowserEntry::AssetEntryType::Product)
            {
                return true;
            }
            const auto& type = static_cast<const ProductAssetBrowserEntry*>(entry)->GetAssetType();
            // With A and B excluded, a product of type B is turned away and one of type C passes.
            // An empty list lets every product through.
            return std::find(excluded.begin(), excluded.end(), type) == excluded.end();
        })));
        if (replaced())
        {
            return;
        }

        auto folders = QSharedPointer<EntryTypeFilter>::create();
        folders->SetName(QStringLiteral("Folder"));
        folders->SetEntryType(AssetBrowserEntry::AssetEntryType::Folder);
        // Nothing touches the widget after this step, so it needs no check of replaced().
        m_folderFilter->AddFilter(folders);
    }

    // Makes one entry per group, with the group's filter stored in the entry's metadata.
    // OnTypeFilterChanged later takes the filters of the active entries from there.
    void SearchWidget::BuildTypeEntries()
    {
        QStringList groups;
        VQ::AssetTypeInfoBus::EnumerateHandlers([&](VQ::AssetTypeInfo* handler) {
            const QString group = GroupOf(handler);
            if (!groups.contains(group))
            {
                groups.append(group);
            }
            return true;
        });

        // Stays false if nothing answers the request, and the "Slice" group is then offered.
        bool prefabSystem = false;
        VqFramework::ApplicationRequestBus::BroadcastResult(prefabSystem, &VqFramework::ApplicationRequests::IsPrefabSystemEnabled);

        VqQtComponents::SearchTypeFilterList entries;
        for (const QString& group : groups)
        {
            if ((group == QLatin1String("Slice") && prefabSystem) || group == QLatin1String("Hidden"))
            {
                continue;
            }
            bool hasType = false;
            VQ::AssetTypeInfoBus::EnumerateHandlers([&](VQ::AssetTypeInfo* handler) {
                hasType = GroupOf(handler).compare(group, Qt::CaseInsensitive) == 0;
                return !hasType;
            });
            if (!hasType)
            {
                continue;
            }
            auto groupFilter = QSharedPointer<AssetGroupFilter>::create();
            groupFilter->SetAssetGroup(group);
            // The conversion to FilterConstType is needed: a QVariant gives back the type it was
            // stored as, and OnTypeFilterChanged asks for exactly this one. A variant holding the
            // derived pointer would yield a null filter there.
            VqQtComponents::SearchTypeFilter entry(QString(), group, QVariant::fromValue(FilterConstType(groupFilter)));
            // Entries start switched off, so a fresh set-up does not narrow the view by type.
            entry.enabled = false;
            entries.append(entry);
        }
        // The entries made above share one category, so the names decide. "Texture", "Other" and
        // "Material" become Material, Texture, Other: when just one of the two is "Other", the one
        // that is not goes first.
        std::sort(entries.begin(), entries.end(), [](const VqQtComponents::SearchTypeFilter& a, const VqQtComponents::SearchTypeFilter& b) {
            const int byCategory = a.category.compare(b.category, Qt::CaseInsensitive);
            if (byCategory != 0)
            {
                return byCategory < 0;
            }
            const bool aOther = a.displayName == QLatin1String("Other");
            const bool bOther = b.displayName == QLatin1String("Other");
            if (aOther != bOther)
            {
                return bOther;
            }
            return a.displayName.compare(b.displayName, Qt::CaseInsensitive) < 0;
        });
        SetTypeFilters(entries);
    }

    VQStd::vector<VQ::Uuid> SearchWidget::BuildAssetTypeList()
    {
        auto* registry = VQ::Interface<VQ::SettingsRegistryInterface>::Get();
        // Without a registry nothing is excluded.
        if (!registry)
        {
            return {};
        }
        ExcludedTypesVisitor visitor;
        registry->Visit(visitor, s_excludedTypesKey);
        return visitor.m_types;
    }

    bool SearchWidget::IsActive(const QSharedPointer<CompositeFilter>& composite) const
    {
        // The root's own content is the only record of what is switched on, so there is no flag to
        // fall out of step when Setup empties it. Composites are compared by identity, not by tag.
        for (const FilterConstType& filter : m_filter->GetSubFilters())
        {
            if (filter.data() == composite.data())
            {
                return true;
            }
        }
        return false;
    }

    // Does nothing when the composite is already in the wanted state. It is therefore never added
    // to the root twice, and a repeated call causes no needless announcement.
    void SearchWidget::Toggle(const QSharedPointer<CompositeFilter>& composite, bool on)
    {
        if (on && !IsActive(composite))
        {
            m_filter->AddFilter(composite);
        }
        else if (!on && IsActive(composite))
        {
            m_filter->RemoveFilter(composite);
        }
    }

    void SearchWidget::ToggleEngineFilter(bool checked) { Toggle(m_engineFilter, checked); }
    void SearchWidget::ToggleUnusableProductsFilter(bool checked) { Toggle(m_unusableProductsFilter, checked); }
    bool SearchWidget::GetIsEngineFilterActive() const { return IsActive(m_engineFilter); }
    bool SearchWidget::GetIsUnusableProductsFilterActive() const { return IsActive(m_unusableProductsFilter); }
    bool SearchWidget::GetIsFolderFilterActive() const { return IsActive(m_folderFilter); }
    void SearchWidget::AddFolderFilter() { Toggle(m_folderFilter, true); }
    void SearchWidget::RemoveFolderFilter() { Toggle(m_folderFilter, false); }

    void SearchWidget::SetFilterString(const QString& searchString)
    {
        // Goes through the base class so that the input shows the search too; the words reach
        // m_stringFilter when TextFilterChanged arrives at OnTextChanged.
        SetTextFilter(searchString);
    }

    void SearchWidget::OnTextChanged(const QString& text)
    {
        // Unlike isVisible, isHidden does not report a line edit as hidden merely because its
        // window has not been shown yet, so a search set before that still counts.
        if (filterLineEdit()->isHidden())
        {
            return;
        }
        // Every change of the composite is announced, and a listener may ask for another search meanwhile: that one
        // has built its words when this call resumes, and the words of this one must not be added to them.
        const unsigned search = ++m_textSearches;
        const QPointer<SearchWidget> alive(this);
        m_stringFilter->RemoveAllFilters();
        // Each word gets a filter of its own and the composite joins them by AND: "red  car" with
        // two spaces gives "red" and "car", and both must match. Empty text or spaces alone leave
        // the composite empty.
        for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        {
            // Checked at the start of a pass, this covers the removal above on the first word and
            // the previous addition on later ones.
            if (!alive || search != m_textSearches)
            {
                return;
            }
            auto filter = QSharedPointer<StringFilter>::create();
            filter->SetFilterString(word);
            m_stringFilter->AddFilter(filter);
        }
    }

    void SearchWidget::OnTypeFilterChanged(const VqQtComponents::SearchTypeFilterList& activeTypeFilters)
    {
        if (filterTypePushButton()->isHidden())
        {
            return;
        }
        // As with the words: a change of types asked for while this one is announced replaces it whole.
        const unsigned search = ++m_typeSearches;
        // Types have their own counter, so a new text search does not cut short a change of types,
        // nor the other way round.
        const QPointer<SearchWidget> alive(this);
        m_typesFilter->RemoveAllFilters();
        if (!alive || search != m_typeSearches)
        {
            return;
        }
        if (activeTypeFilters.isEmpty())
        {
            // With no type active the composite has no filters, and this makes it pass everything
            // instead of nothing.
            m_typesFilter->SetEmptyResult(true);
            return;
        }
        for (const VqQtComponents::SearchTypeFilter& entry : activeTypeFilters)
        {
            if (!alive || search != m_typeSearches)
            {
                return;
            }
            // This is the filter object BuildTypeEntries put into the entry; switching a type off
            // and on again reuses it.
            m_typesFilter->AddFilter(entry.metadata.value<FilterConstType>());
        }
    }
} // namespace VqToolsFramework::AssetBrowser

#include "moc_SearchWidget.cpp"
