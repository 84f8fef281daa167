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
        VQ_TYPE_INFO(SceneDescriptor, "{B4A9B2E4-8C6F-4B0C-9E0F-7E6B2E1A5D3C}")
        static void Reflect(VQ::ReflectContext* context);

        VQStd::vector<VQStd::string> m_featureProcessorNames;
        VQ::Name m_nameId;
    };
} // namespace VQ::RPI
