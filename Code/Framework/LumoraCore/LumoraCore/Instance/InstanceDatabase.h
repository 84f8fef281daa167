#pragma once
// One process-wide database per instance class, registered as the
// environment variable "InstanceDatabase<Class>": it finds the instance
// listed under an id or creates it through the handler, so that asking twice
// for the same asset with the same parameters yields the same object.
//
// Locks: the map lock guards the list and the move of a listed instance to
// destruction, which itself runs without it; the creation lock serialises create functions, which never
// run under the map lock, and the asset load runs under neither. Both are
// recursive, so create and delete functions may use databases themselves.
// FindOrCreate answers null for an invalid id, an asset that does not load
// or a handler that creates nothing; the caller reports.

#include <LumoraCore/Instance/InstanceData.h>

#include <VqCore/Asset/AssetManager.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Module/Environment.h>
#include <VqCore/std/containers.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace VQ::Data
{
    template<class T>
    struct InstanceHandler
    {
        std::function<Instance<T>(AssetData*)> m_createFunction;
        std::function<Instance<T>(AssetData*, const VQStd::any*)> m_createFunctionWithParam;
        std::function<void(T*)> m_deleteFunction;
    };

    template<class T>
    class InstanceDatabase final : public InstanceDatabaseInterface
    {
    public:
        static std::string GetName() { return std::string("InstanceDatabase<") + VqTypeInfo<T>::Name() + ">"; }

        static void Create(const Uuid& assetType, const InstanceHandler<T>& handler, bool checkAssetIds = true)
        {
            auto variable = Environment::FindVariable<InstanceDatabase*>(GetName().c_str());
            if (variable && *variable)
            {
                VQ_Assert(false, "InstanceDatabase already created!");
                return;
            }
            variable = Environment::CreateVariable<InstanceDatabase*>(GetName().c_str(), nullptr);
            auto* database = new InstanceDatabase(assetType);
            VQ_Assert(handler.m_createFunction || handler.m_createFunctionWithParam, "At least one create function must be valid");
            database->m_handler = handler;
            database->m_checkAssetIds = checkAssetIds;
            *variable = database;
            s_variable = variable;
        }

        static void Destroy()
        {
            auto variable = Environment::FindVariable<InstanceDatabase*>(GetName().c_str());
            if (!variable || !*variable)
            {
                VQ_Assert(false, "InstanceDatabase not created!");
                return;
            }
            InstanceDatabase* database = *variable;
            *variable = nullptr;
            s_variable.Reset();
            if (database->m_creatingThread.load() == std::this_thread::get_id())
            {
                // Asked from inside its own create function: the handler still runs and the request still
                // holds the creation lock, so the request deletes the database once the function returns.
                database->m_destroyRequested = true;
                return;
            }
            if (t_deleting == database)
            {
                // Asked from inside its delete function, which still runs: deleted once it returns.
                database->m_destroyRequestedByDelete = true;
                return;
            }
            delete database;
        }

        static bool IsReady()
        {
            auto variable = Environment::FindVariable<InstanceDatabase*>(GetName().c_str());
            return variable && *variable;
        }

        static InstanceDatabase& Instance()
        {
            if (!s_variable)
            {
                s_variable = Environment::FindVariable<InstanceDatabase*>(GetName().c_str());
            }
            if (!s_variable || !*s_variable)
            {
                VQ_Assert(false, "InstanceDatabase<%s> has not been initialized yet.", VqTypeInfo<T>::Name());
            }
            return **s_variable;
        }

        //! As Instance, but null after the assertion instead of a reference to nothing.
        static InstanceDatabase* TryInstance()
        {
            if (!IsReady())
            {
                VQ_Assert(false, "InstanceDatabase<%s> has not been initialized yet.", VqTypeInfo<T>::Name());
                return nullptr;
            }
            return &Instance();
        }

        Data::Instance<T> FindOrCreate(const InstanceId& id, const Asset<AssetData>& asset, const VQStd::any* param = nullptr)
        {
            if (!id.IsValid())
            {
                return nullptr;
            }
            {
                std::lock_guard<std::recursive_mutex> lock(m_databaseMutex);
                auto found = m_database.find(id);
                if (found != m_database.end())
                {
                    return Data::Instance<T>(found->second);
                }
            }
            return EmplaceInstance(id, asset, param);
        }

        //! The instance listed under the id, or null; nothing is loaded or created.
        Data::Instance<T> Find(const InstanceId& id) const
        {
            std::lock_guard<std::recursive_mutex> lock(m_databaseMutex);
            auto found = m_database.find(id);
            return found != m_database.end() ? Data::Instance<T>(found->second) : nullptr;
        }
        //! A new instance not shared with earlier requests, listed under a random id.
        Data::Instance<T> CreateInstance(const Asset<AssetData>& asset, const VQStd::any* param = nullptr)
        {
            return EmplaceInstance(InstanceId::CreateRandom(), asset, param);
        }

        //! Unlists the id's instance; it lives until its last reference goes.
        void OrphanInstance(const InstanceId& id)
        {
            std::lock_guard<std::recursive_mutex> lock(m_databaseMutex);
            auto found = m_database.find(id);
            if (found != m_database.end())
            {
                found->second->m_isOrphaned = true;
                m_orphans.insert(found->second);
                m_database.erase(found);
            }
        }

        void ReleaseInstance(InstanceData* instance) override
        {
            std::unique_lock<std::recursive_mutex> lock(m_databaseMutex);
            const int before = instance->m_useCount.fetch_sub(1);
            VQ_Assert(before >= 1, "m_useCount is negative");
            if (before != 1)
            {
                return;
            }
            auto found = m_database.find(instance->GetId());
            const bool listed = found != m_database.end() && found->second == instance;
            if (!listed && !instance->m_isOrphaned)
            {
                return;
            }
            int expected = 0;
            if (!instance->m_useCount.compare_exchange_strong(expected, -1))
            {
                return; // another thread took a reference meanwhile
            }
            if (listed)
            {
                m_database.erase(found);
            }
            else
            {
                m_orphans.erase(instance);
            }
            // Unlisted and marked, the instance can no longer be found: it is destroyed without the lock, so that its
            // destructor may take other locks (a bus it leaves) that are held elsewhere while this database is asked.
            lock.unlock();
            DeleteInstance(static_cast<T*>(instance));
        }

        std::size_t GetInstanceCount() const
        {
            std::lock_guard<std::recursive_mutex> lock(m_databaseMutex);
            return m_database.size();
        }

    private:
        explicit InstanceDatabase(const Uuid& assetType)
            : m_assetType(assetType)
        {
        }

        ~InstanceDatabase() override
        {
            for (const auto& [id, instance] : m_database)
            {
                VQ_Printf("InstanceDatabase", "\tLeaked Instance: %s\n", id.ToString().c_str());
                // Still referenced: it is not destroyed here, and its last release must not reach this database.
                instance->m_parentDatabase = nullptr;
            }
            // Orphans are no longer listed, yet they still name this database as theirs.
            for (InstanceData* orphan : m_orphans)
            {
                orphan->m_parentDatabase = nullptr;
            }
            VQ_Error("InstanceDatabase", m_database.empty(), "VQ::Data::%s still has active references.", GetName().c_str());
        }

        void DeleteInstance(T* instance)
        {
            if (m_handler.m_deleteFunction)
            {
                // The function may destroy this database, and with it the function itself while it still runs: that
                // Destroy is put off until the outermost delete function of this thread has returned.
                const InstanceDatabase* const outer = std::exchange(t_deleting, this);
                m_handler.m_deleteFunction(instance);
                t_deleting = outer;
                if (outer != this && m_destroyRequestedByDelete)
                {
                    delete this;
                }
            }
            else
            {
                delete instance;
            }
        }

        //! Deletes the database whose destruction a create function asked for, now that no create function runs.
        //! A delete function of this database may still run beneath the request (it asked for an instance): the
        //! database, and the function with it, then go once that function has returned.
        void DeleteOnceIdle()
        {
            if (t_deleting == this)
            {
                m_destroyRequestedByDelete = true;
                return;
            }
            delete this;
        }
        //! Loads the asset when it is not usable yet; false when it stays unusable.
        static bool MakeUsable(Asset<AssetData>& asset)
        {
            const auto usable = [&asset]()
            {
                return asset.GetData() && (asset.GetStatus() == AssetStatus::ReadyNotifyPending || asset.GetStatus() == AssetStatus::Ready);
            };
            if (!usable() && AssetManager::IsReady())
            {
                asset = AssetManager::Instance().GetAsset(asset.GetId(), asset.GetType(), AssetLoadBehavior::Default);
                if (asset.IsLoading())
                {
                    AssetManager::Instance().BlockUntilLoadComplete(asset);
                }
            }
            return usable();
        }

        Data::Instance<T> EmplaceInstance(const InstanceId& id, Asset<AssetData> asset, const VQStd::any* param)
        {
            if (!MakeUsable(asset))
            {
                return nullptr;
            }
            if (param ? !m_handler.m_createFunctionWithParam : !m_handler.m_createFunction)
            {
                // Called empty, the function object throws out of the request and leaves the creation depth raised,
                // after which a Destroy from this thread is put off for ever.
                VQ_Assert(false, "Bad function call!");
                return nullptr;
            }
            Data::Instance<T> created;
            bool outermost = false;
            {
                std::lock_guard<std::recursive_mutex> lock(m_instanceCreationMutex);
                // Create functions run one thread at a time, so the depth counts the calls of this thread.
                m_creatingThread = std::this_thread::get_id();
                ++m_createDepth;
                created = param ? m_handler.m_createFunctionWithParam(asset.GetData(), param) : m_handler.m_createFunction(asset.GetData());
                outermost = --m_createDepth == 0;
                if (outermost)
                {
                    m_creatingThread = std::thread::id();
                }
            }
            if (m_destroyRequested)
            {
                // Destroyed from inside a create function: no request lists anything in a database that is gone.
                // What this one made goes back through the handler, and the outermost deletes the database.
                if (created)
                {
                    std::unique_lock<std::recursive_mutex> lock(m_databaseMutex);
                    if (created->m_parentDatabase != nullptr)
                    {
                        // Held by a database already: its own entry answers for it, and this reference goes as any.
                        lock.unlock();
                        created = nullptr;
                        if (outermost)
                        {
                            DeleteOnceIdle();
                        }
                        return nullptr;
                    }
                    created->m_parentDatabase = this;
                    created->m_isOrphaned = true;
                    m_orphans.insert(created.get());
                    lock.unlock();
                    created = nullptr;
                }
                if (outermost)
                {
                    DeleteOnceIdle();
                }
                return nullptr;
            }
            if (!created)
            {
                return nullptr;
            }
            std::unique_lock<std::recursive_mutex> lock(m_databaseMutex);
            if (created->m_parentDatabase != nullptr)
            {
                // The create function answered with an instance a database holds already (another id's, found
                // through it): it stays under its own id. Listed under this one too, its last release would unlist
                // one of the two entries and destroy it while the other still named it.
                return created;
            }
            auto found = m_database.find(id);
            if (found != m_database.end())
            {
                // Another request for the id (another thread, or the create function asking again) listed its
                // instance first and wins. Ours was made by the handler and goes back through it: it is kept as an
                // orphan of this database, so that its release here destroys it with the delete function.
                Data::Instance<T> winner(found->second);
                created->m_id = id;
                created->m_parentDatabase = this;
                created->m_isOrphaned = true;
                m_orphans.insert(created.get());
                lock.unlock();
                created = nullptr;
                return winner;
            }
            created->m_id = id;
            created->m_parentDatabase = this;
            created->m_assetId = asset.GetId();
            created->m_assetType = m_assetType;
            m_database.emplace(id, created.get());
            return created;
        }

        static inline EnvironmentVariable<InstanceDatabase*> s_variable;

        InstanceHandler<T> m_handler;
        bool m_checkAssetIds = true;
        Uuid m_assetType;
        mutable std::recursive_mutex m_databaseMutex;
        std::recursive_mutex m_instanceCreationMutex;
        //! The thread running a create function, and how deep; both change under the creation lock.
        std::atomic<std::thread::id> m_creatingThread{};
        int m_createDepth = 0;
        //! Set by Destroy from inside a create function; the outermost request then deletes the database.
        bool m_destroyRequested = false;
        //! Set by Destroy from inside a delete function; the outermost delete function's caller deletes it.
        bool m_destroyRequestedByDelete = false;
        //! The database whose delete function runs on this thread, if any.
        static inline thread_local const InstanceDatabase* t_deleting = nullptr;
        std::unordered_map<InstanceId, T*> m_database;
        //! Orphaned instances that still live, so that the database can let go of them when it goes first.
        std::unordered_set<InstanceData*> m_orphans;
    };
} // namespace VQ::Data
