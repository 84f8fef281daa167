#pragma once
// The main loop queue of a Qt host: a zero timer on the application, so the call
// runs once Qt's event loop has finished the current event. Registered for its
// whole lifetime; a host makes it after its QApplication and ends it before.
// Header-only, so that the editor test host registers the same one without
// linking the editor's libraries.

#include <VqToolsFramework/API/MainLoopQueueInterface.h>

#include <QCoreApplication>
#include <QTimer>

#include <utility>

namespace VqToolsFramework
{
    class QtMainLoopQueue : public VQ::Interface<MainLoopQueueInterface>::Registrar
    {
    public:
        void QueueAfterCurrentEvent(std::function<void()> call) override
        {
            // The application as context drops calls still waiting when it ends.
            QTimer::singleShot(0, QCoreApplication::instance(), std::move(call));
        }
    };
} // namespace VqToolsFramework
