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
        return m_materialPropertyIndexes.Find(propertyId);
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
