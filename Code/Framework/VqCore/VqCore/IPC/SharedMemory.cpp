/*
 * Implements a named shared memory block and a ring buffer on top of it, for a platform whose
 * system steps only assert and report failure. Creating, opening and mapping therefore fail here,
 * and the ring's queries answer 0. The ring puts its header at the start of the mapped block and
 * leaves the transfer itself to Internal::SharedMemoryRing. The order of use is Create or Open,
 * then Map, then access, then UnMap or Close.
 */
#include <VqCore/IPC/SharedMemory.h>

#include <VqCore/Debug/ITrace.h>
#include <VqCore/Debug/Report.h>

#include <cstring>

namespace VQ
{
    namespace
    {
        // Create adds this size and Map takes it off again, so both must use the same value.
        constexpr u32 RingHeaderSize = sizeof(Internal::SharedMemoryRingHeader);

        bool IsValidName(const char* name)
        {
            // Null is tested before strlen reads the text. A name needs two characters, so "a" is
            // refused and "ab" passes.
            const bool valid = name && std::strlen(name) >= 2;
            VQ_Assert(valid, "Invalid name!");
            return valid;
        }

        // The platform steps; this platform has none.
        SharedMemory::CreateResult PlatformCreate() { SharedMemory_Unimplemented::Unimplemented(); return SharedMemory_Common::CreateFailed; }
        bool PlatformOpen() { SharedMemory_Unimplemented::Unimplemented(); return false; }
        bool PlatformMap() { SharedMemory_Unimplemented::Unimplemented(); return false; }
        bool PlatformUnMap() { SharedMemory_Unimplemented::Unimplemented(); return false; }
        void PlatformStep() { SharedMemory_Unimplemented::Unimplemented(); }
        bool PlatformTryLock() { SharedMemory_Unimplemented::Unimplemented(); return false; }
        // Does not assert, as it only supplies the number for the trace messages below.
        int PlatformLastError() { return 0; }

        bool VerboseTrace()
        {
            // Level 2 stays silent, level 3 prints.
            return Debug::ITrace::Instance().GetTraceLogLevel() > 2;
        }
    } // namespace

    void SharedMemory_Unimplemented::Unimplemented()
    {
        VQ_Assert(false, "SharedMemory not implemented on this platform!");
    }

    SharedMemory::~SharedMemory() { Close(); }

    SharedMemory::CreateResult SharedMemory::Create(const char* name, u32 size, bool)
    {
        IsValidName(name);
        VQ_Assert(size != 0, "Invalid buffer size!");
        const CreateResult result = PlatformCreate();
        if (result != SharedMemory_Common::CreateFailed)
        {
            // The block is zeroed under the lock, so others that take the lock do not see it half
            // cleared. It is unmapped again afterwards, so the caller still has to call Map.
            lock();
            if (Map(SharedMemory_Common::ReadWrite, 0))
            {
                Clear();
                UnMap();
            }
            unlock();
        }
        return result;
    }

    bool SharedMemory::Open(const char* name)
    {
        IsValidName(name);
        // Opening makes no mapping; Map has to follow before the data can be reached.
        return PlatformOpen();
    }

    bool SharedMemory::Map(AccessMode, u32)
    {
        VQ_Assert(m_mappedBase == nullptr, "We already have data mapped");
        if (!PlatformMap())
        {
            VQ_Assert(false, "You must call Map() first!");
            return false;
        }
        return CheckMappedBaseValid();
    }

    bool SharedMemory::CheckMappedBaseValid()
    {
        // Success of the platform step is not enough: the base address itself must be set.
        if (m_mappedBase)
        {
            return true;
        }
        if (VerboseTrace())
        {
            VQ_Printf("VQSystem", "MapViewOfFile failed with error %d\n", PlatformLastError());
        }
        UnMap();
        return false;
    }

    void SharedMemory::UnMap()
    {
        // Without a mapping this does nothing, so Close may follow an earlier UnMap.
        if (!m_mappedBase)
        {
            return;
        }
        if (!PlatformUnMap() && VerboseTrace())
        {
            VQ_Printf("VQSystem", "UnmapViewOfFile failed with error %d\n", PlatformLastError());
        }
        // Cleared even when the platform step failed, so no pointer into the old mapping is kept.
        m_mappedBase = nullptr;
        m_data = nullptr;
        m_dataSize = 0;
    }

    void SharedMemory::Close()
    {
        // The mapping goes before the handles it was made from. Both handles end up null, so a
        // second Close skips the platform step.
        UnMap();
        if (m_globalMutex || m_mapHandle)
        {
            PlatformStep();
        }
        m_globalMutex = nullptr;
        m_mapHandle = nullptr;
    }

    void SharedMemory::Clear()
    {
        if (m_mappedBase)
        {
            PlatformStep();
            std::memset(m_data, 0, m_dataSize);
        }
    }

    void SharedMemory::lock()
    {
        VQ_Assert(m_globalMutex, "You need to create/open the global mutex first! Call Create or Open!");
        PlatformStep();
    }

    bool SharedMemory::try_lock()
    {
        VQ_Assert(m_globalMutex, "You need to create/open the global mutex first! Call Create or Open!");
        return PlatformTryLock();
    }

    void SharedMemory::unlock()
    {
        VQ_Assert(m_globalMutex, "You need to create/open the global mutex first! Call Create or Open!");
        PlatformStep();
    }

    bool SharedMemory::IsLockAbandoned()
    {
        PlatformStep();
        return false;
    }

    bool SharedMemoryRingBuffer::Create(const char* name, u32 capacity, bool)
    {
        // The header is added on top, so it does not eat into the capacity: 4096 asks for 4096 +
        // RingHeaderSize bytes.
        return SharedMemory::Create(name, capacity + RingHeaderSize, false) != SharedMemory_Common::CreateFailed;
    }

    bool SharedMemoryRingBuffer::Map(AccessMode mode, u32 size)
    {
        if (!SharedMemory::Map(mode, size))
        {
            return false;
        }
        // Held while the header is set up, so that two users mapping at once do not both
        // initialize it.
        lock();
        // The header address is taken before m_data moves past it; from then on m_data and
        // m_dataSize describe the ring's bytes alone.
        m_info = static_cast<Internal::SharedMemoryRingHeader*>(m_data);
        m_data = static_cast<u8*>(m_data) + RingHeaderSize;
        m_dataSize -= RingHeaderSize;
        // The ring object is a temporary view; its lasting state lies in the header.
        Internal::SharedMemoryRing(m_info, static_cast<u8*>(m_data), m_dataSize).InitializeIfNew();
        unlock();
        return true;
    }

    void SharedMemoryRingBuffer::UnMap()
    {
        // The header lies inside the mapping, so its pointer is dropped first. Read and Write then
        // see the buffer as unmapped.
        m_info = nullptr;
        SharedMemory::UnMap();
    }

    bool SharedMemoryRingBuffer::Write(const void* data, u32 size)
    {
        PlatformStep();
        if (!m_info)
        {
            VQ_Assert(false, "You need to Create and Map the buffer first!");
            return false;
        }
        return Internal::SharedMemoryRing(m_info, static_cast<u8*>(m_data), m_dataSize).Write(data, size);
    }

    u32 SharedMemoryRingBuffer::Read(void* data, u32 maxDataSize)
    {
        PlatformStep();
        if (!m_info)
        {
            // Reading while unmapped quietly gives 0, whereas Write asserts.
            return 0;
        }
        return Internal::SharedMemoryRing(m_info, static_cast<u8*>(m_data), m_dataSize).Read(data, maxDataSize);
    }

    u32 SharedMemoryRingBuffer::DataToRead() const
    {
        // Unmapped, there is nothing to read, so the answer is 0 without an assert.
        return m_info ? Internal::SharedMemoryRing(m_info, static_cast<u8*>(m_data), m_dataSize).DataToRead() : 0;
    }

    u32 SharedMemoryRingBuffer::MaxToWrite() const
    {
        return m_info ? Internal::SharedMemoryRing(m_info, static_cast<u8*>(m_data), m_dataSize).MaxToWrite() : 0;
    }

    void SharedMemoryRingBuffer::Clear()
    {
        // This zeroes only the bytes after the header, because Map moved m_data; the header is
        // left to the ring's own Clear.
        SharedMemory::Clear();
        if (m_info)
        {
            Internal::SharedMemoryRing(m_info, static_cast<u8*>(m_data), m_dataSize).Clear();
        }
    }
} // namespace VQ
