/*
 * Draws one cell at a time in layers: the selection or hover fill, the backgrounds of the UI
 * handlers, the column's content, then the handlers' foregrounds. What to draw comes from the list
 * model's roles, and the entity behind a cell is read from the row's name cell, so it is known in
 * the toggle columns too. While a name is painted, a static flag of the model turns its text into
 * rich text, which is then measured, shortened and laid out beside the handler's info text. Mouse
 * presses take a separate path through editorEvent.
 */
#include <VqToolsFramework/UI/Outliner/EntityOutlinerItemDelegate.h>

#include <VqToolsFramework/Entity/ReadOnly/ReadOnlyEntityInterface.h>
#include <VqToolsFramework/UI/EditorEntityUi/EditorEntityUiHandlerBase.h>
#include <VqToolsFramework/UI/Outliner/EntityOutlinerListModel.h>
#include <VqToolsFramework/UI/Outliner/OutlinerResources.h>
#include <VqToolsFramework/UI/UICore/RichTextHighlighter.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QTextDocumentFragment>
#include <QTimer>

namespace VqToolsFramework
{
    namespace
    {
        const QColor s_hoverColor(255, 255, 255, 30);
        const QColor s_selectedColor(255, 255, 255, 45);

        //! The characters rich text shows: its tags removed and its entities ("&lt;", "&amp;") read,
        //! so that what is measured and elided is what the reader sees.
        QString ShownCharacters(const QString& richText)
        {
            // Tags are removed while a literal less-than sign is still written as an entity.
            // Reading the entities first would turn such a sign into the start of a tag, and part
            // of the name would be cut away with it.
            static const QRegularExpression tags("<[^>]*>");
            return QTextDocumentFragment::fromHtml(QString(richText).remove(tags)).toPlainText();
        }

        const QColor& ReadOnlyBackgroundColor()
        {
            static const QColor color("#444444");
            return color;
        }

        //! Asked for on each paint: the read-only service may be deactivated or replaced while the outliner is open.
        bool IsReadOnly(const VQ::EntityId& entityId)
        {
            auto* readOnly = VQ::Interface<ReadOnlyEntityPublicInterface>::Get();
            return readOnly && readOnly->IsReadOnly(entityId);
        }

        // A role the model leaves unanswered counts as false.
        bool IsTrue(const QVariant& value)
        {
            return value.isValid() && value.toBool();
        }

        //! Role 258 of the row's name cell; 0 when it holds no entity id.
        VQ::EntityId RowEntity(const QModelIndex& index)
        {
            return EditorEntityUiHandlerBase::GetEntityIdFromIndex(index);
        }
    } // namespace

    // Creates the boxes as hidden children of the widget; they serve as templates for rendering.
    // Object names join the column's name and a suffix: "Visibility" and "MixedHover" give
    // "VisibilityMixedHover", which is what a style sheet has to select.
    EntityOutlinerItemDelegate::CheckboxGroup::CheckboxGroup(QWidget* parent, VQStd::string name, int mixedRole, int overriddenRole)
        : m_mixedRole(mixedRole)
        , m_overriddenRole(overriddenRole)
    {
        // In the order of the Box enumerators, which index m_boxes; reordering one without the
        // other would swap the looks.
        static const char* const suffixes[] = { "", "Mixed", "Overridden", "Hover", "MixedHover", "OverriddenHover" };
        for (std::size_t i = 0; i < m_boxes.size(); ++i)
        {
            auto* box = new EntityOutlinerCheckBox(parent);
            box->setObjectName(QString::fromUtf8(name.c_str()) + suffixes[i]);
            // The name has to be set before this call: a style sheet rule that selects by object
            // name is matched when the box is polished.
            box->ensurePolished();
            box->hide();
            m_boxes[i] = box;
        }
    }

    // Frees the boxes that are still alive. One already destroyed by the parent widget reads as
    // null through its QPointer, and deleting null does nothing.
    EntityOutlinerItemDelegate::CheckboxGroup::~CheckboxGroup()
    {
        for (auto box = m_boxes.rbegin(); box != m_boxes.rend(); ++box)
        {
            delete box->data();
        }
    }

    // Overridden beats mixed, and mixed beats the default look; hovering only picks the variant
    // within the chosen look. The result is null once the parent widget has destroyed the boxes.
    EntityOutlinerCheckBox* EntityOutlinerItemDelegate::CheckboxGroup::SelectCheckboxToRender(const QModelIndex& index, bool hovered) const
    {
        if (IsTrue(index.data(m_overriddenRole)))
        {
            return hovered ? m_boxes[OverriddenHover] : m_boxes[Overridden];
        }
        if (!IsTrue(index.data(m_mixedRole)))
        {
            return hovered ? m_boxes[Hover] : m_boxes[Default];
        }
        return hovered ? m_boxes[MixedHover] : m_boxes[Mixed];
    }

    // The comma expression registers the resources before the icon is built from a path inside
    // them. m_lineRect starts as a null rectangle, which sizeHint reads as "not measured yet".
    EntityOutlinerItemDelegate::EntityOutlinerItemDelegate(QWidget* parent)
        : QStyledItemDelegate(parent)
        , m_visibilityCheckBoxes(parent, "Visibility", EntityOutlinerListModel::PartiallyVisibleRole, EntityOutlinerListModel::VisibilityOverriddenRole)
        , m_lockCheckBoxes(parent, "Lock", EntityOutlinerListModel::PartiallyLockedRole, EntityOutlinerListModel::LockOverriddenRole)
        , m_lineRect(QPoint(0, 0), QPoint(-1, -1))
        , m_readOnlyIcon((InitOutlinerResources(), QStringLiteral(":/Entity/readonly.svg")))
    {
        VQ_Assert(VQ::Interface<EditorEntityUiInterface>::Get(), "EntityOutlinerItemDelegate requires a EditorEntityFrameworkInterface instance on Construction.");
        VQ_Assert(VQ::Interface<ReadOnlyEntityPublicInterface>::Get(), "EntityOutlinerItemDelegate requires a ReadOnlyEntityPublicInterface instance on Construction.");
    }

    // The fill comes first so that handlers can paint over it, and the row's own foreground comes
    // last, on top of its ancestors'. The focus state is removed from a copy, used for the sort
    // index and the name, while handlers receive the option unchanged.
    void EntityOutlinerItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
    {
        QStyleOptionViewItem copy = option;
        copy.state &= ~QStyle::State_HasFocus;
        if (index.column() == EntityOutlinerListModel::ColumnSpacing)
        {
            return;
        }
        const VQ::EntityId entityId = RowEntity(index);
        const EditorEntityUiHandlerBase* handler = FindEditorEntityUiHandler(entityId);
        const bool selected = option.state & QStyle::State_Selected;
        // A disabled row gets no hover look; the model disables entities outside the focused
        // subtree.
        const bool hovered = (option.state & QStyle::State_MouseOver) && (option.state & QStyle::State_Enabled);

        PaintSelectionHoverRect(painter, option, selected, hovered);
        PaintAncestorBackgrounds(painter, option, index);
        if (handler)
        {
            handler->PaintItemBackground(painter, option, index);
        }

        switch (index.column())
        {
        case EntityOutlinerListModel::ColumnVisibilityToggle:
        case EntityOutlinerListModel::ColumnLockToggle:
            // A handler that refuses toggling leaves the cell without a box; a row without a
            // handler gets one.
            if (!handler || handler->CanToggleLockVisibility(entityId))
            {
                PaintCheckboxes(painter, option, index, hovered);
            }
            break;
        case EntityOutlinerListModel::ColumnSortIndex:
            QStyledItemDelegate::paint(painter, copy, index);
            break;
        case EntityOutlinerListModel::ColumnName:
            // ChildSelectedRole makes the model walk the row's descendants, so it is tested last
            // and read only for rows that are neither selected nor expanded.
            if (!selected && !IsTrue(index.data(EntityOutlinerListModel::ExpandedRole)) &&
                IsTrue(index.data(EntityOutlinerListModel::ChildSelectedRole)))
            {
                PaintDescendantSelectedRect(painter, option, index);
            }
            PaintEntityNameAsRichText(painter, copy, index);
            if (IsReadOnly(entityId))
            {
                PaintReadOnlyIcon(painter, option);
            }
            break;
        default:
            break;
        }

        PaintAncestorForegrounds(painter, option, index);
        if (handler)
        {
            handler->PaintItemForeground(painter, option, index);
        }
    }

    void EntityOutlinerItemDelegate::PaintSelectionHoverRect(
        QPainter* painter, const QStyleOptionViewItem& option, bool selected, bool hovered) const
    {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, false);
        if ((selected || hovered) && !option.rect.isEmpty())
        {
            QPainterPath path;
            path.addRect(QRectF(option.rect));
            // A row that is both selected and hovered gets the selected fill alone, not the two on
            // top of each other.
            painter->fillPath(path, selected ? s_selectedColor : s_hoverColor);
        }
        painter->restore();
    }

    // The walk goes from the parent upwards but prepends, so painting runs from the outermost
    // ancestor to the nearest: for a row under B, itself under A, A paints first and B over it.
    void EntityOutlinerItemDelegate::PaintAncestorBackgrounds(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
    {
        QVector<QModelIndex> ancestors;
        for (QModelIndex ancestor = index.parent(); ancestor.isValid(); ancestor = ancestor.parent())
        {
            ancestors.prepend(ancestor);
        }
        for (const QModelIndex& ancestor : ancestors)
        {
            if (const auto* handler = FindEditorEntityUiHandler(RowEntity(ancestor)))
            {
                handler->PaintDescendantBackground(painter, option, ancestor, index);
            }
        }
    }

    // The opposite order to the backgrounds: the nearest ancestor paints first and the outermost
    // last, so the outer one ends on top.
    void EntityOutlinerItemDelegate::PaintAncestorForegrounds(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
    {
        for (QModelIndex ancestor = index.parent(); ancestor.isValid(); ancestor = ancestor.parent())
        {
            if (const auto* handler = FindEditorEntityUiHandler(RowEntity(ancestor)))
            {
                handler->PaintDescendantForeground(painter, option, ancestor, index);
            }
        }
    }

    // Renders a shared template box at the cell's corner. Check state and palette are set just
    // before rendering because one box serves many rows and still holds what the previous row left
    // in it.
    void EntityOutlinerItemDelegate::PaintCheckboxes(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index, bool hovered) const
    {
        QPalette palette;
        // A transparent window brush keeps DrawWindowBackground from covering the fill and the
        // handler backgrounds already painted in the cell.
        palette.setBrush(QPalette::All, QPalette::Window, QBrush(QColor(0, 0, 0, 0)));
        if (IsReadOnly(RowEntity(index)))
        {
            hovered = false; // no hover look on read-only rows
        }
        const CheckboxGroup& group = index.column() == EntityOutlinerListModel::ColumnVisibilityToggle ? m_visibilityCheckBoxes : m_lockCheckBoxes;
        EntityOutlinerCheckBox* box = group.SelectCheckboxToRender(index, hovered);
        if (!box)
        {
            return;
        }
        painter->save();
        painter->translate(option.rect.topLeft());
        bool converted = false;
        // A missing or non-numeric value fails the conversion, and the box is then drawn
        // unchecked.
        const int state = index.data(Qt::CheckStateRole).toInt(&converted);
        box->setChecked(converted && state == Qt::Checked);
        box->setPalette(palette);
        box->render(painter, QPoint(0, 0), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
        painter->restore();
    }

    void EntityOutlinerItemDelegate::PaintDescendantSelectedRect(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
    {
        painter->save();
        QPainterPath path;
        // One pixel less than the row's height keeps the bottom line inside the row: with 24
        // pixels it runs at offset 23, not at 24, where the next row begins.
        path.addRect(QRectF(option.rect.topLeft(), QSizeF(option.rect.width(), option.rect.height() - 1)));
        QPen pen(index.data(Qt::ForegroundRole).value<QBrush>().color(), 1, Qt::DashLine, Qt::SquareCap, Qt::BevelJoin);
        // Counted in pen widths, here 1: eight pixels drawn, two left out.
        pen.setDashPattern({ 8, 2 });
        painter->setPen(pen);
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->drawPath(path);
        painter->restore();
    }

    // Raises s_paintingName so that initStyleOption reads the name escaped and marked, shares the
    // text width between name and info, and lets the style draw the item without text before the
    // rich text goes on top. Do not add a return between raising and clearing the flag: left set,
    // it would hand markup to ordinary readers of the name, a rename editor included.
    void EntityOutlinerItemDelegate::PaintEntityNameAsRichText(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
    {
        EntityOutlinerListModel::s_paintingName = true;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);

        QStyleOptionViewItem copy = option;
        initStyleOption(&copy, index);
        // The selection fill is already painted; with the state left set, the style could draw its
        // own highlight over it.
        copy.state &= ~(QStyle::State_HasFocus | QStyle::State_Selected);

        const VQ::EntityId entityId = RowEntity(index);
        const EditorEntityUiHandlerBase* handler = FindEditorEntityUiHandler(entityId);
        QString infoText = handler ? handler->GenerateItemInfoString(entityId) : QString();

        const QStyle* style = copy.widget ? copy.widget->style() : QApplication::style();
        // Has to be asked for while the copy still holds its text, which is cleared further down.
        const QRect textRect = style->proxy()->subElementRect(QStyle::SE_ItemViewItemText, &copy, copy.widget);
        const int width = textRect.width();

        QFont infoFont = copy.font;
        // The same 10 pixels as the span's font size below, so that the measured width fits the
        // drawn text.
        infoFont.setPixelSize(10);
        const QFontMetrics infoMetrics(infoFont);
        int nameWidth = width;
        if (!infoText.isEmpty())
        {
            const QString plainInfo = ShownCharacters(infoText);
            // Info text gets at most half the width less a gap of 5, and the limit does not go
            // below 0: a width of 200 gives 95, 12 gives 1 and 11 gives 0.
            const int infoLimit = width / 2 < 6 ? 0 : width / 2 - 5;
            const QString elidedInfo = infoMetrics.elidedText(plainInfo, Qt::ElideMiddle, infoLimit);
            if (elidedInfo != plainInfo)
            {
                // The shortened text is plain, so it is escaped again before going into the
                // markup; text that fits keeps the handler's own formatting.
                infoText = elidedInfo.toHtmlEscaped();
            }
            // With a width of 200 and info text 60 pixels wide, 135 remain for the name.
            nameWidth = width - infoMetrics.horizontalAdvance(elidedInfo) - 5;
        }

        QString text = copy.text;
        const QString plainName = ShownCharacters(text);
        const QString elidedName = copy.fontMetrics.elidedText(plainName, Qt::ElideMiddle, nameWidth);
        if (elidedName != plainName)
        {
            text = elidedName.toHtmlEscaped(); // the marking is lost with the elision
        }

        if (!infoText.isEmpty())
        {
            const int infoWidth = infoMetrics.horizontalAdvance(ShownCharacters(infoText));
            // Repeats the sum for the table cell, held at 0 or above because a narrow column can
            // leave less than nothing.
            const int nameCellWidth = qMax(0, width - infoWidth - 5);
            // The name is joined with + and not passed through arg, so a "%1" inside a name is not
            // taken for a placeholder. The info text goes into the last arg call for the same
            // reason.
            text = QString("<table width=\"%1\" style=\"border-collapse: collapse; border-spacing: 0;\">").arg(width) +
                QString("<tr><td width=\"%1\" style=\"max-width: %1px; overflow: hidden; white-space: nowrap;\">").arg(nameCellWidth) +
                text + "</td><td align=\"right\">" + QString("<span style=\"font-size: %1px;\">%2</span>").arg(10).arg(infoText) +
                "</td></tr></table>";
        }

        copy.text.clear();
        style->drawControl(QStyle::CE_ItemViewItem, &copy, painter, copy.widget);
        RichTextHighlighter::PaintHighlightedRichText(text, painter, copy, textRect, QPoint(0, 0), infoText.isEmpty());
        painter->restore();
        EntityOutlinerListModel::s_paintingName = false;
    }

    void EntityOutlinerItemDelegate::PaintReadOnlyIcon(QPainter* painter, const QStyleOptionViewItem& option) const
    {
        // For a row at (0, 0) the badge spans 10 to 21 on both axes, 12 pixels. Its centre rounds
        // down to 15, so the disc behind the icon spans 9 to 20.
        const QRect badge(option.rect.topLeft() + QPoint(10, 10), option.rect.topLeft() + QPoint(21, 21));
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setPen(Qt::NoPen);
        painter->setBrush(ReadOnlyBackgroundColor());
        const QPoint centre = badge.center();
        painter->drawEllipse(QRect(centre - QPoint(6, 6), centre + QPoint(5, 5)));
        m_readOnlyIcon.paint(painter, badge, Qt::AlignCenter, QIcon::Normal, QIcon::Off);
        painter->restore();
    }

    QSize EntityOutlinerItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
    {
        // The first row asked for supplies the measure for the others in the same turn. The timer
        // makes the rectangle null again, so a changed font is picked up later; with the delegate
        // as its context object, the lambda does not run once the delegate is gone.
        if (m_lineRect.isNull())
        {
            m_lineRect = option.fontMetrics.boundingRect("|");
            // Measured once per event-loop turn.
            QTimer::singleShot(0, this, [this]() { m_lineRect = QRect(QPoint(0, 0), QPoint(-1, -1)); });
        }
        // Bottom minus top is one less than the rectangle's height: a box 15 pixels high counts as
        // 14, which gives 22 for a nested row and 25 for a top-level one.
        const int lineHeight = m_lineRect.bottom() - m_lineRect.top();
        return QSize(0, lineHeight + (index.parent().isValid() ? 8 : 11));
    }

    // Returning true ends the event here. The base class would not flip the toggles itself,
    // because the model does not set ItemIsUserCheckable.
    bool EntityOutlinerItemDelegate::editorEvent(
        QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option, const QModelIndex& index)
    {
        if (event->type() == QEvent::MouseButtonPress)
        {
            if (index.column() == EntityOutlinerListModel::ColumnVisibilityToggle || index.column() == EntityOutlinerListModel::ColumnLockToggle)
            {
                return true;
            }
            auto* registry = VQ::Interface<EditorEntityUiInterface>::Get();
            // With no registry or no handler for the entity, the press falls through to the base
            // class.
            if (const auto* handler = registry ? registry->GetHandler(RowEntity(index)) : nullptr)
            {
                const auto* press = static_cast<QMouseEvent*>(event);
                // The position is in the same viewport coordinates as option.rect, so a handler
                // can compare the two to find which part of the cell was hit.
                if (handler->OnOutlinerItemClick(press->localPos().toPoint(), option, index))
                {
                    return true;
                }
            }
        }
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }
} // namespace VqToolsFramework
