#pragma once
// Installs another platform implementation in devices of one type that already
// exist. One bus per device type, addressed by device id in device-id order, so
// a broadcast reaches every device of that type. A null factory, or one that
// makes nothing, leaves the current implementation in place.

#include <VqFramework/Input/Devices/InputDeviceId.h>

#include <VqCore/EBus/EBus.h>

#include <algorithm>
#include <vector>

namespace VqFramework
{
    template<class InputDeviceType>
    class InputDeviceImplementationRequest : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::ByOrderedId;
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Single;
        using BusIdType = InputDeviceId;

        using Bus = VQ::EBus<InputDeviceImplementationRequest<InputDeviceType>>;
        using ImplementationFactory = typename InputDeviceType::ImplementationFactory;

        virtual ~InputDeviceImplementationRequest() = default;
        virtual void ReplaceImplementation(ImplementationFactory* implementationFactory) = 0;
    };

    //! Held by a device of type D, connected at its id for the device's life.
    template<class InputDeviceType>
    class InputDeviceImplementationRequestHandler : public InputDeviceImplementationRequest<InputDeviceType>::Bus::Handler
    {
    public:
        using ImplementationFactory = typename InputDeviceType::ImplementationFactory;

        explicit InputDeviceImplementationRequestHandler(InputDeviceType& inputDevice)
            : m_inputDevice(inputDevice)
            , m_inputDeviceId(inputDevice.GetInputDeviceId())
        {
            // Devices of one type may share an id (scripts build theirs at the id of the system's own), and the
            // address holds one handler: the first keeps it, later ones wait for it.
            std::vector<InputDeviceImplementationRequestHandler*>& claimants = Claimants();
            const bool addressFree = FindClaimant(m_inputDeviceId) == claimants.end();
            claimants.push_back(this);
            if (addressFree)
            {
                this->BusConnect(m_inputDeviceId);
            }
        }
        ~InputDeviceImplementationRequestHandler() override
        {
            const bool held = this->BusIsConnected();
            this->BusDisconnect();
            std::vector<InputDeviceImplementationRequestHandler*>& claimants = Claimants();
            claimants.erase(std::remove(claimants.begin(), claimants.end(), this), claimants.end());
            if (held)
            {
                // The device that has waited longest at the id answers there now.
                const auto next = FindClaimant(m_inputDeviceId);
                if (next != claimants.end())
                {
                    (*next)->BusConnect(m_inputDeviceId);
                }
            }
        }

        void ReplaceImplementation(ImplementationFactory* implementationFactory) override
        {
            if (!implementationFactory)
            {
                return;
            }
            if (auto implementation = implementationFactory->Create(m_inputDevice))
            {
                m_inputDevice.SetImplementation(std::move(implementation));
            }
        }

    private:
        static std::vector<InputDeviceImplementationRequestHandler*>& Claimants()
        {
            // Never destroyed: devices of static objects may leave after the end of main.
            static auto* const claimants = new std::vector<InputDeviceImplementationRequestHandler*>();
            return *claimants;
        }
        static typename std::vector<InputDeviceImplementationRequestHandler*>::iterator FindClaimant(const InputDeviceId& id)
        {
            std::vector<InputDeviceImplementationRequestHandler*>& claimants = Claimants();
            return std::find_if(claimants.begin(), claimants.end(),
                [&id](const InputDeviceImplementationRequestHandler* handler) { return handler->m_inputDeviceId == id; });
        }

        InputDeviceType& m_inputDevice;
        InputDeviceId m_inputDeviceId;
    };
} // namespace VqFramework
