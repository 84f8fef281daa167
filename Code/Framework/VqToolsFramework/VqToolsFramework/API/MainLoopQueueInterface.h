#pragma once
// A request to run a call on the main loop once the event being handled now is
// done, as the host that owns the tools' event loop carries it out: the editor's
// Qt application and the editor test host register an implementation for as
// long as their event loop lives. The tools core asks through here so that it
// needs no event loop of its own.
//
// When nothing is registered (a batch tool with no event loop), RunAfterCurrentEvent
// runs the call at once, before it returns.

#include <VqCore/Interface/Interface.h>
#include <VqCore/RTTI/RTTI.h>

#include <functional>
#include <utility>

namespace VqToolsFramework
{
    class MainLoopQueueInterface
    {
    public:
        VQ_RTTI(MainLoopQueueInterface, "{F672418A-518E-43F4-8F2D-5872AD746C94}");
        virtual ~MainLoopQueueInterface() = default;

        //! Runs the call on the main loop after the current event, in the order of the requests.
        virtual void QueueAfterCurrentEvent(std::function<void()> call) = 0;
    };

    //! The call after the current event through the registered main loop, or at once when there is none.
    inline void RunAfterCurrentEvent(std::function<void()> call)
    {
        if (MainLoopQueueInterface* queue = VQ::Interface<MainLoopQueueInterface>::Get())
        {
            queue->QueueAfterCurrentEvent(std::move(call));
        }
        else
        {
            call();
        }
    }
} // namespace VqToolsFramework
