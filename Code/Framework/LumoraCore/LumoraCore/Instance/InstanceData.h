#pragma once
// The base of every shared runtime instance: its reference count, its id,
// the asset it was made from and the database that lists it. The count
// changes only by interlocked operations, so taking a reference needs no
// lock; the last release of a listed instance goes through its database,
// which decides under its lock between a concurrent new reference (which
// wins) and destruction. An instance made outside a database is destroyed
// by its own last release.

#include <LumoraCore/Instance/InstanceId.h>

#include <VqCore/std/smart_ptr/intrusive_ptr.h>

#include <atomic>

namespace VQ::Data
{
    class InstanceData;

    class InstanceDatabaseInterface
    {
    public:
        virtual ~InstanceDatabaseInterface() = default;
        virtual void ReleaseInstance(InstanceData* instance) = 0;
    };

    //! The counted pointer through which instances are held.
    template<class T>
    using Instance = VQStd::intrusive_ptr<T>;

    class InstanceData
    {
    public:
        virtual ~InstanceData() = default;

        //! Asserts "m_useCount is negative" when the instance is being destroyed.
        void add_ref();
        void release();
        //! A reference only while one is still held elsewhere: false once the count has reached 0, when the instance
        //! is being released for good. For a holder of a plain pointer that another thread's last release may meet.
        bool try_add_ref();

        const InstanceId& GetId() const { return m_id; }
        const AssetId& GetAssetId() const { return m_assetId; }
        const Uuid& GetAssetType() const { return m_assetType; }
        int GetUseCount() const { return m_useCount.load(); }

    protected:
        InstanceData() = default;

    private:
        template<class T>
        friend class InstanceDatabase;

        InstanceDatabaseInterface* m_parentDatabase = nullptr;
        //! −1 marks an instance its database is destroying.
        std::atomic<int> m_useCount{ 0 };
        InstanceId m_id;
        AssetId m_assetId;
        Uuid m_assetType;
        bool m_isOrphaned = false;
    };
} // namespace VQ::Data
