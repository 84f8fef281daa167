#include <VqCore/Serialization/PrimitiveSerializers.h>
#include <VqCore/Serialization/PrimitiveSerializerClasses.h>

#include <VqCore/Serialization/SerializeContext.h>

namespace VQ
{
    namespace
    {
        template<class T, class Serializer>
        void ReflectBuiltIn(SerializeContext& context)
        {
            context.Class<T>(&Serialize::InstanceFactory<T>::GetInstance())->Serializer(&Serializer::GetInstance());
        }
    } // namespace

    namespace Serialize
    {
        EmptySerializer& EmptySerializer::GetInstance()
        {
            static EmptySerializer s_instance;
            return s_instance;
        }

        void ReflectBuiltInTypes(SerializeContext& context)
        {
            ReflectBuiltIn<char, IntSerializer<char>>(context);
            ReflectBuiltIn<signed char, IntSerializer<signed char>>(context);
            ReflectBuiltIn<short, IntSerializer<short>>(context);
            ReflectBuiltIn<int, IntSerializer<int>>(context);
            ReflectBuiltIn<long, LongSerializer<long>>(context);
            ReflectBuiltIn<long long, LongLongSerializer>(context);
            ReflectBuiltIn<unsigned char, UIntSerializer<unsigned char>>(context);
            ReflectBuiltIn<unsigned short, UIntSerializer<unsigned short>>(context);
            ReflectBuiltIn<unsigned int, UIntSerializer<unsigned int>>(context);
            ReflectBuiltIn<unsigned long, ULongSerializer<unsigned long>>(context);
            ReflectBuiltIn<unsigned long long, ULongLongSerializer>(context);
            ReflectBuiltIn<float, FloatSerializer<float>>(context);
            ReflectBuiltIn<double, FloatSerializer<double>>(context);
            ReflectBuiltIn<bool, BoolSerializer>(context);
        }
    } // namespace Serialize
} // namespace VQ
