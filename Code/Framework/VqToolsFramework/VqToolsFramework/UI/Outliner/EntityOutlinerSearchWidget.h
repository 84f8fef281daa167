#pragma once
// The search bar above the entity outliner: a text field and a type selector
// whose picks show as removable criteria buttons. Five fixed "Global Settings"
// entries come first (unlocked, locked, visible, hidden and a separator); they
// carry small state icons, stay listed whatever is typed into the selector's
// own search field, and their global filter values 0 to 3 are the list model's
// state filters. Component-type entries are added after them by the outliner.

#include <VqQtComponents/Components/Search/FilterTags.h>
#include <VqQtComponents/Components/Search/FilteredSearchWidget.h>
#include <VqQtComponents/Components/Search/SearchTypeSelector.h>

#include <VqCore/Math/Uuid.h>

#include <QIcon>
#include <QStyledItemDelegate>

#include <array>

namespace VqToolsFramework
{
    //! The icons of the fixed entries, by position; the separator has none.
    class EntityOutlinerIcons
    {
    public:
        static EntityOutlinerIcons& GetInstance();
        QIcon GetIcon(int index) const;

    private:
        EntityOutlinerIcons();
        std::array<QIcon, 5> m_icons;
    };

    class EntityOutlinerSearchTypeSelector : public VqQtComponents::SearchTypeSelector
    {
    public:
        explicit EntityOutlinerSearchTypeSelector(QWidget* parent = nullptr);

        int GetNumFixedItems() override;
        bool filterItemOut(const QModelIndex& sourceIndex, bool filteredOut) override;
        void initItem(QStandardItem* item, const VqQtComponents::SearchTypeFilter& filter, int unfilteredDataIndex) override;
    };

    class OutlinerCriteriaButton : public VqQtComponents::FilterCriteriaButton
    {
        Q_OBJECT

    public:
        //! The fixed entries (index 0 to 4) show their icon before the text.
        OutlinerCriteriaButton(QString text, QWidget* parent, int index);
    };

    //! Paints the selector's rows as rich text, with the selector's search text marked, and the separator as a line.
    class EntityOutlinerSearchItemDelegate : public QStyledItemDelegate
    {
    public:
        explicit EntityOutlinerSearchItemDelegate(QWidget* parent = nullptr);
        void SetSelector(VqQtComponents::SearchTypeSelector* selector) { m_selector = selector; }

        void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
        QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
        void PaintRichText(QPainter* painter, QStyleOptionViewItem& option, QString& text) const;

    private:
        VqQtComponents::SearchTypeSelector* m_selector = nullptr;
    };

    class EntityOutlinerSearchWidget : public VqQtComponents::FilteredSearchWidget
    {
        Q_OBJECT

    public:
        //! The display name of the separator entry.
        static constexpr const char* SeparatorName = "--------";

        explicit EntityOutlinerSearchWidget(QWidget* parent = nullptr);
        ~EntityOutlinerSearchWidget() override;

    protected:
        void SetupPaintDelegates() override;
        QFrame* createCriteriaButton(const VqQtComponents::SearchTypeFilter& filter, int index) override;

    private:
        EntityOutlinerSearchTypeSelector* m_selector = nullptr;
        EntityOutlinerSearchItemDelegate* m_delegate = nullptr;
    };
} // namespace VqToolsFramework

//! The fixed entries carry a VQ::Uuid as metadata.
Q_DECLARE_METATYPE(VQ::Uuid)
