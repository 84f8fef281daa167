/*
 * Keeps the table from ids to holder blocks and ends the counted life of the holders. A creation
 * gets a block under the environment's lock, fills in the holder and its text, takes a use and
 * then builds the value between BeginConstruction and EndConstruction. A release ends in
 * UnregisterAndDestroy, which takes the holder out of the table before it destroys anything. Where
 * both locks are held, the environment's is taken before the holder's. An environment may have a
 * parent, which is asked for ids missing here. The table does not own the holders: at teardown
 * they are cut loose and left to their last handles.
 */
#include <VqCore/Module/Environment.h>
#include <VqCore/StringFunc/AsciiCase.h>

#include <VqCore/Math/Crc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <unordered_map>

namespace VQ
{
    namespace
    {
        //! The process default: the C library's aligned allocation.
        class CLibraryAllocator final : public Environment::AllocatorInterface
        {
        public:
            // memalign takes the alignment first, the reverse of this interface's order, and its
            // result may be given to free.
            void* Allocate(std::size_t byteSize, std::size_t alignment) override { return memalign(alignment, byteSize); }
            void DeAllocate(void* address) override { free(address); }
        };

        //! Built in static storage and never destroyed, so holders released
        //! during static destruction can still free themselves through it.
        alignas(CLibraryAllocator) unsigned char s_defaultAllocatorStorage[sizeof(CLibraryAllocator)];

        Environment::AllocatorInterface& DefaultAllocator()
        {
            static CLibraryAllocator* const s_allocator = new (s_defaultAllocatorStorage) CLibraryAllocator();
            return *s_allocator;
        }

        //! The node allocator of the variable map, over the environment's allocator.
        template<class T>
        class GlobalEnvironmentAllocator
        {
        public:
            using value_type = T;

            explicit GlobalEnvironmentAllocator(Environment::AllocatorInterface* allocator)
                : m_allocator(allocator)
            {
            }
            // The map converts its allocator to its own node and bucket types through this
            // constructor. The other instantiation is a different class, so m_allocator has to be
            // public to be read here.
            template<class U>
            GlobalEnvironmentAllocator(const GlobalEnvironmentAllocator<U>& other)
                : m_allocator(other.m_allocator)
            {
            }

            T* allocate(std::size_t count)
            {
                void* address = m_allocator->Allocate(count * sizeof(T), alignof(T));
                if (address == nullptr)
                {
                    // The standard containers have no other way to fail.
                    std::fprintf(stderr, "GlobalEnvironmentAllocator: out of memory\n");
                    std::abort();
                }
                return static_cast<T*>(address);
            }
            void deallocate(T* address, std::size_t) { m_allocator->DeAllocate(address); }

            // Two allocators are equal when one may free what the other allocated, which holds
            // when both forward to the same underlying allocator.
            template<class U>
            bool operator==(const GlobalEnvironmentAllocator<U>& other) const
            {
                return m_allocator == other.m_allocator;
            }

            Environment::AllocatorInterface* m_allocator;
        };

        class EnvironmentImpl final : public Internal::EnvironmentInterface
        {
        public:
            using MapType = std::unordered_map<u32, void*, std::hash<u32>, std::equal_to<u32>,
                GlobalEnvironmentAllocator<std::pair<const u32, void*>>>;

            // The map is declared before m_allocator and so is built first; its allocator must
            // come from the parameter, as the member is not set yet.
            explicit EnvironmentImpl(Environment::AllocatorInterface* allocator)
                : m_variableMap(1, std::hash<u32>(), std::equal_to<u32>(), GlobalEnvironmentAllocator<std::pair<const u32, void*>>(allocator))
                , m_allocator(allocator)
            {
                // Allows four entries a bucket on average before the table grows, trading longer
                // chains for a smaller bucket array: 100 variables need at least 25 buckets.
                m_variableMap.max_load_factor(4.0f);
            }

            ~EnvironmentImpl() override
            {
                // The count is only reported here; the teardown goes on.
                if (m_numAttached > 0)
                {
                    std::fprintf(stderr,
                        "We should not delete an environment while there are %d modules attached! Unload all DLLs first!\n",
                        static_cast<int>(m_numAttached));
                }
                // A thread that looked a variable up (a detached thread's last bus
                // broadcast, say) did so under the lock, so the map is emptied under
                // it too: the teardown comes after every lookup that has finished.
                std::lock_guard<std::recursive_mutex> lock(m_mutex);
                // A holder without an owner is released differently: Reset finds no environment
                // lock to take and UnregisterAndDestroy skips the removal. That lets a static
                // handle let go after the environment has gone.
                for (auto& entry : m_variableMap)
                {
                    auto* holder = static_cast<Internal::EnvironmentVariableHolderBase*>(entry.second);
                    if (holder != nullptr)
                    {
                        VQ_Assert(holder->m_environmentOwner == this, "We should be the owner of all variables in the map");
                        // The holders are left to their last handles.
                        holder->m_environmentOwner = nullptr;
                    }
                }
                // Frees the map's own nodes only, not the holder blocks the entries point to.
                m_variableMap.clear();
            }

            std::recursive_mutex& GetLock() override { return m_mutex; }

            void AttachEnvironment(EnvironmentInterface* environment) override
            {
                // Attaching the same parent again would count this module twice and one Detach would leave it
                // counted for good; its own parent would make every missed look-up ask itself without end.
                if (environment == nullptr || environment == m_parent || environment == this)
                {
                    return;
                }
                // Nor one that is itself attached to this environment, however far up: a look-up of a missing
                // variable would go round the cycle for good. Refused, the parent this module had stays.
                for (EnvironmentInterface* above = environment->GetAttachedEnvironment(); above != nullptr;
                     above = above->GetAttachedEnvironment())
                {
                    if (above == this)
                    {
                        return;
                    }
                }
                // A module has one parent: the one it leaves no longer counts it.
                DetachEnvironment();
                m_parent = environment;
                m_parent->AttachModule();
            }

            void DetachEnvironment() override
            {
                if (m_parent != nullptr)
                {
                    m_parent->DetachModule();
                    m_parent = nullptr;
                }
            }

            EnvironmentInterface* GetAttachedEnvironment() const override { return m_parent; }

            // Looks in this environment's map and does not go on to the parent, unlike
            // GetVariable. The pointer returned carries no use, so a caller that wants to keep the
            // holder must hold the lock until it has taken one.
            void* FindVariable(u32 id) override
            {
                std::lock_guard<std::recursive_mutex> lock(m_mutex);
                auto it = m_variableMap.find(id);
                return it != m_variableMap.end() ? it->second : nullptr;
            }

            Internal::EnvironmentVariableResultPair AddAndAllocateVariable(
                u32 id, std::size_t size, std::size_t alignment, std::recursive_mutex** addedVariableLock) override
            {
                using Internal::EnvironmentVariableResult;
                // Locked by hand instead of by a guard because one way out leaves the mutex locked
                // for the caller. Any other return has to unlock it first.
                m_mutex.lock();
                auto it = m_variableMap.find(id);
                // A slot with a null holder counts as absent, and the emplace below then reuses
                // it.
                if (it != m_variableMap.end() && it->second != nullptr)
                {
                    void* holder = it->second;
                    m_mutex.unlock();
                    return { EnvironmentVariableResult::Found, holder };
                }
                if (m_parent != nullptr)
                {
                    // The child's lock is already held when the parent's is taken; keep that
                    // order, as the opposite one elsewhere could deadlock. The mutex is recursive,
                    // so FindVariable can lock it again.
                    std::lock_guard<std::recursive_mutex> parentLock(m_parent->GetLock());
                    if (void* holder = m_parent->FindVariable(id))
                    {
                        m_mutex.unlock();
                        return { EnvironmentVariableResult::Found, holder };
                    }
                }
                it = m_variableMap.emplace(id, nullptr).first;
                void* block = m_allocator->Allocate(size, alignment);
                if (block == nullptr)
                {
                    // The slot was made before the block, so it is taken out again; otherwise a
                    // failed creation would leave a null entry under the id.
                    m_variableMap.erase(it);
                    m_mutex.unlock();
                    return { EnvironmentVariableResult::OutOfMemory, nullptr };
                }
                it->second = block;
                // The block is in the table but holds no holder yet. Keeping the mutex locked
                // stops other threads from finding raw memory until the caller has constructed the
                // holder and unlocked.
                if (addedVariableLock != nullptr)
                {
                    *addedVariableLock = &m_mutex;
                }
                else
                {
                    m_mutex.unlock();
                }
                return { EnvironmentVariableResult::Created, block };
            }

            // Only unlinks the entry and hands the pointer back; destroying the holder is left to
            // the caller. Holders call this on their own m_environmentOwner, so the entry is
            // removed from the table that lists it, even when the releasing module has another
            // environment.
            Internal::EnvironmentVariableResultPair RemoveVariable(u32 id) override
            {
                std::lock_guard<std::recursive_mutex> lock(m_mutex);
                auto it = m_variableMap.find(id);
                if (it == m_variableMap.end())
                {
                    return { Internal::EnvironmentVariableResult::NotFound, nullptr };
                }
                void* holder = it->second;
                m_variableMap.erase(it);
                return { Internal::EnvironmentVariableResult::Removed, holder };
            }

            Internal::EnvironmentVariableResultPair GetVariable(u32 id) override
            {
                using Internal::EnvironmentVariableResult;
                std::lock_guard<std::recursive_mutex> lock(m_mutex);
                auto it = m_variableMap.find(id);
                if (it != m_variableMap.end())
                {
                    // A null slot is reported as missing when there is a parent, but as Found with
                    // a null pointer when there is none. Callers must therefore test the pointer
                    // as well as the result, as FindVariableChecked does.
                    if (it->second == nullptr && m_parent != nullptr)
                    {
                        return { EnvironmentVariableResult::NotFound, nullptr };
                    }
                    return { EnvironmentVariableResult::Found, it->second };
                }
                if (m_parent != nullptr)
                {
                    // Climbs one parent at a time with the locks of the environments below still
                    // held. It ends at an environment without a parent, which is why
                    // AttachEnvironment refuses cycles.
                    return m_parent->GetVariable(id);
                }
                return { EnvironmentVariableResult::NotFound, nullptr };
            }

            void AttachModule() override
            {
                std::lock_guard<std::recursive_mutex> lock(m_mutex);
                ++m_numAttached;
            }

            void DetachModule() override
            {
                std::lock_guard<std::recursive_mutex> lock(m_mutex);
                --m_numAttached;
            }

            Environment::AllocatorInterface* GetAllocator() override { return m_allocator; }

            void DeleteThis() override
            {
                // The allocator pointer is a member, so it is copied before the destructor ends
                // its life; the block is then freed through the copy.
                Environment::AllocatorInterface* allocator = m_allocator;
                this->~EnvironmentImpl();
                allocator->DeAllocate(this);
            }

        private:
            MapType m_variableMap;
            // Recursive because one thread locks it more than once: CreateVariableChecked holds it
            // while AddAndAllocateVariable locks it again, and a value's constructor may create
            // further variables.
            std::recursive_mutex m_mutex;
            // Number of environments that have this one as their parent. It changes under this
            // environment's lock, since several children may attach or detach at once.
            s32 m_numAttached = 0;
            EnvironmentInterface* m_parent = nullptr;
            Environment::AllocatorInterface* m_allocator;
        };

        //! Owns the process environment; built on first use, so every static
        //! that used the environment is destroyed before it.
        struct EnvironmentOwner
        {
            EnvironmentOwner()
            {
                void* block = DefaultAllocator().Allocate(sizeof(EnvironmentImpl), alignof(EnvironmentImpl));
                if (block == nullptr)
                {
                    std::fprintf(stderr, "The process environment could not be allocated\n");
                    std::abort();
                }
                m_environment = new (block) EnvironmentImpl(&DefaultAllocator());
            }
            // The environment was built by placement new in a block from the allocator, so it must
            // be ended by DeleteThis and not by a plain delete.
            ~EnvironmentOwner() { m_environment->DeleteThis(); }

            EnvironmentImpl* m_environment = nullptr;
        };

        // Only the address matters, not the value. Internal linkage gives each binary that links
        // this code its own object, and so its own address to compare.
        const char s_moduleTag = 0;
    } // namespace

    namespace Environment
    {
        Internal::EnvironmentInterface* GetInstance()
        {
            static EnvironmentOwner s_owner;
            return s_owner.m_environment;
        }
    } // namespace Environment

    namespace Internal
    {
        // CreateVariableChecked already holds this environment's lock when it calls, so after a
        // creation its thread holds the recursive mutex twice and must release it twice.
        EnvironmentVariableResultPair AddAndAllocateVariable(
            u32 id, std::size_t size, std::size_t alignment, std::recursive_mutex** addedVariableLock)
        {
            return Environment::GetInstance()->AddAndAllocateVariable(id, size, alignment, addedVariableLock);
        }

        EnvironmentVariableResultPair GetVariable(u32 id)
        {
            return Environment::GetInstance()->GetVariable(id);
        }

        Environment::AllocatorInterface* GetAllocator()
        {
            return Environment::GetInstance()->GetAllocator();
        }

        // Names that differ only in the case of A-Z share an id: "Metrics" and "metrics" reach the
        // same variable, and SameVariableName below agrees with that.
        u32 EnvironmentVariableNameToId(const char* name)
        {
            return name != nullptr ? u32(Crc32(name, std::strlen(name), true)) : 0u;
        }

        const void* GetModuleTag()
        {
            return &s_moduleTag;
        }

        namespace
        {
            //! Equal as the id sees them: only A-Z is lowered.
            bool SameVariableName(const char* left, const char* right)
            {
                using StringFunc::Ascii::ToLower;
                for (; *left != '\0' && *right != '\0'; ++left, ++right)
                {
                    if (ToLower(*left) != ToLower(*right))
                    {
                        return false;
                    }
                }
                // The loop stops at the first terminator, so the names match only if both ended
                // there. For "ab" and "abc" it stops with a terminator against 'c', which gives
                // false.
                return *left == *right;
            }
        } // namespace

        bool EnvironmentVariableHolderBase::IsFor(const char* typeName, const char* name) const
        {
            // The type names are compared as text, not by pointer, because each module may carry
            // its own copy of the string.
            if (m_typeName == nullptr || std::strcmp(m_typeName, typeName) != 0)
            {
                return false;
            }
            // A name missing on either side cannot contradict the other, so a variable made by id
            // alone can be found by name and the other way round.
            return name == nullptr || m_name == nullptr || SameVariableName(m_name, name);
        }

        std::size_t HolderTextSize(const char* typeName, const char* name)
        {
            // Counts both terminators: a type name "b" with the name "abc" needs 2 + 4 = 6 bytes,
            // and without a name 2.
            return std::strlen(typeName) + 1 + (name != nullptr ? std::strlen(name) + 1 : 0);
        }

        void KeepHolderText(EnvironmentVariableHolderBase* holder, std::size_t holderSize, const char* typeName, const char* name)
        {
            // The texts follow the holder directly: with a holder of 64 bytes, type name "b"
            // starts at byte 64 and name "abc" at byte 66, ending before 70. The block must have
            // been allocated with HolderTextSize added. Pointing m_typeName here replaces the
            // constructor's pointer to a string inside the creating module, which may be unloaded
            // earlier.
            char* text = reinterpret_cast<char*>(holder) + holderSize;
            const std::size_t typeNameSize = std::strlen(typeName) + 1;
            std::memcpy(text, typeName, typeNameSize);
            holder->m_typeName = text;
            if (name != nullptr)
            {
                std::memcpy(text + typeNameSize, name, std::strlen(name) + 1);
                holder->m_name = text + typeNameSize;
            }
        }

        void FinishVariableLookUp(
            EnvironmentVariableResult outcome, EnvironmentVariableResult* result, u32 id, const char* name, const char* typeName)
        {
            if (result != nullptr)
            {
                *result = outcome;
                return;
            }
            // The condition fails for Mismatched alone, so a variable that is not found, or a
            // block that could not be allocated, gives an empty handle without a report.
            VQ_Error("Environment", outcome != EnvironmentVariableResult::Mismatched,
                "Variable '%s' (id 0x%08x) was made for another type or name: no handle of type %s is given",
                name != nullptr ? name : "", static_cast<unsigned>(id), typeName);
        }

        bool EnvironmentVariableHolderBase::BeginConstruction()
        {
            const std::thread::id self = std::this_thread::get_id();
            m_mutex.lock();
            // Waits only while another thread is building. The holder's lock is dropped on each
            // round, since the builder needs it to finish or give up.
            while (!m_isConstructed && m_constructingThread != std::thread::id() && m_constructingThread != self)
            {
                // Built by a thread of another environment, whose lock does not keep this one out.
                m_mutex.unlock();
                std::this_thread::yield();
                m_mutex.lock();
            }
            // After the wait there are three cases. A built value gives false, and so does one
            // this thread is building itself, which would otherwise wait for itself. If the other
            // builder gave up, the thread id is empty again and this caller takes over. Claiming
            // it under the same lock as the test lets only one thread do so.
            const bool build = !m_isConstructed && m_constructingThread == std::thread::id();
            if (build)
            {
                m_constructingThread = self;
            }
            m_mutex.unlock();
            return build;
        }

        void EnvironmentVariableHolderBase::EndConstruction()
        {
            // The flag, the owner and the thread id change under one lock, so a waiting thread
            // sees the value as built and never as abandoned. The owner tag is what Reset compares
            // to decide whether its module is the one letting go.
            m_mutex.lock();
            m_isConstructed = true;
            m_moduleOwner = GetModuleTag();
            m_constructingThread = std::thread::id();
            m_mutex.unlock();
        }

        void EnvironmentVariableHolderBase::AbandonConstruction()
        {
            // m_isConstructed stays false, so one of the waiting threads, or a later creation,
            // gets true from BeginConstruction.
            m_mutex.lock();
            m_constructingThread = std::thread::id();
            m_mutex.unlock();
        }

        void EnvironmentVariableHolderBase::UnregisterAndDestroy(
            DestructFunction destruct, bool moduleRelease, std::recursive_mutex* environmentLock)
        {
            // Kept in a local because the member may change once the lock is released; only the
            // caller that brought it to 0 frees the block.
            const s32 useCount = --m_useCount;
            // The value can die before the holder. With 3 uses and no ownership transfer, the
            // constructing module's last release leaves 2: the value is destroyed now, while the
            // block stays until those 2 are gone. If ownership can be transferred, the value stays
            // until the count is 0.
            if ((moduleRelease && !m_canTransferOwnership) || useCount == 0)
            {
                if (m_environmentOwner != nullptr)
                {
                    // RemoveVariable locks the owner's mutex again, which works because Reset
                    // already holds it on this thread. Clearing the owner keeps a later release
                    // from removing a newer variable made under the same id.
                    m_environmentOwner->RemoveVariable(m_id);
                    m_environmentOwner = nullptr;
                }
                // Out of the table, nobody can find the holder any more: the value's destructor
                // runs without the environment's lock, as it may wait for threads that look up
                // other variables.
                if (environmentLock != nullptr)
                {
                    environmentLock->unlock();
                }
                // False when the value was never built, or when an earlier release by its module
                // has destroyed it already.
                if (m_isConstructed)
                {
                    destruct(this, DestroyTarget_Member);
                }
                // The mutex lies inside the holder, so it is unlocked before the block can be
                // freed.
                m_mutex.unlock();
                if (useCount == 0)
                {
                    // Copied out first, as the next call ends the holder's life and m_allocator
                    // with it.
                    Environment::AllocatorInterface* allocator = m_allocator;
                    destruct(this, DestroyTarget_Holder);
                    allocator->DeAllocate(this);
                }
                return;
            }
            // Other uses remain and the value stays, so both locks are simply given back, the
            // holder's first.
            m_mutex.unlock();
            if (environmentLock != nullptr)
            {
                environmentLock->unlock();
            }
        }
    } // namespace Internal
} // namespace VQ
