/*
 * Decides which asset browser entries pass a search, and collects those that do. Match and Filter
 * in the base class walk the entry's ancestors or descendants as the direction asks, and put each
 * visited entry to the virtual MatchInternal, where each kind keeps its rule. Composites and
 * inverses ask their inner filters through Match again, so each inner filter applies its own
 * direction on top of the outer walk. FilterReaches guards these trees against cycles before a
 * filter is taken in. Clone builds a separate tree, copying the base settings through CopyBaseTo
 * and then the criteria of the kind.
 */
#include <VqToolsFramework/AssetBrowser/Search/Filter.h>

#include <VqToolsFramework/AssetBrowser/Entries/ProductAssetBrowserEntry.h>

#include <VqCore/Asset/AssetTypeInfoBus.h>
#include <VqCore/Math/Crc.h>

#include <utility>

namespace VqToolsFramework::AssetBrowser
{
    namespace
    {
        //! The last answer of the type's handlers; empty when none answers.
        QString TypeDisplayName(const VQ::Data::AssetType& assetType, bool* answered = nullptr)
        {
            // Stays null when no handler is connected for the type, which is how the caller tells
            // "no answer" from an answer that is an empty text.
            const char* name = nullptr;
            VQ::AssetTypeInfoBus::EventResult(name, assetType, &VQ::AssetTypeInfo::GetAssetTypeDisplayName);
            if (answered)
            {
                *answered = name != nullptr;
            }
            return name ? QString::fromUtf8(name) : QString();
        }

        // The entry kind is checked before the static cast, so the cast is made only on products;
        // other kinds give null.
        const ProductAssetBrowserEntry* AsProduct(const AssetBrowserEntry* entry)
        {
            return entry->GetEntryType() == AssetBrowserEntry::AssetEntryType::Product
                ? static_cast<const ProductAssetBrowserEntry*>(entry)
                : nullptr;
        }

        // Starts with the entry itself and stops before the root, so the root is never visited and
        // a rule that would pass it cannot pass the whole tree through Up. A null entry visits
        // nothing.
        template<class Visit>
        void WalkUp(const AssetBrowserEntry* entry, Visit&& visit)
        {
            for (; entry && entry->GetEntryType() != AssetBrowserEntry::AssetEntryType::Root; entry = entry->GetParent())
            {
                if (!visit(entry))
                {
                    return;
                }
            }
        }

        //! Pre-order over the entry and its descendants while the visitor answers true.
        template<class Visit>
        bool WalkDown(const AssetBrowserEntry* entry, Visit& visit)
        {
            // The visitor is taken by reference, so the whole recursion shares one visitor and its
            // captured state.
            if (!visit(entry))
            {
                return false;
            }
            for (int i = 0; i < entry->GetChildCount(); ++i)
            {
                // A false answer unwinds through every level, so no sibling higher up is visited
                // after the visitor has stopped the walk.
                if (!WalkDown(entry->GetChild(i), visit))
                {
                    return false;
                }
            }
            return true;
        }

        // Registered once during static initialisation, so that the shared filter type is known to
        // Qt by this name, as queued signal arguments need.
        const int s_filterMetaType = qRegisterMetaType<FilterConstType>("VqToolsFramework::AssetBrowser::FilterConstType");
    } // namespace

    AssetBrowserEntryFilter::AssetBrowserEntryFilter()
    {
        (void)s_filterMetaType;
    }

    // With a direction, one passing entry on the walk is enough. With Up, a file passes when a
    // folder above it does; with Down, a folder passes when something inside it does, which keeps
    // the path to a hit visible.
    bool AssetBrowserEntryFilter::Match(const AssetBrowserEntry* entry) const
    {
        if (m_direction == None)
        {
            return MatchInternal(entry);
        }
        bool matched = false;
        if (m_direction & Up)
        {
            WalkUp(entry, [&](const AssetBrowserEntry* each) {
                // Overwritten at each step, but the walk stops at the first hit, so after the walk
                // it is true exactly when some visited entry passed.
                matched = MatchInternal(each);
                return !matched;
            });
            if (matched)
            {
                return true;
            }
        }
        // Reached only when Up found nothing. With both directions the entry itself is then asked
        // a second time. WalkDown dereferences its entry, hence the null check that WalkUp does
        // not need.
        if ((m_direction & Down) && entry)
        {
            auto visit = [&](const AssetBrowserEntry* each) {
                matched = MatchInternal(each);
                return !matched;
            };
            WalkDown(entry, visit);
        }
        return matched;
    }

    // Unlike Match, this does not stop at the first hit: it visits the whole scope and adds each
    // entry that passes by itself. The result is never cleared, so several calls accumulate, and
    // being a set it holds the entry once even when both walks visit it.
    void AssetBrowserEntryFilter::Filter(EntrySet& result, const AssetBrowserEntry* entry) const
    {
        if (m_direction == None)
        {
            FilterInternal(result, entry);
            return;
        }
        if (m_direction & Up)
        {
            WalkUp(entry, [&](const AssetBrowserEntry* each) {
                FilterInternal(result, each);
                return true;
            });
        }
        if ((m_direction & Down) && entry)
        {
            auto visit = [&](const AssetBrowserEntry* each) {
                FilterInternal(result, each);
                return true;
            };
            WalkDown(entry, visit);
        }
    }

    QString AssetBrowserEntryFilter::GetName() const
    {
        // The derived name is computed on each call, so it follows later changes of the criteria
        // until a name is set.
        return m_name.isEmpty() ? GetNameInternal() : m_name;
    }

    // Uses MatchInternal, not Match: the walk in Filter has already applied the direction, and
    // Match would apply it again from each visited entry.
    void AssetBrowserEntryFilter::FilterInternal(EntrySet& result, const AssetBrowserEntry* entry) const
    {
        if (MatchInternal(entry))
        {
            result.insert(entry);
        }
    }

    // Writes the fields directly and emits nothing. Signal connections are not carried over, so
    // whoever listens to the original has to connect to the clone as well.
    void AssetBrowserEntryFilter::CopyBaseTo(AssetBrowserEntryFilter& clone) const
    {
        clone.m_name = m_name;
        clone.m_tag = m_tag;
        clone.m_direction = m_direction;
    }

    // String ----------------------------------------------------------------

    void StringFilter::SetFilterString(const QString& filterString)
    {
        // The criterion is stored before the signal, because directly connected listeners filter
        // again while it is being emitted. The signal goes out even when the text is unchanged.
        m_filterString = filterString;
        emit updatedSignal();
    }

    bool StringFilter::MatchInternal(const AssetBrowserEntry* entry) const
    {
        return m_filterString.isEmpty() || entry->GetDisplayName().contains(m_filterString, Qt::CaseInsensitive);
    }

    AssetBrowserEntryFilter* StringFilter::Clone() const
    {
        auto* clone = new StringFilter();
        CopyBaseTo(*clone);
        clone->m_filterString = m_filterString;
        return clone;
    }

    // Custom ----------------------------------------------------------------

    CustomFilter::CustomFilter(const Predicate& filterFn)
        : m_filterFn(filterFn)
    {
    }

    bool CustomFilter::MatchInternal(const AssetBrowserEntry* entry) const
    {
        // The emptiness check comes first, since an empty function must not be called.
        return !m_filterFn || m_filterFn(entry);
    }

    AssetBrowserEntryFilter* CustomFilter::Clone() const
    {
        // The clone calls a copy of the predicate, so anything the predicate captured by pointer
        // or reference is still shared with the original.
        auto* clone = new CustomFilter(m_filterFn);
        CopyBaseTo(*clone);
        return clone;
    }

    // Regular expression ----------------------------------------------------

    void RegExpFilter::SetFilterPattern(const QRegularExpression& filterPattern)
    {
        m_filterPattern = filterPattern;
        emit updatedSignal();
    }

    bool RegExpFilter::MatchInternal(const AssetBrowserEntry* entry) const
    {
        if (m_filterPattern.pattern().isEmpty())
        {
            return true;
        }
        // The pattern is searched for anywhere in the name, and the length comparison then demands
        // that the hit covers all of it. Pattern "wood" on "wood_01" captures 4 of 7 characters
        // and fails; "wood.*" captures 7 and passes.
        const QString& name = entry->GetDisplayName();
        const QRegularExpressionMatch match = m_filterPattern.match(name, 0);
        return match.hasMatch() && match.capturedLength() == name.length();
    }

    AssetBrowserEntryFilter* RegExpFilter::Clone() const
    {
        auto* clone = new RegExpFilter();
        CopyBaseTo(*clone);
        clone->m_filterPattern = m_filterPattern;
        return clone;
    }

    // Asset type ------------------------------------------------------------

    void AssetTypeFilter::SetAssetType(VQ::Data::AssetType assetType)
    {
        m_assetType = assetType;
        emit updatedSignal();
    }

    void AssetTypeFilter::SetAssetType(const char* assetTypeName)
    {
        // A null name is treated as an empty text.
        const QString wanted = QString::fromUtf8(assetTypeName ? assetTypeName : "");
        VQ::Data::AssetType found;
        VQ::AssetTypeInfoBus::EnumerateHandlers([&](VQ::AssetTypeInfo* handler) {
            const VQ::Data::AssetType type = handler->GetAssetType();
            if (TypeDisplayName(type).compare(wanted, Qt::CaseInsensitive) == 0)
            {
                // Returning false ends the enumeration, so the first handler with the wanted name
                // wins. If none has it, the type stays null, and MatchInternal then lets every
                // product through.
                found = type;
                return false;
            }
            return true;
        });
        m_assetType = found;
        emit updatedSignal();
    }

    QString AssetTypeFilter::GetNameInternal() const
    {
        return TypeDisplayName(m_assetType);
    }

    bool AssetTypeFilter::MatchInternal(const AssetBrowserEntry* entry) const
    {
        const ProductAssetBrowserEntry* product = AsProduct(entry);
        // Entries that are not products fail even with the null type; folders and sources become
        // visible only through a Down direction on this filter or on one that holds it.
        return product && (m_assetType.IsNull() || product->GetAssetType() == m_assetType);
    }

    AssetBrowserEntryFilter* AssetTypeFilter::Clone() const
    {
        auto* clone = new AssetTypeFilter();
        CopyBaseTo(*clone);
        clone->m_assetType = m_assetType;
        return clone;
    }

    // Asset group -----------------------------------------------------------

    void AssetGroupFilter::SetAssetGroup(const QString& group)
    {
        // The text, its checksum and the two flags must agree, so they are set together here;
        // nothing else should write one of them alone.
        m_group = group;
        const QByteArray bytes = group.toUtf8();
        m_groupCrc = bytes.isEmpty() ? 0u : static_cast<VQ::u32>(VQ::Crc32(bytes.constData(), strlen(bytes.constData()), true));
        m_isAll = group.compare(QStringLiteral("All"), Qt::CaseInsensitive) == 0;
        m_isOther = group.compare(QStringLiteral("Other"), Qt::CaseInsensitive) == 0;
    }

    bool AssetGroupFilter::MatchInternal(const AssetBrowserEntry* entry) const
    {
        if (!AsProduct(entry))
        {
            return false;
        }
        // "Other" takes products without a group here. A product whose group is literally named
        // "Other" is not caught by this test and passes through the text comparison below.
        if (m_isAll || (m_isOther && entry->GetGroupName().isEmpty()))
        {
            return true;
        }
        // Two groups may share a checksum: it only rules out, and the texts decide.
        return static_cast<VQ::u32>(entry->GetGroupNameCrc()) == m_groupCrc &&
            entry->GetGroupName().compare(m_group, Qt::CaseInsensitive) == 0;
    }

    AssetBrowserEntryFilter* AssetGroupFilter::Clone() const
    {
        auto* clone = new AssetGroupFilter();
        CopyBaseTo(*clone);
        // Going through the setter derives the checksum and flags again from the text instead of
        // copying four fields that have to agree.
        clone->SetAssetGroup(m_group);
        return clone;
    }

    // Entry kind ------------------------------------------------------------

    AssetBrowserEntryFilter* EntryTypeFilter::Clone() const
    {
        auto* clone = new EntryTypeFilter();
        CopyBaseTo(*clone);
        // Set directly, as the entry kind has no signal to send.
        clone->m_entryType = m_entryType;
        return clone;
    }

    // Composite -------------------------------------------------------------

    bool FilterReaches(const AssetBrowserEntryFilter* filter, const AssetBrowserEntryFilter* target)
    {
        // An explicit stack replaces recursion. Example: A holds B, and B is asked to add A. The
        // search starts at A, pushes B, finds that B is the target and answers true, so the
        // addition is refused.
        VQStd::vector<const AssetBrowserEntryFilter*> pending{ filter };
        VQStd::unordered_set<const AssetBrowserEntryFilter*> seen;
        while (!pending.empty())
        {
            const AssetBrowserEntryFilter* current = pending.back();
            pending.pop_back();
            // Null covers an inverse without an inner filter, and also a null start, which gives
            // false. The seen set keeps a filter shared by several branches from being searched
            // more than once.
            if (!current || !seen.insert(current).second)
            {
                continue;
            }
            if (current == target)
            {
                return true;
            }
            if (const auto* composite = qobject_cast<const CompositeFilter*>(current))
            {
                for (const FilterConstType& sub : composite->m_subFilters)
                {
                    pending.push_back(sub.data());
                }
            }
            else if (const auto* inverse = qobject_cast<const InverseFilter*>(current))
            {
                pending.push_back(inverse->m_filter.data());
            }
        }
        return false;
    }

    CompositeFilter::CompositeFilter(LogicOperatorType logicOperator)
        : m_logicOperator(logicOperator)
    {
    }

    void CompositeFilter::AddFilter(FilterConstType filter)
    {
        // A tree that contains itself makes every match, name and clone endless, and the forwarded signal
        // would call itself.
        if (!filter || FilterReaches(filter.data(), this))
        {
            return;
        }
        // A filter may be added twice and then appears twice in the list, but the unique
        // connection forwards its change only once. It also means that one disconnect on removal
        // is enough.
        connect(filter.data(), &AssetBrowserEntryFilter::updatedSignal, this, &AssetBrowserEntryFilter::updatedSignal,
            Qt::UniqueConnection);
        m_subFilters.append(filter);
        emit updatedSignal();
    }

    void CompositeFilter::RemoveFilter(FilterConstType filter)
    {
        // Takes out every occurrence. Null is never in the list, because AddFilter refuses it, so
        // the dereference below is reached only with a real filter.
        if (m_subFilters.removeAll(filter) > 0)
        {
            // Still forwarding, a filter taken out could take this composite in (the loop check sees only the
            // lists), and each would then announce the other's change without end.
            disconnect(filter.data(), &AssetBrowserEntryFilter::updatedSignal, this, &AssetBrowserEntryFilter::updatedSignal);
            emit updatedSignal();
        }
    }

    void CompositeFilter::RemoveAllFilters()
    {
        // The list is emptied before the loop, while the exchanged copy keeps the filters alive
        // until they are disconnected. Listeners of the signal below therefore see an empty
        // composite.
        for (const FilterConstType& filter : std::exchange(m_subFilters, {}))
        {
            disconnect(filter.data(), &AssetBrowserEntryFilter::updatedSignal, this, &AssetBrowserEntryFilter::updatedSignal);
        }
        emit updatedSignal();
    }

    void CompositeFilter::SetLogicOperator(LogicOperatorType logicOperator)
    {
        m_logicOperator = logicOperator;
        emit updatedSignal();
    }

    void CompositeFilter::SetEmptyResult(bool result)
    {
        // Unlike the other setters here, this one stays silent when nothing changes, which saves
        // the views a needless pass.
        if (m_emptyResult != result)
        {
            m_emptyResult = result;
            emit updatedSignal();
        }
    }

    QString CompositeFilter::GetNameInternal() const
    {
        QStringList names;
        for (const FilterConstType& filter : m_subFilters)
        {
            // Uses GetName, so a sub-filter's given name takes precedence over its derived one,
            // and nested composites expand in place. A sub-filter without a name still adds an
            // empty item.
            names.append(filter->GetName());
        }
        return names.join(QStringLiteral(", "));
    }

    bool CompositeFilter::MatchInternal(const AssetBrowserEntry* entry) const
    {
        // Without this case the loops would fix the answer by operator: an empty AND would pass
        // and an empty OR would fail. The setting overrides both.
        if (m_subFilters.isEmpty())
        {
            return m_emptyResult;
        }
        // A rule may change this composite's list while it is asked: the walk keeps the filters it began with
        // (the copy shares them, so none of them goes away under its own match).
        const QList<FilterConstType> subFilters = m_subFilters;
        if (m_logicOperator == LogicOperatorType::AND)
        {
            for (const FilterConstType& filter : subFilters)
            {
                // Sub-filters are asked with Match. In an AND of a text filter with Up and a
                // product type filter without direction, a product of that type passes when its
                // own name or a parent's contains the text.
                if (!filter->Match(entry))
                {
                    return false;
                }
            }
            return true;
        }
        for (const FilterConstType& filter : subFilters)
        {
            // The first hit decides, so filters later in the list may not be asked at all; a
            // predicate must not rely on being called for each entry.
            if (filter->Match(entry))
            {
                return true;
            }
        }
        return false;
    }

    AssetBrowserEntryFilter* CompositeFilter::Clone() const
    {
        auto* clone = new CompositeFilter(m_logicOperator);
        CopyBaseTo(*clone);
        clone->m_emptyResult = m_emptyResult;
        for (const FilterConstType& filter : m_subFilters)
        {
            // Sub-filters are cloned deeply, so changing the copy's tree leaves this one alone. A
            // sub-filter held in two places becomes two separate clones. AddFilter also connects
            // the forwarding, and its signals reach nobody, as the clone has no listeners yet.
            clone->AddFilter(FilterConstType(filter->Clone()));
        }
        return clone;
    }

    // Inverse ---------------------------------------------------------------

    void InverseFilter::SetFilter(FilterConstType filter)
    {
        // Setting the filter already held does nothing and sends no signal. Null reaches nothing,
        // so it gets past the loop check and clears the inner filter.
        if (m_filter == filter || FilterReaches(filter.data(), this))
        {
            return;
        }
        m_filter = filter;
        emit updatedSignal();
    }

    QString InverseFilter::GetNameInternal() const
    {
        return m_filter ? tr("NOT (%1)").arg(m_filter->GetName()) : tr("NOT");
    }

    bool InverseFilter::MatchInternal(const AssetBrowserEntry* entry) const
    {
        // The inner rule may replace this filter's inner filter: the share keeps it alive until it has answered.
        const FilterConstType inner = m_filter;
        // Negates the inner Match including its direction: over a text filter with Up, an entry
        // passes only if neither it nor any ancestor below the root contains the text.
        return inner && !inner->Match(entry);
    }

    AssetBrowserEntryFilter* InverseFilter::Clone() const
    {
        auto* clone = new InverseFilter();
        CopyBaseTo(*clone);
        if (m_filter)
        {
            // Assigned directly rather than through SetFilter: a fresh clone cannot already
            // contain this new inverse, so no loop check is needed, and there is no listener to
            // tell.
            clone->m_filter = FilterConstType(m_filter->Clone());
        }
        return clone;
    }

    // Cleaner products ------------------------------------------------------

    bool CleanerProductsFilter::MatchInternal(const AssetBrowserEntry* entry) const
    {
        // Only products can be hidden; folders, sources and other kinds pass.
        const ProductAssetBrowserEntry* product = AsProduct(entry);
        if (!product)
        {
            return true;
        }
        const AssetBrowserEntry* parent = product->GetParent();
        // Counts all children of the parent. A source with two products shows both, whatever their
        // types; with a single product, the type's display name decides.
        if (!parent || parent->GetChildCount() != 1)
        {
            return true;
        }
        bool answered = false;
        const QString name = TypeDisplayName(product->GetAssetType(), &answered);
        // Both a type without a handler and a handler that gives an empty name hide the lone
        // product.
        return answered && !name.isEmpty();
    }

    AssetBrowserEntryFilter* CleanerProductsFilter::Clone() const
    {
        // There are no criteria of its own, so the base settings are all there is to copy.
        auto* clone = new CleanerProductsFilter();
        CopyBaseTo(*clone);
        return clone;
    }
} // namespace VqToolsFramework::AssetBrowser

#include "moc_Filter.cpp"
