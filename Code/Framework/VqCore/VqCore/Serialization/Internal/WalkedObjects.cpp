/*
 * Keeps a per-thread stack of the objects that walks are inside, and answers from it whether an
 * object, base class, class or context is still in use. WalkedObject pushes an entry when
 * constructed and pops it when destroyed, so the stack mirrors the nesting of the walks. The
 * queries compare entries and change nothing; a walk has to ask before it marks an object, or it
 * would find its own entry.
 */
#include <VqCore/Serialization/Internal/WalkedObjects.h>

#include <VqCore/Serialization/ClassData.h>
#include <VqCore/Serialization/ErrorHandler.h>
#include <VqCore/std/containers.h>

#include <cstdio>

namespace VQ::Serialize
{
    namespace
    {
        struct WalkEntry
        {
            const void* m_callContext;
            const void* m_serializeContext;
            const void* m_object;
            // Needed beside the address: an object and its first member or base can share one
            // address without forming a ring.
            Uuid m_typeId;
            bool m_viaBase;
        };
        //! Innermost last; each walk tells its own entries by its call context.
        thread_local VQStd::vector<WalkEntry> t_walkedObjects;
    } // namespace

    bool IsBeingWalked(const void* callContext, const void* object, const Uuid& typeId)
    {
        for (const WalkEntry& entry : t_walkedObjects)
        {
            if (entry.m_callContext == callContext && entry.m_object == object && entry.m_typeId == typeId)
            {
                return true;
            }
        }
        return false;
    }

    bool IsBaseOnTheWay(const void* callContext, const Uuid& typeId)
    {
        for (auto entry = t_walkedObjects.rbegin(); entry != t_walkedObjects.rend(); ++entry)
        {
            // Entries of another walk on this thread can lie in between and say nothing about this
            // one.
            if (entry->m_callContext != callContext)
            {
                continue;
            }
            // Tested before m_viaBase so that the object's own type counts: with D entered as an
            // object and B as its base, a base of type D under B is found at D's entry. An object
            // that merely holds D lies further out and is not reached.
            if (entry->m_typeId == typeId)
            {
                return true;
            }
            if (!entry->m_viaBase)
            {
                return false; // the object whose bases these are
            }
        }
        return false;
    }

    void ReportBaseCycle(ErrorHandler& errorHandler, const ClassElement& element, const ClassData* classData)
    {
        char message[512];
        // Cuts a long message to the buffer. Null names become empty strings, since %s must not be
        // given null.
        std::snprintf(message, sizeof(message),
            "Base class element '%s' names class '%s', which is already on the way from the object to this base (type ids declared "
            "twice?); the base is not walked.",
            element.m_name ? element.m_name : "", classData && classData->m_name ? classData->m_name : "");
        errorHandler.ReportError(message);
    }

    bool IsClassBeingWalked(const void* serializeContext, const Uuid& typeId)
    {
        for (const WalkEntry& entry : t_walkedObjects)
        {
            // Matches walks of any call context. An entry with the null type id answers true for
            // whatever type is asked about.
            if (entry.m_serializeContext == serializeContext && (entry.m_typeId == typeId || entry.m_typeId.IsNull()))
            {
                return true;
            }
        }
        return false;
    }

    bool IsContextBeingWalked(const void* serializeContext)
    {
        // Sees this thread's stack alone; a walk on another thread does not show up here.
        for (const WalkEntry& entry : t_walkedObjects)
        {
            if (entry.m_serializeContext == serializeContext)
            {
                return true;
            }
        }
        return false;
    }

    void ReportPointerCycle(ErrorHandler& errorHandler, const ClassElement& element, const ClassData* classData)
    {
        char message[512];
        std::snprintf(message, sizeof(message),
            "Element '%s' points back to an object of class '%s' that is being walked; the pointer is not followed.",
            element.m_name ? element.m_name : "", classData && classData->m_name ? classData->m_name : "");
        errorHandler.ReportError(message);
    }

    WalkedObject::WalkedObject(const void* callContext, const void* serializeContext, const void* object, const Uuid& typeId, bool viaBase)
    {
        t_walkedObjects.push_back({ callContext, serializeContext, object, typeId, viaBase });
    }

    WalkedObject::~WalkedObject()
    {
        // Removes the last entry without checking whose it is, so marks must end in reverse order
        // of their creation and on the same thread, as local variables do.
        t_walkedObjects.pop_back();
    }
} // namespace VQ::Serialize
