#include <VqFramework/Input/Mappings/InputMappingAnd.h>

#include <VqFramework/Input/Contexts/InputContext.h>

#include <iterator>

namespace VqFramework
{
    InputMappingAnd::InputMappingAnd(const InputChannelId& inputChannelId, const InputContext& inputContext)
        : InputMapping(inputChannelId, inputContext)
    {
    }

    bool InputMappingAnd::RemoveSourceInput(const InputChannelId& inputSourceId)
    {
        if (!m_sources.Remove(*this, inputSourceId))
        {
            return false;
        }
        m_activeSourceDevicesById.erase(inputSourceId);
        return true;
    }

    void InputMappingAnd::ResetState()
    {
        m_activeSourceDevicesById.clear();
        m_value = 0.0f;
        m_delta = 0.0f;
        InputMapping::ResetState();
    }

    float InputMappingAnd::CalculateAverageValue() const
    {
        if (m_activeSourceDevicesById.empty())
        {
            return 0.0f;
        }
        float sum = 0.0f;
        for (const auto& [channelId, deviceId] : m_activeSourceDevicesById)
        {
            if (const InputChannel* channel = InputChannelRequests::FindInputChannel(channelId, deviceId.GetIndex()))
            {
                sum += channel->GetValue();
            }
        }
        return sum / static_cast<float>(m_activeSourceDevicesById.size());
    }

    bool InputMappingAnd::ForgetReleasedSources()
    {
        // A source may have been released while this mapping did not hear it (its context inactive, the release
        // taken by a listener above): its record would stand in for a key that is up, and shut other devices out.
        // Its device may also have gone meanwhile (a gamepad unplugged), and no key of it is held any more.
        bool forgot = false;
        for (auto entry = m_activeSourceDevicesById.begin(); entry != m_activeSourceDevicesById.end();)
        {
            const InputChannel* source = InputChannelRequests::FindInputChannel(entry->first, entry->second.GetIndex());
            const bool released = !source || !source->IsActive();
            forgot = forgot || released;
            entry = released ? m_activeSourceDevicesById.erase(entry) : std::next(entry);
        }
        return forgot;
    }

    void InputMappingAnd::OnTick()
    {
        // Held with a source gone up unheard, the output would stay held until some source sent again.
        if (IsActive() && ForgetReleasedSources())
        {
            m_delta = -m_value;
            m_value = 0.0f;
            // Its listener may let this mapping go. Ended, it falls to Idle at the next tick as after any end.
            UpdateState(false);
            return;
        }
        InputMapping::OnTick();
    }

    bool InputMappingAnd::OnSourceInputEvent(const InputChannel& inputChannel)
    {
        ForgetReleasedSources();
        const InputDeviceId& deviceId = inputChannel.GetInputDevice().GetInputDeviceId();
        for (const auto& entry : m_activeSourceDevicesById)
        {
            if (entry.second.GetNameCrc32() == deviceId.GetNameCrc32() && entry.second.GetIndex() != deviceId.GetIndex())
            {
                return false;
            }
        }
        if (inputChannel.IsActive())
        {
            m_activeSourceDevicesById.emplace(inputChannel.GetInputChannelId(), deviceId);
        }
        else
        {
            m_activeSourceDevicesById.erase(inputChannel.GetInputChannelId());
        }
        const bool allActive = m_activeSourceDevicesById.size() == m_sources.Size();
        const float value = allActive ? CalculateAverageValue() : 0.0f;
        m_delta = value - m_value;
        m_value = value;
        UpdateState(allActive);
        return true;
    }

    VQStd::shared_ptr<InputMapping> InputMappingAnd::Config::CreateInputMapping(const InputContext& inputContext) const
    {
        return CreateFromConfig<InputMappingAnd>("InputMappingAnd::Config", m_outputInputChannelName, m_sourceInputChannelNames, inputContext);
    }
} // namespace VqFramework
