/*
 * Publishes input channels to scripts through the behavior context: the channel class itself, the
 * bus that announces channel events and the bus that takes requests. Scripts read a channel
 * through small getter functions and compare its state with integer constants bound to the same
 * class. Simulated input goes the other way, through the request bus, which is addressed by an id
 * type registered just before it.
 */
#include <VqFramework/Input/Buses/InputBehaviorHandlers.h>
#include <VqFramework/Input/Channels/InputChannel.h>
#include <VqFramework/Input/Devices/InputDevice.h>

#include <VqFramework/Input/Utils/InputScriptAttributes.h>

#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorContextUtilities.h>
#include <VqCore/RTTI/BehaviorEBusBuilder.h>

namespace VqFramework
{
    void InputChannel::Reflect(VQ::ReflectContext* context)
    {
        auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context);
        // Reflection may run with a context of another kind; the cast then gives null and nothing
        // is bound.
        if (!behavior)
        {
            return;
        }
        namespace Attributes = VQ::Script::Attributes;
        constexpr auto hidden = Attributes::ExcludeFlags::ListAndDocumentation;
        const char* category = "Input";

        auto builder = behavior->Class<InputChannel>("InputChannel");
        Internal::AttachInputScriptAttributes(builder, Attributes::StorageType::RuntimeOwn);
        // The null in the setter's place makes a property read-only. Name, index and user come
        // from the owning device, so these getters need a channel whose device is still alive. The
        // state and the State_ constants are both cast to int, which lets a script compare them
        // directly. Each ClassConstantValue attribute applies to the property just before it,
        // hence its repetition; a new state needs its own pair.
        builder->Property("channelName", +[](const InputChannel* channel) { return channel->GetInputChannelId().GetName(); }, nullptr)
            ->Property("deviceName", +[](const InputChannel* channel) { return channel->GetInputDevice().GetInputDeviceId().GetName(); }, nullptr)
            ->Property("deviceIndex", +[](const InputChannel* channel) { return channel->GetInputDevice().GetInputDeviceId().GetIndex(); }, nullptr)
            ->Property("localUserId", +[](const InputChannel* channel) { return channel->GetInputDevice().GetAssignedLocalUserId(); }, nullptr)
            ->Property("state", +[](const InputChannel* channel) { return static_cast<int>(channel->GetState()); }, nullptr)
            ->Property("value", +[](const InputChannel* channel) { return channel->GetValue(); }, nullptr)
            ->Property("delta", +[](const InputChannel* channel) { return channel->GetDelta(); }, nullptr)
            ->Method("IsStateIdle", &InputChannel::IsStateIdle)
            ->Method("IsStateBegan", &InputChannel::IsStateBegan)
            ->Method("IsStateUpdated", &InputChannel::IsStateUpdated)
            ->Method("IsStateEnded", &InputChannel::IsStateEnded)
            ->Method("IsActive", &InputChannel::IsActive)
            ->Property("State_Idle", +[]() { return static_cast<int>(State::Idle); }, nullptr)
            ->Attribute(Attributes::ClassConstantValue, true)
            ->Property("State_Began", +[]() { return static_cast<int>(State::Began); }, nullptr)
            ->Attribute(Attributes::ClassConstantValue, true)
            ->Property("State_Updated", +[]() { return static_cast<int>(State::Updated); }, nullptr)
            ->Attribute(Attributes::ClassConstantValue, true)
            ->Property("State_Ended", +[]() { return static_cast<int>(State::Ended); }, nullptr)
            ->Attribute(Attributes::ClassConstantValue, true);

        // A script listens through a handler object, which the bus makes and frees with the Create
        // and Destroy functions given here.
        behavior->EBus<InputChannelNotificationBus>("InputChannelNotificationBus")
            ->Attribute(Attributes::ExcludeFrom, hidden)
            ->Attribute(Attributes::Category, category)
            ->Handler<InputChannelNotificationBusBehaviorHandler>(
                &InputChannelNotificationBusBehaviorHandler::Create, &InputChannelNotificationBusBehaviorHandler::Destroy);

        // The request bus is addressed by this type, so scripts need its class to name a channel
        // and device index.
        InputChannelRequests::BusIdType::Reflect(context);

        // The event names are what scripts call: renaming a string breaks them even though the C++
        // method stays the same.
        behavior->EBus<InputChannelRequestBus>("InputChannelRequestBus")
            ->Attribute(Attributes::ExcludeFrom, hidden)
            ->Attribute(Attributes::Category, category)
            ->Event("GetInputChannel", &InputChannelRequests::GetInputChannel)
            ->Event("SimulateRawInput", &InputChannelRequests::SimulateRawInput)
            ->Event("SimulateRawInput2D", &InputChannelRequests::SimulateRawInput2D)
            ->Event("SimulateRawInput3D", &InputChannelRequests::SimulateRawInput3D)
            ->Event("SimulateRawInputWithPosition2D", &InputChannelRequests::SimulateRawInputWithPosition2D);
    }
} // namespace VqFramework
