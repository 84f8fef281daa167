#pragma once
// Serializers of the fundamental types (integers, float, double, bool) and the
// empty serializer of classes that carry no data. Values are stored as their
// W bytes, byte-reversed when big-endian is asked; text is decimal ("%.7f" for
// floating point, under the "C" locale) and "true"/"false" for bool.
// Stateless: one shared instance of each.

#include <VqCore/Serialization/SerializeInterfaces.h>

namespace VQ
{
    class SerializeContext;

    namespace Serialize
    {
        //! Writes and reads nothing; every value compares equal.
        class EmptySerializer : public IDataSerializer
        {
        public:
            std::size_t Save(const void*, IO::GenericStream&, bool) override { return 0; }
            bool Load(void*, IO::GenericStream&, unsigned int, bool) override { return true; }
            std::size_t DataToText(IO::GenericStream&, IO::GenericStream&, bool) override { return 0; }
            std::size_t TextToData(const char*, unsigned int, IO::GenericStream&, bool) override { return 0; }
            bool CompareValueData(const void*, const void*) override { return true; }

            static EmptySerializer& GetInstance();
        };

        //! Reflects char to bool, in the order of the type identity's built-in list, each with
        //! its instance factory and serializer.
        void ReflectBuiltInTypes(SerializeContext& context);
    } // namespace Serialize
} // namespace VQ
