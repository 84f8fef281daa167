/*
 * Styles tree views and paints their branch area, leaving out TableView, which is also a
 * QTreeView. Polishing sets the scroll bars and the indentation and installs one shared watcher as
 * event filter. Switching branch lines on or off only writes a dynamic property; the watcher
 * answers that change by repolishing and repainting the view, and the drawing hook reads the
 * property at each paint. The watcher has to be initialised before a view is polished, or that
 * view gets no filter until it is polished again.
 */
#include <VqQtComponents/Components/Widgets/TreeView.h>

#include <VqQtComponents/Components/ConfigReaders.h>
#include <VqQtComponents/Components/Widgets/BranchDelegate.h>
#include <VqQtComponents/Components/Widgets/TableView.h>

#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOptionViewItem>
#include <QTreeView>

namespace VqQtComponents
{
    namespace
    {
        const char* const BranchLinesProperty = "BranchLinesEnabled";
        constexpr int Indentation = 20;

        // Repolishes tree views whose dynamic properties change, so that style-sheet rules
        // keyed on them apply at once. Never consumes an event.
        class TreeViewWatcher : public QObject
        {
        public:
            bool eventFilter(QObject* watched, QEvent* event) override
            {
                if (event->type() == QEvent::DynamicPropertyChange)
                {
                    // The filter sees the change after the property has its new value, so the
                    // polish below already works with it.
                    if (auto* view = qobject_cast<QTreeView*>(watched); view && !qobject_cast<TableView*>(view))
                    {
                        view->style()->unpolish(view);
                        view->style()->polish(view);
                        view->update();
                    }
                }
                return QObject::eventFilter(watched, event);
            }
        };

        // The guarded pointer turns null when the watcher is deleted, so polish and isWatcherAlive
        // never see a dangling one.
        QPointer<TreeViewWatcher> s_watcher;
        int s_watcherUsers = 0;

        // Null for a null widget, for other widgets and for a TableView; the hooks use this one
        // test to decide whether a widget is theirs.
        const QTreeView* treeView(const QWidget* widget)
        {
            const auto* view = qobject_cast<const QTreeView*>(widget);
            return view && !qobject_cast<const TableView*>(view) ? view : nullptr;
        }

        // Drawing through the base style keeps the branch primitive from coming back to the proxy
        // style that called the hook.
        const QStyle* baseOf(const QStyle* style)
        {
            const auto* proxy = qobject_cast<const QProxyStyle*>(style);
            return proxy && proxy->baseStyle() ? proxy->baseStyle() : style;
        }
    } // namespace

    bool TreeView::isBranchLinesEnabled(const QTreeView* view)
    {
        // A view on which the property was never set yields an invalid variant, which reads as
        // false.
        return view->property(BranchLinesProperty).toBool();
    }

    void TreeView::setBranchLinesEnabled(QTreeView* view, bool enabled)
    {
        view->setProperty(BranchLinesProperty, enabled);
    }

    void TreeView::initializeWatcher()
    {
        if (!s_watcher)
        {
            s_watcher = new TreeViewWatcher;
        }
        ++s_watcherUsers;
    }

    void TreeView::uninitializeWatcher()
    {
        // A surplus call finds the count at 0 and does nothing. With two users the first call
        // leaves 1 and keeps the watcher, the second deletes it; Qt then drops it from the views
        // it was filtering.
        if (s_watcherUsers > 0 && --s_watcherUsers == 0)
        {
            delete s_watcher.data();
        }
    }

    bool TreeView::isWatcherAlive()
    {
        return !s_watcher.isNull();
    }

    TreeView::Config TreeView::defaultConfig()
    {
        return Config{ 1, QColor(QStringLiteral("#878787")) };
    }

    TreeView::Config TreeView::loadConfig(QSettings& settings)
    {
        // Starting from the defaults means a key for which no value is stored keeps its default.
        Config config = defaultConfig();
        settings.beginGroup(QStringLiteral("TreeView"));
        readConfigValue(settings, QStringLiteral("BranchLineWidth"), config.branchLineWidth);
        readConfigValue(settings, QStringLiteral("BranchLineColor"), config.branchLineColor);
        settings.endGroup();
        return config;
    }

    bool TreeView::polish(Style* style, QWidget* widget, const ScrollBar::Config& scrollBarConfig, const Config&)
    {
        auto* view = const_cast<QTreeView*>(treeView(widget));
        if (!view)
        {
            return false;
        }
        ScrollBar::polish(style, view, scrollBarConfig);
        if (s_watcher)
        {
            // Installing the same filter again does not double it, so repeated polishing by the
            // watcher is harmless.
            view->installEventFilter(s_watcher);
        }
        view->setIndentation(Indentation);
        return true;
    }

    bool TreeView::unpolish(Style*, QWidget* widget, const ScrollBar::Config&, const Config&)
    {
        return treeView(widget) != nullptr;
    }

    bool TreeView::drawBranchIndicator(
        const QStyle* style, const QStyleOption* option, QPainter* painter, const QWidget* widget, const Config& config)
    {
        const QTreeView* view = treeView(widget);
        if (!view || !qobject_cast<BranchDelegate*>(view->itemDelegate()))
        {
            return false;
        }
        const bool branchLines = isBranchLinesEnabled(view);
        const QStyle* base = baseOf(style);
        if (const auto* item = qstyleoption_cast<const QStyleOptionViewItem*>(option))
        {
            // The option belongs to the caller and is const, so the rectangle and state are
            // changed on a copy.
            QStyleOptionViewItem copy = *item;
            if ((copy.state & QStyle::State_Children) && branchLines)
            {
                // With indentation 20, a cell starting at x = 0 has its arrow drawn at x = 20. The
                // children flag is then cleared and the rectangle moved back, so the second call
                // paints the original cell without another arrow.
                copy.rect.translate(view->indentation(), 0);
                base->drawPrimitive(QStyle::PE_IndicatorBranch, &copy, painter, widget);
                copy.state &= ~QStyle::State_Children;
                copy.rect.translate(-view->indentation(), 0);
            }
            base->drawPrimitive(QStyle::PE_IndicatorBranch, &copy, painter, widget);
        }
        if (branchLines)
        {
            const QRect& r = option->rect;
            // A cell 20 wide and 24 high at the origin has right() = 19 and bottom() = 23, so its
            // centre is (9, 11).
            const int cx = (r.left() + r.right()) / 2;
            const int cy = (r.top() + r.bottom()) / 2;
            const bool item = option->state & QStyle::State_Item;
            const bool sibling = option->state & QStyle::State_Sibling;
            painter->save();
            painter->setPen(QPen(QBrush(config.branchLineColor), config.branchLineWidth, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
            // Last child: the line comes from above, stops at the centre and turns right to the
            // item.
            if (item && !sibling)
            {
                painter->drawLine(cx, r.top(), cx, cy);
                painter->drawLine(cx, cy, r.right(), cy);
            }
            else if (sibling && !item)
            {
                // No item in this column, but a sibling follows further down: the line passes
                // straight through.
                painter->drawLine(cx, r.top(), cx, r.bottom());
            }
            else if (item && sibling)
            {
                // An item with siblings below: the line passes through and branches right.
                painter->drawLine(cx, r.top(), cx, r.bottom());
                painter->drawLine(cx, cy, r.right(), cy);
            }
            painter->restore();
        }
        return true;
    }
} // namespace VqQtComponents
