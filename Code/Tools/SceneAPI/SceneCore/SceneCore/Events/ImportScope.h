#pragma once
// Calls to run once a scene loading has ended. Code running inside a loading
// queues them on AssetPostImportRequest (QueueBroadcast of RunAfterImport, or
// QueueFunction); the loading's ImportScope runs the queue when it ends, after
// the loaders are gone, in the order queued. A loading started inside another
// on the same thread leaves the queue to the outer one, and a RunAfterImport
// broadcast runs its function once, in the calling thread's outermost scope.

#include <VqCore/EBus/EBus.h>
#include <VqCore/std/containers.h>

#include <mutex>

namespace VQ::SceneAPI::Events
{
    class AssetPostImportRequest : public VQ::EBusTraits
    {
    public:
        using MutexType = std::recursive_mutex;
        static constexpr bool QueueingEnabled = true;
        using QueueMutexType = std::recursive_mutex;

        virtual void RunAfterImport(const VQStd::function<void()>& function) = 0;
        virtual ~AssetPostImportRequest() = default;
    };

    using AssetPostImportRequestBus = VQ::EBus<AssetPostImportRequest>;

    //! Connected for the length of one loading; ending it runs the queued calls.
    class ImportScope : public AssetPostImportRequestBus::Handler
    {
    public:
        ImportScope();
        ImportScope(const ImportScope&) = delete;
        ImportScope& operator=(const ImportScope&) = delete;
        ~ImportScope() override;

        //! Runs the function at once; it must not be empty.
        void RunAfterImport(const VQStd::function<void()>& function) override;
    };
} // namespace VQ::SceneAPI::Events
