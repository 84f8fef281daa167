#include <Lumora/RHI/Object.h>

#include <VqCore/Debug/DebugPlatform.h>
#include <VqCore/Debug/Report.h>

#include <cstdio>
#include <mutex>
#include <shared_mutex>

namespace VQ::RHI
{
    void Object::SetName(const Name& name)
    {
        // Only this thread ever stores its own id here, so the check needs no ordering. A hook that asked for the
        // name or set a corrected one would otherwise wait for ever on the lock its own thread holds.
        const std::thread::id self = std::this_thread::get_id();
        if (m_nameWriter.load(std::memory_order_relaxed) == self)
        {
            m_name = name;
            // The hook's view stays valid even if it renames the object again.
            const Name passed = m_name;
            SetNameInternal(passed.GetStringView());
            return;
        }
        std::unique_lock lock(m_nameMutex);
        m_name = name;
        const Name passed = m_name;
        m_nameWriter.store(self, std::memory_order_relaxed);
        SetNameInternal(passed.GetStringView());
        m_nameWriter.store(std::thread::id(), std::memory_order_relaxed);
    }

    Name Object::GetName() const
    {
        if (m_nameWriter.load(std::memory_order_relaxed) == std::this_thread::get_id())
        {
            return m_name;
        }
        std::shared_lock lock(m_nameMutex);
        return m_name;
    }

    void Object::add_ref() const
    {
        VQ_Assert(m_useCount.load(std::memory_order_acquire) >= 0, "m_useCount is negative");
        if (m_useCount.load(std::memory_order_acquire) < 0)
        {
            // An assertion may be silenced; the debugger output still tells
            // whoever holds a raw pointer to a dying object where it happened.
            char text[512];
            std::snprintf(text, sizeof(text),
                "Assert: %s:%d (%s): m_useCount is negative. RHI::Object is managed by intrusive_ptr, so this means some "
                "system is caching a raw pointer somewhere but not accounting for thread saftey.\n",
                __FILE__, __LINE__, VQ_FUNCTION_SIGNATURE);
            Debug::Platform::OutputToDebugger("", text);
        }
        m_useCount.fetch_add(1, std::memory_order_acq_rel);
    }

    bool Object::try_add_ref() const
    {
        int32_t count = m_useCount.load(std::memory_order_acquire);
        while (count > 0)
        {
            if (m_useCount.compare_exchange_weak(count, count + 1, std::memory_order_acq_rel, std::memory_order_acquire))
            {
                return true;
            }
        }
        return false;
    }

    void Object::release() const
    {
        // The last release takes the count from 1 straight to -1: were there a moment at 0, a view
        // cache could revive the object in it, its new holder could release and delete it, and this
        // release would then write to freed memory.
        int32_t count = m_useCount.load(std::memory_order_acquire);
        for (;;)
        {
            if (count == 1)
            {
                if (m_useCount.compare_exchange_weak(count, -1, std::memory_order_acq_rel, std::memory_order_acquire))
                {
                    Object* self = const_cast<Object*>(this);
                    self->Shutdown();
                    delete self;
                    return;
                }
            }
            else if (m_useCount.compare_exchange_weak(count, count - 1, std::memory_order_acq_rel, std::memory_order_acquire))
            {
                VQ_Assert(count - 1 >= 0, "Releasing an already released object");
                return;
            }
        }
    }
} // namespace VQ::RHI
