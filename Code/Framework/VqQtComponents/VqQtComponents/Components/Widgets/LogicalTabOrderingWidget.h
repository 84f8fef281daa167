#pragma once
// Tab order from layouts instead of Qt's focus chain: the widgets that take Tab
// focus are collected by walking a container's box and grid layouts in reading
// order (grids column by column) and linked into a ring. Wrap a widget class in
// LogicalTabOrderingWidget to have Tab and Shift+Tab follow that ring.
//
// Hidden, disabled and window widgets contribute nothing, nor does anything
// below them; so a container that is itself a window keeps Qt's own order. The
// ring is built on the first Tab and rebuilt after a listed widget is
// destroyed; other changes take effect only then. GUI thread only.

#include <QMap>
#include <QObject>
#include <QVector>
#include <QWidget>

namespace VqQtComponents
{
    class LogicalTabOrderingInternal
    {
    public:
        struct TabKeyEntry
        {
            QWidget* nextWidget = nullptr;
            QWidget* previousWidget = nullptr;
        };
        using Mapping = QMap<QObject*, TabKeyEntry>;

        //! Appends, in visiting order, the Tab stops found under the widget, each only at its first visit.
        static void findTabKeyOrdering(QVector<QWidget*>& list, QWidget* widget);
        //! Links the list into a ring in the mapping, replacing entries already there.
        static void createTabKeyMapping(const QVector<QWidget*>& list, Mapping& mapping);
        //! Moves focus one step along the ring; false when it did nothing.
        static bool focusNextPrevChild(bool next, const Mapping& mapping, QWidget* first, QWidget* last);
    };

    template<class T>
    class LogicalTabOrderingWidget : public T
    {
    public:
        using T::T;

    protected:
        bool focusNextPrevChild(bool next) override
        {
            if (m_entryMapDirty)
            {
                m_entries.clear();
                m_firstWidget = nullptr;
                m_lastWidget = nullptr;
                QVector<QWidget*> list;
                LogicalTabOrderingInternal::findTabKeyOrdering(list, this);
                if (!list.isEmpty())
                {
                    for (QWidget* widget : list)
                    {
                        QObject::connect(
                            widget, &QObject::destroyed, &m_stopWatch, [this]() { m_entryMapDirty = true; }, Qt::UniqueConnection);
                    }
                    LogicalTabOrderingInternal::createTabKeyMapping(list, m_entries);
                    m_firstWidget = list.first();
                    m_lastWidget = list.last();
                }
                m_entryMapDirty = false;
            }
            if (LogicalTabOrderingInternal::focusNextPrevChild(next, m_entries, m_firstWidget, m_lastWidget))
            {
                return true;
            }
            return T::focusNextPrevChild(next);
        }

        //! Set by derived widgets whose set of Tab stops changed; the next Tab rebuilds the ring.
        bool m_entryMapDirty = true;

    private:
        LogicalTabOrderingInternal::Mapping m_entries;
        QWidget* m_firstWidget = nullptr;
        QWidget* m_lastWidget = nullptr;
        //! Receives the Tab stops' destruction. It goes with this part of the widget, before T's
        //! destructor deletes the children, so that their last signals never reach the ring.
        QObject m_stopWatch;
    };
} // namespace VqQtComponents
