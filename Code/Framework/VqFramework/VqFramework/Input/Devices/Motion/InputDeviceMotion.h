#pragma once
// The motion sensors of a handheld device: acceleration, rotation rate,
// magnetic field and the fused orientation, one channel per reading. Sensors
// start switched off and are switched on one channel at a time through the
// motion-sensor requests; while the application is suspended all are off, and
// on resumption the enabled set applies again. Readings reach their channels
// when the platform reports them (no queue). No platform half is part of this
// program.

#include <VqFramework/Input/Buses/InputDeviceImplementationRequest.h>
#include <VqFramework/Input/Channels/InputChannelAxis.h>
#include <VqFramework/Input/Channels/InputChannelQuaternion.h>
#include <VqFramework/Input/Devices/InputDevice.h>
#include <VqFramework/Input/Utils/ImplementationTick.h>

#include <VqCore/Interface/Interface.h>

#include <array>

namespace VqFramework
{
    class InputMotionSensorRequests : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::ById;
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Single;
        using BusIdType = InputDeviceId;

        virtual ~InputMotionSensorRequests() = default;
        virtual bool GetInputChannelEnabled(const InputChannelId& channelId) = 0;
        virtual void SetInputChannelEnabled(const InputChannelId& channelId, bool enabled) = 0;
    };
    using InputMotionSensorRequestBus = VQ::EBus<InputMotionSensorRequests>;

    class InputDeviceMotion
        : public InputDevice
        , public InputMotionSensorRequestBus::Handler
    {
    public:
        static constexpr InputDeviceId Id{ "motion" };
        static bool IsMotionDevice(const InputDeviceId& inputDeviceId) { return inputDeviceId.GetNameCrc32() == Id.GetNameCrc32(); }

        struct Acceleration
        {
            static constexpr InputChannelId Gravity{ "motion_acceleration_gravity" };
            static constexpr InputChannelId Raw{ "motion_acceleration_raw" };
            //! Without gravity.
            static constexpr InputChannelId User{ "motion_acceleration_user" };
            static constexpr std::array<InputChannelId, 3> All{ { Gravity, Raw, User } };
        };
        struct RotationRate
        {
            static constexpr InputChannelId Raw{ "motion_rotation_rate_raw" };
            static constexpr InputChannelId Unbiased{ "motion_rotation_rate_unbiased" };
            static constexpr std::array<InputChannelId, 2> All{ { Raw, Unbiased } };
        };
        struct MagneticField
        {
            static constexpr InputChannelId North{ "motion_magnetic_field_north" };
            static constexpr InputChannelId Raw{ "motion_magnetic_field_raw" };
            static constexpr InputChannelId Unbiased{ "motion_magnetic_field_unbiased" };
            static constexpr std::array<InputChannelId, 3> All{ { North, Raw, Unbiased } };
        };
        struct Orientation
        {
            static constexpr InputChannelId Current{ "motion_orientation_current" };
            static constexpr std::array<InputChannelId, 1> All{ { Current } };
        };

        using InputChannelIdSet = VQStd::unordered_set<InputChannelId>;

        class Implementation
        {
        public:
            explicit Implementation(InputDeviceMotion& inputDevice)
                : m_inputDevice(inputDevice)
            {
            }
            Implementation(const Implementation&) = delete;
            Implementation& operator=(const Implementation&) = delete;
            virtual ~Implementation() = default;

            virtual bool IsConnected() const = 0;
            virtual void TickInputDevice() = 0;
            //! Switches on exactly the sensors these channels need, and off all others.
            virtual void ApplyEnabledInputChannels(const InputChannelIdSet& enabledChannelIds) = 0;

        protected:
            //! A reading of a channel that is not enabled, or not of the operation's group, is dropped.
            void ProcessAccelerationData(const InputChannelId& channelId, const VQ::Vector3& data);
            void ProcessRotationRateData(const InputChannelId& channelId, const VQ::Vector3& data);
            void ProcessMagneticFieldData(const InputChannelId& channelId, const VQ::Vector3& data);
            void ProcessOrientationData(const InputChannelId& channelId, const VQ::Quaternion& data);
            void ResetInputChannelStates() { m_inputDevice.ResetInputChannelStates(); }

            InputDeviceMotion& m_inputDevice;
        };

        class ImplementationFactory
        {
        public:
            VQ_RTTI(ImplementationFactory, "{97354B61-7599-4D06-9888-823D5B082191}")
            virtual ~ImplementationFactory() = default;
            virtual VQStd::unique_ptr<Implementation> Create(InputDeviceMotion& inputDevice) = 0;
        };

        VQ_RTTI(InputDeviceMotion, "{AB8AC810-1B66-4BDA-B1D1-67DD70043650}", InputDevice)
        VQ_CLASS_ALLOCATOR(InputDeviceMotion, VQ::SystemAllocator)

        explicit InputDeviceMotion(
            const InputDeviceId& inputDeviceId = Id, ImplementationFactory* implementationFactory = VQ::Interface<ImplementationFactory>::Get());
        ~InputDeviceMotion() override;

        const InputChannelByIdMap& GetInputChannelsById() const override { return m_allChannelsById; }
        bool IsSupported() const override { return m_implementation != nullptr; }
        bool IsConnected() const override { return m_implementation && m_implementation->IsConnected(); }
        void TickInputDevice() override;

        bool GetInputChannelEnabled(const InputChannelId& channelId) override;
        //! The platform hears only real changes, always with the whole set.
        void SetInputChannelEnabled(const InputChannelId& channelId, bool enabled) override;

        void OnApplicationSuspended(Event lastEvent) override;
        void OnApplicationResumed(Event lastEvent) override;

        //! During the implementation's own tick the replacement waits until that tick is over. A new
        //! implementation switches on the sensors of the enabled channels, unless the application is suspended.
        void SetImplementation(VQStd::unique_ptr<Implementation> implementation);
        Implementation* GetImplementation() const { return m_implementation.get(); }

        static void Reflect(VQ::ReflectContext* context);

    private:
        using Axis3DChannelByIdMap = VQStd::unordered_map<InputChannelId, InputChannelAxis3D*>;

        InputChannelByIdMap m_allChannelsById;
        Axis3DChannelByIdMap m_accelerationChannelsById;
        Axis3DChannelByIdMap m_rotationRateChannelsById;
        Axis3DChannelByIdMap m_magneticFieldChannelsById;
        VQStd::unordered_map<InputChannelId, InputChannelQuaternion*> m_orientationChannelsById;
        InputChannelIdSet m_enabledInputChannelIds;
        VQStd::unique_ptr<Implementation> m_implementation;
        VQStd::unique_ptr<Implementation> m_replacementImplementation;
        bool m_tickingImplementation = false;
        //! Between OnApplicationSuspended and OnApplicationResumed every sensor stays off.
        bool m_suspended = false;

        //! Tells the implementation which sensors to run: none while suspended.
        void ApplyEnabledChannels();
        //! Hands the set to the implementation, which lives until it has walked it.
        void ApplyToImplementation(const InputChannelIdSet& channels);
        InputDeviceImplementationRequestHandler<InputDeviceMotion> m_implementationRequestHandler;
    };
} // namespace VqFramework
