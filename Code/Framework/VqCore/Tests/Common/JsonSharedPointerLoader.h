#pragma once
// A stand-in loader for shared pointers to polymorphic classes, registered in
// a test's own JSON registration context when no serializer of the framework
// handles them there: it creates the object named by "$type" through the
// pointer loading and hands it to the shared pointer.

#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/Serialization/Json/BaseJsonSerializer.h>
#include <VqCore/Serialization/Json/RegistrationContext.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VqTest
{
    class JsonSharedPointerLoader : public VQ::BaseJsonSerializer
    {
    public:
        VQ_RTTI(JsonSharedPointerLoader, "{6E1C0D3A-5B0F-4C55-9A5E-0C4F3C1B7A21}", VQ::BaseJsonSerializer)
        VQ_CLASS_ALLOCATOR(JsonSharedPointerLoader, VQ::SystemAllocator)

        VQ::JsonSerializationResult::Result Load(void* output, const VQ::Uuid& typeId, const rapidjson::Value& input,
                                                 VQ::JsonDeserializerContext& context) override
        {
            using namespace VQ::JsonSerializationResult;
            const VQ::SerializeContext::ClassData* classData = context.GetSerializeContext()->FindClassData(typeId);
            if (!classData || !classData->m_container)
            {
                return context.Report(Tasks::RetrieveInfo, Outcomes::Unsupported, "not a smart pointer");
            }
            VQ::Uuid pointee;
            classData->m_container->EnumElements(output,
                [&pointee](void*, const VQ::Uuid& elementType, const VQ::SerializeContext::ClassData*, const VQ::Serialize::ClassElement*)
                {
                    pointee = elementType;
                    return false;
                });
            void* object = nullptr;
            const ResultCode result = ContinueLoading(&object, pointee, input, context, ContinuationFlags::ThroughPointer);
            if (object && result.GetProcessing() != Processing::Halted)
            {
                void* slot = classData->m_container->ReserveElement(output, nullptr);
                *static_cast<void**>(slot) = object;
                classData->m_container->StoreElement(output, slot);
            }
            return context.Report(result, "shared pointer loaded");
        }
        VQ::JsonSerializationResult::Result Store(rapidjson::Value&, const void*, const void*, const VQ::Uuid&, VQ::JsonSerializerContext& context) override
        {
            using namespace VQ::JsonSerializationResult;
            return context.Report(Tasks::WriteValue, Outcomes::Unsupported, "not stored");
        }

        //! Registers the loader for the shared pointer's generic id unless a serializer already handles it;
        //! answers the id it registered (null when it did not), for RemoveFrom.
        template<class T>
        static VQ::Uuid RegisterFor(VQ::SerializeContext& serializeContext, VQ::JsonRegistrationContext& registration)
        {
            using Pointer = VQStd::shared_ptr<T>;
            VQ::GenericClassInfo* info = VQ::SerializeGenericTypeInfo<Pointer>::GetGenericInfo();
            info->Reflect(&serializeContext);
            const VQ::Uuid genericId = info->GetGenericTypeId();
            if (registration.GetSerializerForType(genericId))
            {
                return VQ::Uuid();
            }
            registration.Serializer<JsonSharedPointerLoader>()->HandlesTypeId(genericId);
            return genericId;
        }

        //! Removes what RegisterFor registered.
        static void RemoveFrom(VQ::JsonRegistrationContext& registration, const VQ::Uuid& registeredId)
        {
            if (registeredId.IsNull())
            {
                return;
            }
            const bool removing = registration.IsRemovingReflection();
            registration.EnableRemoveReflection();
            registration.Serializer<JsonSharedPointerLoader>()->HandlesTypeId(registeredId);
            if (!removing)
            {
                registration.DisableRemoveReflection();
            }
        }
    };
} // namespace VqTest
