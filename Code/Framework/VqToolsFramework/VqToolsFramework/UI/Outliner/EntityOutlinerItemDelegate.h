#pragma once
// Paints every cell of the entity outliner and routes presses to the entities'
// UI handlers: the selection or hover fill; what the handlers of the row's
// ancestors and of the row itself paint behind and over it; the visibility and
// lock toggles, drawn by rendering hidden check boxes whose look comes from the
// style sheet (six per toggle, by object name); the name as rich text with the
// search marked and the handler's info text right-aligned; a dashed outline on
// collapsed rows that hide a selected descendant; and a badge on read-only
// entities. Renaming uses the base's editor, which writes through the model.

#include <VqCore/std/string/string.h>

#include <QCheckBox>
#include <QIcon>
#include <QPointer>
#include <QStyledItemDelegate>

#include <array>

namespace VqToolsFramework
{
    class EditorEntityUiInterface;
    class ReadOnlyEntityPublicInterface;

    //! A check box type of its own, so style sheets can select the outliner's toggles.
    class EntityOutlinerCheckBox : public QCheckBox
    {
        Q_OBJECT

    public:
        using QCheckBox::QCheckBox;
    };

    class EntityOutlinerItemDelegate : public QStyledItemDelegate
    {
    public:
        //! The six painting templates of one toggle column.
        class CheckboxGroup
        {
        public:
            CheckboxGroup(QWidget* parent, VQStd::string name, int mixedRole, int overriddenRole);
            ~CheckboxGroup();
            CheckboxGroup(const CheckboxGroup&) = delete;
            CheckboxGroup& operator=(const CheckboxGroup&) = delete;

            EntityOutlinerCheckBox* SelectCheckboxToRender(const QModelIndex& index, bool hovered) const;

        private:
            enum Box
            {
                Default,
                Mixed,
                Overridden,
                Hover,
                MixedHover,
                OverriddenHover,
            };
            // Guarded: the parent widget may destroy the boxes before the delegate.
            std::array<QPointer<EntityOutlinerCheckBox>, 6> m_boxes{};
            int m_mixedRole;
            int m_overriddenRole;
        };

        explicit EntityOutlinerItemDelegate(QWidget* parent = nullptr);

        void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
        //! Line height + 8 for nested rows, + 11 for top-level rows.
        QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
        //! Presses on the toggles are consumed (the widget toggles them); others go to the row's UI handler first.
        bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option, const QModelIndex& index) override;

    private:
        void PaintSelectionHoverRect(QPainter* painter, const QStyleOptionViewItem& option, bool selected, bool hovered) const;
        void PaintAncestorBackgrounds(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
        void PaintAncestorForegrounds(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
        void PaintCheckboxes(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index, bool hovered) const;
        void PaintDescendantSelectedRect(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
        void PaintEntityNameAsRichText(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
        void PaintReadOnlyIcon(QPainter* painter, const QStyleOptionViewItem& option) const;

        CheckboxGroup m_visibilityCheckBoxes;
        CheckboxGroup m_lockCheckBoxes;
        mutable QRect m_lineRect;
        QIcon m_readOnlyIcon;
    };
} // namespace VqToolsFramework
