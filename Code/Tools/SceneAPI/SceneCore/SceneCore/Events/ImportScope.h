#pragma once
// Calls to run once a scene loading has ended. Code running inside a loading
// queues them on AssetPostImportRequest (QueueBroadcast of RunAfterImport, or
// QueueFunction); the loading's ImportScope runs the queue when it ends, after
// the loaders are gone, in the order queued. A loading started inside another
// on the same thread leaves the queue to the outer one, and a RunAfterImport
// broadcast runs its function once, in the calling thread's outermost scope,
// or, from a thread that is not loading, in the first scope the bus reaches.
// A call queued on a thread that is loading belongs to that loading: another
// thread's loading that ends first leaves it waiting. A call queued on a thread
// that is not loading (a worker of a loader) runs when the next loading ends.

#include <VqCore/EBus/EBus.h>
#include <VqCore/std/containers.h>

#include <mutex>
#include <utility>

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

    class ImportScope;

    //! The bus with its queue kept by loading: each queued call remembers the loading of the thread that queued it.
    class AssetPostImportRequestBus : public VQ::EBus<AssetPostImportRequest>
    {
    public:
        using Base = VQ::EBus<AssetPostImportRequest>;

        static void QueueFunction(VQStd::function<void()> function);

        template<class Fn, class... Args>
        static void QueueBroadcast(Fn&& fn, Args&&... args)
        {
            QueueFunction([fn, ... copies = std::decay_t<Args>(std::forward<Args>(args))]() { Broadcast(fn, copies...); });
        }

        //! Runs what the calling thread's loading queued and what was queued outside any loading, front to back.
        static void ExecuteQueuedEvents();

        //! Whether no call waits, whoever queued it.
        static bool IsQueueEmpty();

        //! Drops every queued call without running it.
        static void ClearQueuedEvents();

    private:
        friend class ImportScope;
        //! Whether a call the scope would run waits.
        static bool HasCallsFor(const ImportScope* scope);
        static void ExecuteFor(const ImportScope* scope);
    };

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
