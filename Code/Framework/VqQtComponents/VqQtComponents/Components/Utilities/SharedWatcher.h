#pragma once
// The one event filter of a widget kind, shared by every style of the process:
// created by the first acquire, deleted by the release that balances the last one.
// Styles acquire it when they are made and release it when they go, so several
// styles may exist at once. GUI thread only.

#include <QPointer>

namespace VqQtComponents
{
    template<class Watcher>
    class SharedWatcher
    {
    public:
        void acquire()
        {
            if (!m_watcher)
            {
                m_watcher = new Watcher();
            }
            ++m_count;
        }
        void release()
        {
            // A release without an acquire changes nothing: counted below zero, the next style's watcher
            // would outlive it for good.
            if (m_count > 0 && --m_count == 0)
            {
                delete m_watcher.data();
                m_watcher = nullptr;
            }
        }
        //! Null before the first acquire and after the last release.
        Watcher* get() const { return m_watcher.data(); }

    private:
        QPointer<Watcher> m_watcher;
        int m_count = 0;
    };
} // namespace VqQtComponents
