/*
 * Supplies the fixed template id and the composed type name from which the byte vector serializer
 * builds its identity for an allocator type.
 */
#include <VqCore/Serialization/Json/ByteStreamSerializer.h>

namespace VQ::JsonByteStreamInternal
{
    Uuid TemplateId()
    {
        static const Uuid s_id = Uuid::CreateString("{30F0EA5A-CD13-4BA7-BAE1-D50D851CAC45}");
        return s_id;
    }

    TypeNameString TypeName(const char* allocatorName)
    {
        TypeNameString name("JsonByteStreamSerializer<");
        name += allocatorName;
        name += '>';
        return name;
    }
} // namespace VQ::JsonByteStreamInternal
