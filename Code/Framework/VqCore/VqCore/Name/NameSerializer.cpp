/*
 * Connects Name to the reflection contexts and moves its text in and out of streams. Name::Reflect
 * picks the registration by the kind of context it is handed. The stream format is the bare
 * characters, so the binary and text forms are identical and conversion between them is a plain
 * copy.
 */
#include <VqCore/Name/NameSerializer.h>

#include <VqCore/IO/GenericStreams.h>
#include <VqCore/Name/Name.h>
#include <VqCore/Name/NameScript.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/Serialization/Json/NameJsonSerializer.h>
#include <VqCore/Serialization/Json/RegistrationContext.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <cstring>

namespace VQ
{
    namespace
    {
        // The buffer is sized from the stream's length, then cut to the count really read, so a
        // short read leaves no trailing zeros: length 10 with 4 bytes read gives 4 characters.
        VQStd::string ReadWhole(IO::GenericStream& stream)
        {
            VQStd::string text(static_cast<size_t>(stream.GetLength()), '\0');
            const IO::SizeType read = stream.Read(text.size(), text.data());
            text.resize(static_cast<size_t>(read));
            return text;
        }
    } // namespace

    std::size_t NameSerializer::Save(const void* classPtr, IO::GenericStream& stream, bool)
    {
        // No terminator is written, so "abc" takes 3 bytes. The endian flag is ignored because
        // single bytes have no order.
        const std::string_view text = static_cast<const Name*>(classPtr)->GetStringView();
        return static_cast<std::size_t>(stream.Write(text.size(), text.data()));
    }

    bool NameSerializer::Load(void* classPtr, IO::GenericStream& stream, unsigned int, bool)
    {
        // An empty stream sets the empty name.
        static_cast<Name*>(classPtr)->SetName(ReadWhole(stream));
        return true;
    }

    std::size_t NameSerializer::DataToText(IO::GenericStream& in, IO::GenericStream& out, bool)
    {
        const VQStd::string text = ReadWhole(in);
        return static_cast<std::size_t>(out.Write(text.size(), text.data()));
    }

    std::size_t NameSerializer::TextToData(const char* text, unsigned int, IO::GenericStream& stream, bool)
    {
        // The text must be non-null and null-terminated, since strlen measures it.
        return static_cast<std::size_t>(stream.Write(std::strlen(text), text));
    }

    bool NameSerializer::CompareValueData(const void* lhs, const void* rhs)
    {
        return *static_cast<const Name*>(lhs) == *static_cast<const Name*>(rhs);
    }

    void Name::Reflect(ReflectContext* context)
    {
        if (auto* serialize = RttiCast<SerializeContext>(context))
        {
            // Static because the context is given its address, which must outlive this call.
            static NameSerializer s_serializer;
            serialize->Class<Name>()->Serializer(&s_serializer);
        }
        else if (auto* behavior = RttiCast<BehaviorContext>(context))
        {
            Internal::ReflectNameScript(*behavior);
        }
        else if (auto* registration = RttiCast<JsonRegistrationContext>(context))
        {
            registration->Serializer<NameJsonSerializer>()->HandlesTypeId(VqTypeInfo<Name>::Uuid());
        }
    }
} // namespace VQ
