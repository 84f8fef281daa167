#include <VqCore/Serialization/Json/JsonEnumUnderlyingType.h>

#include <VqCore/RTTI/Attribute.h>
#include <VqCore/Serialization/SerializeContextEnum.h>

namespace VQ::JsonEnumInternal
{
    Uuid FindUnderlyingTypeAttribute(const SerializeContext::ClassData& classData)
    {
        for (const auto& [id, attribute] : classData.m_attributes)
        {
            if (static_cast<u32>(id) == Serialize::EnumUnderlyingTypeAttributeId)
            {
                const auto* typeAttribute = dynamic_cast<const AttributeData<Uuid>*>(attribute.get());
                return typeAttribute ? typeAttribute->Get(nullptr) : Uuid();
            }
        }
        return Uuid();
    }
} // namespace VQ::JsonEnumInternal
