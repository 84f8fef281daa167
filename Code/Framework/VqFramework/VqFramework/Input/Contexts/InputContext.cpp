#include <VqFramework/Input/Contexts/InputContext.h>

#include <VqCore/Debug/Report.h>

namespace VqFramework
{
    InputContext::InputContext(const char* name)
        : InputContext(name, InitData())
    {
    }

    InputContext::InputContext(const char* name, const InitData& initData)
        : InputDevice(InputDeviceId(name))
        , InputChannelEventListener(initData.filter, initData.priority, initData.autoActivate)
        , m_consumesProcessedInput(initData.consumesProcessedInput)
    {
    }

    VQStd::vector<VQStd::shared_ptr<InputMapping>> InputContext::HeldMappings() const
    {
        VQStd::vector<VQStd::shared_ptr<InputMapping>> mappings;
        mappings.reserve(m_inputMappingsById.size());
        for (const auto& entry : m_inputMappingsById)
        {
            mappings.push_back(entry.second);
        }
        return mappings;
    }

    InputContext::~InputContext()
    {
        // Each reset may send an Ended event whose listener removes mappings: walk a copy that
        // keeps every mapping alive until its reset is over.
        for (const VQStd::shared_ptr<InputMapping>& mapping : HeldMappings())
        {
            mapping->ResetState();
        }
        Deactivate();
        m_inputChannelsById.clear();
        m_inputMappingsById.clear();
    }

    bool InputContext::AddInputMapping(VQStd::shared_ptr<InputMapping> inputMapping)
    {
        if (!inputMapping)
        {
            VQ_Warning("InputContext", false, "Cannot add a null input mapping");
            return false;
        }
        const InputChannelId& id = inputMapping->GetInputChannelId();
        if (&inputMapping->GetInputDevice() != static_cast<const InputDevice*>(this))
        {
            VQ_Warning("InputContext", false, "Input context (%s) is not the parent of input mapping with id: %s, cannot add", GetInputDeviceId().GetName(),
                id.GetName());
            return false;
        }
        if (m_inputMappingsById.contains(id))
        {
            VQ_Warning("InputContext", false, "Input context (%s) already contains an input mapping with id: %s, cannot add", GetInputDeviceId().GetName(),
                id.GetName());
            return false;
        }
        m_inputChannelsById[id] = inputMapping.get();
        m_inputMappingsById[id] = std::move(inputMapping);
        return true;
    }

    bool InputContext::RemoveInputMapping(const InputChannelId& inputMappingId)
    {
        const auto mapping = m_inputMappingsById.find(inputMappingId);
        if (mapping == m_inputMappingsById.end())
        {
            VQ_Warning("InputContext", false, "Input context (%s) does not contain an input mapping with id: %s, cannot remove",
                GetInputDeviceId().GetName(), inputMappingId.GetName());
            return false;
        }
        VQ_Assert(m_inputChannelsById.contains(inputMappingId),
            "InputContext (%s) contains an InputMapping (%s) that was found in m_inputMappingsById but not m_inputChannelsById",
            GetInputDeviceId().GetName(), inputMappingId.GetName());
        m_inputChannelsById.erase(inputMappingId);
        m_inputMappingsById.erase(mapping);
        return true;
    }

    void InputContext::OnApplicationConstrained(Event)
    {
        for (const VQStd::shared_ptr<InputMapping>& mapping : HeldMappings())
        {
            mapping->ResetState();
        }
    }

    void InputContext::TickInputDevice()
    {
        // A mapping may end on its tick, and a listener of that end may remove mappings or destroy this context.
        const VQStd::weak_ptr<const bool> alive = m_alive;
        for (const VQStd::shared_ptr<InputMapping>& mapping : HeldMappings())
        {
            if (alive.expired())
            {
                return;
            }
            const auto held = m_inputMappingsById.find(mapping->GetInputChannelId());
            if (held != m_inputMappingsById.end() && held->second == mapping)
            {
                mapping->OnTick();
            }
        }
    }

    bool InputContext::OnInputChannelEventFiltered(const InputChannel& inputChannel)
    {
        // A listener of a mapping's event may destroy this context (a game disabling its entity on a
        // key): after each mapping's call only what lives on this stack may be used.
        const VQStd::weak_ptr<const bool> alive = m_alive;
        const bool consumes = m_consumesProcessedInput;
        for (auto& entry : m_inputMappingsById)
        {
            // A mapping that processes the event sends its own, whose listener may remove it
            // from the context: it stays alive for the call. The walk ends right after it.
            const VQStd::shared_ptr<InputMapping> mapping = entry.second;
            if (mapping->ProcessPotentialSourceInputEvent(inputChannel))
            {
                return consumes;
            }
            if (alive.expired())
            {
                return false;
            }
        }
        return false;
    }
} // namespace VqFramework
