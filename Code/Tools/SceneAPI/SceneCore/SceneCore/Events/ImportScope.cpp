#include <SceneCore/Events/ImportScope.h>

#include <VqCore/Debug/Report.h>

namespace VQ::SceneAPI::Events
{
    ImportScope::ImportScope()
    {
        BusConnect();
    }

    ImportScope::~ImportScope()
    {
        // Still connected, so a queued RunAfterImport broadcast reaches this scope.
        AssetPostImportRequestBus::ExecuteQueuedEvents();
        BusDisconnect();
    }

    void ImportScope::RunAfterImport(const VQStd::function<void()>& function)
    {
        VQ_Assert(static_cast<bool>(function), "RunAfterImport needs a function to run.");
        if (function)
        {
            function();
        }
    }
} // namespace VQ::SceneAPI::Events
