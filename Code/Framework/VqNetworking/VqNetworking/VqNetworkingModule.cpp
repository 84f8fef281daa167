/*
 * Adds the networking system component's descriptor to the inherited list at construction and
 * returns its type id as the one required component.
 */
#include <VqNetworking/Framework/NetworkingSystemComponent.h>
#include <VqNetworking/VqNetworkingModule.h>

namespace VqNetworking
{
    VqNetworkingModule::VqNetworkingModule() { m_descriptors.push_back(NetworkingSystemComponent::CreateDescriptor()); }

    VQStd::vector<VQ::Uuid> VqNetworkingModule::GetRequiredSystemComponents() const { return { NetworkingSystemComponent::RTTI_Type() }; }
} // namespace VqNetworking
