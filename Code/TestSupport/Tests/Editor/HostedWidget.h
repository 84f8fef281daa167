#pragma once
// A widget in a window of its own, as a pane host or an inspector holds it,
// for the callback matrix (Support/CallbackMatrix.h): destroying it is
// closing it the way a host does, with a deferred delete of the widget or of
// its window, delivered at once, as it is in the event loop of a question
// box or of a script that the widget's own call is waiting on.

#include <QApplication>
#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <functional>

namespace VqTest
{
    enum class Closing
    {
        TheWidget,
        ItsWindow,
    };

    inline const char* ToString(Closing closing)
    {
        return closing == Closing::TheWidget ? "the widget closed" : "its window closed";
    }

    template<class W>
    class HostedWidget
    {
    public:
        HostedWidget(Closing closing, const std::function<W*(QWidget* window)>& make)
            : m_closing(closing)
            , m_window(new QWidget)
        {
            m_widget = make(m_window);
            m_window->show();
        }
        ~HostedWidget()
        {
            QObject* const closed = m_closing == Closing::TheWidget ? static_cast<QObject*>(m_widget.data()) : m_window.data();
            if (closed)
            {
                closed->deleteLater();
            }
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            // Not at once: a widget that keeps its own deletion for when its call is over would go with the window.
            if (m_window)
            {
                m_window->deleteLater();
            }
        }

        W& Widget() const { return *m_widget; }

    private:
        Closing m_closing;
        QPointer<QWidget> m_window;
        QPointer<W> m_widget;
    };

    //! How many windows of type T are open: a widget or a child it let go of that nobody deletes stays one.
    template<class T>
    int OpenWindowsOf()
    {
        const QWidgetList windows = QApplication::topLevelWidgets();
        return int(std::count_if(windows.begin(), windows.end(), [](QWidget* window) { return qobject_cast<T*>(window) != nullptr; }));
    }
} // namespace VqTest
