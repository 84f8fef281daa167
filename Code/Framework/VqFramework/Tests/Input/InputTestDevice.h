#pragma once
// A device whose channels the test creates and drives itself (one with a
// single key, for tests that destroy the two together), a keyboard whose
// platform half queues what the test hands it, a listener that records every
// channel event it is given, and one that destroys the device it holds at the
// first event it hears, for the input tests.

#include <VqFramework/Input/Buses/InputChannelRequestBus.h>
#include <VqFramework/Input/Channels/InputChannel.h>
#include <VqFramework/Input/Channels/InputChannelDigital.h>
#include <VqFramework/Input/Devices/InputDevice.h>
#include <VqFramework/Input/Devices/Keyboard/InputDeviceKeyboard.h>
#include <VqFramework/Input/Events/InputChannelEventListener.h>
#include <VqFramework/Input/Events/InputTextEventListener.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace VqInputTest
{
    //! A platform half whose "platform" is the test: it queues what the test hands it.
    class ScriptedKeyboard : public VqFramework::InputDeviceKeyboard::Implementation
    {
    public:
        using Implementation::Implementation;
        using Implementation::ProcessRawEventQueues;
        using Implementation::QueueRawKeyEvent;
        using Implementation::QueueRawTextEvent;
        using Implementation::ResetInputChannelStates;

        bool IsConnected() const override { return true; }
        bool HasTextEntryStarted() const override { return m_textEntry; }
        void TextEntryStart(const VqFramework::InputTextEntryRequests::VirtualKeyboardOptions&) override { m_textEntry = true; }
        void TextEntryStop() override { m_textEntry = false; }
        void TickInputDevice() override { ProcessRawEventQueues(); }
        void GetPhysicalKeyOrButtonText(const VqFramework::InputChannelId& id, VQStd::string& text) const override
        {
            if (id == VqFramework::InputDeviceKeyboard::Key::AlphanumericQ)
            {
                text = "Q";
            }
        }
        VQ::u32 GetAssignedLocalUserId() const override { return 3; }

        bool m_textEntry = false;
    };

    struct ScriptedFactory : VqFramework::InputDeviceKeyboard::ImplementationFactory
    {
        VQStd::unique_ptr<VqFramework::InputDeviceKeyboard::Implementation> Create(VqFramework::InputDeviceKeyboard& device) override
        {
            return m_makeNone ? nullptr : VQStd::make_unique<ScriptedKeyboard>(device);
        }
        bool m_makeNone = false;
    };

    class TestDevice : public VqFramework::InputDevice
    {
    public:
        explicit TestDevice(const VqFramework::InputDeviceId& id, VQ::u32 localUserId = ~0u)
            : InputDevice(id)
            , m_localUserId(localUserId)
        {
        }
        ~TestDevice() override { m_channels.clear(); }

        template<class Channel, class... Args>
        Channel& Add(const char* name, Args&&... args)
        {
            auto channel = std::make_unique<Channel>(VqFramework::InputChannelId(name), *this, std::forward<Args>(args)...);
            Channel& result = *channel;
            m_channelsById[result.GetInputChannelId()] = &result;
            m_channels.push_back(std::move(channel));
            return result;
        }

        const InputChannelByIdMap& GetInputChannelsById() const override { return m_channelsById; }
        bool IsSupported() const override { return true; }
        bool IsConnected() const override { return true; }
        void TickInputDevice() override { ++m_ticks; m_tickLog.push_back(this); }
        VQ::u32 GetAssignedLocalUserId() const override { return m_localUserId == ~0u ? InputDevice::GetAssignedLocalUserId() : m_localUserId; }

        int m_ticks = 0;
        static inline std::vector<const TestDevice*> m_tickLog;

    private:
        VQ::u32 m_localUserId;
        InputChannelByIdMap m_channelsById;
        std::vector<std::unique_ptr<VqFramework::InputChannel>> m_channels;
    };

    //! A device of its own with one digital key, made and destroyed as one.
    struct DeviceWithOneKey
    {
        DeviceWithOneKey()
            : m_device(VqFramework::InputDeviceId("matrix_device"))
            , m_key(m_device.Add<VqFramework::InputChannelDigital>("matrix_key"))
        {
        }
        TestDevice m_device;
        VqFramework::InputChannelDigital& m_key;
    };

    //! Hears the connection and channel events of a DeviceWithOneKey; checks by address, without reading it, that
    //! what it is handed still exists, then reads it as a listener does and runs its callback.
    class LiveCheckingListener
        : public VqFramework::InputDeviceNotificationBus::Handler
        , public VqFramework::InputChannelNotificationBus::Handler
    {
    public:
        explicit LiveCheckingListener(std::function<void()> callback)
            : m_callback(std::move(callback))
        {
            VqFramework::InputDeviceNotificationBus::Handler::BusConnect();
            VqFramework::InputChannelNotificationBus::Handler::BusConnect();
        }
        ~LiveCheckingListener() override
        {
            VqFramework::InputDeviceNotificationBus::Handler::BusDisconnect();
            VqFramework::InputChannelNotificationBus::Handler::BusDisconnect();
        }
        void OnInputDeviceConnectedEvent(const VqFramework::InputDevice& device) override
        {
            const bool live = VqFramework::InputDeviceRequests::FindInputDevice(VqFramework::InputDeviceId("matrix_device")) == &device;
            EXPECT_TRUE(live) << "a listener was handed a device that is gone";
            if (live && *device.GetInputDeviceId().GetName() != '\0')
            {
                Call();
            }
        }
        void OnInputChannelEvent(const VqFramework::InputChannel& channel, bool&) override
        {
            const bool live = VqFramework::InputChannelRequests::FindInputChannel(VqFramework::InputChannelId("matrix_key"), 0) == &channel;
            EXPECT_TRUE(live) << "a listener was handed a channel that is gone";
            // The Ended event of a channel going with its device is heard but calls nobody: the matrix counts
            // the calls of the broadcast under test.
            if (live && !channel.IsStateEnded())
            {
                Call();
            }
        }

    private:
        void Call()
        {
            // A copy: the callback may disconnect this listener.
            const std::function<void()> callback = m_callback;
            callback();
        }
        std::function<void()> m_callback;
    };

    struct RecordedEvent
    {
        std::string m_channel;
        VqFramework::InputChannel::State m_state;
        float m_value;
        float m_delta;
    };

    //! Records what reaches it; consumes when told to.
    class Recorder : public VqFramework::InputChannelEventListener
    {
    public:
        explicit Recorder(VQ::s32 priority = 0, bool consume = false)
            : InputChannelEventListener(priority, true)
            , m_consume(consume)
        {
        }

        bool OnInputChannelEventFiltered(const VqFramework::InputChannel& channel) override
        {
            m_events.push_back({ channel.GetInputChannelId().GetName(), channel.GetState(), channel.GetValue(), channel.GetDelta() });
            return m_consume;
        }

        std::vector<VqFramework::InputChannel::State> States() const
        {
            std::vector<VqFramework::InputChannel::State> states;
            for (const RecordedEvent& event : m_events)
            {
                states.push_back(event.m_state);
            }
            return states;
        }

        bool m_consume;
        std::vector<RecordedEvent> m_events;
    };
    //! On every channel event, checks that each channel the device lists is the live one on the channel bus
    //! (a channel leaves its bus as it is destroyed): a listener may walk the device's channels at any event,
    //! also at the Ended events its held channels send while the device is destroyed.
    class ListedChannelsWatcher : public VqFramework::InputChannelEventListener
    {
    public:
        explicit ListedChannelsWatcher(const VqFramework::InputDeviceId& deviceId)
            : InputChannelEventListener(0, true)
            , m_deviceId(deviceId)
        {
        }

        bool OnInputChannelEventFiltered(const VqFramework::InputChannel&) override
        {
            ++m_events;
            if (const VqFramework::InputDevice* device = VqFramework::InputDeviceRequests::FindInputDevice(m_deviceId))
            {
                for (const auto& [id, channel] : device->GetInputChannelsById())
                {
                    if (VqFramework::InputChannelRequests::FindInputChannel(id, m_deviceId.GetIndex()) != channel)
                    {
                        m_staleNames.emplace_back(id.GetName());
                    }
                }
            }
            return false;
        }

        VqFramework::InputDeviceId m_deviceId;
        int m_events = 0;
        std::vector<std::string> m_staleNames;
    };
    //! Holds a device and lets it go at the first channel or text event it hears; records every event as
    //! "<channel> held", "<channel> ended" or "text <text>".
    template<class Device>
    struct DestroyingListener
        : VqFramework::InputChannelNotificationBus::Handler
        , VqFramework::InputTextNotificationBus::Handler
    {
        DestroyingListener()
        {
            VqFramework::InputChannelNotificationBus::Handler::BusConnect();
            VqFramework::InputTextNotificationBus::Handler::BusConnect();
        }
        ~DestroyingListener() override
        {
            VqFramework::InputChannelNotificationBus::Handler::BusDisconnect();
            VqFramework::InputTextNotificationBus::Handler::BusDisconnect();
        }
        void OnInputChannelEvent(const VqFramework::InputChannel& channel, bool&) override
        {
            Hear(std::string(channel.GetInputChannelId().GetName()) + (channel.IsStateEnded() ? " ended" : " held"));
        }
        void OnInputTextEvent(const VQStd::string& text, bool&) override { Hear(std::string("text ") + text.c_str()); }
        void Hear(std::string event)
        {
            m_events.push_back(std::move(event));
            m_device.reset();
        }
        //! Makes the device on a platform half of the factory, lets `feed` give that half what its tick delivers,
        //! and ticks the device once, at whose first event it goes.
        template<class Platform, class Factory>
        void Tick(Factory& factory, const VqFramework::InputDeviceId& id, const std::function<void(Platform&)>& feed)
        {
            m_device = std::make_unique<Device>(id, &factory);
            Device* const device = m_device.get();
            feed(*static_cast<Platform*>(device->GetImplementation()));
            device->TickInputDevice();
            EXPECT_EQ(m_device, nullptr) << "the device was not let go at an event of its tick";
        }
        //! What a listener that destroyed the device at its first event hears when that event was a channel's
        //! going active: the same channel ending as the device goes, and nothing else.
        std::vector<std::string> FirstChannelHeldThenEnded() const
        {
            if (m_events.empty())
            {
                return { "no event" };
            }
            const std::string channel = m_events.front().substr(0, m_events.front().rfind(' '));
            return { channel + " held", channel + " ended" };
        }

        std::unique_ptr<Device> m_device;
        std::vector<std::string> m_events;
    };
} // namespace VqInputTest
