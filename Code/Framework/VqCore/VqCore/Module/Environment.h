#pragma once
// Process-wide named slots shared by every module loaded into the process, even
// when each module carries its own copy of the framework's statics. One table
// per process maps a 32-bit id (the lower-case CRC-32 of the variable's name)
// to a holder block; modules share a holder through counted handles. A value
// whose constructing module cannot hand over ownership dies when that module
// lets go of its last handle; otherwise it lives until the last handle goes.
// Different names (and the ids of different types) can give one id: a holder
// keeps the type and the name it was made for, and serves no handle for others.

#include <VqCore/Debug/Report.h>
#include <VqCore/base.h>
#include <VqCore/std/parallel/spin_mutex.h>

#include <atomic>
#include <mutex>
#include <new>
#include <thread>
#include <typeinfo>
#include <utility>

namespace VQ
{
    namespace Internal
    {
        class EnvironmentInterface;
    }

    namespace Environment
    {
        //! Memory for holders and for the environment itself.
        class AllocatorInterface
        {
        public:
            virtual ~AllocatorInterface() = default;
            virtual void* Allocate(std::size_t byteSize, std::size_t alignment) = 0;
            virtual void DeAllocate(void* address) = 0;
        };

        //! The process environment, created on first use.
        Internal::EnvironmentInterface* GetInstance();
    } // namespace Environment

    namespace Internal
    {
        enum class EnvironmentVariableResult
        {
            Created = 0,
            Removed = 1,
            Found = 2,
            NotFound = 3,
            OutOfMemory = 4,
            //! The id holds a variable made for another type or name.
            Mismatched = 5,
        };

        struct EnvironmentVariableResultPair
        {
            EnvironmentVariableResult m_result = EnvironmentVariableResult::NotFound;
            void* m_variable = nullptr;
        };

        class EnvironmentInterface
        {
        public:
            virtual ~EnvironmentInterface() = default;
            virtual std::recursive_mutex& GetLock() = 0;
            virtual void AttachEnvironment(EnvironmentInterface* environment) = 0;
            virtual void DetachEnvironment() = 0;
            virtual EnvironmentInterface* GetAttachedEnvironment() const = 0;
            //! Local map only; null when absent.
            virtual void* FindVariable(u32 id) = 0;
            //! With 'addedVariableLock' given and a block created, the mutex stays
            //! locked and is handed out so the caller can fill the holder first.
            virtual EnvironmentVariableResultPair AddAndAllocateVariable(
                u32 id, std::size_t size, std::size_t alignment, std::recursive_mutex** addedVariableLock) = 0;
            virtual EnvironmentVariableResultPair RemoveVariable(u32 id) = 0;
            virtual EnvironmentVariableResultPair GetVariable(u32 id) = 0;
            virtual void AttachModule() = 0;
            virtual void DetachModule() = 0;
            virtual Environment::AllocatorInterface* GetAllocator() = 0;
            virtual void DeleteThis() = 0;
        };

        EnvironmentVariableResultPair AddAndAllocateVariable(
            u32 id, std::size_t size, std::size_t alignment, std::recursive_mutex** addedVariableLock = nullptr);
        EnvironmentVariableResultPair GetVariable(u32 id);
        Environment::AllocatorInterface* GetAllocator();
        //! Standard CRC-32 of the name with only A-Z lowered; null or empty give 0.
        u32 EnvironmentVariableNameToId(const char* name);
        //! A tag unique to the module (binary) this code is linked into.
        const void* GetModuleTag();

        enum DestroyTarget
        {
            DestroyTarget_Member = 0,
            DestroyTarget_Holder = 1,
        };

        class EnvironmentVariableHolderBase
        {
        public:
            using DestructFunction = void (*)(EnvironmentVariableHolderBase* holder, DestroyTarget target);

            EnvironmentVariableHolderBase(u32 id, bool canTransferOwnership)
                : m_environmentOwner(Environment::GetInstance())
                , m_canTransferOwnership(canTransferOwnership)
                , m_id(id)
                , m_allocator(GetAllocator())
            {
            }

            bool IsConstructed() const { return m_isConstructed; }
            u32 GetId() const { return m_id; }
            //! Whether the holder was made for this type and, when both it and the look-up
            //! have a name, for this name (letters A-Z in either case, as in the id).
            bool IsFor(const char* typeName, const char* name) const;

            //! Whether the caller is to build the value: false when it is built, or being built by the calling
            //! thread (code the value's constructor runs reaches its own variable). Another thread's building is
            //! waited for. Called without m_mutex; a true answer must be followed by EndConstruction,
            //! or by AbandonConstruction when the constructor threw.
            bool BeginConstruction();
            //! Marks the value built by this module.
            void EndConstruction();
            //! Leaves the value unbuilt and free for the next creation to build.
            void AbandonConstruction();

            //! Called with m_mutex held, and with 'environmentLock' (when given) taken before it;
            //! releases both, the environment's lock as soon as the holder has left the table.
            //! Drops one use and removes or destroys the value and the holder as their owners let go.
            void UnregisterAndDestroy(DestructFunction destruct, bool moduleRelease, std::recursive_mutex* environmentLock = nullptr);

            EnvironmentInterface* m_environmentOwner = nullptr;
            const void* m_moduleOwner = nullptr;
            bool m_canTransferOwnership = true;
            bool m_isConstructed = false;
            u32 m_id = 0;
            Environment::AllocatorInterface* m_allocator = nullptr;
            s32 m_useCount = 0;
            VQStd::spin_mutex m_mutex;
            //! The mangled name of the value's type, and the variable's name (null when made
            //! by id). The creator copies both into the holder's own block, which outlives
            //! the module that made it as long as any other module holds a handle.
            const char* m_typeName = nullptr;
            const char* m_name = nullptr;
            //! The thread building the value, while it does; guarded by m_mutex.
            std::thread::id m_constructingThread;
        };

        //! Bytes a holder's block needs past the holder for its type name and name.
        std::size_t HolderTextSize(const char* typeName, const char* name);
        //! Copies the type name and name into the block past the holder's 'holderSize' bytes.
        void KeepHolderText(EnvironmentVariableHolderBase* holder, std::size_t holderSize, const char* typeName, const char* name);
        //! Hands the outcome to the caller who asked for it, or reports a mismatch.
        void FinishVariableLookUp(EnvironmentVariableResult outcome, EnvironmentVariableResult* result, u32 id,
            const char* name, const char* typeName);

        template<class T>
        class EnvironmentVariableHolder : public EnvironmentVariableHolderBase
        {
        public:
            EnvironmentVariableHolder(u32 id, bool canTransferOwnership)
                : EnvironmentVariableHolderBase(id, canTransferOwnership)
            {
                m_typeName = TypeName();
            }

            static const char* TypeName() { return typeid(T).name(); }

            T* Value() { return std::launder(reinterpret_cast<T*>(m_value)); }

            template<class... Args>
            void Construct(Args&&... args)
            {
                new (m_value) T(std::forward<Args>(args)...);
                m_isConstructed = true;
                m_moduleOwner = GetModuleTag();
            }

            //! Builds the value between BeginConstruction and EndConstruction, which keep anyone else from
            //! building it as well, without the holder's lock: the constructor's own code may need it.
            template<class... Args>
            void ConstructUnmarked(Args&&... args)
            {
                new (m_value) T(std::forward<Args>(args)...);
            }

            static void DestructDispatchNoLock(EnvironmentVariableHolderBase* base, DestroyTarget target)
            {
                auto* holder = static_cast<EnvironmentVariableHolder*>(base);
                if (target == DestroyTarget_Member)
                {
                    VQ_Assert(holder->m_isConstructed, "Variable is not constructed. Please check your logic and guard if needed!");
                    if (holder->m_isConstructed)
                    {
                        holder->m_isConstructed = false;
                        holder->m_moduleOwner = nullptr;
                        holder->Value()->~T();
                    }
                }
                else
                {
                    VQ_Assert(!holder->m_isConstructed, "To get the destructor we should have already destructed the variable!");
                    holder->~EnvironmentVariableHolder();
                }
            }

        private:
            alignas(T) unsigned char m_value[sizeof(T)];
        };
    } // namespace Internal

    //! A counted handle on an environment variable holding a T.
    template<class T>
    class EnvironmentVariable
    {
    public:
        using HolderType = Internal::EnvironmentVariableHolder<T>;

        EnvironmentVariable() = default;
        //! Adds a use of the holder (null gives an empty handle).
        explicit EnvironmentVariable(HolderType* holder)
            : m_holder(holder)
        {
            AddUse();
        }
        EnvironmentVariable(const EnvironmentVariable& other)
            : m_holder(other.m_holder)
        {
            AddUse();
        }
        EnvironmentVariable(EnvironmentVariable&& other) noexcept
            : m_holder(std::exchange(other.m_holder, nullptr))
        {
        }
        ~EnvironmentVariable() { Reset(); }

        EnvironmentVariable& operator=(const EnvironmentVariable& other)
        {
            if (m_holder != other.m_holder)
            {
                Reset();
                m_holder = other.m_holder;
                AddUse();
            }
            return *this;
        }
        EnvironmentVariable& operator=(EnvironmentVariable&& other) noexcept
        {
            if (this != &other)
            {
                Reset();
                m_holder = std::exchange(other.m_holder, nullptr);
            }
            return *this;
        }

        void Reset()
        {
            HolderType* holder = std::exchange(m_holder, nullptr);
            if (holder == nullptr)
            {
                return;
            }
            // A look-up takes its use with the environment's lock held; the last use and the
            // removal from the table are one step under the same lock, so that no look-up can
            // take a use of a holder that is about to be freed. The lock is the table owner's,
            // not the process environment's, which may be gone already when a static handle
            // lets go at exit (it cleared every holder's owner then); the owner only ever
            // changes to null, and a holder out of the table needs no lock.
            holder->m_mutex.lock();
            Internal::EnvironmentInterface* const owner = holder->m_environmentOwner;
            holder->m_mutex.unlock();
            std::recursive_mutex* const environmentLock = owner != nullptr ? &owner->GetLock() : nullptr;
            if (environmentLock != nullptr)
            {
                environmentLock->lock();
            }
            holder->m_mutex.lock();
            const bool lastInModule = s_moduleHandleCount.fetch_sub(1, std::memory_order_acq_rel) == 1;
            const bool moduleRelease = lastInModule && holder->m_moduleOwner == Internal::GetModuleTag();
            holder->UnregisterAndDestroy(&HolderType::DestructDispatchNoLock, moduleRelease, environmentLock);
        }

        bool IsValid() const { return m_holder != nullptr; }
        bool IsConstructed() const { return m_holder != nullptr && m_holder->IsConstructed(); }
        //! Whether this handle is the only use of its variable.
        bool IsSoleUse() const
        {
            if (m_holder == nullptr)
            {
                return false;
            }
            m_holder->m_mutex.lock();
            const bool sole = m_holder->m_useCount == 1;
            m_holder->m_mutex.unlock();
            return sole;
        }
        //! Whether the value was constructed by the module this code runs in.
        bool IsOwnedByThisModule() const { return m_holder != nullptr && m_holder->m_moduleOwner == Internal::GetModuleTag(); }

        T& Get() const
        {
            VQ_Assert(m_holder != nullptr, "You can't dereference a null pointer");
            VQ_Assert(m_holder == nullptr || m_holder->IsConstructed(), "You are using an invalid variable, the owner has removed it!");
            return *m_holder->Value();
        }
        T& operator*() const { return Get(); }
        T* operator->() const { return &Get(); }

        explicit operator bool() const { return IsValid(); }

    private:
        void AddUse()
        {
            if (m_holder != nullptr)
            {
                m_holder->m_mutex.lock();
                ++m_holder->m_useCount;
                s_moduleHandleCount.fetch_add(1, std::memory_order_acq_rel);
                m_holder->m_mutex.unlock();
            }
        }

        HolderType* m_holder = nullptr;
        //! Handles on T variables held by this module; variables of the same T
        //! have different holder locks, so the count is atomic as well.
        static inline std::atomic<s32> s_moduleHandleCount{ 0 };
    };

    namespace Internal
    {
        //! Creates (or finds) the variable and constructs its value with 'args' when
        //! 'constructIfMissing' is set and it is not constructed yet. A variable under 'id'
        //! made for another type or name gives an empty handle: 'result' (when given)
        //! tells why a handle is empty, and without it a mismatch is reported.
        template<class T, class... Args>
        EnvironmentVariable<T> CreateVariableChecked(u32 id, const char* name, bool constructIfMissing,
            bool canTransferOwnership, EnvironmentVariableResult* result, Args&&... args)
        {
            using Holder = EnvironmentVariableHolder<T>;
            const char* const typeName = Holder::TypeName();
            EnvironmentVariableResult outcome = EnvironmentVariableResult::NotFound;
            EnvironmentVariable<T> variable;
            {
                // Held until the returned handle has taken its use (see Reset).
                std::lock_guard<std::recursive_mutex> environmentLock(Environment::GetInstance()->GetLock());
                std::recursive_mutex* addedLock = nullptr;
                const EnvironmentVariableResultPair added =
                    AddAndAllocateVariable(id, sizeof(Holder) + HolderTextSize(typeName, name), alignof(Holder), &addedLock);
                outcome = added.m_result;
                Holder* holder = nullptr;
                if (added.m_result == EnvironmentVariableResult::Created)
                {
                    holder = new (added.m_variable) Holder(id, canTransferOwnership);
                    KeepHolderText(holder, sizeof(Holder), typeName, name);
                }
                else if (added.m_result == EnvironmentVariableResult::Found)
                {
                    auto* found = static_cast<EnvironmentVariableHolderBase*>(added.m_variable);
                    if (found->IsFor(typeName, name))
                    {
                        holder = static_cast<Holder*>(found);
                    }
                    else
                    {
                        outcome = EnvironmentVariableResult::Mismatched;
                    }
                }
                // The use is taken before the value is built: a handle that code in its constructor takes and
                // drops again would otherwise be the last one and free the holder under it.
                variable = EnvironmentVariable<T>(holder);
                // The lock handed out with a new holder is given back on every way out: a
                // constructor that throws must not leave the environment locked to this thread.
                std::unique_lock<std::recursive_mutex> handedOut;
                if (addedLock != nullptr)
                {
                    handedOut = std::unique_lock<std::recursive_mutex>(*addedLock, std::adopt_lock);
                }
                if (holder != nullptr && constructIfMissing && holder->BeginConstruction())
                {
                    try
                    {
                        holder->ConstructUnmarked(std::forward<Args>(args)...);
                    }
                    catch (...)
                    {
                        // Another creation may build it later; none must wait for this one.
                        holder->AbandonConstruction();
                        throw;
                    }
                    holder->EndConstruction();
                }
            }
            FinishVariableLookUp(outcome, result, id, name, typeName);
            return variable;
        }

        //! A handle on an existing variable made for T (and 'name', when both have one), or
        //! an empty handle; 'result' as for CreateVariableChecked.
        template<class T>
        EnvironmentVariable<T> FindVariableChecked(u32 id, const char* name, EnvironmentVariableResult* result)
        {
            using Holder = EnvironmentVariableHolder<T>;
            EnvironmentVariableResult outcome = EnvironmentVariableResult::NotFound;
            EnvironmentVariable<T> variable;
            {
                // Held until the returned handle has taken its use (see Reset).
                std::lock_guard<std::recursive_mutex> environmentLock(Environment::GetInstance()->GetLock());
                const EnvironmentVariableResultPair found = GetVariable(id);
                if (found.m_result == EnvironmentVariableResult::Found && found.m_variable != nullptr)
                {
                    auto* holder = static_cast<EnvironmentVariableHolderBase*>(found.m_variable);
                    if (holder->IsFor(Holder::TypeName(), name))
                    {
                        variable = EnvironmentVariable<T>(static_cast<Holder*>(holder));
                        outcome = EnvironmentVariableResult::Found;
                    }
                    else
                    {
                        outcome = EnvironmentVariableResult::Mismatched;
                    }
                }
            }
            FinishVariableLookUp(outcome, result, id, name, Holder::TypeName());
            return variable;
        }
    } // namespace Internal

    namespace Environment
    {
        //! Creates (or finds) the variable and constructs its value with 'args'
        //! when 'constructIfMissing' is set and it is not constructed yet.
        template<class T, class... Args>
        EnvironmentVariable<T> CreateVariableEx(u32 id, bool constructIfMissing, bool canTransferOwnership, Args&&... args)
        {
            return Internal::CreateVariableChecked<T>(
                id, nullptr, constructIfMissing, canTransferOwnership, nullptr, std::forward<Args>(args)...);
        }

        template<class T, class... Args>
        EnvironmentVariable<T> CreateVariable(u32 id, Args&&... args)
        {
            return CreateVariableEx<T>(id, true, true, std::forward<Args>(args)...);
        }

        template<class T, class... Args>
        EnvironmentVariable<T> CreateVariable(const char* name, Args&&... args)
        {
            return Internal::CreateVariableChecked<T>(
                Internal::EnvironmentVariableNameToId(name), name, true, true, nullptr, std::forward<Args>(args)...);
        }

        //! A handle on an existing variable, or an empty handle.
        template<class T>
        EnvironmentVariable<T> FindVariable(u32 id)
        {
            return Internal::FindVariableChecked<T>(id, nullptr, nullptr);
        }

        template<class T>
        EnvironmentVariable<T> FindVariable(const char* name)
        {
            return Internal::FindVariableChecked<T>(Internal::EnvironmentVariableNameToId(name), name, nullptr);
        }
    } // namespace Environment
} // namespace VQ
