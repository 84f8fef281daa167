#pragma once
// The event filter behind ScrollBar: the watched scroll areas with their scroll bars
// and the hover attribute they had before. Private to the scroll-bar module.

#include <VqQtComponents/Components/Widgets/ScrollBar.h>

#include <QList>
#include <QMap>
#include <QAbstractScrollArea>
#include <QObject>
#include <QPointer>
#include <QScrollBar>

namespace VqQtComponents
{
    class ScrollBarWatcher : public QObject
    {
    public:
        //! Stops watching every area still watched, as uninstall does.
        ~ScrollBarWatcher() override;

        bool eventFilter(QObject* watched, QEvent* event) override;

        //! Starts watching a scroll area with scroll bars; false for anything else, or when watched already.
        bool install(QWidget* widget);
        //! Stops watching, restores the area's hover attribute and shows its scroll bars again; false when it was not watched.
        bool uninstall(QWidget* widget);
        void onScrollAreaDestroyed(QObject* object);
        //! Watches a scroll bar that arrived in a watched area after it was installed.
        void adopt(QAbstractScrollArea* area, QScrollBar* scrollBar);

        struct Entry
        {
            bool hoverAttribute = false;
            QList<QPointer<QScrollBar>> scrollBars;
        };

        ScrollBar::ScrollBarMode m_defaultMode = ScrollBar::Standard;
        // Keyed by the QObject part, the only part left when destroyed() reports an area: a dying
        // area is never cast back to QAbstractScrollArea.
        QMap<const QObject*, Entry> m_watched;
    };
} // namespace VqQtComponents
