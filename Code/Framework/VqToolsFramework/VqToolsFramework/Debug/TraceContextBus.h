#pragma once
// Key/value entries that describe what a thread is doing, pushed around a
// piece of work and popped after it; listeners keep them as the context of
// trace reports made on that thread meanwhile. Every push is matched by one pop
// on the same thread. Without listeners nothing is kept.

#include <VqCore/EBus/EBus.h>
#include <VqCore/Math/Uuid.h>
#include <VqCore/base.h>
#include <VqCore/std/parallel/thread.h>

#include <mutex>

namespace VqToolsFramework::Debug
{
    class TraceContext : public VQ::EBusTraits
    {
    public:
        using MutexType = std::recursive_mutex;

        virtual void PushStringEntry(VQStd::thread_id threadId, const char* key, const char* value) = 0;
        virtual void PushBoolEntry(VQStd::thread_id threadId, const char* key, bool value) = 0;
        virtual void PushIntEntry(VQStd::thread_id threadId, const char* key, VQ::s64 value) = 0;
        virtual void PushUintEntry(VQStd::thread_id threadId, const char* key, VQ::u64 value) = 0;
        virtual void PushFloatEntry(VQStd::thread_id threadId, const char* key, float value) = 0;
        virtual void PushDoubleEntry(VQStd::thread_id threadId, const char* key, double value) = 0;
        //! A null uuid pointer pushes the null uuid.
        virtual void PushUuidEntry(VQStd::thread_id threadId, const char* key, const VQ::Uuid* value) = 0;
        virtual void PopEntry(VQStd::thread_id threadId) = 0;

        virtual ~TraceContext() = default;
    };

    using TraceContextBus = VQ::EBus<TraceContext>;
} // namespace VqToolsFramework::Debug

template<>
struct std::hash<VQStd::thread_id>
{
    std::size_t operator()(const VQStd::thread_id& id) const { return static_cast<std::size_t>(id.m_id); }
};
