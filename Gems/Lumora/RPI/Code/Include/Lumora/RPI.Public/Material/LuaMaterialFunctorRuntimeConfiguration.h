#pragma once
// What the two runtime script contexts share with the shader items they hand
// out: how the material treats changes that affect pipeline state objects,
// and what is needed to name the properties behind such a change. It lives
// on the stack of one script functor call, so the pipeline-state message is
// reported at most once per call.

#include <Lumora/RPI.Reflect/Material/MaterialFunctor.h>
#include <Lumora/RPI.Reflect/Material/MaterialPropertyPsoHandling.h>

#include <VqCore/std/string/string.h>

#include <cstdint>

namespace VQ::RPI
{
    class MaterialPropertiesLayout;

    namespace LuaMaterialFunctorAPI
    {
        class CommonRuntimeConfiguration
        {
        public:
            //! Points to the functor's dependency set and the material's layout; owns neither.
            CommonRuntimeConfiguration(MaterialPropertyPsoHandling psoHandling, const MaterialPropertyFlags* materialPropertyDependencies,
                const MaterialPropertiesLayout* materialPropertiesLayout);

            //! Whether the script may touch render states: Error refuses with an error, Warning allows
            //! with a warning, anything else allows silently; each report is made once per configuration.
            bool CheckPsoChangesAllowed();

            //! The full names of the properties the functor depends on, in index order, joined by ", ".
            VQStd::string GetMaterialPropertyDependenciesString() const;

        private:
            MaterialPropertyPsoHandling m_psoHandling;
            bool m_psoChangesReported = false;
            const MaterialPropertyFlags* m_materialPropertyDependencies = nullptr;
            const MaterialPropertiesLayout* m_materialPropertiesLayout = nullptr;
        };
    } // namespace LuaMaterialFunctorAPI
} // namespace VQ::RPI
