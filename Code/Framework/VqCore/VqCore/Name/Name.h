#pragma once
// An interned string: a small value referring to one shared, counted record of
// the text and a 32-bit hash in the process-wide NameDictionary. Comparing two
// names compares hashes; a hash gives the text back. Names declared as static
// constants (FromStringLiteral) exist before the dictionary: they only view
// their text and wait in a list until a dictionary is created, which interns
// them, and are unloaded again (text kept, hash dropped) when it is destroyed.

#include <VqCore/Name/Internal/NameData.h>
#include <VqCore/RTTI/TypeInfoSimple.h>

#include <string_view>

namespace VQ
{
    class NameDictionary;
    class NameRef;
    class ReflectContext;
    class ScriptDataContext;

    class Name
    {
    public:
        VQ_TYPE_INFO(Name, "{3D2B920C-9EFD-40D5-AAE0-DF131C3D4931}")

        using Hash = u32;

        //! Attaches the object-stream serializer to the name's class, registers its JSON serializer and its script class.
        static void Reflect(ReflectContext* context);
        //! Builds the name from the script's one string argument; any other call is reported and gives the empty name.
        static void ScriptConstructor(Name* self, ScriptDataContext& dc);

        Name() = default;
        //! Interns through the global dictionary.
        explicit Name(std::string_view name);
        Name(std::string_view name, NameDictionary& nameDictionary);
        //! Looks the hash up in the global dictionary; empty when unknown.
        explicit Name(Hash hash);
        Name(Hash hash, NameDictionary& nameDictionary);
        explicit Name(const NameRef& name);
        explicit Name(Internal::NameData* data);
        Name(const Name& rhs);
        Name(Name&& rhs) noexcept;
        ~Name();

        Name& operator=(const Name& rhs);
        Name& operator=(Name&& rhs) noexcept;
        Name& operator=(std::string_view name);

        void SetName(std::string_view name);
        void SetName(std::string_view name, NameDictionary& nameDictionary);

        //! A literal name over caller-owned text that outlives it (a string
        //! literal); interned now when a dictionary is given, else when one is created.
        static Name FromStringLiteral(std::string_view name, NameDictionary* nameDictionary);

        std::string_view GetStringView() const { return m_view; }
        const char* GetCStr() const { return m_view.data(); }
        bool IsEmpty() const { return m_view.empty(); }
        Hash GetHash() const { return m_hash; }

        //! A hash names one text only within one dictionary: literals waiting for a dictionary all hold 0, and
        //! separate dictionaries hand out hashes independently. Names on different records compare their texts.
        bool operator==(const Name& other) const
        {
            return m_hash == other.m_hash && ((m_data && m_data == other.m_data) || m_view == other.m_view);
        }
        bool operator!=(const Name& other) const { return !(*this == other); }

        // The lists of literal names.
        void LinkStaticName(Name** name);
        void UnlinkStaticName();
        static Name** GetDeferredHead();
        static Name* SetStaticNameBegin(Name* name);

    private:
        friend class NameDictionary;
        friend class NameRef;

        void SetNameLiteral(std::string_view name, NameDictionary* nameDictionary);
        //! Puts this literal directly after the dictionary's deferred head.
        void LinkAfter(Name& head);
        //! Drops the record, the hash and the literal state; back to empty.
        void Clear();
        void CopyFrom(const Name& rhs);
        void MoveFrom(Name& rhs);

        static constexpr std::string_view EmptyText{ "" };

        bool m_supportsDeferredLoad = false;
        bool m_linkedToDictionary = false;
        Hash m_hash = 0;
        std::string_view m_view = EmptyText;
        Internal::NameDataPtr m_data;
        Name* m_nextName = nullptr;
        Name* m_previousName = nullptr;

        static Name* s_staticNameBegin;
    };

    //! Only the record; compares by record identity.
    class NameRef
    {
    public:
        NameRef() = default;
        NameRef(const Name& name)
            : m_data(name.m_data)
        {
        }
        explicit NameRef(Internal::NameDataPtr data)
            : m_data(std::move(data))
        {
        }

        NameRef& operator=(const Name& name)
        {
            m_data = name.m_data;
            return *this;
        }

        bool operator==(const NameRef& other) const { return m_data == other.m_data; }
        bool operator!=(const NameRef& other) const { return !(m_data == other.m_data); }
        bool operator==(const Name& other) const { return m_data == other.m_data; }
        bool operator!=(const Name& other) const { return !(m_data == other.m_data); }

        std::string_view GetStringView() const { return m_data ? m_data->GetName() : std::string_view(""); }
        const char* GetCStr() const { return GetStringView().data(); }
        Name::Hash GetHash() const { return m_data ? m_data->GetHash() : 0; }

    private:
        friend class Name;
        Internal::NameDataPtr m_data;
    };
} // namespace VQ
