#pragma once
// Builds properties layouts for the renderer pipeline's test programs the way
// the material type asset creator fills them: descriptors appended in order,
// each name entered in the map with its new index.

#include <Lumora/RPI.Reflect/Material/MaterialPropertiesLayout.h>

#include <string>
#include <utility>
#include <vector>

namespace VQ::RPI
{
    struct MaterialPropertiesLayoutTester
    {
        static VQStd::intrusive_ptr<MaterialPropertiesLayout> Make(const std::vector<MaterialPropertyDescriptor>& descriptors)
        {
            VQStd::intrusive_ptr<MaterialPropertiesLayout> layout(new MaterialPropertiesLayout());
            for (const MaterialPropertyDescriptor& descriptor : descriptors)
            {
                layout->m_materialPropertyIndexes.Insert(
                    descriptor.GetName(), MaterialPropertyIndex(layout->m_materialPropertyDescriptors.size()));
                layout->m_materialPropertyDescriptors.push_back(descriptor);
            }
            return layout;
        }

        static VQ::RHI::NameIdReflectionMap<MaterialPropertyIndex>& Indexes(MaterialPropertiesLayout& layout)
        {
            return layout.m_materialPropertyIndexes;
        }
    };

    inline MaterialPropertyDescriptor MakeDescriptor(
        const char* name, MaterialPropertyDataType dataType, std::vector<const char*> enumNames = {})
    {
        MaterialPropertyDescriptor descriptor;
        descriptor.m_name = VQ::Name(std::string_view(name));
        descriptor.m_dataType = dataType;
        for (const char* enumName : enumNames)
        {
            descriptor.m_enumNames.push_back(VQ::Name(std::string_view(enumName)));
        }
        return descriptor;
    }
} // namespace VQ::RPI
