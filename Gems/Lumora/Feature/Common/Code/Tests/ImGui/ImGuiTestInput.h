#pragma once
// An input device whose channels the ImGui tests put into any state, with a
// value and an optional position, and hand straight to the code under test.

#include <VqFramework/Input/Channels/InputChannel.h>
#include <VqFramework/Input/Devices/InputDevice.h>

#include <memory>

namespace ImGuiTest
{
    class Device final : public VqFramework::InputDevice
    {
    public:
        explicit Device(const char* name, bool supported = true)
            : InputDevice(VqFramework::InputDeviceId(name))
            , m_supported(supported)
        {
        }
        const InputChannelByIdMap& GetInputChannelsById() const override { return m_channels; }
        bool IsSupported() const override { return m_supported; }
        bool IsConnected() const override { return true; }
        void TickInputDevice() override {}

    private:
        InputChannelByIdMap m_channels;
        bool m_supported;
    };

    using State = VqFramework::InputChannel::State;

    class Channel final : public VqFramework::InputChannel
    {
    public:
        Channel(const char* name, const VqFramework::InputDevice& device)
            : InputChannel(VqFramework::InputChannelId(name), device)
        {
        }

        //! Walks the channel's state machine to the state (Began, Updated or Ended).
        void Set(State state, float value = 1.0f)
        {
            m_value = value;
            ResetState();
            if (state == State::Idle)
            {
                return;
            }
            UpdateState(true);
            if (state == State::Updated)
            {
                UpdateState(true);
            }
            else if (state == State::Ended)
            {
                UpdateState(false);
            }
        }
        void SetPosition(float x, float y)
        {
            m_position = std::make_unique<PositionData2D>();
            m_position->m_normalizedPosition = VQ::Vector2(x, y);
        }

        float GetValue() const override { return m_value; }
        const CustomData* GetCustomData() const override { return m_position.get(); }

    private:
        float m_value = 0.0f;
        std::unique_ptr<PositionData2D> m_position;
    };
} // namespace ImGuiTest
