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
