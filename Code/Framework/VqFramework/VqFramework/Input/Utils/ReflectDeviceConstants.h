#pragma once
// Exposes a device class to scripts with read-only text constants: "name" with
// the device's name, then one constant per channel, named after the channel and
// holding its name, in the order given. Only a behaviour context is served.

#include <VqFramework/Input/Channels/InputChannelId.h>
#include <VqFramework/Input/Devices/InputDeviceId.h>

#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorContextUtilities.h>

#include <utility>

namespace VqFramework::Internal
{
    template<const auto& ChannelIds, std::size_t... Indices>
    void AddChannelConstants(VQ::Internal::ClassBuilderBase* builder, std::index_sequence<Indices...>)
    {
        ((builder = builder->Property(ChannelIds[Indices].GetName(), +[]() { return ChannelIds[Indices].GetName(); }, nullptr)), ...);
    }

    //! DeviceId and ChannelIds are constants in static storage, so each getter is a plain function.
    template<class Device, const InputDeviceId& DeviceId, const auto& ChannelIds>
    void ReflectDeviceConstants(VQ::ReflectContext* context, const char* scriptName)
    {
        auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context);
        if (!behavior)
        {
            return;
        }
        namespace Attributes = VQ::Script::Attributes;
        auto builder = behavior->template Class<Device>(scriptName);
        builder->Attribute(Attributes::Storage, Attributes::StorageType::RuntimeOwn)->Property("name", +[]() { return DeviceId.GetName(); }, nullptr);
        AddChannelConstants<ChannelIds>(builder.operator->(), std::make_index_sequence<std::size(ChannelIds)>());
    }
} // namespace VqFramework::Internal
