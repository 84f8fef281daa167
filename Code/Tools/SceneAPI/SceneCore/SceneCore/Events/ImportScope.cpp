#include <SceneCore/Events/ImportScope.h>

#include <VqCore/Debug/Report.h>

namespace VQ::SceneAPI::Events
{
    namespace
    {
        // The scope of the outermost loading on this thread; loadings started inside it
        // leave the queue to it, so what the outer loaders queued waits for the outer end.
        thread_local ImportScope* t_outermost = nullptr;
    } // namespace

    ImportScope::ImportScope()
    {
        if (!t_outermost)
        {
            t_outermost = this;
            BusConnect();
        }
    }

    ImportScope::~ImportScope()
    {
        if (t_outermost != this)
        {
            return;
        }
        // Still connected, so a queued RunAfterImport broadcast reaches this scope. A queued call may queue a
        // follow-up of its own: that belongs to this loading too, not to whichever loading ends next.
        while (!AssetPostImportRequestBus::IsQueueEmpty())
        {
            AssetPostImportRequestBus::ExecuteQueuedEvents();
        }
        BusDisconnect();
        t_outermost = nullptr;
    }

    void ImportScope::RunAfterImport(const VQStd::function<void()>& function)
    {
        // Scopes of loadings on other threads are connected too; only the calling
        // thread's own scope runs the function, so it runs once.
        if (t_outermost != this)
        {
            return;
        }
        VQ_Assert(static_cast<bool>(function), "RunAfterImport needs a function to run.");
        if (function)
        {
            function();
        }
    }
} // namespace VQ::SceneAPI::Events
