#include <Lumora/RPI.Reflect/Material/MaterialPropertiesLayout.h>

#include <Lumora/RHI.Reflect/NameIdReflectionMapReflect.h>

#include <VqCore/Serialization/SerializeContext.h>

namespace VQ::RPI
{
    void MaterialPropertiesLayout::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<MaterialPropertiesLayout>()
                ->Version(1)
                ->Field("Indexes", &MaterialPropertiesLayout::m_materialPropertyIndexes)
                ->Field("Properties", &MaterialPropertiesLayout::m_materialPropertyDescriptors);
        }
        VQ::RHI::NameIdReflectionMap<MaterialPropertyIndex>::Reflect(context);
        MaterialPropertyOutputId::Reflect(context);
        MaterialPropertyDescriptor::Reflect(context);
    }

    MaterialPropertyIndex MaterialPropertiesLayout::FindPropertyIndex(const VQ::Name& propertyId) const
    {
        const MaterialPropertyIndex index = m_materialPropertyIndexes.Find(propertyId);
        // The map and the properties are stored apart: a malformed product may send a name past the properties,
        // which flag sets and value lists indexed by it cannot hold, or to another property's slot.
        const MaterialPropertyDescriptor* descriptor = GetPropertyDescriptor(index);
        return descriptor && descriptor->GetName() == propertyId ? index : MaterialPropertyIndex();
    }

    const MaterialPropertyDescriptor* MaterialPropertiesLayout::GetPropertyDescriptor(MaterialPropertyIndex index) const
    {
        if (index.IsNull() || index.GetIndex() >= m_materialPropertyDescriptors.size())
        {
            return nullptr;
        }
        return &m_materialPropertyDescriptors[index.GetIndex()];
    }
} // namespace VQ::RPI
