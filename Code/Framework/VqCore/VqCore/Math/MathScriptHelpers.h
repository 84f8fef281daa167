#pragma once
// Data serializers of the math library's value types for the object stream:
// the binary form is what the value stores, the text form what a person reads.

#include <VqCore/Serialization/SerializeInterfaces.h>

namespace VQ
{
    //! A Uuid as its 16 bytes, never byte-reversed; as text the 38-character
    //! upper-case form with braces and dashes.
    class UuidSerializer : public Serialize::IDataSerializer
    {
    public:
        std::size_t Save(const void* classPtr, IO::GenericStream& stream, bool isDataBigEndian = false) override;
        bool Load(void* classPtr, IO::GenericStream& stream, unsigned int version, bool isDataBigEndian = false) override;
        std::size_t DataToText(IO::GenericStream& in, IO::GenericStream& out, bool isDataBigEndian) override;
        std::size_t TextToData(const char* text, unsigned int textVersion, IO::GenericStream& stream, bool isDataBigEndian = false) override;
        bool CompareValueData(const void* lhs, const void* rhs) override;

        static UuidSerializer& GetInstance();
    };
} // namespace VQ
