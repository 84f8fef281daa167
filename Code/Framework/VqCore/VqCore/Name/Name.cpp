/*
 * Implements interned names as values that hold a counted record, its hash and a view of the text.
 * Ordinary names get their record from a dictionary at once. Literals only view the caller's text
 * and sit in an intrusive doubly linked list, so that a dictionary created later can find and load
 * them and unload them when it goes. Since neighbours in that list point at the name object
 * itself, copying, moving and clearing must keep the links right; m_supportsDeferredLoad tells
 * which names this concerns.
 */
#include <VqCore/Name/Name.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Name/NameDictionary.h>

namespace VQ
{
    // Front of the global list. The constant initialiser sets it before any constructor runs, so
    // literals in other files' statics can link themselves in any order.
    Name* Name::s_staticNameBegin = nullptr;

    Name::Name(std::string_view name)
    {
        SetName(name);
    }

    Name::Name(std::string_view name, NameDictionary& nameDictionary)
    {
        SetName(name, nameDictionary);
    }

    // The name stays empty when there is no dictionary, or when no record in use has this hash.
    Name::Name(Hash hash)
    {
        if (!NameDictionary::IsReady())
        {
            VQ_Assert(false,
                "hash value %u cannot be looked up before the global before the NameDictionary is ready.\n"
                "If an explicit name dictionary is available, it can be passed to the Name(Hash, NameDictionary&) overload instead.",
                hash);
            return;
        }
        *this = NameDictionary::Instance().FindName(hash);
    }

    Name::Name(Hash hash, NameDictionary& nameDictionary)
    {
        *this = nameDictionary.FindName(hash);
    }

    Name::Name(const NameRef& name)
        : Name(name.m_data.get())
    {
    }

    // The counted pointer is taken first; that reference keeps the record's text alive for as long
    // as m_view looks into it. A null record leaves the name empty.
    Name::Name(Internal::NameData* data)
        : m_data(data)
    {
        if (data != nullptr)
        {
            m_hash = data->GetHash();
            m_view = data->GetName();
        }
    }

    Name::Name(const Name& rhs)
    {
        CopyFrom(rhs);
    }

    Name::Name(Name&& rhs) noexcept
    {
        MoveFrom(rhs);
    }

    Name::~Name()
    {
        Clear();
    }

    Name& Name::operator=(const Name& rhs)
    {
        // Without this test, assigning a name to itself would clear the text before it could be
        // copied.
        if (this != &rhs)
        {
            Clear();
            CopyFrom(rhs);
        }
        return *this;
    }

    Name& Name::operator=(Name&& rhs) noexcept
    {
        if (this != &rhs)
        {
            Clear();
            MoveFrom(rhs);
        }
        return *this;
    }

    Name& Name::operator=(std::string_view name)
    {
        SetName(name);
        return *this;
    }

    void Name::SetName(std::string_view name)
    {
        // Emptiness is tested first because an empty name needs no dictionary and may be set at
        // any time.
        if (!name.empty() && !NameDictionary::IsReady())
        {
            VQ_Assert(false,
                "Attempted to initialize Name '%.*s' using the global NameDictionary before it is ready.\n"
                "If this name is being constructed from a string literal, consider using VQ::Name::FromStringLiteral instead.\n"
                "Alternatively the SetName(string_view, NameDictionary&) reference overload can be used to supply an explicit name "
                "dictionary reference",
                static_cast<int>(name.size()), name.data());
            Clear();
            return;
        }
        if (name.empty())
        {
            Clear();
            return;
        }
        SetName(name, NameDictionary::Instance());
    }

    void Name::SetName(std::string_view name, NameDictionary& nameDictionary)
    {
        // Made before this name lets go, so that re-setting the same text
        // does not release and re-create the record.
        Name made = nameDictionary.MakeName(name);
        *this = std::move(made);
    }

    Name Name::FromStringLiteral(std::string_view name, NameDictionary* nameDictionary)
    {
        // If the return moves this local instead of building it in place, MoveFrom puts the
        // caller's object into its place in the list.
        Name literal;
        literal.SetNameLiteral(name, nameDictionary);
        return literal;
    }

    void Name::SetNameLiteral(std::string_view name, NameDictionary* nameDictionary)
    {
        if (name.empty())
        {
            Clear();
            return;
        }
        if (!m_supportsDeferredLoad)
        {
            m_data.reset();
            m_hash = 0;
        }
        // The view must be set before LoadLiteral, which interns the text it finds there.
        m_view = name;
        if (nameDictionary == nullptr)
        {
            // Only literals declared before the dictionary wait for it: one declared while it lives would otherwise
            // stay unloaded, with hash 0, equal to every other waiting literal.
            nameDictionary = NameDictionary::s_createdDictionary;
        }
        if (nameDictionary != nullptr)
        {
            nameDictionary->LoadLiteral(*this);
            if (!m_linkedToDictionary)
            {
                UnlinkStaticName();
                // UnloadDeferredNames walks from the dictionary's head to the next head, so a
                // loaded literal has to stand behind the head to be unloaded with it.
                LinkAfter(nameDictionary->m_deferredHead);
            }
        }
        else if (!m_supportsDeferredLoad)
        {
            LinkStaticName(&s_staticNameBegin);
        }
        // Set last, because the tests above use the old value to tell whether this name is already
        // a waiting literal.
        m_supportsDeferredLoad = true;
    }

    // Turns head, A into head, this, A. The name's own links are overwritten, so it must be out of
    // any list beforehand.
    void Name::LinkAfter(Name& head)
    {
        m_previousName = &head;
        m_nextName = head.m_nextName;
        if (head.m_nextName != nullptr)
        {
            head.m_nextName->m_previousName = this;
        }
        head.m_nextName = this;
        m_linkedToDictionary = true;
    }

    void Name::Clear()
    {
        // A literal leaves its list before anything else, or its neighbours would keep pointing at
        // a destroyed or reused object.
        if (m_supportsDeferredLoad)
        {
            UnlinkStaticName();
            m_supportsDeferredLoad = false;
        }
        // Dropping the last reference can free the record, and with it the text m_view may point
        // to, so the view is replaced as well.
        m_data.reset();
        m_hash = 0;
        m_view = EmptyText;
    }

    // Expects this name to be blank. A copy of a loaded literal becomes an ordinary counted name
    // outside the lists, but its view still points at the literal's own text, which must therefore
    // outlive the copy too.
    void Name::CopyFrom(const Name& rhs)
    {
        if (!rhs.m_supportsDeferredLoad || rhs.m_data)
        {
            m_data = rhs.m_data;
            m_hash = rhs.m_hash;
            m_view = rhs.m_view;
            return;
        }
        // An unloaded literal stays a literal and waits on the global list.
        SetNameLiteral(rhs.m_view, nullptr);
    }

    // Expects this name to be blank. For a literal, the sequence P, rhs, N becomes P, this, N: the
    // links are taken over and both neighbours redirected, so no dictionary has to load it again.
    void Name::MoveFrom(Name& rhs)
    {
        if (!rhs.m_supportsDeferredLoad)
        {
            m_data = std::move(rhs.m_data);
            m_hash = std::exchange(rhs.m_hash, 0);
            m_view = std::exchange(rhs.m_view, EmptyText);
            return;
        }
        // A literal keeps its place in whichever list holds it.
        m_supportsDeferredLoad = true;
        m_linkedToDictionary = rhs.m_linkedToDictionary;
        m_data = std::move(rhs.m_data);
        m_hash = std::exchange(rhs.m_hash, 0);
        m_view = std::exchange(rhs.m_view, EmptyText);
        m_previousName = std::exchange(rhs.m_previousName, nullptr);
        m_nextName = std::exchange(rhs.m_nextName, nullptr);
        if (m_previousName != nullptr)
        {
            m_previousName->m_nextName = this;
        }
        if (m_nextName != nullptr)
        {
            m_nextName->m_previousName = this;
        }
        // The front of the global list has no predecessor to redirect, so the start pointer itself
        // must follow the move.
        if (s_staticNameBegin == &rhs)
        {
            s_staticNameBegin = this;
        }
        // From here rhs is an ordinary empty name, and its destructor leaves the list alone.
        rhs.m_supportsDeferredLoad = false;
        rhs.m_linkedToDictionary = false;
    }

    // Inserts this name before the one that the given pointer refers to and makes the pointer
    // refer to this name: with A, B in the list, adding C gives C, A, B. An empty list gets a
    // single entry.
    void Name::LinkStaticName(Name** name)
    {
        Name* oldHead = *name;
        if (oldHead != nullptr)
        {
            m_previousName = oldHead->m_previousName;
            if (m_previousName != nullptr)
            {
                m_previousName->m_nextName = this;
            }
            oldHead->m_previousName = this;
            m_linkedToDictionary = oldHead->m_linkedToDictionary;
        }
        else
        {
            m_previousName = nullptr;
        }
        m_nextName = oldHead;
        *name = this;
    }

    // Harmless on a name in no list, since the tests then fail and only null links are reset.
    // Record, hash and the literal flag stay, so a caller can link the name elsewhere straight
    // afterwards.
    void Name::UnlinkStaticName()
    {
        if (s_staticNameBegin == this)
        {
            s_staticNameBegin = m_nextName;
        }
        if (m_previousName != nullptr)
        {
            m_previousName->m_nextName = m_nextName;
        }
        if (m_nextName != nullptr)
        {
            m_nextName->m_previousName = m_previousName;
        }
        m_linkedToDictionary = false;
        m_nextName = nullptr;
        m_previousName = nullptr;
    }

    // Returns the address of the start pointer, not its value, so that LinkStaticName can replace
    // the front through it.
    Name** Name::GetDeferredHead()
    {
        return &s_staticNameBegin;
    }

    // Swaps only the start pointer and returns the old one; the links of the names involved are
    // not changed.
    Name* Name::SetStaticNameBegin(Name* name)
    {
        return std::exchange(s_staticNameBegin, name);
    }
} // namespace VQ
