#include <VqFramework/Script/ScriptPropertyGroup.h>

#include <utility>

namespace VqFramework
{
    ScriptPropertyGroup::ScriptPropertyGroup(const ScriptPropertyGroup& other)
        : m_name(other.m_name)
        , m_groups(other.m_groups)
    {
        m_properties.reserve(other.m_properties.size());
        for (const VQ::ScriptProperty* property : other.m_properties)
        {
            m_properties.push_back(property ? property->Clone() : nullptr);
        }
    }

    ScriptPropertyGroup& ScriptPropertyGroup::operator=(const ScriptPropertyGroup& other)
    {
        if (this != &other)
        {
            ScriptPropertyGroup copy(other);
            *this = std::move(copy);
        }
        return *this;
    }

    ScriptPropertyGroup& ScriptPropertyGroup::operator=(ScriptPropertyGroup&& other) noexcept
    {
        std::swap(m_name, other.m_name);
        std::swap(m_properties, other.m_properties);
        std::swap(m_groups, other.m_groups);
        return *this;
    }

    VQ::ScriptProperty* ScriptPropertyGroup::GetProperty(const char* name)
    {
        for (VQ::ScriptProperty* property : m_properties)
        {
            if (property && property->m_name == name)
            {
                return property;
            }
        }
        return nullptr;
    }

    ScriptPropertyGroup* ScriptPropertyGroup::GetGroup(const char* name)
    {
        for (ScriptPropertyGroup& group : m_groups)
        {
            if (group.m_name == name)
            {
                return &group;
            }
        }
        return nullptr;
    }

    void ScriptPropertyGroup::Clear()
    {
        for (VQ::ScriptProperty* property : m_properties)
        {
            delete property;
        }
        m_properties.clear();
        m_groups.clear();
    }
} // namespace VqFramework
