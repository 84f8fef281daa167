/*
 * Registers input devices with the script behavior context, so that scripts can read a device's
 * identity, ask about its state and listen to its events. It describes the InputDevice class
 * first, then the notification bus scripts can handle and the request bus they can call.
 */
#include <VqFramework/Input/Buses/InputBehaviorHandlers.h>
#include <VqFramework/Input/Devices/InputDevice.h>

#include <VqFramework/Input/Utils/InputScriptAttributes.h>

#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorContextUtilities.h>
#include <VqCore/RTTI/BehaviorEBusBuilder.h>

namespace VqFramework
{
    void InputDevice::Reflect(VQ::ReflectContext* context)
    {
        auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context);
        if (!behavior)
        {
            // Any other kind of reflection context gets nothing from here.
            return;
        }
        namespace Attributes = VQ::Script::Attributes;
        // Applied to both buses below; the class gets its attributes from the shared helper
        // instead.
        constexpr auto hidden = Attributes::ExcludeFlags::ListAndDocumentation;
        const char* category = "Input";

        auto builder = behavior->Class<InputDevice>("InputDevice");
        Internal::AttachInputScriptAttributes(builder, Attributes::StorageType::RuntimeOwn);
        // The null setters make all three properties read-only. The local user id goes through the
        // virtual getter, so a derived device may report something other than its index.
        builder->Property("deviceName", +[](const InputDevice* device) { return device->GetInputDeviceId().GetName(); }, nullptr)
            ->Property("deviceIndex", +[](const InputDevice* device) { return device->GetInputDeviceId().GetIndex(); }, nullptr)
            ->Property("localUserId", +[](const InputDevice* device) { return device->GetAssignedLocalUserId(); }, nullptr)
            ->Method("PromptLocalUserSignIn", &InputDevice::PromptLocalUserSignIn)
            ->Method("IsSupported", &InputDevice::IsSupported)
            ->Method("IsConnected", &InputDevice::IsConnected);

        behavior->EBus<InputDeviceNotificationBus>("InputDeviceNotificationBus")
            ->Attribute(Attributes::ExcludeFrom, hidden)
            ->Attribute(Attributes::Category, category)
            ->Handler<InputDeviceNotificationBusBehaviorHandler>(
                &InputDeviceNotificationBusBehaviorHandler::Create, &InputDeviceNotificationBusBehaviorHandler::Destroy);

        // Scripts get the device lookup only; ticking and the set-filling requests are not offered
        // to them.
        behavior->EBus<InputDeviceRequestBus>("InputDeviceRequestBus")
            ->Attribute(Attributes::ExcludeFrom, hidden)
            ->Attribute(Attributes::Category, category)
            ->Event("GetInputDevice", &InputDeviceRequests::GetInputDevice);
    }
} // namespace VqFramework
