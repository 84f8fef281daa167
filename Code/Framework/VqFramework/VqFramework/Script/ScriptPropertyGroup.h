#pragma once
// The named, nested container of a script component's properties: the
// values of a script's property table kept as script properties, with
// sub-tables as subgroups. The group owns its properties.

#include <VqCore/Script/ScriptProperty.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

namespace VqFramework
{
    class ScriptPropertyGroup
    {
    public:
        VQ_TYPE_INFO(ScriptPropertyGroup, "{79682522-4AE2-4C8E-8C26-B5AA32BC1D65}")

        ScriptPropertyGroup() = default;
        ScriptPropertyGroup(ScriptPropertyGroup&& other) noexcept { *this = std::move(other); }
        //! Exchanges contents: the source ends up with what this group held.
        ScriptPropertyGroup& operator=(ScriptPropertyGroup&& other) noexcept;
        //! A deep copy: every property is cloned.
        ScriptPropertyGroup(const ScriptPropertyGroup& other);
        ScriptPropertyGroup& operator=(const ScriptPropertyGroup& other);
        ~ScriptPropertyGroup() { Clear(); }

        //! The first own property with exactly this name, or null.
        VQ::ScriptProperty* GetProperty(const char* name);
        //! The first direct subgroup with exactly this name, or null.
        ScriptPropertyGroup* GetGroup(const char* name);
        //! Deletes the properties and subgroups; the name stays.
        void Clear();

        VQStd::string m_name;
        VQStd::vector<VQ::ScriptProperty*> m_properties;
        VQStd::vector<ScriptPropertyGroup> m_groups;
    };
} // namespace VqFramework
