#pragma once
// What the asset processor tells the tools about source files. The messages
// arrive on the connection's receive thread and are only queued there; the
// tools' asset system runs the queue on its system tick, so handlers hear
// them on the main thread, in the order they arrived.

#include <VqCore/EBus/EBus.h>
#include <VqCore/Math/Uuid.h>
#include <VqCore/std/string/string.h>

#include <mutex>

namespace VqToolsFramework::AssetSystem
{
    class AssetSystemNotifications : public VQ::EBusTraits
    {
    public:
        using MutexType = std::recursive_mutex;
        static constexpr bool QueueingEnabled = true;

        virtual ~AssetSystemNotifications() = default;

        virtual void SourceFileChanged(VQStd::string /*relativePath*/, VQStd::string /*scanFolder*/, VQ::Uuid /*sourceUuid*/) {}
        virtual void SourceFileRemoved(VQStd::string /*relativePath*/, VQStd::string /*scanFolder*/, VQ::Uuid /*sourceUuid*/) {}
        virtual void SourceFileFailed(VQStd::string /*relativePath*/, VQStd::string /*scanFolder*/, VQ::Uuid /*sourceUuid*/) {}
    };

    using AssetSystemNotificationBus = VQ::EBus<AssetSystemNotifications>;
} // namespace VqToolsFramework::AssetSystem
