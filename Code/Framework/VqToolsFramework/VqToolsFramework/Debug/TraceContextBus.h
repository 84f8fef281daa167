#pragma once
// Key/value entries that describe what a thread is doing, pushed around a
// piece of work and popped after it; a listener shows them as the context of
// trace reports made on that thread meanwhile. Every push is matched by one pop
// on the same thread. Without listeners nothing is kept.

#include <VqCore/EBus/EBus.h>
#include <VqCore/std/string/string.h>

#include <mutex>
#include <thread>

namespace VqToolsFramework::Debug
{
    class TraceContext : public VQ::EBusTraits
    {
    public:
        using MutexType = std::recursive_mutex;

        virtual ~TraceContext() = default;

        virtual void PushStringEntry(std::thread::id threadId, VQStd::string_view key, VQStd::string_view value) = 0;
        virtual void PushIntEntry(std::thread::id threadId, VQStd::string_view key, VQ::s64 value) = 0;
        virtual void PopEntry(std::thread::id threadId) = 0;
    };

    using TraceContextBus = VQ::EBus<TraceContext>;
} // namespace VqToolsFramework::Debug
