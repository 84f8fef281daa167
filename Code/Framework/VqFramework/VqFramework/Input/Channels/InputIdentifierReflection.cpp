#include <VqFramework/Input/Buses/InputChannelRequestBus.h>
#include <VqFramework/Input/Channels/InputChannelId.h>
#include <VqFramework/Input/Devices/InputDeviceId.h>

#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorContextUtilities.h>

namespace VqFramework
{
    namespace
    {
        template<class Builder>
        void AttachIdentifierAttributes(Builder& builder)
        {
            namespace Attributes = VQ::Script::Attributes;
            builder->Attribute(Attributes::Storage, Attributes::StorageType::Value)
                ->Attribute(Attributes::ExcludeFrom, Attributes::ExcludeFlags::ListAndDocumentation)
                ->Attribute(Attributes::Category, static_cast<const char*>("Input"));
        }
    } // namespace

    void InputChannelId::Reflect(VQ::ReflectContext* context)
    {
        if (auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context))
        {
            auto builder = behavior->Class<InputChannelId>("InputChannelId");
            AttachIdentifierAttributes(builder);
            builder->Constructor<const char*>()->Property("name", +[](const InputChannelId* id) { return id->GetName(); }, nullptr);
        }
    }

    void InputDeviceId::Reflect(VQ::ReflectContext* context)
    {
        if (auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context))
        {
            auto builder = behavior->Class<InputDeviceId>("InputDeviceId");
            AttachIdentifierAttributes(builder);
            builder->Constructor<const char*>()
                ->template Constructor<const char*, VQ::u32>()
                ->Property("name", +[](const InputDeviceId* id) { return id->GetName(); }, nullptr)
                ->Property("index", +[](const InputDeviceId* id) { return id->m_index; }, +[](InputDeviceId* id, VQ::u32 index) { id->m_index = index; });
        }
    }

    void InputChannelRequests::BusIdType::Reflect(VQ::ReflectContext* context)
    {
        if (auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context))
        {
            auto builder = behavior->Class<BusIdType>("InputChannelRequest_BusId");
            AttachIdentifierAttributes(builder);
            builder->Constructor<const char*>()
                ->template Constructor<const char*, VQ::u32>()
                ->Property("channelId", +[](const BusIdType* id) { return id->m_channelId; },
                    +[](BusIdType* id, const InputChannelId& channelId) { id->m_channelId = channelId; })
                ->Property("deviceIndex", +[](const BusIdType* id) { return id->m_deviceIndex; },
                    +[](BusIdType* id, VQ::u32 deviceIndex) { id->m_deviceIndex = deviceIndex; });
        }
    }
} // namespace VqFramework
