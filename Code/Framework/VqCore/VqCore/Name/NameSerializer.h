#pragma once
// Object-stream data serializer of VQ::Name: the text's bytes without length
// or terminator (the element's size gives the length); the text form is the
// text itself. Names compare by their hash.

#include <VqCore/Serialization/SerializeInterfaces.h>

namespace VQ
{
    class NameSerializer : public Serialize::IDataSerializer
    {
    public:
        std::size_t Save(const void* classPtr, IO::GenericStream& stream, bool isDataBigEndian = false) override;
        bool Load(void* classPtr, IO::GenericStream& stream, unsigned int version, bool isDataBigEndian = false) override;
        std::size_t DataToText(IO::GenericStream& in, IO::GenericStream& out, bool isDataBigEndian) override;
        std::size_t TextToData(const char* text, unsigned int textVersion, IO::GenericStream& stream, bool isDataBigEndian = false) override;
        bool CompareValueData(const void* lhs, const void* rhs) override;
    };
} // namespace VQ
