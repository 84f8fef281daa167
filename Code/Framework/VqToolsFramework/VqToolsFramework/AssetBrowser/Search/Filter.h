#pragma once
// Filters of asset browser entries. A filter holds a rule for one entry and a
// propagation that extends it to the entry's ancestors (Up) and/or
// descendants (Down); composites and inverses combine filters into trees that
// are shared through FilterConstType. A filter emits updatedSignal whenever
// its criteria change, so views filter again. GUI thread only.
//
// Name, tag, direction, group and entry kind are set before a filter is
// shared; they emit nothing.

#include <VqToolsFramework/AssetBrowser/Entries/AssetBrowserEntry.h>

#include <VqCore/std/containers.h>

#include <QList>
#include <QObject>
#include <QRegularExpression>
#include <QSharedPointer>
#include <QString>

namespace VqToolsFramework::AssetBrowser
{
    class AssetBrowserEntryFilter;
    using FilterConstType = QSharedPointer<const AssetBrowserEntryFilter>;
    using EntrySet = VQStd::unordered_set<const AssetBrowserEntry*>;

    //! Whether the filter is the target or holds it, directly or through composites and inverses below it.
    bool FilterReaches(const AssetBrowserEntryFilter* filter, const AssetBrowserEntryFilter* target);

    class AssetBrowserEntryFilter : public QObject
    {
        Q_OBJECT
    public:
        enum PropagateDirection : VQ::u32
        {
            None = 0x00,
            Up = 0x01,
            Down = 0x02,
        };

        AssetBrowserEntryFilter();
        ~AssetBrowserEntryFilter() override = default;

        //! A new filter of the same kind and criteria, owned by the caller.
        virtual AssetBrowserEntryFilter* Clone() const = 0;

        //! The rule with propagation: what views ask per row.
        bool Match(const AssetBrowserEntry* entry) const;
        bool MatchWithoutPropagation(const AssetBrowserEntry* entry) const { return MatchInternal(entry); }
        //! Adds every entry of the propagation scope that passes the rule itself.
        void Filter(EntrySet& result, const AssetBrowserEntry* entry) const;

        //! The name given, else one derived from the criteria.
        QString GetName() const;
        void SetName(const QString& name) { m_name = name; }
        const QString& GetTag() const { return m_tag; }
        void SetTag(const QString& tag) { m_tag = tag; }
        void SetFilterPropagation(PropagateDirection direction) { m_direction = direction; }
        PropagateDirection GetFilterPropagation() const { return m_direction; }

    signals:
        void updatedSignal() const;

    protected:
        virtual QString GetNameInternal() const = 0;
        virtual bool MatchInternal(const AssetBrowserEntry* entry) const { return entry != nullptr; }
        virtual void FilterInternal(EntrySet& result, const AssetBrowserEntry* entry) const;
        //! Name, tag and direction of this filter onto a clone.
        void CopyBaseTo(AssetBrowserEntryFilter& clone) const;

    private:
        QString m_name;
        QString m_tag;
        PropagateDirection m_direction = None;
    };

    //! Display names that contain the text, ignoring case; an empty text passes everything.
    class StringFilter : public AssetBrowserEntryFilter
    {
        Q_OBJECT
    public:
        void SetFilterString(const QString& filterString);
        QString GetFilterString() const { return m_filterString; }
        AssetBrowserEntryFilter* Clone() const override;

    protected:
        QString GetNameInternal() const override { return m_filterString; }
        bool MatchInternal(const AssetBrowserEntry* entry) const override;

    private:
        QString m_filterString;
    };

    //! A predicate of the caller's; an empty one passes everything.
    class CustomFilter : public AssetBrowserEntryFilter
    {
        Q_OBJECT
    public:
        using Predicate = VQStd::function<bool(const AssetBrowserEntry*)>;
        explicit CustomFilter(const Predicate& filterFn);
        AssetBrowserEntryFilter* Clone() const override;

    protected:
        QString GetNameInternal() const override { return {}; }
        bool MatchInternal(const AssetBrowserEntry* entry) const override;

    private:
        Predicate m_filterFn;
    };

    //! Display names the whole of which the expression matches; an empty pattern passes everything.
    class RegExpFilter : public AssetBrowserEntryFilter
    {
        Q_OBJECT
    public:
        void SetFilterPattern(const QRegularExpression& filterPattern);
        AssetBrowserEntryFilter* Clone() const override;

    protected:
        QString GetNameInternal() const override { return m_filterPattern.pattern(); }
        bool MatchInternal(const AssetBrowserEntry* entry) const override;

    private:
        QRegularExpression m_filterPattern;
    };

    //! Products of one asset type; the null type passes every product.
    class AssetTypeFilter : public AssetBrowserEntryFilter
    {
        Q_OBJECT
    public:
        void SetAssetType(VQ::Data::AssetType assetType);
        //! The first type whose display name equals the text ignoring case; none gives the null type.
        void SetAssetType(const char* assetTypeName);
        VQ::Data::AssetType GetAssetType() const { return m_assetType; }
        AssetBrowserEntryFilter* Clone() const override;

    protected:
        QString GetNameInternal() const override;
        bool MatchInternal(const AssetBrowserEntry* entry) const override;

    private:
        VQ::Data::AssetType m_assetType;
    };

    //! Products of one asset group; "All" passes every product, "Other" also those without a group.
    class AssetGroupFilter : public AssetBrowserEntryFilter
    {
        Q_OBJECT
    public:
        void SetAssetGroup(const QString& group);
        const QString& GetAssetTypeGroup() const { return m_group; }
        AssetBrowserEntryFilter* Clone() const override;

    protected:
        QString GetNameInternal() const override { return m_group; }
        bool MatchInternal(const AssetBrowserEntry* entry) const override;

    private:
        QString m_group = QStringLiteral("All");
        VQ::u32 m_groupCrc = 0x3B1871DD;
        bool m_isAll = true;
        bool m_isOther = false;
    };

    //! Entries of one kind; products by default.
    class EntryTypeFilter : public AssetBrowserEntryFilter
    {
        Q_OBJECT
    public:
        void SetEntryType(AssetBrowserEntry::AssetEntryType entryType) { m_entryType = entryType; }
        AssetBrowserEntry::AssetEntryType GetEntryType() const { return m_entryType; }
        AssetBrowserEntryFilter* Clone() const override;

    protected:
        QString GetNameInternal() const override { return AssetBrowserEntry::AssetEntryTypeToString(m_entryType); }
        bool MatchInternal(const AssetBrowserEntry* entry) const override { return entry->GetEntryType() == m_entryType; }

    private:
        AssetBrowserEntry::AssetEntryType m_entryType = AssetBrowserEntry::AssetEntryType::Product;
    };

    //! AND or OR over sub-filters, each asked with its own propagation.
    class CompositeFilter : public AssetBrowserEntryFilter
    {
        Q_OBJECT
    public:
        enum class LogicOperatorType : VQ::u32
        {
            OR = 0,
            AND = 1,
        };

        explicit CompositeFilter(LogicOperatorType logicOperator);

        //! The sub-filter's changes are forwarded from now on, also after its removal. A filter that is this
        //! composite or holds it is not added: the tree would contain itself.
        void AddFilter(FilterConstType filter);
        void RemoveFilter(FilterConstType filter);
        void RemoveAllFilters();
        void SetLogicOperator(LogicOperatorType logicOperator);
        //! What an empty composite answers.
        void SetEmptyResult(bool result);
        const QList<FilterConstType>& GetSubFilters() const { return m_subFilters; }
        AssetBrowserEntryFilter* Clone() const override;

    protected:
        QString GetNameInternal() const override;
        bool MatchInternal(const AssetBrowserEntry* entry) const override;

    private:
        friend bool FilterReaches(const AssetBrowserEntryFilter* filter, const AssetBrowserEntryFilter* target);

        LogicOperatorType m_logicOperator;
        QList<FilterConstType> m_subFilters;
        bool m_emptyResult = true;
    };

    //! NOT of one filter; without one nothing passes.
    class InverseFilter : public AssetBrowserEntryFilter
    {
        Q_OBJECT
    public:
        //! A filter that is this inverse or holds it is not taken: the tree would contain itself.
        void SetFilter(FilterConstType filter);
        AssetBrowserEntryFilter* Clone() const override;

    protected:
        QString GetNameInternal() const override;
        bool MatchInternal(const AssetBrowserEntry* entry) const override;

    private:
        friend bool FilterReaches(const AssetBrowserEntryFilter* filter, const AssetBrowserEntryFilter* target);

        FilterConstType m_filter;
    };

    //! Hides a product that is the only child of its source unless its type has a display name.
    class CleanerProductsFilter : public AssetBrowserEntryFilter
    {
        Q_OBJECT
    public:
        AssetBrowserEntryFilter* Clone() const override;

    protected:
        QString GetNameInternal() const override { return {}; }
        bool MatchInternal(const AssetBrowserEntry* entry) const override;
    };
} // namespace VqToolsFramework::AssetBrowser

Q_DECLARE_METATYPE(VqToolsFramework::AssetBrowser::FilterConstType)
