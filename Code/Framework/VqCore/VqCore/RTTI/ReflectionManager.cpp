#include <VqCore/RTTI/ReflectionManager.h>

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
        for (const EntryPoint& entryPoint : m_entryPoints)
        {
            entryPoint(context.get());
        }
        m_contexts.push_back(std::move(context));
    }

    void ReflectionManager::RemoveReflectContext(const Uuid& contextTypeId)
    {
        for (std::size_t index = 0; index < m_contexts.size(); ++index)
        {
            if (m_contexts[index]->RTTI_GetType() == contextTypeId)
            {
                RemoveContextAt(index);
                return;
            }
        }
    }

    void ReflectionManager::RemoveContextAt(std::size_t index)
    {
        ReflectContext* context = m_contexts[index].get();
        context->EnableRemoveReflection();
        for (auto entry = m_entryPoints.rbegin(); entry != m_entryPoints.rend(); ++entry)
        {
            (*entry)(context);
        }
        context->DisableRemoveReflection();
        m_contexts.erase(m_contexts.begin() + static_cast<std::ptrdiff_t>(index));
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
        for (const auto& context : m_contexts)
        {
            (*entry)(context.get());
        }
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
        for (auto context = m_contexts.rbegin(); context != m_contexts.rend(); ++context)
        {
            (*context)->EnableRemoveReflection();
            (*entry)(context->get());
            (*context)->DisableRemoveReflection();
        }
        m_entryPoints.erase(entry);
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
        while (!m_contexts.empty())
        {
            RemoveContextAt(m_contexts.size() - 1);
        }
        m_typeToEntryPoint.clear();
        m_functionToEntryPoint.clear();
        m_entryPoints.clear();
    }
} // namespace VQ
