#pragma once
// A pool of reusable instances of one type, and the helpers that register and
// find typed pools by name in the process-wide pool manager.
//
// The manager holds what it is given for as long as it lives, but a pool made
// here must die with the last of its users (with its idle instances), so the
// manager is handed a small entry that only watches the pool. A name whose pool
// is gone is free again: the next AddPool replaces the dead entry.
//
// Pools are not locked; each is used on one thread (the widget pools on the GUI
// thread).

#include <VqFramework/InstancePool/InstancePoolManager.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <cstdio>
#include <memory>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

namespace VQ
{
    //! Released instances are kept idle and handed out again, last released first.
    template<class T>
    class InstancePool final : public InstancePoolBase
    {
    public:
        using ResetFunction = VQStd::function<void(T&)>;
        using CreateFunction = VQStd::function<T*()>;

        InstancePool(ResetFunction reset, CreateFunction create)
            : m_reset(std::move(reset))
            , m_create(std::move(create))
        {
        }

        ~InstancePool() override
        {
            if (m_destroyedWhileResetting)
            {
                *m_destroyedWhileResetting = true;
            }
            // An idle instance may release another into this pool as it goes: what is released meanwhile is idle
            // too, and goes in a later round. Each stays counted as idle until it is deleted, so that none is
            // taken in twice.
            while (!m_idle.empty())
            {
                std::vector<T*> idle;
                idle.swap(m_idle);
                for (T* instance : idle)
                {
                    delete instance;
                    m_idleSet.erase(instance);
                }
            }
        }

        InstancePool(const InstancePool&) = delete;
        InstancePool& operator=(const InstancePool&) = delete;

        //! The most recently released idle instance, as it was left; a new one when none is idle.
        T* AcquireInstance()
        {
            if (!m_idle.empty())
            {
                T* instance = m_idle.back();
                m_idle.pop_back();
                m_idleSet.erase(instance);
                return instance;
            }
            VQ_Assert(m_create, "InstancePool has no create function");
            if (!m_create)
            {
                return nullptr;
            }
            // The create function may drop the last reference to this pool, as a reset may: it runs on a copy, which
            // outlives the pool's own, and nothing of the pool is touched after it.
            const CreateFunction create = m_create;
            return create();
        }

        //! Resets the instance and keeps it idle; the pool owns it from now on.
        void ReleaseInstance(T* instance)
        {
            if (!instance)
            {
                return;
            }
            if (m_idleSet.count(instance) != 0)
            {
                // Kept twice, it would be handed to two users at once and deleted twice with the pool.
                VQ_Assert(false, "InstancePool: an instance that is already idle was released again");
                return;
            }
            // Taken from here on: a reset that releases the very instance again from inside is refused as a second
            // release, instead of keeping it idle twice.
            m_idleSet.insert(instance);
            if (m_reset)
            {
                // An instance may hold the last reference to its pool and drop it when reset: the reset runs on a
                // copy, and an instance released into a pool that has gone is deleted, as the pool's idle ones were.
                bool destroyed = false;
                bool* const outer = std::exchange(m_destroyedWhileResetting, &destroyed);
                const ResetFunction reset = m_reset;
                reset(*instance);
                if (destroyed)
                {
                    if (outer)
                    {
                        *outer = true;
                    }
                    delete instance;
                    return;
                }
                m_destroyedWhileResetting = outer;
            }
            m_idle.push_back(instance);
        }

        std::size_t IdleCount() const { return m_idle.size(); }

    private:
        ResetFunction m_reset;
        CreateFunction m_create;
        std::vector<T*> m_idle;
        std::unordered_set<T*> m_idleSet; //!< the idle ones and those being reset, to refuse a second release at once
        bool* m_destroyedWhileResetting = nullptr; //!< the innermost running reset's flag
    };

    namespace Internal
    {
        //! What the manager holds for a pool made by AddPool: a watch on it, not the pool.
        class WeakInstancePoolEntry final : public InstancePoolBase
        {
        public:
            explicit WeakInstancePoolEntry(std::weak_ptr<InstancePoolBase> pool)
                : m_pool(std::move(pool))
            {
            }
            std::shared_ptr<InstancePoolBase> Lock() const { return m_pool.lock(); }

        private:
            std::weak_ptr<InstancePoolBase> m_pool;
        };

        inline std::shared_ptr<InstancePoolBase> FindLivePool(InstancePoolManagerInterface& manager, const Name& name)
        {
            std::shared_ptr<InstancePoolBase> entry = manager.FindPool(name);
            if (const auto* weak = dynamic_cast<const WeakInstancePoolEntry*>(entry.get()))
            {
                return weak->Lock();
            }
            return entry;
        }
    } // namespace Internal

    //! The live pool of T under the name; empty when there is none, it is gone, or it pools another type.
    template<class T>
    std::shared_ptr<InstancePool<T>> FindPool(const Name& name)
    {
        InstancePoolManagerInterface* manager = Interface<InstancePoolManagerInterface>::Get();
        if (!manager)
        {
            return nullptr;
        }
        return std::dynamic_pointer_cast<InstancePool<T>>(Internal::FindLivePool(*manager, name));
    }

    //! A new pool of T registered under the name, or why it could not be: a live pool already has the name,
    //! or there is no pool manager.
    template<class T>
    std::variant<std::shared_ptr<InstancePool<T>>, VQStd::string> AddPool(
        const Name& name, typename InstancePool<T>::ResetFunction reset, typename InstancePool<T>::CreateFunction create)
    {
        InstancePoolManagerInterface* manager = Interface<InstancePoolManagerInterface>::Get();
        const std::string_view text = name.GetStringView();
        char message[256];
        if (manager && Internal::FindLivePool(*manager, name))
        {
            std::snprintf(message, sizeof message, "Instance already exist with name %.*s", static_cast<int>(text.size()), text.data());
            return VQStd::string(message);
        }
        auto pool = std::make_shared<InstancePool<T>>(std::move(reset), std::move(create));
        if (manager)
        {
            manager->RemovePool(name);
            if (manager->AddPool(name, std::make_shared<Internal::WeakInstancePoolEntry>(pool)))
            {
                return pool;
            }
        }
        std::snprintf(message, sizeof message, "Could not add InstancePool with name %.*s.", static_cast<int>(text.size()), text.data());
        return VQStd::string(message);
    }
} // namespace VQ
