#pragma once
// Installs another platform implementation in devices of one type that already
// exist. One bus per device type, addressed by device id in device-id order, so
// a broadcast reaches every device of that type. A null factory, or one that
// makes nothing, leaves the current implementation in place.

#include <VqFramework/Input/Devices/InputDeviceId.h>
#include <VqFramework/Input/Utils/AddressClaimants.h>

#include <VqCore/EBus/EBus.h>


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
            // Devices of one type may share an id, and the address holds one handler: the first keeps it.
            if (Claimants::Claim(*this, m_inputDeviceId))
            {
                this->BusConnect(m_inputDeviceId);
            }
        }
        ~InputDeviceImplementationRequestHandler() override
        {
            const bool held = this->BusIsConnected();
            this->BusDisconnect();
            if (InputDeviceImplementationRequestHandler* next = Claimants::Leave(*this, m_inputDeviceId, held))
            {
                next->BusConnect(m_inputDeviceId);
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
        using Claimants = Internal::AddressClaimants<InputDeviceImplementationRequestHandler, InputDeviceId>;

        InputDeviceType& m_inputDevice;
        InputDeviceId m_inputDeviceId;
    };
} // namespace VqFramework
