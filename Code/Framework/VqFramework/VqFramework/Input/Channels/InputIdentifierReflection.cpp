/*
 * Binds the three identifier types of the input system to scripts, each as a value class that a
 * script can build from a name. A device id and a request address also take an index. Each
 * function does nothing unless the context is a behavior context, and the three do not depend on
 * one another's order here.
 */
#include <VqFramework/Input/Buses/InputChannelRequestBus.h>
#include <VqFramework/Input/Channels/InputChannelId.h>
#include <VqFramework/Input/Devices/InputDeviceId.h>
#include <VqFramework/Input/Utils/InputScriptAttributes.h>

#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorContextUtilities.h>

namespace VqFramework
{
    void InputChannelId::Reflect(VQ::ReflectContext* context)
    {
        if (auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context))
        {
            auto builder = behavior->Class<InputChannelId>("InputChannelId");
            Internal::AttachInputScriptAttributes(builder, VQ::Script::Attributes::StorageType::Value);
            // The name has no setter, so a script that wants another channel builds a new id. The
            // getter returns a pointer to text stored inside the id, valid only while that id
            // lives.
            builder->Constructor<const char*>()->Property("name", +[](const InputChannelId* id) { return id->GetName(); }, nullptr);
        }
    }

    void InputDeviceId::Reflect(VQ::ReflectContext* context)
    {
        if (auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context))
        {
            auto builder = behavior->Class<InputDeviceId>("InputDeviceId");
            Internal::AttachInputScriptAttributes(builder, VQ::Script::Attributes::StorageType::Value);
            // Unlike the name, the index can be written, so a script can turn an id for index 0
            // into one for index 1 in place.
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
            Internal::AttachInputScriptAttributes(builder, VQ::Script::Attributes::StorageType::Value);
            // Both parts can be replaced separately. The channel id is assigned whole, which keeps
            // its text and CRC in agreement.
            builder->Constructor<const char*>()
                ->template Constructor<const char*, VQ::u32>()
                ->Property("channelId", +[](const BusIdType* id) { return id->m_channelId; },
                    +[](BusIdType* id, const InputChannelId& channelId) { id->m_channelId = channelId; })
                ->Property("deviceIndex", +[](const BusIdType* id) { return id->m_deviceIndex; },
                    +[](BusIdType* id, VQ::u32 deviceIndex) { id->m_deviceIndex = deviceIndex; });
        }
    }
} // namespace VqFramework
