#include <VqFramework/Input/Mappings/InputMappingOr.h>

#include <VqFramework/Input/Contexts/InputContext.h>

namespace VqFramework
{
    InputMappingOr::InputMappingOr(const InputChannelId& inputChannelId, const InputContext& inputContext)
        : InputMapping(inputChannelId, inputContext)
    {
    }

    void InputMappingOr::ResetState()
    {
        m_latestSourceSnapshot = BlankSnapshot();
        InputMapping::ResetState();
    }

    void InputMappingOr::OnTick()
    {
        // The release of the latest source may have gone unheard (its context inactive, the release taken by a
        // listener above): the output would stay held, every source up, until one of them sends again.
        if (IsActive())
        {
            const InputChannel* source =
                InputChannelRequests::FindInputChannel(m_latestSourceSnapshot.m_channelId, m_latestSourceSnapshot.m_deviceId.GetIndex());
            // A source whose device has gone meanwhile (a gamepad unplugged) is held no more either.
            if (!source || !source->IsActive())
            {
                m_latestSourceSnapshot = !source || source->IsStateIdle() ? BlankSnapshot() : Snapshot(*source);
                // Its listener may let this mapping go. Ended, it falls to Idle at the next tick as after any end.
                UpdateState(false);
                return;
            }
        }
        InputMapping::OnTick();
    }

    bool InputMappingOr::OnSourceInputEvent(const InputChannel& inputChannel)
    {
        m_latestSourceSnapshot = inputChannel.IsStateIdle() ? BlankSnapshot() : Snapshot(inputChannel);
        UpdateState(inputChannel.IsActive());
        return true;
    }

    VQStd::shared_ptr<InputMapping> InputMappingOr::Config::CreateInputMapping(const InputContext& inputContext) const
    {
        return CreateFromConfig<InputMappingOr>("InputMappingOr::Config", m_outputInputChannelName, m_sourceInputChannelNames, inputContext);
    }
} // namespace VqFramework
