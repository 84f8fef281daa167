#include <VqQtComponents/Components/Widgets/ScrollBar.h>

#include <VqQtComponents/Components/Style.h>
#include <VqQtComponents/Components/StyleManager.h>
#include <VqQtComponents/Components/Utilities/SharedWatcher.h>
#include <VqQtComponents/Components/Widgets/ScrollBarWatcher.h>

#include <QAbstractScrollArea>
#include <QEvent>
#include <QSettings>

#include <algorithm>

namespace VqQtComponents
{
    namespace
    {
        SharedWatcher<ScrollBarWatcher> s_scrollBarWatcher;

        const char* const ModeProperty = "ScrollBarMode";
        const char* const DarkClass = "DarkScrollBar";
        const char* const CornerName = "ScrollBarCorner";

        const int s_modeTypeRegistered = qRegisterMetaType<ScrollBar::ScrollBarMode>("VqQtComponents::ScrollBar::ScrollBarMode");

        // A value of the mode type as it stands, anything else converted; false when it does not convert.
        bool toMode(const QVariant& value, ScrollBar::ScrollBarMode& mode)
        {
            if (!value.isValid())
            {
                return false;
            }
            if (value.userType() == qMetaTypeId<ScrollBar::ScrollBarMode>())
            {
                mode = value.value<ScrollBar::ScrollBarMode>();
                return true;
            }
            bool ok = false;
            const int number = value.toInt(&ok);
            if (ok)
            {
                mode = static_cast<ScrollBar::ScrollBarMode>(number);
            }
            return ok;
        }

        QAbstractScrollArea* enclosingArea(QObject* object)
        {
            while (object && !qobject_cast<QAbstractScrollArea*>(object))
            {
                object = object->parent();
            }
            return qobject_cast<QAbstractScrollArea*>(object);
        }

        // The widget a scroll bar sits in inside its area (the area keeps one per orientation for good), where
        // a scroll bar the owner swaps in later arrives.
        QWidget* scrollBarHolder(const QScrollBar* scrollBar, const QAbstractScrollArea* area)
        {
            QWidget* holder = scrollBar->parentWidget();
            return holder != area ? holder : nullptr;
        }

        bool isOwnCorner(const QWidget* corner)
        {
            return corner && corner->objectName() == QLatin1String(CornerName);
        }

        void repolishSheet(QWidget* widget)
        {
            if (StyleManager::instance())
            {
                StyleManager::repolishStyleSheet(widget);
            }
        }
    } // namespace

    ScrollBar::Config ScrollBar::defaultConfig()
    {
        (void)s_modeTypeRegistered;
        return Config{ Standard };
    }

    ScrollBar::Config ScrollBar::loadConfig(QSettings& settings)
    {
        Config config = defaultConfig();
        ScrollBarMode mode = Standard;
        const QVariant value = settings.value(QStringLiteral("DefaultMode"), QVariant::fromValue(config.defaultMode));
        config.defaultMode = toMode(value, mode) ? mode : Standard;
        return config;
    }

    void ScrollBar::setDisplayMode(QAbstractScrollArea* area, ScrollBarMode mode)
    {
        if (area)
        {
            area->setProperty(ModeProperty, QVariant::fromValue(mode));
        }
    }

    void ScrollBar::applyDarkStyle(QAbstractScrollArea* area)
    {
        Style::addClass(area, QLatin1String(DarkClass));
        repolishSheet(area);
    }

    void ScrollBar::applyLightStyle(QAbstractScrollArea* area)
    {
        Style::removeClass(area, QLatin1String(DarkClass));
        repolishSheet(area);
    }

    void ScrollBar::initializeWatcher()
    {
        s_scrollBarWatcher.acquire();
    }

    void ScrollBar::uninitializeWatcher()
    {
        s_scrollBarWatcher.release();
    }

    bool ScrollBar::polish(Style*, QWidget* widget, const Config& config)
    {
        ScrollBarWatcher* watcher = s_scrollBarWatcher.get();
        if (!watcher)
        {
            return false;
        }
        watcher->m_defaultMode = config.defaultMode;
        return watcher->install(widget);
    }

    bool ScrollBar::unpolish(Style*, QWidget* widget, const Config&)
    {
        ScrollBarWatcher* watcher = s_scrollBarWatcher.get();
        return watcher && watcher->uninstall(widget);
    }

    bool ScrollBar::drawScrollBar(const Style*, const QStyleOptionComplex*, QPainter*, const QWidget*, const Config&)
    {
        // The style sits over a plain base style (the style-sheet style wraps it from above),
        // whose scroll-bar drawing is the right one.
        return false;
    }

    ScrollBarWatcher::~ScrollBarWatcher()
    {
        // Gone with the last style, the watcher would leave scroll bars hidden until a hover that nothing hears
        // any more. Every key is a live area: a destroyed one has left the map through its destroyed() signal.
        const QList<const QObject*> areas = m_watched.keys();
        for (const QObject* area : areas)
        {
            uninstall(qobject_cast<QAbstractScrollArea*>(const_cast<QObject*>(area)));
        }
    }

    bool ScrollBarWatcher::install(QWidget* widget)
    {
        auto* area = qobject_cast<QAbstractScrollArea*>(widget);
        if (!area || m_watched.contains(area))
        {
            return false;
        }
        ScrollBar::ScrollBarMode mode = ScrollBar::Standard;
        if (!toMode(area->property(ModeProperty), mode))
        {
            mode = m_defaultMode;
            area->setProperty(ModeProperty, QVariant::fromValue(mode));
        }
        const QList<QScrollBar*> scrollBars = area->findChildren<QScrollBar*>();
        if (scrollBars.isEmpty())
        {
            connect(area, &QObject::destroyed, this, &ScrollBarWatcher::onScrollAreaDestroyed, Qt::UniqueConnection);
            return false;
        }
        Entry entry;
        entry.hoverAttribute = area->testAttribute(Qt::WA_Hover);
        // Watching begins anew at every restyle: one under the pointer starts where the hover enter left the
        // scroll bars, shown, or they would stay hidden until the pointer leaves and comes back.
        const bool hide = mode == ScrollBar::ShowOnHover && !area->underMouse();
        for (QScrollBar* scrollBar : scrollBars)
        {
            if (hide)
            {
                scrollBar->hide();
            }
            entry.scrollBars.append(scrollBar);
            scrollBar->installEventFilter(this);
            if (QWidget* holder = scrollBarHolder(scrollBar, area))
            {
                holder->installEventFilter(this);
            }
        }
        area->setAttribute(Qt::WA_Hover, true);
        area->installEventFilter(this);
        m_watched.insert(area, entry);
        // A dying area must not stay in the map, where a new widget at its address would find it.
        connect(area, &QObject::destroyed, this, &ScrollBarWatcher::onScrollAreaDestroyed, Qt::UniqueConnection);

        // The corner made at an earlier watching stays with the area (uninstall leaves it) and is taken again:
        // every restyling of the area watches it anew, and a fresh corner each time would pile up hidden ones.
        // A corner widget the area's owner put there (a button, say) stays: replacing it would hide it for good.
        QWidget* corner = area->cornerWidget();
        if (corner && !isOwnCorner(corner))
        {
            return true;
        }
        if (!corner)
        {
            corner = new QWidget();
            corner->setObjectName(QLatin1String(CornerName));
            area->setCornerWidget(corner);
        }
        // As the hover events would have left it: a restyle under a hovered scroll bar keeps the background.
        const bool scrollBarHovered =
            std::any_of(scrollBars.begin(), scrollBars.end(), [](const QScrollBar* scrollBar) { return scrollBar->underMouse(); });
        corner->setProperty("ShowBackground", scrollBarHovered);
        corner->installEventFilter(this);
        return true;
    }

    bool ScrollBarWatcher::uninstall(QWidget* widget)
    {
        auto* area = qobject_cast<QAbstractScrollArea*>(widget);
        if (!area || !m_watched.contains(area))
        {
            return false;
        }
        disconnect(area, &QObject::destroyed, this, &ScrollBarWatcher::onScrollAreaDestroyed);
        const Entry entry = m_watched.take(area);
        area->removeEventFilter(this);
        area->setAttribute(Qt::WA_Hover, entry.hoverAttribute);
        // Scroll bars hidden until hovered would stay hidden for good: nothing shows them once the area is
        // no longer watched. They come back, and leave the watcher too.
        for (const QPointer<QScrollBar>& scrollBar : entry.scrollBars)
        {
            if (scrollBar)
            {
                scrollBar->removeEventFilter(this);
                if (QWidget* holder = scrollBarHolder(scrollBar, area))
                {
                    holder->removeEventFilter(this);
                }
                scrollBar->show();
            }
        }
        return true;
    }

    void ScrollBarWatcher::onScrollAreaDestroyed(QObject* object)
    {
        m_watched.remove(object);
    }

    void ScrollBarWatcher::adopt(QAbstractScrollArea* area, QScrollBar* scrollBar)
    {
        const auto entry = m_watched.find(area);
        if (entry == m_watched.end() || entry->scrollBars.contains(scrollBar))
        {
            return;
        }
        // The one it replaces is being deleted: its entry would only ever be skipped.
        entry->scrollBars.removeAll(QPointer<QScrollBar>());
        entry->scrollBars.append(scrollBar);
        scrollBar->installEventFilter(this);
        ScrollBar::ScrollBarMode mode = ScrollBar::Standard;
        toMode(area->property(ModeProperty), mode);
        if (mode == ScrollBar::ShowOnHover)
        {
            scrollBar->setVisible(area->underMouse());
        }
    }

    bool ScrollBarWatcher::eventFilter(QObject* watched, QEvent* event)
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::ChildAdded)
        {
            // A scroll bar swapped onto a watched area (setVerticalScrollBar) would otherwise go unwatched: shown
            // or hidden for good in show-on-hover mode, and its hover never marking the corner.
            if (auto* scrollBar = qobject_cast<QScrollBar*>(static_cast<QChildEvent*>(event)->child()))
            {
                if (QAbstractScrollArea* area = enclosingArea(watched))
                {
                    adopt(area, scrollBar);
                }
            }
            return QObject::eventFilter(watched, event);
        }
        if (auto* area = qobject_cast<QAbstractScrollArea*>(watched))
        {
            ScrollBar::ScrollBarMode mode = ScrollBar::Standard;
            toMode(area->property(ModeProperty), mode);
            const auto entry = m_watched.constFind(area);
            if (mode == ScrollBar::ShowOnHover && entry != m_watched.constEnd() &&
                (type == QEvent::HoverEnter || type == QEvent::HoverLeave))
            {
                for (const QPointer<QScrollBar>& scrollBar : entry->scrollBars)
                {
                    if (scrollBar)
                    {
                        scrollBar->setAttribute(Qt::WA_OpaquePaintEvent, false);
                        scrollBar->setVisible(type == QEvent::HoverEnter);
                    }
                }
            }
        }
        else if (qobject_cast<QScrollBar*>(watched))
        {
            QObject* parent = watched->parent();
            while (parent && !qobject_cast<QAbstractScrollArea*>(parent))
            {
                parent = parent->parent();
            }
            auto* area = qobject_cast<QAbstractScrollArea*>(parent);
            if (area && isOwnCorner(area->cornerWidget()))
            {
                if (type == QEvent::HoverLeave)
                {
                    area->cornerWidget()->setProperty("ShowBackground", false);
                }
                else if (type == QEvent::HoverEnter)
                {
                    area->cornerWidget()->setProperty("ShowBackground", true);
                }
            }
        }
        else if (type == QEvent::DynamicPropertyChange && watched->isWidgetType())
        {
            // Style-sheet rules on "ShowBackground" apply at once.
            if (StyleManager::instance() && StyleManager::styleSheetStyle(static_cast<QWidget*>(watched)))
            {
                StyleManager::repolishStyleSheet(static_cast<QWidget*>(watched));
            }
        }
        return QObject::eventFilter(watched, event);
    }
} // namespace VqQtComponents
