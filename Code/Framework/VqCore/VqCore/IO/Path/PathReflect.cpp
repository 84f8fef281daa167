#include <VqCore/IO/Path/PathReflect.h>

#include <VqCore/IO/GenericStreams.h>
#include <VqCore/Serialization/Json/PathSerializer.h>
#include <VqCore/Serialization/Json/RegistrationContext.h>
#include <VqCore/Serialization/InstanceFactory.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <algorithm>

namespace VQ
{
    Uuid GetZenoTypeId(Adl, VQStd::type_identity<IO::PathView>)
    {
        static const Uuid s_id = Uuid::CreateString("{A3F81F4A-F87C-4CD6-8328-7E9C9C83D131}");
        return s_id;
    }

    TypeNameString GetZenoTypeName(Adl, VQStd::type_identity<IO::PathView>)
    {
        return TypeNameString("VQ::IO::PathView");
    }

    Uuid GetZenoTypeId(Adl, VQStd::type_identity<IO::Path>)
    {
        static const Uuid s_id = Uuid::CreateString("{88E0A40F-3085-4CAB-8B11-EF5A2659C71A}");
        return s_id;
    }

    TypeNameString GetZenoTypeName(Adl, VQStd::type_identity<IO::Path>)
    {
        return TypeNameString("VQ::IO::Path");
    }

    Uuid GetZenoTypeId(Adl, VQStd::type_identity<IO::FixedMaxPath>)
    {
        static const Uuid s_id = Uuid::CreateString("{FA6CA49F-376A-417C-9767-DD50744DF203}");
        return s_id;
    }

    TypeNameString GetZenoTypeName(Adl, VQStd::type_identity<IO::FixedMaxPath>)
    {
        return TypeNameString("VQ::IO::FixedMaxPath");
    }
} // namespace VQ

namespace VQ::IO
{
    namespace
    {
        //! A path is stored as its text with forward slashes; loading normalizes it.
        template<class PathType>
        class PathSerializer : public Serialize::IDataSerializer
        {
        public:
            static PathSerializer& GetInstance()
            {
                static PathSerializer s_instance;
                return s_instance;
            }

            std::size_t Save(const void* classPtr, GenericStream& stream, bool) override
            {
                typename PathType::string_type text = static_cast<const PathType*>(classPtr)->Native();
                std::replace(text.begin(), text.end(), '\\', '/');
                return static_cast<std::size_t>(stream.Write(text.size(), text.data()));
            }

            bool Load(void* classPtr, GenericStream& stream, unsigned int, bool) override
            {
                auto* path = static_cast<PathType*>(classPtr);
                auto& text = path->Native();
                // A fixed-capacity path refuses an element longer than it can hold rather than overrun.
                const SizeType length = std::min<SizeType>(stream.GetLength(), text.max_size());
                text.resize(static_cast<std::size_t>(length));
                const SizeType read = stream.Read(length, text.data());
                text.resize(static_cast<std::size_t>(read));
                *path = path->NormalizedCopy();
                return true;
            }

            std::size_t DataToText(GenericStream& in, GenericStream& out, bool) override
            {
                VQStd::string text(static_cast<std::size_t>(in.GetLength()), '\0');
                text.resize(static_cast<std::size_t>(in.Read(text.size(), text.data())));
                return static_cast<std::size_t>(out.Write(text.size(), text.data()));
            }

            std::size_t TextToData(const char* text, unsigned int, GenericStream& stream, bool) override
            {
                const VQStd::string_view view(text != nullptr ? text : "");
                return static_cast<std::size_t>(stream.Write(view.size(), view.data()));
            }

            bool CompareValueData(const void* lhs, const void* rhs) override
            {
                return static_cast<const PathType*>(lhs)->Compare(*static_cast<const PathType*>(rhs)) == 0;
            }
        };

        template<class PathType>
        void ReflectPathClass(SerializeContext& context)
        {
            context.Class<PathType>(&Serialize::InstanceFactory<PathType>::GetInstance())
                ->Serializer(&PathSerializer<PathType>::GetInstance());
        }
    } // namespace

    void PathReflect(ReflectContext* context)
    {
        if (auto* serialize = RttiCast<SerializeContext>(context))
        {
            ReflectPathClass<Path>(*serialize);
            ReflectPathClass<FixedMaxPath>(*serialize);
        }
        if (auto* registration = RttiCast<JsonRegistrationContext>(context))
        {
            registration->Serializer<JsonPathSerializer>()->HandlesTypeId(VqTypeInfo<Path>::Uuid())->HandlesTypeId(VqTypeInfo<FixedMaxPath>::Uuid());
        }
    }
} // namespace VQ::IO
