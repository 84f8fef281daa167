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
        std::unique_lock lock(m_nameMutex);
        m_name = name;
        SetNameInternal(m_name.GetStringView());
    }

    Name Object::GetName() const
    {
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

    void Object::release() const
    {
        const int32_t count = m_useCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
        VQ_Assert(count >= 0, "Releasing an already released object");

        // Only the release that took the count to 0 may touch the object again: after any
        // other, the last holder may already have deleted it.
        int32_t expected = 0;
        if (count == 0 && m_useCount.compare_exchange_strong(expected, -1, std::memory_order_acq_rel))
        {
            Object* self = const_cast<Object*>(this);
            self->Shutdown();
            delete self;
        }
    }
} // namespace VQ::RHI
