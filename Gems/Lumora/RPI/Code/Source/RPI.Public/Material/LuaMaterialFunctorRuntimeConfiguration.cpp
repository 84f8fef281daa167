/*
 * Decides whether a Lua functor may change Pipeline State Object settings at runtime and words the
 * message naming the properties involved. CheckPsoChangesAllowed answers from the handling mode
 * given at construction and takes the names for its report from
 * GetMaterialPropertyDependenciesString. The error and warning branches share one flag, so an
 * object reports at most once, while its answer stays the same on later calls.
 */
#include <Lumora/RPI.Public/Material/LuaMaterialFunctorRuntimeConfiguration.h>

#include <Lumora/RPI.Public/Material/LuaScriptUtilities.h>
#include <Lumora/RPI.Reflect/Material/MaterialPropertiesLayout.h>

namespace VQ::RPI::LuaMaterialFunctorAPI
{
    CommonRuntimeConfiguration::CommonRuntimeConfiguration(MaterialPropertyPsoHandling psoHandling,
        const MaterialPropertyFlags* materialPropertyDependencies, const MaterialPropertiesLayout* materialPropertiesLayout)
        : m_psoHandling(psoHandling)
        , m_materialPropertyDependencies(materialPropertyDependencies)
        , m_materialPropertiesLayout(materialPropertiesLayout)
    {
    }

    // Error mode refuses, Warning mode reports and still allows, and any other mode allows without
    // a word.
    bool CommonRuntimeConfiguration::CheckPsoChangesAllowed()
    {
        if (m_psoHandling == MaterialPropertyPsoHandling::Error)
        {
            // Only the message depends on this flag; the refusal below is repeated on each call.
            if (!m_psoChangesReported)
            {
                LuaScriptUtilities::Error(VQStd::string::format(
                    "The following material properties must not be changed at runtime because they impact Pipeline State Objects: %s",
                    GetMaterialPropertyDependenciesString().c_str()));
                m_psoChangesReported = true;
            }
            return false;
        }
        if (m_psoHandling == MaterialPropertyPsoHandling::Warning && !m_psoChangesReported)
        {
            LuaScriptUtilities::Warning(VQStd::string::format(
                "The following material properties should not be changed at runtime because they impact Pipeline State Objects: %s",
                GetMaterialPropertyDependenciesString().c_str()));
            m_psoChangesReported = true;
        }
        return true;
    }

    VQStd::string CommonRuntimeConfiguration::GetMaterialPropertyDependenciesString() const
    {
        VQStd::string names;
        // Either pointer may be null; the report then goes out with an empty list.
        if (!m_materialPropertyDependencies || !m_materialPropertiesLayout)
        {
            return names;
        }
        for (uint32_t index = 0; index < MaterialPropertyFlagCount; ++index)
        {
            if (!m_materialPropertyDependencies->test(index))
            {
                continue;
            }
            // A dependency past the layout's end names nothing; it is left out rather than read.
            const MaterialPropertyDescriptor* descriptor = m_materialPropertiesLayout->GetPropertyDescriptor(MaterialPropertyIndex(index));
            if (!descriptor)
            {
                continue;
            }
            // The separator waits until the list has text, so A and C with B skipped give "A, C"
            // and no stray comma.
            if (!names.empty())
            {
                names += ", ";
            }
            names += descriptor->GetName().GetCStr();
        }
        return names;
    }
} // namespace VQ::RPI::LuaMaterialFunctorAPI
