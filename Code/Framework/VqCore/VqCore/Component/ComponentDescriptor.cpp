/*
 * Holds the shared part of a descriptor's life: default service answers, lookup by type id and
 * counted release. Creation and release take the same bus mutex, so a descriptor cannot gain a
 * holder while its last use is being given back.
 */
#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Component/ComponentDescriptor.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Module/Module.h>

#include <mutex>

namespace VQ
{
    // This default and the three below append nothing, so a descriptor that overrides none of them
    // declares no services.
    void ComponentDescriptor::GetProvidedServices(DependencyArrayType& provided, const Component* instance) const
    {
        VQ_UNUSED(provided);
        VQ_UNUSED(instance);
    }

    void ComponentDescriptor::GetDependentServices(DependencyArrayType& dependent, const Component* instance) const
    {
        VQ_UNUSED(dependent);
        VQ_UNUSED(instance);
    }

    void ComponentDescriptor::GetRequiredServices(DependencyArrayType& required, const Component* instance) const
    {
        VQ_UNUSED(required);
        VQ_UNUSED(instance);
    }

    void ComponentDescriptor::GetIncompatibleServices(DependencyArrayType& incompatible, const Component* instance) const
    {
        VQ_UNUSED(incompatible);
        VQ_UNUSED(instance);
    }

    ComponentDescriptor::~ComponentDescriptor()
    {
        Internal::ForgetDescriptorInModules(this);
    }

    void ComponentDescriptor::ReleaseDescriptor()
    {
        // The lock the making of descriptors takes (see CreateComponentDescriptorOf); the teardown's broadcast of
        // ReleaseEveryUse already holds it, and it is recursive.
        const std::lock_guard<ComponentDescriptorBus::MutexType> lock(ComponentDescriptorBus::GetOrCreateContext().m_mutex);
        // With two holders the first release takes the count from 2 to 1 and stops here; the
        // second reaches 0 and goes on.
        if (!ReleaseUse())
        {
            return;
        }
        if (ComponentApplicationRequests* application = Interface<ComponentApplicationRequests>::Get())
        {
            // Must come before the delete, while the application can still call the descriptor.
            application->UnregisterComponentDescriptor(this);
        }
        // The lock is still held here and belongs to the bus context, not to this object, so the
        // guard can release it afterwards.
        delete this;
    }

    void ComponentDescriptor::ReleaseEveryUse()
    {
        const std::lock_guard<ComponentDescriptorBus::MutexType> lock(ComponentDescriptorBus::GetOrCreateContext().m_mutex);
        // Drops the other holders' uses, so a count of 3 becomes 1 and the release below ends it.
        // No holder may release the descriptor after this.
        m_uses = 1;
        ReleaseDescriptor();
    }

    ComponentDescriptor* FindComponentDescriptor(const Uuid& typeId)
    {
        // Stays null when no descriptor is connected at the id. The pointer handed back adds no
        // use.
        ComponentDescriptor* descriptor = nullptr;
        ComponentDescriptorBus::EventResult(descriptor, typeId, &ComponentDescriptor::GetDescriptor);
        return descriptor;
    }

    void Internal::ReportDuplicateComponentUuid(const Uuid& typeId, const char* registeredName, const char* ownName)
    {
        VQ_Error("Component", false,
            "Two different components have the same UUID (%s), which is not allowed.\nChange the UUID on one of them.\nComponent A: %s\nComponent B: %s",
            typeId.ToString().c_str(), registeredName, ownName);
    }
} // namespace VQ
