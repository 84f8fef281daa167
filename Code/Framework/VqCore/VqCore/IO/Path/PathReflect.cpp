#include <VqCore/IO/Path/PathReflect.h>

#include <VqCore/IO/Path/PathSerializer.h>
#include <VqCore/Serialization/Json/PathSerializer.h>
#include <VqCore/Serialization/Json/RegistrationContext.h>
#include <VqCore/Serialization/InstanceFactory.h>
#include <VqCore/Serialization/SerializeContext.h>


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
