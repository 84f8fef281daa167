#pragma once
// The networking layer's entry point, registered process-wide through
// VQ::Interface<INetworking>: named network interfaces, compressor factories
// and the worker threads' figures.

#include <VqNetworking/Framework/ICompressor.h>
#include <VqNetworking/Framework/INetworkInterface.h>

#include <VqCore/Name/Name.h>
#include <VqCore/Name/NameHash.h>
#include <VqCore/RTTI/RTTI.h>

#include <memory>
#include <unordered_map>

namespace VqNetworking
{
    class IConnectionListener;

    using NetworkInterfaces = std::unordered_map<VQ::Name, std::unique_ptr<INetworkInterface>, VQ::NameHash>;

    class INetworking
    {
    public:
        VQ_RTTI(INetworking, "{6E47367B-3AA5-4CB8-A691-4910168F287A}");

        virtual ~INetworking() = default;

        //! The new interface, owned by the registry, or null for an unknown protocol.
        virtual INetworkInterface* CreateNetworkInterface(
            const VQ::Name& name, ProtocolType protocolType, TrustZone trustZone, IConnectionListener& listener) = 0;
        virtual INetworkInterface* FindNetworkInterface(const VQ::Name& name) = 0;
        virtual bool RemoveNetworkInterface(const VQ::Name& name) = 0;
        //! Takes ownership of the factory.
        virtual void RegisterCompressorFactory(ICompressorFactory* factory) = 0;
        //! Empty when no factory is registered under the name (matched regardless of ASCII case).
        virtual std::unique_ptr<ICompressor> CreateCompressor(VQStd::string_view name) = 0;
        virtual bool RemoveCompressorFactory(VQStd::string_view name) = 0;
        virtual const NetworkInterfaces& GetInterfaceRegistry() const = 0;
        virtual VQ::u32 CountTcpListenSockets() const = 0;
        virtual VQ::TimeMs TcpListenUpdateTimeMs() const = 0;
        virtual VQ::u32 CountUdpReaderSockets() const = 0;
        virtual VQ::TimeMs UdpReaderUpdateTimeMs() const = 0;
        //! Does exactly what one system tick does.
        virtual void UpdateInterfaces() = 0;
    };
} // namespace VqNetworking
