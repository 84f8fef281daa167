#include <VqCore/Name/Internal/NameData.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Memory/AllocatorInstance.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/Name/NameDictionary.h>

namespace VQ::Internal
{
    void* NameData::operator new(std::size_t size)
    {
        VQ_Assert(size == sizeof(NameData), "Size mismatch! Did you forget to declare the macro in derived class? Size: %d sizeof(_Class): %d",
            static_cast<int>(size), static_cast<int>(sizeof(NameData)));
        return AllocatorInstance<SystemAllocator>::Get().allocate(size, alignof(NameData));
    }

    void NameData::operator delete(void* address, std::size_t size)
    {
        if (address)
        {
            AllocatorInstance<SystemAllocator>::Get().deallocate(address, size, alignof(NameData));
        }
    }

    void NameData::add_ref()
    {
        const s32 previous = m_useCount.fetch_add(1, std::memory_order_acq_rel);
        VQ_Assert(previous >= 0, "NameData has been deleted");
    }

    void NameData::release()
    {
        // Read while this reference still keeps the data alive: once the count
        // reaches zero another thread may take the name up, drop it and free it.
        NameDictionary* const dictionary = m_nameDictionary;
        const Hash hash = m_hash;
        s32 count = m_useCount.load(std::memory_order_acquire);
        do
        {
            if (count < 1)
            {
                VQ_Assert(false, "m_useCount is already 0!");
                return;
            }
        } while (!m_useCount.compare_exchange_weak(count, count - 1, std::memory_order_acq_rel));

        if (count != 1)
        {
            return;
        }
        if (dictionary != nullptr)
        {
            dictionary->TryReleaseName(hash);
        }
        else
        {
            // The dictionary went first and let the record go: nobody can
            // find it any more, so its last reference frees it.
            delete this;
        }
    }
} // namespace VQ::Internal
