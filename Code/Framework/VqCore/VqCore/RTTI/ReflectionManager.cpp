#include <VqCore/RTTI/ReflectionManager.h>

#include <VqCore/Debug/Report.h>

#include <algorithm>

namespace VQ
{
    void ReflectionManager::EntryPoint::operator()(ReflectContext* context) const
    {
        if (m_staticReflectFunction)
        {
            m_staticReflectFunction(context);
        }
        else
        {
            m_reflectFunction(context);
        }
    }

    bool ReflectionManager::EntryPoint::operator==(const EntryPoint& other) const
    {
        return m_staticReflectFunction == other.m_staticReflectFunction && m_typeId == other.m_typeId;
    }

    ReflectionManager::~ReflectionManager()
    {
        Clear();
    }

    void ReflectionManager::AddReflectContext(VQStd::unique_ptr<ReflectContext>&& context)
    {
        if (!context)
        {
            // Entry points dereference their context; a null one has nothing to receive.
            return;
        }
        const Uuid typeId = context->RTTI_GetType();
        for (const auto& existing : m_contexts)
        {
            if (existing->RTTI_GetType() == typeId)
            {
                return;
            }
        }
        for (const ContextWalk* adding : m_adding)
        {
            if (adding->m_context->RTTI_GetType() == typeId)
            {
                return;
            }
        }
        // Entry points registered during the walk are appended and reached by it as well.
        ContextWalk walk{ context.get(), nullptr };
        m_adding.push_back(&walk);
        ++m_walks;
        for (const EntryPoint& entryPoint : m_entryPoints)
        {
            if (!entryPoint.m_removed)
            {
                walk.m_current = &entryPoint;
                entryPoint(context.get());
            }
        }
        EndWalk();
        m_adding.erase(std::find(m_adding.begin(), m_adding.end(), &walk));
        m_contexts.push_back(std::move(context));
    }

    void ReflectionManager::RemoveReflectContext(const Uuid& contextTypeId)
    {
        for (const auto& context : m_contexts)
        {
            if (context->RTTI_GetType() == contextTypeId)
            {
                if (!IsBeingRemoved(context.get()))
                {
                    RemoveContext(context.get());
                }
                return;
            }
        }
    }

    bool ReflectionManager::HasReached(const ContextWalk& walk, const EntryPoint& entry, bool reversed) const
    {
        if (walk.m_current == nullptr)
        {
            return false;
        }
        for (const EntryPoint& candidate : m_entryPoints)
        {
            const bool isEntry = &candidate == &entry;
            const bool isCurrent = &candidate == walk.m_current;
            if (isEntry || isCurrent)
            {
                // The one met first lies nearer the list's front; the entry point being run counts as reached.
                return isEntry == isCurrent || isEntry != reversed;
            }
        }
        return false;
    }

    const ReflectionManager::ContextWalk* ReflectionManager::FindWalk(const VQStd::vector<ContextWalk*>& walks, const ReflectContext* context) const
    {
        const auto found = std::find_if(walks.begin(), walks.end(), [context](const ContextWalk* walk) { return walk->m_context == context; });
        return found != walks.end() ? *found : nullptr;
    }

    bool ReflectionManager::IsBeingRemoved(const ReflectContext* context) const
    {
        return FindWalk(m_removing, context) != nullptr;
    }

    void ReflectionManager::RemoveContext(ReflectContext* context)
    {
        // A removal started from inside another one leaves the flag as it found it.
        const bool wasRemoving = context->IsRemovingReflection();
        context->EnableRemoveReflection();
        ContextWalk walk{ context, nullptr };
        m_removing.push_back(&walk);
        ++m_walks;
        for (auto entry = m_entryPoints.rbegin(); entry != m_entryPoints.rend(); ++entry)
        {
            if (!entry->m_removed)
            {
                walk.m_current = &*entry;
                (*entry)(context);
            }
        }
        EndWalk();
        m_removing.erase(std::find(m_removing.begin(), m_removing.end(), &walk));
        if (!wasRemoving)
        {
            context->DisableRemoveReflection();
        }
        // Found again: the entry points may have added or removed contexts meanwhile.
        for (auto it = m_contexts.begin(); it != m_contexts.end(); ++it)
        {
            if (it->get() == context)
            {
                m_contexts.erase(it);
                return;
            }
        }
    }

    VQStd::vector<ReflectContext*> ReflectionManager::SnapshotContexts() const
    {
        VQStd::vector<ReflectContext*> contexts;
        contexts.reserve(m_contexts.size());
        for (const auto& context : m_contexts)
        {
            contexts.push_back(context.get());
        }
        return contexts;
    }

    bool ReflectionManager::HasContext(const ReflectContext* context) const
    {
        for (const auto& held : m_contexts)
        {
            if (held.get() == context)
            {
                return true;
            }
        }
        return false;
    }

    void ReflectionManager::EndWalk()
    {
        if (--m_walks == 0)
        {
            m_entryPoints.remove_if([](const EntryPoint& entry) { return entry.m_removed; });
        }
    }

    ReflectContext* ReflectionManager::GetReflectContext(const Uuid& contextTypeId) const
    {
        for (const auto& context : m_contexts)
        {
            if (context->RTTI_GetType() == contextTypeId)
            {
                return context.get();
            }
        }
        return nullptr;
    }

    void ReflectionManager::AddEntryPoint(EntryPoint&& entryPoint)
    {
        m_entryPoints.push_back(std::move(entryPoint));
        auto entry = std::prev(m_entryPoints.end());
        if (entry->m_staticReflectFunction)
        {
            m_functionToEntryPoint.emplace(entry->m_staticReflectFunction, entry);
        }
        else
        {
            m_typeToEntryPoint.emplace(entry->m_typeId, entry);
        }
        // A context added during the walk has received this entry point with all the others; one on its way
        // out would only run it in removal mode, undoing what it never registered there.
        ++m_walks;
        EntryWalk registering{ &*entry, {} };
        m_registering.push_back(&registering);
        for (ReflectContext* context : SnapshotContexts())
        {
            if (entry->m_removed)
            {
                break;
            }
            if (HasContext(context) && !IsBeingRemoved(context))
            {
                registering.m_reached.push_back(context);
                // A registration made while another entry point is undone on this context finds
                // its removing flag set, and would run as an undo: it registers, and the undo in
                // progress gets its flag back.
                const bool wasRemoving = context->IsRemovingReflection();
                context->DisableRemoveReflection();
                (*entry)(context);
                if (wasRemoving && HasContext(context))
                {
                    context->EnableRemoveReflection();
                }
            }
        }
        m_registering.erase(std::find(m_registering.begin(), m_registering.end(), &registering));
        EndWalk();
    }

    void ReflectionManager::Reflect(StaticReflectionFunctionPtr reflectFunction)
    {
        if (m_functionToEntryPoint.find(reflectFunction) != m_functionToEntryPoint.end())
        {
            return;
        }
        EntryPoint entryPoint;
        entryPoint.m_staticReflectFunction = reflectFunction;
        AddEntryPoint(std::move(entryPoint));
    }

    void ReflectionManager::Reflect(const Uuid& typeId, const VQStd::function<void(ReflectContext*)>& reflectFunction)
    {
        if (!reflectFunction)
        {
            // Kept, it would be called on every context, now, as each joins and as each leaves.
            VQ_Assert(false, "Bad function call!");
            return;
        }
        if (m_typeToEntryPoint.find(typeId) != m_typeToEntryPoint.end())
        {
            return;
        }
        EntryPoint entryPoint;
        entryPoint.m_typeId = typeId;
        entryPoint.m_reflectFunction = reflectFunction;
        AddEntryPoint(std::move(entryPoint));
    }

    void ReflectionManager::RemoveEntryPoint(EntryPointList::iterator entry)
    {
        // Marked first: walks that this removal's calls start skip it, and it stays in the list until no walk runs.
        entry->m_removed = true;
        ++m_walks;
        // Contexts still on their way in count as the last added: those it already ran on are undone as well.
        // A leaving context whose walk already undid it is not undone twice.
        VQStd::vector<ReflectContext*> contexts = SnapshotContexts();
        const auto registering =
            std::find_if(m_registering.begin(), m_registering.end(), [&entry](const EntryWalk* walk) { return walk->m_entry == &*entry; });
        if (registering != m_registering.end())
        {
            const VQStd::vector<ReflectContext*>& reached = (*registering)->m_reached;
            contexts.erase(std::remove_if(contexts.begin(), contexts.end(),
                               [&reached](const ReflectContext* context) { return std::find(reached.begin(), reached.end(), context) == reached.end(); }),
                contexts.end());
        }
        for (const ContextWalk* walk : m_adding)
        {
            if (HasReached(*walk, *entry, false))
            {
                contexts.push_back(walk->m_context);
            }
        }
        const auto isJoining = [this](const ReflectContext* context) { return FindWalk(m_adding, context) != nullptr; };
        for (auto context = contexts.rbegin(); context != contexts.rend(); ++context)
        {
            const ContextWalk* leaving = FindWalk(m_removing, *context);
            if (leaving && HasReached(*leaving, *entry, true))
            {
                continue;
            }
            if (HasContext(*context) || isJoining(*context))
            {
                const bool wasRemoving = (*context)->IsRemovingReflection();
                (*context)->EnableRemoveReflection();
                (*entry)(*context);
                // The entry point may have removed the context it was given.
                if (!wasRemoving && (HasContext(*context) || isJoining(*context)))
                {
                    (*context)->DisableRemoveReflection();
                }
            }
        }
        EndWalk();
    }

    void ReflectionManager::Unreflect(StaticReflectionFunctionPtr reflectFunction)
    {
        auto found = m_functionToEntryPoint.find(reflectFunction);
        if (found == m_functionToEntryPoint.end())
        {
            return;
        }
        auto entry = found->second;
        m_functionToEntryPoint.erase(found);
        RemoveEntryPoint(entry);
    }

    void ReflectionManager::Unreflect(const Uuid& typeId)
    {
        auto found = m_typeToEntryPoint.find(typeId);
        if (found == m_typeToEntryPoint.end())
        {
            return;
        }
        auto entry = found->second;
        m_typeToEntryPoint.erase(found);
        RemoveEntryPoint(entry);
    }

    void ReflectionManager::Clear()
    {
        // A context whose removal runs this clear is left to that removal.
        for (;;)
        {
            auto last = std::find_if(m_contexts.rbegin(), m_contexts.rend(), [this](const auto& context) { return !IsBeingRemoved(context.get()); });
            if (last == m_contexts.rend())
            {
                break;
            }
            RemoveContext(last->get());
        }
        m_typeToEntryPoint.clear();
        m_functionToEntryPoint.clear();
        if (m_walks == 0)
        {
            m_entryPoints.clear();
            return;
        }
        for (EntryPoint& entry : m_entryPoints)
        {
            entry.m_removed = true;
        }
    }
} // namespace VQ
