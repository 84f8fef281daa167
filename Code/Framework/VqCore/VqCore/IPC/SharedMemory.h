#pragma once
// A named block of memory shared between processes and guarded by a named
// global lock, and a byte ring buffer laid out inside such a block. The
// common layer (argument checks, the lock protocol, the ring) is complete;
// this platform has no layer beneath it, so every platform step reports
// "SharedMemory not implemented on this platform!" and no block is mapped.

#include <VqCore/IPC/SharedMemoryRing.h>
#include <VqCore/std/string/fixed_string.h>

namespace VQ
{
    namespace SharedMemory_Common
    {
        enum AccessMode
        {
            ReadOnly,
            ReadWrite,
        };

        enum CreateResult
        {
            CreateFailed,
            CreatedNew,
            CreatedExisting,
        };
    } // namespace SharedMemory_Common

    namespace SharedMemory_Unimplemented
    {
        //! The stand-in of every platform step on a platform without a layer.
        void Unimplemented();
    } // namespace SharedMemory_Unimplemented

    class SharedMemory
    {
    public:
        using AccessMode = SharedMemory_Common::AccessMode;
        using CreateResult = SharedMemory_Common::CreateResult;

        SharedMemory() = default;
        ~SharedMemory();
        SharedMemory(const SharedMemory&) = delete;
        SharedMemory& operator=(const SharedMemory&) = delete;

        CreateResult Create(const char* name, u32 size, bool openIfCreated);
        bool Open(const char* name);
        //! A size of 0 maps the whole object.
        bool Map(AccessMode mode, u32 size);
        void UnMap();
        void Close();
        void Clear();

        void lock();
        bool try_lock();
        void unlock();
        bool IsLockAbandoned();
        bool CheckMappedBaseValid();

        void* Data() const { return m_data; }
        u32 DataSize() const { return m_dataSize; }

    protected:
        VQStd::fixed_string<128> m_name;
        void* m_mappedBase = nullptr;
        u32 m_dataSize = 0;
        void* m_globalMutex = nullptr;
        void* m_mapHandle = nullptr;
        void* m_data = nullptr;
    };

    class SharedMemoryRingBuffer : public SharedMemory
    {
    public:
        //! The mapping holds the ring's header before the capacity's bytes.
        bool Create(const char* name, u32 capacity, bool openIfCreated);
        bool Map(AccessMode mode, u32 size = 0);
        void UnMap();
        //! Callers hold the lock around Write, Read and Clear.
        bool Write(const void* data, u32 size);
        u32 Read(void* data, u32 maxDataSize);
        u32 DataToRead() const;
        u32 MaxToWrite() const;
        void Clear();

    private:
        Internal::SharedMemoryRingHeader* m_info = nullptr;
    };
} // namespace VQ
