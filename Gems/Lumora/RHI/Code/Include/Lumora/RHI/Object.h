#pragma once
// The root of every hardware object: a debug name and an intrusive use count
// changed only by interlocked operations, so Ptr copies may cross threads.
// The last release takes the count from 1 to -1 in one compare-exchange, runs
// Shutdown and deletes the object; exactly one release can do so. A live
// object's count is never 0 after its first reference, so no one can revive
// it on its way out. The -1 left behind makes a late add_ref on a dying object
// report itself.

#include <Lumora/RHI/Ptr.h>

#include <VqCore/Name/Name.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/parallel/shared_spin_mutex.h>

#include <atomic>
#include <cstdint>
#include <string_view>
#include <thread>

namespace VQ::RHI
{
    class Object
    {
    public:
        VQ_RTTI(Object, "{E43378E4-8E0A-4A0A-8E77-5A1E02F3C4E1}");

        virtual ~Object() = default;

        Object(const Object&) = delete;
        Object& operator=(const Object&) = delete;

        //! Stores the name and passes it on to SetNameInternal, both under the name lock. The hook may ask
        //! for the name and set another one on its own thread; other threads wait for it.
        void SetName(const Name& name);
        Name GetName() const;

        //! The number of counted references; -1 while the object is destroyed.
        int32_t GetUseCount() const { return m_useCount.load(std::memory_order_acquire); }

        void add_ref() const;
        void release() const;
        //! Adds a reference only while the count is above 0, and says whether it did: at -1 the object is
        //! being destroyed, and at 0 nothing has counted it yet, so a reference taken here would delete it
        //! on its release. For holders of a raw pointer that want to keep the object alive for a while.
        bool try_add_ref() const;

        //! Run by the last release before the object is deleted.
        virtual void Shutdown() {}

    protected:
        Object() = default;

        //! Passes a new name on to native objects; runs under the name lock, held by the calling thread.
        virtual void SetNameInternal(std::string_view name) { (void)name; }

    private:
        mutable std::atomic<int32_t> m_useCount{ 0 };
        Name m_name;
        mutable VQStd::shared_spin_mutex m_nameMutex;
        //! The thread inside SetName while it holds the name lock; the lock does not let its holder in again.
        std::atomic<std::thread::id> m_nameWriter{};
    };
} // namespace VQ::RHI
