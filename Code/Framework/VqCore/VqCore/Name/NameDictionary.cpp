#include <VqCore/Name/NameDictionary.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Memory/AllocatorInstance.h>
#include <VqCore/Memory/OSAllocator.h>
#include <VqCore/Module/Environment.h>

#include <memory>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace VQ
{
    namespace
    {
        constexpr std::string_view DeferredHeadText = "-fixed name dictionary deferred head-";

        // Every dictionary's head views this one text, which marks it as a head.
        bool IsDeferredHead(const Name& name)
        {
            return name.GetStringView().data() == DeferredHeadText.data();
        }

        using DictionaryOwner = std::unique_ptr<NameDictionary>;

        EnvironmentVariable<DictionaryOwner>& GlobalDictionaryHandle()
        {
            static EnvironmentVariable<DictionaryOwner> s_handle;
            return s_handle;
        }

        //! The release batches open on a thread and the records their names left, in the order they were left.
        struct ReleaseBatch
        {
            struct Pending
            {
                NameDictionary* m_dictionary;
                u64 m_serial;
                Name::Hash m_hash;
            };
            int m_depth = 0;
            std::vector<Pending> m_pending;
        };
        thread_local ReleaseBatch t_releaseBatch;

        //! The dictionaries alive in the process, by a serial that a dictionary made later at the same address does
        //! not share. A batch may end on one thread while another destroys a dictionary the batch still waits for:
        //! the batch releases only into dictionaries found here, and a dictionary leaves here before it frees
        //! anything, both under the one mutex.
        struct LiveDictionaries
        {
            std::mutex m_mutex;
            std::unordered_map<const NameDictionary*, u64> m_serials;
            u64 m_nextSerial = 1;
        };

        LiveDictionaries& Live()
        {
            // Never destroyed: dictionaries and batches may outlive the statics of this file.
            static LiveDictionaries* s_live = new LiveDictionaries();
            return *s_live;
        }
    } // namespace

    NameDictionary::ScopedNameDataWrapper::ScopedNameDataWrapper(NameDictionary& nameDictionary, Internal::NameData* data)
        : m_nameDictionary(&nameDictionary)
        , m_nameData(data)
    {
        if (m_nameData->m_nameDictionary == nullptr)
        {
            m_nameData->m_nameDictionary = m_nameDictionary;
        }
    }

    NameDictionary::ScopedNameDataWrapper::ScopedNameDataWrapper(ScopedNameDataWrapper&& other) noexcept
        : m_nameDictionary(other.m_nameDictionary)
        , m_nameData(std::exchange(other.m_nameData, nullptr))
    {
    }

    NameDictionary::ScopedNameDataWrapper::~ScopedNameDataWrapper()
    {
        if (m_nameData != nullptr && m_nameData->m_nameDictionary == m_nameDictionary)
        {
            m_nameData->m_nameDictionary = nullptr;
        }
    }

    void* NameDictionary::operator new(std::size_t size)
    {
        VQ_Assert(size == sizeof(NameDictionary),
            "Size mismatch! Did you forget to declare the macro in derived class? Size: %d sizeof(_Class): %d", static_cast<int>(size),
            static_cast<int>(sizeof(NameDictionary)));
        return AllocatorInstance<OSAllocator>::Get().allocate(size, alignof(NameDictionary));
    }

    void NameDictionary::operator delete(void* address, std::size_t size)
    {
        if (address)
        {
            AllocatorInstance<OSAllocator>::Get().deallocate(address, size, alignof(NameDictionary));
        }
    }

    void NameDictionary::Create()
    {
        if (IsReady())
        {
            VQ_Warning("NameDictionary", false, "NameDictionary already registered! Must unregister existing instance to register another one");
            return;
        }
        NameDictionary* dictionary = new NameDictionary();
        const auto registered = Interface<NameDictionary>::Register(dictionary);
        VQ_Assert(registered.IsSuccess(), "%s", registered.IsSuccess() ? "" : registered.GetError().c_str());

        EnvironmentVariable<DictionaryOwner> handle =
            Environment::CreateVariable<DictionaryOwner>(Internal::EnvironmentVariableNameToId("NameDictionaryInstance"));
        if (handle.IsConstructed())
        {
            handle->reset(dictionary);
        }
        GlobalDictionaryHandle() = std::move(handle);
        if (registered.IsSuccess())
        {
            s_createdDictionary = dictionary;
        }

        dictionary->LoadDeferredNames(*Name::GetDeferredHead());
    }

    void NameDictionary::Destroy()
    {
        EnvironmentVariable<DictionaryOwner>& handle = GlobalDictionaryHandle();
        if (!handle.IsConstructed() || handle->get() == nullptr)
        {
            return;
        }
        NameDictionary* dictionary = handle->get();
        if (s_createdDictionary == dictionary)
        {
            s_createdDictionary = nullptr;
        }
        if (Interface<NameDictionary>::Get() == dictionary)
        {
            Interface<NameDictionary>::Unregister(dictionary);
        }
        // The variable's last handle destroys the dictionary through its owner.
        handle.Reset();
    }

    bool NameDictionary::IsReady()
    {
        return Interface<NameDictionary>::Get() != nullptr;
    }

    NameDictionary& NameDictionary::Instance()
    {
        NameDictionary* dictionary = Interface<NameDictionary>::Get();
        VQ_Assert(dictionary != nullptr, "A NameDictionary has not been globally registered with the VQ::Interface<VQ::NameDictionary>.");
        return *dictionary;
    }

    NameDictionary::NameDictionary()
        : NameDictionary(0)
    {
    }

    NameDictionary::NameDictionary(u64 maxHash)
        : m_dictionary(1)
        , m_maxHash(maxHash != 0 ? maxHash : DefaultMaxHash)
    {
        m_dictionary.max_load_factor(4.0f);
        {
            LiveDictionaries& live = Live();
            std::lock_guard<std::mutex> lock(live.m_mutex);
            m_serial = live.m_nextSerial++;
            live.m_serials[this] = m_serial;
        }
        // The head is a literal that is never interned; it sits at the front
        // of the global list, and this dictionary's literals follow it.
        m_deferredHead.m_view = DeferredHeadText;
        m_deferredHead.LinkStaticName(Name::GetDeferredHead());
        m_deferredHead.m_supportsDeferredLoad = true;
        m_deferredHead.m_linkedToDictionary = true;
    }

    NameDictionary::~NameDictionary()
    {
        if (s_createdDictionary == this)
        {
            s_createdDictionary = nullptr;
        }
        UnloadDeferredNames();
        // Records this thread's batch still holds go with the dictionary below, those its literals just
        // left among them: the batch must not come back to a dictionary that is gone.
        std::erase_if(t_releaseBatch.m_pending, [this](const ReleaseBatch::Pending& pending) { return pending.m_dictionary == this; });
        // Other threads' batches wait for records freed below too: once this one is out of the live set, they
        // pass it by, and one already releasing into it finishes first.
        {
            LiveDictionaries& live = Live();
            std::lock_guard<std::mutex> lock(live.m_mutex);
            live.m_serials.erase(this);
        }

        bool leaked = false;
        for (auto it = m_dictionary.begin(); it != m_dictionary.end();)
        {
            Internal::NameData* data = it->second.m_nameData;
            const s32 useCount = data->GetUseCount();
            if (useCount > 0)
            {
                leaked = true;
                if (Debug::ITrace::Instance().GetTraceLogLevel() >= 3)
                {
                    VQ_Printf("NameDictionary", "\tLeaked Name [%3d reference(s)]: hash 0x%08X, '%.*s'\n", static_cast<int>(useCount),
                        data->GetHash(), static_cast<int>(data->GetName().size()), data->GetName().data());
                }
                // The wrapper lets go of the record; it survives without a dictionary.
                it = m_dictionary.erase(it);
            }
            else
            {
                it = m_dictionary.erase(it);
                delete data;
            }
        }
        VQ_Assert(!leaked, "VQ::NameDictionary still has active name references. See debug output for the list of leaked names.");
        // m_deferredHead unlinks itself: the unloaded literals after it stay on
        // the global list for a later dictionary.
    }

    Name::Hash NameDictionary::CalcHash(std::string_view name) const
    {
        u64 hash = 0xCBF29CE484222325ull;
        for (char c : name)
        {
            const u64 byte = static_cast<u64>(static_cast<s64>(static_cast<signed char>(c)));
            hash = (hash ^ byte) * 0x100000001B3ull;
        }
        Name::Hash result = static_cast<Name::Hash>(hash);
        if (result >= m_maxHash)
        {
            result %= static_cast<u32>(m_maxHash);
        }
        return result;
    }

    Name NameDictionary::FindName(Name::Hash hash) const
    {
        std::shared_lock<VQStd::shared_spin_mutex> lock(m_sharedMutex);
        auto it = m_dictionary.find(hash);
        if (it == m_dictionary.end() || it->second.m_nameData->GetUseCount() < 1)
        {
            return Name();
        }
        return Name(it->second.m_nameData);
    }

    Name NameDictionary::MakeName(std::string_view name)
    {
        if (name.empty())
        {
            return Name();
        }
        Name::Hash hash = CalcHash(name);
        {
            // Released before the exclusive lock: dropping the last reference
            // of a record takes that lock.
            Name found = FindName(hash);
            if (found.GetStringView() == name)
            {
                return found;
            }
        }

        std::lock_guard<VQStd::shared_spin_mutex> lock(m_sharedMutex);
        bool collision = false;
        for (auto it = m_dictionary.find(hash); it != m_dictionary.end(); it = m_dictionary.find(hash))
        {
            Internal::NameData* data = it->second.m_nameData;
            if (data->GetName() == name)
            {
                return Name(data);
            }
            data->m_hashCollision.store(true, std::memory_order_release);
            collision = true;
            ++hash;
        }
        auto* data = new Internal::NameData(VQStd::string(name), hash);
        data->m_hashCollision.store(collision, std::memory_order_release);
        m_dictionary.emplace(hash, ScopedNameDataWrapper(*this, data));
        return Name(data);
    }

    void NameDictionary::TryReleaseName(Name::Hash hash)
    {
        if (t_releaseBatch.m_depth > 0)
        {
            t_releaseBatch.m_pending.push_back({ this, m_serial, hash });
            return;
        }
        std::lock_guard<VQStd::shared_spin_mutex> lock(m_sharedMutex);
        ReleaseLocked(hash);
    }

    void NameDictionary::ReleaseLocked(Name::Hash hash)
    {
        auto it = m_dictionary.find(hash);
        if (it == m_dictionary.end())
        {
            return;
        }
        Internal::NameData* data = it->second.m_nameData;
        if (data->IsHashCollision())
        {
            return;
        }
        s32 expected = 0;
        if (data->m_useCount.compare_exchange_strong(expected, -1, std::memory_order_acq_rel))
        {
            m_dictionary.erase(it);
            delete data;
        }
    }

    NameDictionary::ScopedReleaseBatch::ScopedReleaseBatch()
    {
        ++t_releaseBatch.m_depth;
    }

    NameDictionary::ScopedReleaseBatch::~ScopedReleaseBatch()
    {
        ReleaseBatch& batch = t_releaseBatch;
        if (--batch.m_depth > 0)
        {
            return;
        }
        // By hash, under the lock, as TryReleaseName does: a record taken up again meanwhile has a count again, and one
        // left twice is found once. Freeing a record frees only its text, so no name is left while the list is walked.
        // A dictionary destroyed meanwhile on another thread freed the records with itself and is passed by.
        if (!batch.m_pending.empty())
        {
            LiveDictionaries& live = Live();
            std::lock_guard<std::mutex> liveLock(live.m_mutex);
            for (std::size_t begin = 0; begin < batch.m_pending.size();)
            {
                NameDictionary* dictionary = batch.m_pending[begin].m_dictionary;
                const u64 serial = batch.m_pending[begin].m_serial;
                const auto sameDictionary = [&](std::size_t index)
                {
                    return index < batch.m_pending.size() && batch.m_pending[index].m_dictionary == dictionary &&
                        batch.m_pending[index].m_serial == serial;
                };
                const auto found = live.m_serials.find(dictionary);
                if (found == live.m_serials.end() || found->second != serial)
                {
                    while (sameDictionary(begin))
                    {
                        ++begin;
                    }
                    continue;
                }
                std::lock_guard<VQStd::shared_spin_mutex> lock(dictionary->m_sharedMutex);
                for (; sameDictionary(begin); ++begin)
                {
                    dictionary->ReleaseLocked(batch.m_pending[begin].m_hash);
                }
            }
        }
        batch.m_pending.clear();
    }

    void NameDictionary::LoadLiteral(Name& name)
    {
        if (name.m_data)
        {
            return;
        }
        Name made = MakeName(name.m_view);
        name.m_data = std::move(made.m_data);
        name.m_hash = made.m_hash;
    }

    void NameDictionary::LoadDeferredName(Name& name)
    {
        LoadLiteral(name);
        if (!name.m_linkedToDictionary)
        {
            name.UnlinkStaticName();
            name.LinkAfter(m_deferredHead);
        }
    }

    void NameDictionary::LoadDeferredNames(Name* deferredHead)
    {
        std::vector<Name*> names;
        std::unordered_set<Name*> visited;
        for (Name* name = deferredHead; name != nullptr && visited.insert(name).second; name = name->m_nextName)
        {
            names.push_back(name);
        }
        for (Name* name : names)
        {
            // Dictionary heads (this one's and others') are never interned.
            if (IsDeferredHead(*name))
            {
                continue;
            }
            LoadLiteral(*name);
            if (!name->m_linkedToDictionary)
            {
                name->UnlinkStaticName();
                name->LinkAfter(m_deferredHead);
            }
        }
    }

    void NameDictionary::UnloadDeferredNames()
    {
        // This dictionary's literals follow its head up to the next head.
        for (Name* name = &m_deferredHead; name != nullptr; name = name->m_nextName)
        {
            if (name != &m_deferredHead && IsDeferredHead(*name))
            {
                break;
            }
            name->m_data.reset();
            name->m_hash = 0;
            if (name != &m_deferredHead)
            {
                // Unloaded literals wait for a later dictionary, which moves them
                // behind its own head.
                name->m_linkedToDictionary = false;
            }
        }
    }
} // namespace VQ
