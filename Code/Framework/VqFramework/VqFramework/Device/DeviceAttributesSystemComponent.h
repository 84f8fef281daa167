#pragma once
// The system component that keeps the device attributes by name and, while
// active, publishes them as the process-wide DeviceAttributeRegistrarInterface
// unless another registry was there first (it then fills only its own map).
// Activation registers the device model and the memory size, read once then;
// deactivation releases every attribute. Main thread only.

#include <VqFramework/Device/DeviceAttributeRegistrarInterface.h>

#include <VqCore/Component/Component.h>
#include <VqCore/Component/ComponentDescriptor.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>
#include <VqCore/Utils/CallsUnderWay.h>


namespace VqFramework
{
    class DeviceAttributesSystemComponent
        : public VQ::Component
        , public DeviceAttributeRegistrarInterface
    {
    public:
        VQ_COMPONENT(DeviceAttributesSystemComponent, "{C5ACED7D-FE7B-43F4-9414-8B2CAB51F229}", VQ::Component)

        static void Reflect(VQ::ReflectContext* context);
        static void GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& provided);
        static void GetIncompatibleServices(VQ::ComponentDescriptor::DependencyArrayType& incompatible);

        ~DeviceAttributesSystemComponent() override;

        void Activate() override;
        void Deactivate() override;

        DeviceAttribute* FindDeviceAttribute(VQStd::string_view name) const override;
        bool RegisterDeviceAttribute(VQStd::shared_ptr<DeviceAttribute> attribute) override;
        bool UnregisterDeviceAttribute(VQStd::string_view name) override;
        //! In the map's order; empty entries are skipped. A visitor may destroy the component: the walk ends there.
        void VisitDeviceAttributes(const VisitInterfaceCallback& visitor) const override;

    private:
        VQStd::unordered_map<VQStd::string, VQStd::shared_ptr<DeviceAttribute>> m_deviceAttributes;
        //! The visits under way, told when a visitor destroys the component. Visits only read, so threads may
        //! visit at once and end in any order.
        mutable VQ::CallsUnderWay m_visitsUnderWay;
    };
} // namespace VqFramework
