// How the style answers Qt's drawing, measuring and hint requests: each request
// goes to the widget hook that owns the element, with that kind's configuration
// record, and to the base style when the hook declines or none applies. Rows are
// one line per hook, each under its comment, so that hooks added side by side
// merge cleanly; within a request the first hook that does not decline wins.

#include <VqQtComponents/Components/Style.h>

#include <VqQtComponents/Components/StyleData.h>
#include <VqQtComponents/Components/Widgets/BranchDelegate.h>
#include <VqQtComponents/Components/Widgets/TabBar.h>
#include <VqQtComponents/Components/Widgets/TableView.h>
#include <VqQtComponents/Components/Widgets/VectorInput.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QPainter>
#include <QScreen>
#include <QStyleOptionMenuItem>
#include <QStyleOptionSlider>
#include <QTableView>
#include <QToolButton>
#include <QTreeView>


namespace VqQtComponents
{
    namespace
    {
        // Puts a value into a slot for the lifetime of the guard and the old one back after,
        // whichever way the call ends.
        template<class T>
        class ScopedSwap
        {
        public:
            // The member order matters: m_previous takes the old value out of the slot first, and
            // only then does the body store the new one. The slot must outlive the guard, which
            // keeps just a reference to it.
            ScopedSwap(T& slot, T value)
                : m_slot(slot)
                , m_previous(std::move(slot))
            {
                m_slot = std::move(value);
            }
            // Guards nest like the calls that hold them. If drawing widget A leads to drawing
            // widget B, the slot goes from A to B, and the inner guard puts A back before the
            // outer one restores what was there at the start.
            ~ScopedSwap() { m_slot = std::move(m_previous); }

        private:
            T& m_slot;
            T m_previous;
        };

        //! Where the base style draws a menu item's icon: centred in the check column that starts 4 pixels
        //! in (the item's margin and frame), as wide as the largest of the widest icon, 21 pixels and
        //! 0.79 of the item's height.
        QRect menuItemIconRect(const QStyle* style, const QStyleOptionMenuItem& item, const QWidget* widget)
        {
            // The product is cut to a whole number before the comparison. An item 24 pixels high
            // gives 18, so with icons 16 wide the 21 wins; an item 30 high gives 23, which then
            // wins over the 21.
            const int column = qMax(static_cast<int>(item.rect.height() * 0.79), qMax(item.maxIconWidth, 21));
            // The column is laid out as for left-to-right text, and visualRect mirrors it inside
            // the item for a right-to-left menu, so the frame follows the icon to the other side.
            const QRect check =
                QStyle::visualRect(item.direction, item.rect, QRect(item.rect.x() + 4, item.rect.y(), column, item.rect.height()));
            const int size = style->pixelMetric(QStyle::PM_SmallIconSize, &item, widget);
            QRect icon(0, 0, size, size);
            icon.moveCenter(check.center());
            return icon;
        }

        // The walk begins at the parent, so a combo box passed in does not count as its own
        // ancestor. The widget must not be null; the one caller tests its list first. The
        // drop-down list of a combo box is found this way, because parentWidget also leads from a
        // popup window to its owner.
        bool hasAncestorComboBox(const QWidget* widget)
        {
            for (const QWidget* parent = widget->parentWidget(); parent; parent = parent->parentWidget())
            {
                if (qobject_cast<const QComboBox*>(parent))
                {
                    return true;
                }
            }
            return false;
        }

        // The view must be a tree, have branch lines enabled and use a BranchDelegate as its item
        // delegate. A null widget gives false, since qobject_cast passes null through. Item
        // drawing and the disclosure rectangle both ask here, so that they shift under the same
        // condition.
        bool drawsBranchLines(const QWidget* widget)
        {
            const auto* tree = qobject_cast<const QTreeView*>(widget);
            return tree && TreeView::isBranchLinesEnabled(tree) && qobject_cast<BranchDelegate*>(tree->itemDelegate());
        }

        // A whole table row shows hover, and only a focused table shows the focus of its selection.
        void markTableRow(const QTableView* table, QStyleOptionViewItem& option)
        {
            // A hidden header may still report a width or height, so its extent is counted only
            // while it is visible.
            const int left = table->verticalHeader()->isVisible() ? table->verticalHeader()->width() : 0;
            const int headerHeight = table->horizontalHeader()->isVisible() ? table->horizontalHeader()->height() : 0;
            // The option's rectangle is relative to the viewport, while the cursor is compared in
            // the table's own coordinates, so the header's height is added. With a header 24 high,
            // a cell from 30 to 49 gives a row from 54 to 73. The width comes from the table and
            // not from the cell, which makes each cell of the row get the same answer.
            const QRect row(QPoint(left, option.rect.top() + headerHeight),
                            QPoint(left + table->width() - 1, option.rect.bottom() + headerHeight));
            // setFlag also clears. A cell that arrives with the hover state loses it when the
            // cursor lies outside the row. The cursor position is read at paint time, so the
            // result is only as fresh as the last repaint.
            option.state.setFlag(QStyle::State_MouseOver, row.contains(table->mapFromGlobal(QCursor::pos())));
            option.state.setFlag(QStyle::State_HasFocus,
                                 table->hasFocus() && option.state.testFlag(QStyle::State_Selected));
        }

        // Scales 12 pixels at 96 dpi to the screen's density in whole numbers: 120 dpi gives 15
        // and 144 dpi gives 18. Without a widget, or when no screen lies at the point, the primary
        // screen decides; with no screen at all the result is the plain 12.
        int toolBarExtensionExtent(const QWidget* widget)
        {
            const QScreen* screen = widget ? QGuiApplication::screenAt(widget->mapToGlobal(widget->pos())) : nullptr;
            if (!screen)
            {
                screen = QGuiApplication::primaryScreen();
            }
            const int dpi = screen ? static_cast<int>(screen->logicalDotsPerInchX()) : 0;
            return dpi > 0 ? 12 * dpi / 96 : 12;
        }

    } // namespace

    // Two kinds of hook meet here. Those for buttons, combo boxes and progress bars are final once
    // the widget has the right class, and their size is returned unchecked. Those for tabs and
    // header sections get whatever widget asked and may decline.
    QSize Style::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contentsSize,
                                  const QWidget* widget) const
    {
        if (!hasStyle(widget))
        {
            return QProxyStyle::sizeFromContents(type, option, contentsSize, widget);
        }
        const Data& d = *m_data;
        switch (type)
        {
        case CT_PushButton:
            if (qobject_cast<const QPushButton*>(widget))
            {
                return PushButton::sizeFromContents(this, type, option, contentsSize, widget, d.pushButton);
            }
            break;
        case CT_CheckBox:
            if (qobject_cast<const QCheckBox*>(widget))
            {
                return CheckBox::sizeFromContents(this, type, option, contentsSize, widget, d.checkBox);
            }
            break;
        case CT_RadioButton:
            if (qobject_cast<const QRadioButton*>(widget))
            {
                return RadioButton::sizeFromContents(this, type, option, contentsSize, widget, d.radioButton);
            }
            break;
        case CT_ToolButton:
            if (qobject_cast<const QToolButton*>(widget))
            {
                return ToolButton::sizeFromContents(this, type, option, contentsSize, widget, d.toolButton);
            }
            break;
        case CT_ComboBox:
            if (qobject_cast<const QComboBox*>(widget))
            {
                return ComboBox::sizeFromContents(this, type, option, contentsSize, widget, d.comboBox);
            }
            break;
        case CT_ProgressBar:
            if (qobject_cast<const QProgressBar*>(widget))
            {
                return ProgressBar::sizeFromContents(this, type, option, contentsSize, widget, d.progressBar);
            }
            break;
        case CT_TabBarTab:
        {
            const QSize size = TabBar::sizeFromContents(this, type, option, contentsSize, widget, d.tabWidget);
            // An invalid size, with a negative width or height as in a default QSize, means the
            // hook declined. A size of 0 by 0 is valid and is returned as an answer.
            if (size.isValid())
            {
                return size;
            }
            break;
        }
        case CT_HeaderSection:
        {
            const QSize size = TableView::sizeFromContents(this, type, option, contentsSize, widget, d.tableView);
            if (size.isValid())
            {
                return size;
            }
            break;
        }
        default:
            break;
        }
        return QProxyStyle::sizeFromContents(type, option, contentsSize, widget);
    }

    // Each hook returns true when it has drawn the element. On false the switch is left by break
    // and the base style draws at the end, so a new case must either return after drawing or
    // break; doing neither would fall into the next element's hook.
    void Style::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                            const QWidget* widget) const
    {
        // generatedIconPixmap gets no widget from Qt; it reads the one being drawn.
        ScopedSwap<const QWidget*> drawn(m_drawnWidget, widget);
        // The guard above stands before this test on purpose: icons that the base style generates
        // while it draws an unstyled widget also need to know the widget.
        if (!hasStyle(widget))
        {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        prepPainter(painter);
        const Data& d = *m_data;
        switch (element)
        {
        case CE_PushButtonBevel:
            if (qobject_cast<const QPushButton*>(widget) &&
                PushButton::drawPushButtonBevel(this, option, painter, widget, d.pushButton))
            {
                return;
            }
            break;
        case CE_PushButtonLabel:
            if (qobject_cast<const QPushButton*>(widget) &&
                PushButton::drawPushButtonLabel(this, option, painter, widget, d.pushButton))
            {
                return;
            }
            break;
        case CE_CheckBox:
            if (qobject_cast<const QCheckBox*>(widget) && CheckBox::drawCheckBox(this, option, painter, widget, d.checkBox))
            {
                return;
            }
            break;
        case CE_CheckBoxLabel:
            if (qobject_cast<const QCheckBox*>(widget) &&
                CheckBox::drawCheckBoxLabel(this, option, painter, widget, d.checkBox))
            {
                return;
            }
            break;
        case CE_RadioButton:
            if (qobject_cast<const QRadioButton*>(widget) &&
                RadioButton::drawRadioButton(this, option, painter, widget, d.radioButton))
            {
                return;
            }
            break;
        case CE_RadioButtonLabel:
            if (qobject_cast<const QRadioButton*>(widget) &&
                RadioButton::drawRadioButtonLabel(this, option, painter, widget, d.radioButton))
            {
                return;
            }
            break;
        case CE_TabBarTabLabel:
            if (qobject_cast<const QTabBar*>(widget))
            {
                // The override is a member because the alignment cannot be passed along: text
                // drawn by the hook comes back through drawItemText of this style, which reads it.
                // This method is const, hence the cast. The guard ends with this block, so if the
                // hook declines, the base style draws the label with the caller's own alignment
                // again.
                auto* self = const_cast<Style*>(this);
                ScopedSwap<QVariant> alignment(self->m_itemTextAlignmentOverride,
                                               QVariant(int(Qt::AlignLeft | Qt::AlignVCenter)));
                if (TabBar::drawTabBarTabLabel(this, option, painter, widget, d.tabWidget))
                {
                    return;
                }
            }
            break;
        case CE_MenuItem:
            if (const auto* menu = qobject_cast<const QMenu*>(widget))
            {
                // The submenu of the active entry can switch off the highlight through its dynamic
                // property "noHover". A property that was never set comes back as an invalid
                // QVariant and leaves the highlight on.
                const QAction* active = menu->activeAction();
                if (active && active->menu())
                {
                    const QVariant noHover = active->menu()->property("noHover");
                    if (noHover.isValid() && noHover.toBool())
                    {
                        // The item is painted twice, first as it was asked for and then, over
                        // that, without the selected state. This branch returns before the
                        // handling of checked icons below, so no frame is drawn here.
                        QProxyStyle::drawControl(element, option, painter, widget);
                        if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option))
                        {
                            QStyleOptionMenuItem unselected(*item);
                            unselected.state &= ~State_Selected;
                            QProxyStyle::drawControl(element, &unselected, painter, widget);
                        }
                        return;
                    }
                }
            }
            if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option))
            {
                QStyleOptionMenuItem copy(*item);
                // All three conditions are needed: without an icon Qt's own check mark is visible
                // and is left to the base style, and an item that is not checkable or not checked
                // has nothing to frame.
                if (!copy.icon.isNull() && copy.checkType != QStyleOptionMenuItem::NotCheckable && copy.checked)
                {
                    // Qt shows the icon in place of the check mark: a checked item frames its icon, the way
                    // a pressed tool button does, and leaves the icon and what is behind it as they are.
                    QStyleOptionMenuItem unchecked(copy);
                    // With the flag cleared the base style paints the item and its icon without a
                    // checked look. The frame drawn afterwards is then the only sign of the check.
                    // The caller's option stays untouched, because this is a copy.
                    unchecked.checked = false;
                    QProxyStyle::drawControl(element, &unchecked, painter, widget);
                    // The pen, brush and antialiasing set for the frame must not reach the items
                    // painted next with the same painter, so they are confined between save and
                    // restore.
                    painter->save();
                    painter->setRenderHint(QPainter::Antialiasing);
                    // On the highlighted background the frame takes the highlighted text colour,
                    // so that it stands out there as the text does; otherwise it takes the
                    // palette's link colour.
                    const QColor frame = (copy.state & State_Selected) ? copy.palette.color(QPalette::HighlightedText)
                                                                        : copy.palette.color(QPalette::Link);
                    painter->setPen(QPen(frame, 1.5));
                    painter->setBrush(Qt::NoBrush);
                    // The frame's line runs 2.25 pixels outside the icon, so a 16 pixel icon gets
                    // a frame 20.5 pixels wide. The pen is 1.5 wide and centred on that line,
                    // which makes the stroke cover the band from 1.5 to 3 pixels away and leaves
                    // the icon itself free.
                    painter->drawRoundedRect(QRectF(menuItemIconRect(this, copy, widget)).adjusted(-2.25, -2.25, 2.25, 2.25), 2.0, 2.0);
                    painter->restore();
                    return;
                }
            }
            break;
        case CE_Header:
            if (qobject_cast<const QHeaderView*>(widget) && TableView::drawHeader(this, option, painter, widget, d.tableView))
            {
                return;
            }
            break;
        case CE_ComboBoxLabel:
            if (qobject_cast<const QComboBox*>(widget) &&
                ComboBox::drawComboBoxLabel(this, option, painter, widget, d.comboBox))
            {
                return;
            }
            break;
        case CE_ItemViewItem:
        {
            const auto* item = qstyleoption_cast<const QStyleOptionViewItem*>(option);
            // The branches below read the rectangle, state and background brush of a view item
            // option, so any other option goes to the base style.
            if (!item || item->version < 4)
            {
                break;
            }
            const auto* table = qobject_cast<const QTableView*>(widget);
            const auto* list = qobject_cast<const QListView*>(widget);
            // QTableView is Qt's class; TableView, tested further down, is the library's own. A
            // list inside a combo box is left out here, and since it is no tree either, it ends at
            // the plain base drawing.
            if (table || (list && !hasAncestorComboBox(list)))
            {
                QStyleOptionViewItem copy(*item);
                copy.styleObject = const_cast<QWidget*>(widget);
                if (table)
                {
                    markTableRow(table, copy);
                }
                // The item's background is laid down before the base style draws the item on top;
                // the reverse order would cover the text. An item without a background brush fills
                // nothing.
                painter->fillRect(copy.rect, copy.backgroundBrush);
                QProxyStyle::drawControl(element, &copy, painter, widget);
                return;
            }
            // Only items with children give way, because only they have a disclosure arrow to make
            // room for. Leaves keep the rectangle they came with.
            if (!qobject_cast<const TableView*>(widget) && drawsBranchLines(widget) && item->state.testFlag(State_Children))
            {
                QStyleOptionViewItem copy(*item);
                // setLeft keeps the right edge, so the item becomes narrower instead of moving.
                // With an indentation of 20, an item from 40 to 199 is drawn from 60 to 199.
                // subElementRect moves the disclosure arrow by the same indentation, and the two
                // must stay in step or the arrow and the text would drift apart.
                copy.rect.setLeft(copy.rect.left() + static_cast<const QTreeView*>(widget)->indentation());
                QProxyStyle::drawControl(element, &copy, painter, widget);
                return;
            }
            break;
        }
        case CE_ShapedFrame:
            if (BrowseEdit::drawFrame(this, option, painter, widget, d.browseEdit))
            {
                return;
            }
            break;
        default:
            break;
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }

    // Goes straight to the hook. Unlike the drawing methods around it, it neither asks hasStyle
    // nor falls back to the base style.
    void Style::drawDragIndicator(const QStyleOption* option, QPainter* painter, const QWidget* widget) const
    {
        DragAndDrop::drawDragIndicator(this, option, painter, widget, m_data->dragAndDrop);
    }

    void Style::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                              const QWidget* widget) const
    {
        // Handled before the hasStyle test, so the correction applies to resize handles of
        // unstyled widgets too. The copy below needs an option to read, which is why a null one is
        // passed on first.
        if (element == PE_IndicatorDockWidgetResizeHandle)
        {
            if (!option)
            {
                QProxyStyle::drawPrimitive(element, option, painter, widget);
                return;
            }
            QStyleOption copy(*option);
            // The orientation is taken from the shape and replaces whatever the caller set: a
            // handle of 200 by 4 becomes horizontal, one of 4 by 200 does not, and neither does a
            // square one.
            copy.state.setFlag(State_Horizontal, option->rect.width() > option->rect.height());
            QProxyStyle::drawPrimitive(element, &copy, painter, widget);
            return;
        }
        if (!hasStyle(widget))
        {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        prepPainter(painter);
        const Data& d = *m_data;
        switch (element)
        {
        // The table hook is asked first and without the widget, so it has only the option to
        // decide by. It has to decline focus rectangles that are not its own, or buttons would
        // never reach their hook.
        case PE_FrameFocusRect:
            if (TableView::drawFrameFocusRect(this, option, painter, d.tableView))
            {
                return;
            }
            if ((qobject_cast<const QPushButton*>(widget) || qobject_cast<const QToolButton*>(widget)) &&
                PushButton::drawPushButtonFocusRect(this, option, painter, widget, d.pushButton))
            {
                return;
            }
            break;
        case PE_PanelButtonTool:
            // The panel of a tool button is drawn by the push button's hook and from the push
            // button's record. A change to that record therefore shows on tool buttons as well.
            if (PushButton::drawPushButtonBevel(this, option, painter, widget, d.pushButton))
            {
                return;
            }
            break;
        case PE_PanelLineEdit:
            if (LineEdit::drawFrame(this, option, painter, widget, d.lineEdit))
            {
                return;
            }
            break;
        case PE_IndicatorArrowDown:
            // Three kinds share this arrow. Only the combo box is recognised here by its class;
            // the push button and tool button hooks get any widget and decide for themselves, the
            // push button first.
            if (qobject_cast<const QComboBox*>(widget) &&
                ComboBox::drawIndicatorArrow(this, option, painter, widget, d.comboBox))
            {
                return;
            }
            if (PushButton::drawIndicatorArrowDown(this, option, painter, widget, d.pushButton))
            {
                return;
            }
            if (ToolButton::drawIndicatorArrowDown(this, option, painter, widget, d.toolButton))
            {
                return;
            }
            break;
        case PE_IndicatorBranch:
            if (TreeView::drawBranchIndicator(this, option, painter, widget, d.treeView))
            {
                return;
            }
            break;
        case PE_IndicatorCheckBox:
            if (CheckBox::drawIndicator(this, option, painter, widget, d.checkBox))
            {
                return;
            }
            break;
        case PE_IndicatorItemViewItemCheck:
            if (ComboBox::drawItemCheckIndicator(this, option, painter, widget, d.comboBox))
            {
                return;
            }
            break;
        case PE_IndicatorItemViewItemDrop:
            // The palette view comes before the general drop indicator. Swapped, the general hook
            // could claim the palette's indicator whenever it does not decline.
            if (PaletteView::drawDropIndicator(this, option, painter, widget, d.paletteView))
            {
                return;
            }
            // drag and drop
            if (DragAndDrop::drawDropIndicator(this, option, painter, widget, d.dragAndDrop))
            {
                return;
            }
            break;
        case PE_PanelItemViewRow:
        {
            const auto* table = qobject_cast<const TableView*>(widget);
            const auto* item = qstyleoption_cast<const QStyleOptionViewItem*>(option);
            if (table && item && table->alternatingRowColors())
            {
                // The table counts rows from the header, so its alternation is the other way round.
                QStyleOptionViewItem copy(*item);
                // The exclusive or flips the one bit: a row marked as alternate loses the mark and
                // an unmarked row gains it. The other features stay as they were.
                copy.features ^= QStyleOptionViewItem::Alternate;
                QProxyStyle::drawPrimitive(element, &copy, painter, widget);
                return;
            }
            break;
        }
        case PE_PanelStatusBar:
            if (StatusBar::drawPanelStatusBar(this, option, painter, widget, d.statusBar))
            {
                return;
            }
            break;
        case PE_PanelMenu:
            if (Menu::drawFrame(this, option, painter, widget, d.menu))
            {
                return;
            }
            break;
        default:
            break;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

    // Works like drawControl, but does not record the widget being drawn. An icon pixmap generated
    // directly from here is therefore judged by what m_drawnWidget already holds, unless the
    // drawing passes through drawControl.
    void Style::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                   const QWidget* widget) const
    {
        if (!hasStyle(widget))
        {
            QProxyStyle::drawComplexControl(control, option, painter, widget);
            return;
        }
        prepPainter(painter);
        const Data& d = *m_data;
        switch (control)
        {
        case CC_SpinBox:
            if (SpinBox::drawSpinBox(this, option, painter, widget, d.spinBox))
            {
                return;
            }
            break;
        case CC_ComboBox:
            if (ComboBox::drawComboBox(this, option, painter, widget, d.comboBox))
            {
                return;
            }
            break;
        case CC_ScrollBar:
            if (ScrollBar::drawScrollBar(this, option, painter, widget, d.scrollBar))
            {
                return;
            }
            break;
        case CC_Slider:
            // The slider hook is called only with a real slider option; any other option for this
            // control goes to the base style.
            if (!qstyleoption_cast<const QStyleOptionSlider*>(option))
            {
                break;
            }
            if (Slider::drawSlider(this, option, painter, widget, d.slider))
            {
                return;
            }
            break;
        case CC_ToolButton:
            // dock bar button
            if (DockBarButton::drawDockBarButton(this, option, painter, widget, d.dockBarButton))
            {
                return;
            }
            if (ToolButton::drawToolButton(this, option, painter, widget, d.toolButton))
            {
                return;
            }
            break;
        default:
            break;
        }
        QProxyStyle::drawComplexControl(control, option, painter, widget);
    }

    void Style::drawItemText(QPainter* painter, const QRect& rect, int alignment, const QPalette& palette,
                             bool enabled, const QString& text, QPalette::ColorRole textRole) const
    {
        // An invalid QVariant means that no override is in force, which is the case except while a
        // tab label is being drawn. A valid one replaces the whole argument, including any text
        // flags the caller had combined with the alignment; a value that cannot become an int
        // counts as 0.
        if (m_itemTextAlignmentOverride.isValid())
        {
            alignment = m_itemTextAlignmentOverride.canConvert<int>() ? m_itemTextAlignmentOverride.toInt() : 0;
        }
        QProxyStyle::drawItemText(painter, rect, alignment, palette, enabled, text, textRole);
    }

    // Passes the pixmap through a chain in which a null pixmap means declined: the card hook, then
    // the push button hook, then the base style. There is no hasStyle test, since the widget is
    // known only through m_drawnWidget, which may be null.
    QPixmap Style::generatedIconPixmap(QIcon::Mode iconMode, const QPixmap& pixmap, const QStyleOption* option) const
    {
        const QWidget* drawn = m_drawnWidget;
        // This has to stand before the two hooks, or they could tint a selected icon first. Asking
        // the base style for the active mode instead of the selected one is what avoids the
        // selection tint.
        if (iconMode == QIcon::Selected &&
            (qobject_cast<const TableView*>(drawn) || qobject_cast<const QListWidget*>(drawn)))
        {
            // Selected icons in these views keep their colours.
            return QProxyStyle::generatedIconPixmap(QIcon::Active, pixmap, option);
        }
        // card
        const QPixmap card = Card::generatedIconPixmap(iconMode, pixmap, option, drawn, m_data->card);
        if (!card.isNull())
        {
            return card;
        }
        const QPixmap tinted = PushButton::generatedIconPixmap(iconMode, pixmap, option, m_data->pushButton);
        if (!tinted.isNull())
        {
            return tinted;
        }
        return QProxyStyle::generatedIconPixmap(iconMode, pixmap, option);
    }

    // A null rectangle, 0 by 0 as QRect starts out, stands for a declined request here.
    // Subcontrols without a hook, such as a slider's tick marks, leave it null and so reach the
    // base style.
    QRect Style::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl subControl,
                                const QWidget* widget) const
    {
        if (!hasStyle(widget))
        {
            return QProxyStyle::subControlRect(control, option, subControl, widget);
        }
        const Data& d = *m_data;
        switch (control)
        {
        case CC_SpinBox:
            if (subControl == SC_SpinBoxEditField)
            {
                QRect rect;
                // The narrower case comes first: a DoubleSpinBox inside a VectorElement also meets
                // the second condition and would otherwise get the edit field of a free-standing
                // spin box. A spin box without a parent fails the cast and takes the second
                // branch.
                if (qobject_cast<const DoubleSpinBox*>(widget) && qobject_cast<const VectorElement*>(widget->parentWidget()))
                {
                    rect = VectorElement::editFieldRect(this, option, widget, d.spinBox);
                }
                else if (qobject_cast<const SpinBox*>(widget) || qobject_cast<const DoubleSpinBox*>(widget))
                {
                    rect = SpinBox::editFieldRect(this, option, widget, d.spinBox);
                }
                if (!rect.isNull())
                {
                    return rect;
                }
            }
            break;
        case CC_ComboBox:
            if (subControl == SC_ComboBoxListBoxPopup && qstyleoption_cast<const QStyleOptionComboBox*>(option))
            {
                const QRect rect = ComboBox::comboBoxListBoxPopupRect(this, option, widget, d.comboBox);
                if (!rect.isNull())
                {
                    return rect;
                }
            }
            break;
        case CC_Slider:
            if (const auto* slider = qstyleoption_cast<const QStyleOptionSlider*>(option))
            {
                QRect rect;
                if (subControl == SC_SliderGroove)
                {
                    rect = Slider::sliderGrooveRect(this, slider, widget, d.slider);
                }
                else if (subControl == SC_SliderHandle)
                {
                    rect = Slider::sliderHandleRect(this, slider, widget, d.slider, true);
                }
                if (!rect.isNull())
                {
                    return rect;
                }
            }
            break;
        case CC_ToolButton:
            // Final for tool buttons: the rectangle is returned as it is, even a null one, so the
            // hook has to answer for each subcontrol itself.
            return ToolButton::subControlRect(this, option, subControl, widget, d.toolButton);
        default:
            break;
        }
        return QProxyStyle::subControlRect(control, option, subControl, widget);
    }

    // Where a hook answers, its rectangle is used unless it is null. The disclosure item has no
    // hook; there the base style computes the result from a shifted copy of the option.
    QRect Style::subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const
    {
        if (!hasStyle(widget))
        {
            return QProxyStyle::subElementRect(element, option, widget);
        }
        switch (element)
        {
        case SE_ItemViewItemDecoration:
        case SE_ItemViewItemText:
        case SE_ItemViewItemFocusRect:
        {
            const auto* item = qstyleoption_cast<const QStyleOptionViewItem*>(option);
            if (item && qobject_cast<const TableView*>(widget))
            {
                const QRect rect = TableView::itemViewItemRect(this, element, item, widget, m_data->tableView);
                if (!rect.isNull())
                {
                    return rect;
                }
            }
            break;
        }
        case SE_TreeViewDisclosureItem:
            if (drawsBranchLines(widget) && option)
            {
                QStyleOption copy(*option);
                // Moves the whole rectangle without changing its size: with an indentation of 20,
                // one starting at 40 starts at 60. This is the counterpart of the narrowed item in
                // drawControl.
                copy.rect.translate(static_cast<const QTreeView*>(widget)->indentation(), 0);
                return QProxyStyle::subElementRect(element, &copy, widget);
            }
            break;
        case SE_LineEditContents:
        {
            const QRect rect = LineEdit::lineEditContentsRect(this, element, option, widget, m_data->lineEdit);
            if (!rect.isNull())
            {
                return rect;
            }
            break;
        }
        default:
            break;
        }
        return QProxyStyle::subElementRect(element, option, widget);
    }

    int Style::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
    {
        if (!hasStyle(widget))
        {
            return QProxyStyle::pixelMetric(metric, option, widget);
        }
        const Data& d = *m_data;
        // The value -1 means that no hook has answered, and the last line then asks the base
        // style. Zero is a real answer and is kept. Cases that return directly skip that test.
        int value = -1;
        switch (metric)
        {
        case PM_ButtonMargin:
            // The tool button hook is asked first and the push button hook only after a -1. Both
            // get any styled widget, so each has to decline those it does not own.
            value = ToolButton::buttonMargin(this, option, widget, d.toolButton);
            if (value == -1)
            {
                value = PushButton::buttonMargin(this, option, widget, d.pushButton);
            }
            break;
        case PM_MenuButtonIndicator:
            value = ToolButton::menuButtonIndicatorWidth(this, option, widget, d.toolButton);
            if (value == -1)
            {
                value = PushButton::menuButtonIndicatorWidth(this, option, widget, d.pushButton);
            }
            break;
        case PM_DefaultFrameWidth:
        {
            const auto* button = qobject_cast<const QToolButton*>(widget);
            // Only a tool button with a separate menu part loses its frame width. For other
            // widgets the value stays -1 and the base style answers.
            if (button && button->popupMode() == QToolButton::MenuButtonPopup)
            {
                return 0;
            }
            break;
        }
        case PM_SliderThickness:
        case PM_SliderControlThickness:
            value = Slider::sliderThickness(this, option, widget, d.slider);
            break;
        case PM_SliderLength:
            value = Slider::sliderLength(this, option, widget, d.slider);
            break;
        case PM_DockWidgetSeparatorExtent:
            return 3;
        // title bar height
        case PM_TitleBarHeight:
            // The title bar's height is worked out from two records, so a reload of the tab
            // widget's configuration can change it as well.
            value = TitleBar::titleBarHeight(this, option, widget, d.titleBar, d.tabWidget);
            break;
        case PM_MenuHMargin:
            value = Menu::horizontalMargin(this, option, widget, d.menu);
            break;
        case PM_MenuVMargin:
            value = Menu::verticalMargin(this, option, widget, d.menu);
            break;
        case PM_ToolBarItemSpacing:
            value = ToolBar::itemSpacing(this, option, widget, d.toolBar);
            break;
        case PM_ToolBarExtensionExtent:
            return toolBarExtensionExtent(widget);
        case PM_ButtonIconSize:
            value = ToolButton::buttonIconSize(this, option, widget, d.toolButton);
            // When the hook declines, the size is 24 and not the base style's value.
            return value != -1 ? value : 24;
        case PM_LayoutLeftMargin:
        case PM_LayoutTopMargin:
        case PM_LayoutRightMargin:
        case PM_LayoutBottomMargin:
            return 5;
        case PM_LayoutHorizontalSpacing:
        case PM_LayoutVerticalSpacing:
            return 3;
        case PM_TabCloseIndicatorWidth:
        case PM_TabCloseIndicatorHeight:
            return TabBar::closeButtonSize(this, option, widget, d.tabWidget);
        case PM_SubMenuOverlap:
        {
            // Here a refusal is Menu::Declined and not -1. The result is returned at once, so the
            // -1 test at the end is not applied to the hook's number.
            const int overlap = Menu::subMenuOverlap(this, option, widget, d.menu);
            return overlap != Menu::Declined ? overlap : QProxyStyle::pixelMetric(metric, option, widget);
        }
        case PM_HeaderDefaultSectionSizeVertical:
            return 24;
        default:
            // The two shadow margins follow the same rule as the submenu overlap: Menu::Declined
            // leads to the base style, and any other number is returned directly.
            if (metric == PM_MenuHorizontalShadowMargin || metric == PM_MenuVerticalShadowMargin)
            {
                const int shadow = metric == PM_MenuHorizontalShadowMargin
                    ? Menu::horizontalShadowMargin(this, option, widget, d.menu)
                    : Menu::verticalShadowMargin(this, option, widget, d.menu);
                return shadow != Menu::Declined ? shadow : QProxyStyle::pixelMetric(metric, option, widget);
            }
            break;
        }
        return value != -1 ? value : QProxyStyle::pixelMetric(metric, option, widget);
    }

    QIcon Style::standardIcon(StandardPixmap standardIcon, const QStyleOption* option, const QWidget* widget) const
    {
        if (!hasStyle(widget))
        {
            return QProxyStyle::standardIcon(standardIcon, option, widget);
        }
        switch (standardIcon)
        {
        // Drawn from scalable pictures, so that they are sharp at any screen ratio: the base style's warning, error and
        // close icons are small bitmaps, the close one black on the dark title bar.
        case SP_MessageBoxInformation:
            return QIcon(QStringLiteral(":/stylesheet/img/UI20/Info.svg"));
        case SP_MessageBoxWarning:
            return QIcon(QStringLiteral(":/stylesheet/img/UI20/Warning.svg"));
        case SP_MessageBoxCritical:
            return QIcon(QStringLiteral(":/stylesheet/img/UI20/Error.svg"));
        case SP_TitleBarCloseButton:
            return QIcon(QStringLiteral(":/stylesheet/img/UI20/close.svg"));
        case SP_LineEditClearButton:
            // The clear button's icon comes from the line edit's record, but only when the request
            // names a QLineEdit; for other widgets the base style supplies it.
            if (qobject_cast<const QLineEdit*>(widget))
            {
                return LineEdit::clearButtonIcon(option, widget, m_data->lineEdit);
            }
            break;
        default:
            break;
        }
        return QProxyStyle::standardIcon(standardIcon, option, widget);
    }

    int Style::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                         QStyleHintReturn* returnData) const
    {
        // Answered before the hasStyle test, so that the modifier for larger steps is Shift in
        // unstyled spin boxes too. Qt's usual choice is Control.
        if (hint == SH_SpinBox_StepModifier)
        {
            return Qt::ShiftModifier;
        }
        if (!hasStyle(widget))
        {
            return QProxyStyle::styleHint(hint, option, widget, returnData);
        }
        switch (hint)
        {
        case SH_Menu_SubMenuPopupDelay:
        case SH_ComboBox_Popup:
        case SH_ComboBox_PopupFrameStyle:
        case SH_ComboBox_UseNativePopup:
            // Zero has its own sense for each hint: submenus open without delay, a combo box shows
            // a drop-down list instead of a menu-like popup, that list has no frame, and no native
            // popup is used.
            return 0;
        case SH_Slider_AbsoluteSetButtons:
            // This hook takes neither the widget nor a record, so the answer is the same for each
            // styled slider and does not change with a slider's configuration record.
            return Slider::styleHintAbsoluteSetButtons();
        default:
            break;
        }
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
} // namespace VqQtComponents
