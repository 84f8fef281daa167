#pragma once
// The process-wide table of interned names, published through the interface
// registry and owned by the environment variable "NameDictionaryInstance".
// Names are hashed with 64-bit FNV-1a over sign-extended bytes, truncated to
// 32 bits and reduced into the hash range; a collision moves on to the next
// hash, so distinct texts never share a hash within one dictionary. Colliding
// records are never released, which keeps probe chains intact.

#include <VqCore/Name/Name.h>
#include <VqCore/RTTI/TypeInfoSimple.h>
#include <VqCore/std/parallel/shared_spin_mutex.h>

#include <VqCore/std/containers.h>

namespace VQ
{
    class NameDictionary
    {
    public:
        // Keys the interface registry within the process only; never stored.
        VQ_TYPE_INFO(NameDictionary, "{8B3F0E6A-51C4-4D7B-9E2A-6C0D1F9A7B35}")

        // The dictionary object comes from the OS allocator.
        static void* operator new(std::size_t size);
        static void operator delete(void* address, std::size_t size);

        static constexpr u64 DefaultMaxHash = 0x100000000ull;

        //! Creates, registers and publishes the global dictionary and interns
        //! every literal name declared so far.
        static void Create();
        static void Destroy();
        static bool IsReady();
        static NameDictionary& Instance();

        NameDictionary();
        //! Hash range of the dictionary; 0 means the full 32 bits.
        explicit NameDictionary(u64 maxHash);
        ~NameDictionary();

        NameDictionary(const NameDictionary&) = delete;
        NameDictionary& operator=(const NameDictionary&) = delete;

        Name MakeName(std::string_view name);
        //! The name stored under the hash, or the empty name.
        Name FindName(Name::Hash hash) const;
        Name::Hash CalcHash(std::string_view name) const;
        //! Frees the record under the hash if nobody took a reference meanwhile; within a release batch on this
        //! thread, once the outermost batch ends.
        void TryReleaseName(Name::Hash hash);

        //! While one lives, the records whose last name this thread drops wait, and the outermost one on the thread
        //! releases them as it ends, under one lock per dictionary: a tree of objects that each hold a name of their
        //! own goes without taking the lock once for each. A record taken up again meanwhile is kept.
        class ScopedReleaseBatch
        {
        public:
            ScopedReleaseBatch();
            ~ScopedReleaseBatch();
            ScopedReleaseBatch(const ScopedReleaseBatch&) = delete;
            ScopedReleaseBatch& operator=(const ScopedReleaseBatch&) = delete;
        };

        void LoadLiteral(Name& name);
        void LoadDeferredName(Name& name);
        void LoadDeferredNames(Name* deferredHead);
        void UnloadDeferredNames();
        void ReportStats() const {}

    private:
        friend class Name;

        //! TryReleaseName's work, with the lock held.
        void ReleaseLocked(Name::Hash hash);

        class ScopedNameDataWrapper
        {
        public:
            ScopedNameDataWrapper(NameDictionary& nameDictionary, Internal::NameData* data);
            ScopedNameDataWrapper(ScopedNameDataWrapper&& other) noexcept;
            ScopedNameDataWrapper& operator=(ScopedNameDataWrapper&&) = delete;
            ScopedNameDataWrapper(const ScopedNameDataWrapper&) = delete;
            ~ScopedNameDataWrapper();

            NameDictionary* m_nameDictionary;
            Internal::NameData* m_nameData;
        };

        //! The dictionary Create made, while it lives: literals declared meanwhile are interned into it at once.
        static inline NameDictionary* s_createdDictionary = nullptr;

        VQStd::unordered_map<Name::Hash, ScopedNameDataWrapper> m_dictionary;
        mutable VQStd::shared_spin_mutex m_sharedMutex;
        Name m_deferredHead;
        u64 m_maxHash = DefaultMaxHash;
        //! Tells this dictionary from a later one made at the same address.
        u64 m_serial = 0;
    };
} // namespace VQ
