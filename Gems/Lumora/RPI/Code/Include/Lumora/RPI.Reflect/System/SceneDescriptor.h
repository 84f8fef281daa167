#pragma once
// What a renderer scene is made from: its name and the names of the feature
// processors to enable in it, in order. Stored as a generic asset's object.

#include <VqCore/Name/Name.h>
#include <VqCore/RTTI/TypeInfoSimple.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

namespace VQ
{
    class ReflectContext;
}

namespace VQ::RPI
{
    struct SceneDescriptor
    {
        VQ_TYPE_INFO(SceneDescriptor, "{B561F34F-A60A-4A02-82FD-E8A4A032BFDB}")
        static void Reflect(VQ::ReflectContext* context);

        VQStd::vector<VQStd::string> m_featureProcessorNames;
        //! Not stored: a loaded descriptor has no name until its user gives it one.
        VQ::Name m_nameId;
    };
} // namespace VQ::RPI
