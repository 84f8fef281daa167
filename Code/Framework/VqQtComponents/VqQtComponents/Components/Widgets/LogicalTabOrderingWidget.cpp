/*
 * Collects the Tab stops beneath a widget in layout order, links them into a ring and moves focus
 * along it. The collecting half recurses: a widget leads to its layout, the layout to its items,
 * and each item back to a widget or a nested layout. The resulting list feeds the mapping, which
 * the focus step then only reads, starting from the application's current focus widget.
 */
#include <VqQtComponents/Components/Widgets/LogicalTabOrderingWidget.h>

#include <QApplication>
#include <QBoxLayout>
#include <QGridLayout>
#include <QScrollArea>

namespace VqQtComponents
{
    namespace
    {
        void visitLayout(QVector<QWidget*>& list, QLayout* layout);

        // A widget met again (spanning several grid cells, or a focus proxy that is also laid out)
        // keeps its first place: a second entry would relink the ring around it and cut off the
        // widgets between its two places.
        void appendOnce(QVector<QWidget*>& list, QWidget* widget)
        {
            if (!list.contains(widget))
            {
                list.append(widget);
            }
        }

        bool canTakeTabFocus(const QWidget* widget)
        {
            return widget->isVisible() && widget->isEnabled();
        }

        void visitItem(QVector<QWidget*>& list, QLayoutItem* item)
        {
            // An item holds a widget, a nested layout or just space; the call that gets null
            // returns at once, so no type check is needed.
            LogicalTabOrderingInternal::findTabKeyOrdering(list, item->widget());
            visitLayout(list, item->layout());
        }

        void visitLayout(QVector<QWidget*>& list, QLayout* layout)
        {
            if (!layout)
            {
                return;
            }
            // Other layout kinds, such as a form or stacked layout, match neither cast and add no
            // stops.
            if (auto* box = qobject_cast<QBoxLayout*>(layout))
            {
                for (int i = 0; i < box->count(); ++i)
                {
                    visitItem(list, box->itemAt(i));
                }
            }
            else if (auto* grid = qobject_cast<QGridLayout*>(layout))
            {
                // In a 2x2 grid the (row, column) order is (0,0), (1,0), (0,1), (1,1). An item
                // spanning cells is returned for each of them and so visited repeatedly.
                for (int column = 0; column < grid->columnCount(); ++column)
                {
                    for (int row = 0; row < grid->rowCount(); ++row)
                    {
                        if (QLayoutItem* item = grid->itemAtPosition(row, column))
                        {
                            visitItem(list, item);
                        }
                    }
                }
            }
        }
    } // namespace

    void LogicalTabOrderingInternal::findTabKeyOrdering(QVector<QWidget*>& list, QWidget* widget)
    {
        if (!widget || widget->isWindow() || !widget->testAttribute(Qt::WA_WState_Visible) ||
            widget->testAttribute(Qt::WA_Disabled))
        {
            return;
        }
        // Focus given to this widget lands on its proxy, and the ring is looked up by the widget
        // that really has focus, so the proxy is listed instead.
        if (QWidget* proxy = widget->focusProxy())
        {
            appendOnce(list, proxy);
        }
        else if (widget->focusPolicy() & Qt::TabFocus)
        {
            appendOnce(list, widget);
        }
        // The scrolled content is not an item of the scroll area's layout, so the layout walk
        // alone would miss it.
        if (auto* scrollArea = qobject_cast<QScrollArea*>(widget))
        {
            findTabKeyOrdering(list, scrollArea->widget());
        }
        visitLayout(list, widget->layout());
    }

    void LogicalTabOrderingInternal::createTabKeyMapping(const QVector<QWidget*>& list, Mapping& mapping)
    {
        if (list.isEmpty())
        {
            return;
        }
        QWidget* previous = nullptr;
        for (QWidget* widget : list)
        {
            mapping.insert(widget, TabKeyEntry{ nullptr, previous });
            if (previous)
            {
                mapping[previous].nextWidget = widget;
            }
            previous = widget;
        }
        // Closes the ring: for A, B, C this sets C's next to A and A's previous to C. A single
        // stop links to itself.
        mapping[list.last()].nextWidget = list.first();
        mapping[list.first()].previousWidget = list.last();
    }

    bool LogicalTabOrderingInternal::focusNextPrevChild(bool next, const Mapping& mapping, QWidget* first, QWidget* last)
    {
        if (mapping.isEmpty())
        {
            return false;
        }
        QWidget* target = nullptr;
        const auto found = mapping.constFind(QApplication::focusWidget());
        if (found != mapping.constEnd())
        {
            // Focus outside the ring, or no focus at all, enters at the first stop going forward
            // and the last going back.
            target = next ? found->nextWidget : found->previousWidget;
        }
        else
        {
            target = next ? first : last;
        }
        // The ring is not rebuilt when a widget on it is hidden or disabled, and focus given to such a widget
        // goes nowhere: it is passed over, once round the ring at most.
        for (int step = 0; target && !canTakeTabFocus(target); ++step)
        {
            // With three stops that all refuse focus, steps 0 to 2 advance and step 3 yields null,
            // which ends the loop.
            const auto entry = mapping.constFind(target);
            target = step < mapping.size() && entry != mapping.constEnd() ? (next ? entry->nextWidget : entry->previousWidget) : nullptr;
        }
        if (!target)
        {
            return false;
        }
        target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
} // namespace VqQtComponents
