/*
 * Fills and serves a map of device attributes keyed by name. Activate publishes the component
 * through VQ::Interface when that slot is free and adds two built-in attributes; Deactivate and
 * the destructor give up the slot only when this component holds it. Lookup, registration and
 * removal work on the one map, while a visit walks a copy of it and checks each entry against the
 * live map before the visitor sees it. A watch on the visits under way lets the loop stop without
 * touching a component that its own visitor destroyed.
 */
#include <VqFramework/Device/DeviceAttributesSystemComponent.h>

#include <VqFramework/Device/DeviceAttributes.h>

#include <VqCore/Component/ComponentReflection.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Math/Crc.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace VqFramework
{
    namespace
    {
        constexpr VQ::u32 DeviceAttributesService = 0x79B31D3D; // Crc32 of "deviceattributessystemcomponentservice"

        using Registry = VQ::Interface<DeviceAttributeRegistrarInterface>;
    } // namespace

    void DeviceAttributesSystemComponent::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<DeviceAttributesSystemComponent, VQ::Component>();
            if (VQ::EditContext* edit = serialize->GetEditContext())
            {
                edit->Class<DeviceAttributesSystemComponent>(
                        "VqFramework Device Attributes Component", "System component responsible for handling device attribute registration")
                    ->ClassElement(VQ::Crc32(VQ::ComponentEdit::EditorData), "")
                    ->Attribute(VQ::Crc32(VQ::ComponentEdit::Category), "Editor");
            }
        }
    }

    void DeviceAttributesSystemComponent::GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& provided)
    {
        provided.push_back(VQ::Crc32(DeviceAttributesService));
    }

    void DeviceAttributesSystemComponent::GetIncompatibleServices(VQ::ComponentDescriptor::DependencyArrayType& incompatible)
    {
        // The service this component provides is also named as incompatible, which rules out a
        // second provider beside it.
        incompatible.push_back(VQ::Crc32(DeviceAttributesService));
    }

    DeviceAttributesSystemComponent::~DeviceAttributesSystemComponent()
    {
        // Told first, so that a visit further up the stack learns that the members are gone before
        // it would read them.
        m_visitsUnderWay.MarkDestroyed();
        if (Registry::Get() == this)
        {
            Registry::Unregister(this);
        }
    }

    void DeviceAttributesSystemComponent::Activate()
    {
        if (!Registry::Get())
        {
            Registry::Register(this);
        }
        // Registration is refused with a warning while the names are still in the map, so a second
        // Activate without a Deactivate keeps the first readings.
        RegisterDeviceAttribute(VQStd::make_shared<DeviceAttributeDeviceModel>());
        RegisterDeviceAttribute(VQStd::make_shared<DeviceAttributeRAM>());
    }

    void DeviceAttributesSystemComponent::Deactivate()
    {
        if (Registry::Get() == this)
        {
            Registry::Unregister(this);
        }
        // Raw pointers handed out by FindDeviceAttribute end here, unless someone else shares
        // ownership of the attribute.
        m_deviceAttributes.clear();
    }

    DeviceAttribute* DeviceAttributesSystemComponent::FindDeviceAttribute(VQStd::string_view name) const
    {
        const auto found = m_deviceAttributes.find(VQStd::string(name));
        return found != m_deviceAttributes.end() ? found->second.get() : nullptr;
    }

    bool DeviceAttributesSystemComponent::RegisterDeviceAttribute(VQStd::shared_ptr<DeviceAttribute> attribute)
    {
        if (!attribute)
        {
            return false;
        }
        // For the built-in attributes the view refers to text inside the attribute. It stays valid
        // through the emplace below, because moving the shared pointer hands over ownership
        // without moving or freeing the attribute.
        const VQStd::string_view name = attribute->GetName();
        if (m_deviceAttributes.count(VQStd::string(name)) != 0)
        {
            VQ_Warning("DeviceAttributesSystemComponent", false, "Device attribute '%.*s' is already registered, ignoring new registration request.",
                static_cast<int>(name.size()), name.data());
            return false;
        }
        m_deviceAttributes.emplace(VQStd::string(name), std::move(attribute));
        return true;
    }

    bool DeviceAttributesSystemComponent::UnregisterDeviceAttribute(VQStd::string_view name)
    {
        return m_deviceAttributes.erase(VQStd::string(name)) != 0;
    }

    void DeviceAttributesSystemComponent::VisitDeviceAttributes(const VisitInterfaceCallback& visitor) const
    {
        // Walked over a copy, which also keeps each attribute alive through its visit: a visitor may register and
        // unregister attributes. One unregistered before its turn is passed over; new ones wait for the next visit.
        VQStd::vector<std::pair<VQStd::string, VQStd::shared_ptr<DeviceAttribute>>> attributes(m_deviceAttributes.begin(), m_deviceAttributes.end());
        // Listed for the whole visit, also when the visitor throws, unless the component is gone: its destructor
        // then tells every visit under way, those around this one included.
        const VQ::CallsUnderWay::Watch underWay(m_visitsUnderWay);
        for (const auto& [name, attribute] : attributes)
        {
            // Compared by pointer as well as by name: when a visitor replaces an attribute before
            // its turn with a new one of the same name, the copied entry no longer equals the live
            // one and neither is visited in this walk.
            const auto current = m_deviceAttributes.find(name);
            if (!attribute || current == m_deviceAttributes.end() || current->second != attribute)
            {
                continue;
            }
            const bool goOn = visitor(*attribute);
            if (underWay.Destroyed() || !goOn)
            {
                return;
            }
        }
    }
} // namespace VqFramework
