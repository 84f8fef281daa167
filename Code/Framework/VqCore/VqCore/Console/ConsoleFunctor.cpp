/*
 * Ties a functor's registration to its lifetime. A functor built before the deferred list has been
 * taken up waits on that shared list, while a later one goes straight to the current console.
 * Destruction and moves take it off whichever of the two holds it, and a move then enters the new
 * object in its place. The list links live in the functor itself, so it can be on only one list at
 * a time.
 */
#include <VqCore/Console/ConsoleFunctor.h>

#include <VqCore/Console/IConsole.h>
#include <VqCore/Interface/Interface.h>

#include <utility>

namespace VQ
{
    const char* GetEnumString(GetValueResult value)
    {
        switch (value)
        {
        case GetValueResult::Success:
            return "GetValueResult::Success";
        case GetValueResult::NotImplemented:
            return "GetValueResult::NotImplemented : ConsoleFunctor object does not implement the GetAs function";
        case GetValueResult::TypeNotConvertible:
            return "GetValueResult::TypeNotConvertible : ConsoleFunctor contained type is not convertible to a ConsoleVar type";
        case GetValueResult::ConsoleVarNotFound:
            return "GetValueResult::ConsoleVarNotFound : ConsoleFunctor command could not be found";
        }
        // Reached only by a value that is none of the enumerators above.
        return "";
    }

    ConsoleFunctorBase::ConsoleFunctorBase(const char* name, const char* desc, ConsoleFunctorFlags flags, const Uuid& typeId)
        : m_name(name)
        , m_desc(desc)
        , m_flags(flags)
        , m_typeId(typeId)
    {
        if (!s_deferredHeadInvoked)
        {
            Link(s_deferredHead);
            return;
        }
        // Without a console the functor stays unregistered and is not put on the deferred list
        // either.
        m_console = Interface<IConsole>::Get();
        if (IConsole* const console = m_console)
        {
            // The call takes a list head by reference and may change it, so this functor is passed
            // as a list of one through a local pointer.
            ConsoleFunctorBase* single = this;
            console->LinkDeferredFunctors(single);
            // A refused registration (a duplicate the flags forbid, another kind under the name)
            // unbinds the functor: nothing was registered, so nothing is signalled. The signal waits for
            // the derived constructor: a listener handed a functor still being built would reach its
            // pure virtual functions.
            m_announcePending = m_console != nullptr;
        }
    }

    void ConsoleFunctorBase::AnnounceRegistration()
    {
        // The flag is cleared before the signal, so a repeated or nested call announces nothing
        // twice. The console is checked again because the functor may have been unbound since
        // construction.
        if (std::exchange(m_announcePending, false) && m_console)
        {
            m_console->GetConsoleFunctorRegisteredEvent().Signal(this);
        }
    }

    ConsoleFunctorBase::ConsoleFunctorBase(
        IConsole& console, const char* name, const char* desc, ConsoleFunctorFlags flags, const Uuid& typeId)
        : m_name(name)
        , m_desc(desc)
        , m_flags(flags)
        , m_typeId(typeId)
        , m_console(&console)
        , m_isDeferred(false)
    {
        console.RegisterFunctor(this);
    }

    ConsoleFunctorBase::~ConsoleFunctorBase()
    {
        if (m_console)
        {
            m_console->UnregisterFunctor(this);
        }
        else if (m_isDeferred && s_deferredHead)
        {
            // Unlink ignores a functor that is not on the list, so m_isDeferred need not be exact
            // here.
            Unlink(s_deferredHead);
        }
    }

    ConsoleFunctorBase::ConsoleFunctorBase(ConsoleFunctorBase&& other) { MoveFrom(other); }

    ConsoleFunctorBase& ConsoleFunctorBase::operator=(ConsoleFunctorBase&& other)
    {
        if (this != &other)
        {
            // The old registration must go first, while the name and links it was made with are
            // still in place; MoveFrom overwrites them.
            if (m_console)
            {
                m_console->UnregisterFunctor(this);
            }
            else if (m_isDeferred && s_deferredHead)
            {
                Unlink(s_deferredHead);
            }
            MoveFrom(other);
        }
        return *this;
    }

    void ConsoleFunctorBase::MoveFrom(ConsoleFunctorBase& other)
    {
        m_name = other.m_name;
        m_desc = other.m_desc;
        m_flags = other.m_flags;
        m_typeId = other.m_typeId;
        m_console = nullptr;
        m_prev = nullptr;
        m_next = nullptr;
        m_isDeferred = other.m_isDeferred;

        if (IConsole* console = other.m_console)
        {
            // The source leaves before this functor enters, so the two never stand under the same
            // name as duplicates. m_console is set before registering, so that a refusal can still
            // unbind it.
            console->UnregisterFunctor(&other);
            m_console = console;
            console->RegisterFunctor(this);
        }
        else if (other.m_isDeferred && (other.m_prev || s_deferredHead == &other))
        {
            // The waiting place on the deferred list moves with the functor, so
            // that the next console registers the object that lives on.
            other.Unlink(s_deferredHead);
            // Keeps the destructor of the moved-from functor away from the deferred list.
            other.m_isDeferred = false;
            Link(s_deferredHead);
        }
    }

    // The fallback for functors without a value to show; outString is left untouched.
    GetValueResult ConsoleFunctorBase::GetValueAsString(CVarFixedString& outString) const
    {
        VQ_UNUSED(outString);
        return GetValueResult::NotImplemented;
    }

    // Adds at the front: linking A and then B gives B, A. The functor must not be on a list
    // already, since its old links are overwritten.
    void ConsoleFunctorBase::Link(ConsoleFunctorBase*& head)
    {
        m_prev = nullptr;
        m_next = head;
        if (head)
        {
            head->m_prev = this;
        }
        head = this;
    }

    // The head must belong to the list the functor is on, because a functor with a predecessor is
    // removed without checking that. Clearing both links at the end makes a second call do
    // nothing.
    void ConsoleFunctorBase::Unlink(ConsoleFunctorBase*& head)
    {
        if (head == this)
        {
            head = m_next;
        }
        else if (!m_prev)
        {
            return; // not on this list
        }
        if (m_prev)
        {
            m_prev->m_next = m_next;
        }
        if (m_next)
        {
            m_next->m_prev = m_prev;
        }
        m_prev = nullptr;
        m_next = nullptr;
    }
} // namespace VQ
