#pragma once
// Running test code from inside a widget's event handling, as a host's event
// filter on its own tool bars, menu bars and windows would: for the tests of
// re-entry from Qt events that the code under test sends while it works.

#include <QEvent>
#include <QObject>

#include <functional>
#include <utility>

namespace VqTest
{
    //! Installed with installEventFilter: runs the function whenever the watched object gets an event of the
    //! given type, then lets the event through.
    class OnEvent : public QObject
    {
    public:
        OnEvent(QEvent::Type type, std::function<void()> run)
            : m_type(type)
            , m_run(std::move(run))
        {
        }

        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == m_type && m_run)
            {
                m_run();
            }
            return false;
        }

    private:
        QEvent::Type m_type;
        std::function<void()> m_run;
    };
} // namespace VqTest
