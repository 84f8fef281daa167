/*
 * Carries what all mappings share, from configuration to running state. A configuration has its
 * mapping built, with CheckConfig and InputMappingSources guarding names and sources, and then
 * offers it to the context. After that, channel events enter through
 * ProcessPotentialSourceInputEvent, which leaves recognising a source and computing the new state
 * to the derived class, while OnTick retires ended mappings. The device type and channel name
 * helpers query the input devices to fill the editor's choices.
 */
#include <VqFramework/Input/Mappings/InputMapping.h>

#include <VqFramework/Input/Contexts/InputContext.h>

#include <VqCore/Debug/Report.h>

#include <algorithm>
#include <set>

namespace VqFramework
{
    InputMapping::InputMapping(const InputChannelId& inputChannelId, const InputContext& inputContext)
        : InputChannel(inputChannelId, inputContext)
    {
    }

    bool InputMapping::ProcessPotentialSourceInputEvent(const InputChannel& inputChannel)
    {
        // Processing broadcasts the mapping's own event, which may come back here.
        if (m_processingSourceEvent || !IsSourceInput(inputChannel))
        {
            return false;
        }
        m_processingSourceEvent = true;
        const bool processed = OnSourceInputEvent(inputChannel);
        m_processingSourceEvent = false;
        return processed;
    }

    void InputMapping::OnTick()
    {
        // The Ended state thus stays visible until a tick arrives. ResetState is virtual, so an
        // InputMappingAnd also clears its source records, value and delta here.
        if (IsStateEnded())
        {
            ResetState();
        }
    }

    bool InputMapping::CheckConfig(const char* window, const VQStd::string& outputName, std::size_t sourceCount)
    {
        // The name is tested first because the later checks look it up and print it.
        if (outputName.empty())
        {
            VQ_Error(window, false, "Cannot create input mapping with empty name.");
            return false;
        }
        if (InputChannelRequests::FindInputChannel(InputChannelId(outputName.c_str()), 0))
        {
            VQ_Error(window, false, "Cannot create input mapping '%s' with non-unique name.", outputName.c_str());
            return false;
        }
        // Counts configured entries, not distinct sources: two entries with the same channel name
        // count as 2 here, though InputMappingSources then keeps 1 and warns about the other.
        if (sourceCount == 0)
        {
            VQ_Error(window, false, "Cannot create input mapping '%s' with no source inputs.", outputName.c_str());
            return false;
        }
        return true;
    }

    bool InputMappingSources::Add(const InputChannel& mapping, const InputChannelId& inputSourceId)
    {
        // A duplicate leaves the set as it was, so Size() counts distinct sources, the number
        // InputMappingAnd compares its held sources with.
        if (!m_sourceInputChannelIds.insert(inputSourceId).second)
        {
            VQ_Warning(m_window, false, "Input mapping (%s) already contains an input source with id: %s, cannot add",
                mapping.GetInputChannelId().GetName(), inputSourceId.GetName());
            return false;
        }
        return true;
    }

    bool InputMappingSources::Remove(const InputChannel& mapping, const InputChannelId& inputSourceId)
    {
        // The false result also tells InputMappingAnd to leave its record of held sources alone.
        if (m_sourceInputChannelIds.erase(inputSourceId) == 0)
        {
            VQ_Warning(m_window, false, "Input mapping (%s) does not contain an input source with id: %s, cannot remove",
                mapping.GetInputChannelId().GetName(), inputSourceId.GetName());
            return false;
        }
        return true;
    }

    VQStd::shared_ptr<InputMapping> InputMapping::ConfigBase::CreateInputMappingAndAddToContext(InputContext& inputContext) const
    {
        VQStd::shared_ptr<InputMapping> mapping = CreateInputMapping(inputContext);
        if (mapping)
        {
            inputContext.AddInputMapping(mapping);
        }
        return mapping;
    }

    VQStd::string InputMapping::ConfigBase::GetNameLabelOverride() const
    {
        return m_outputInputChannelName.empty() ? VQStd::string("<Input Mapping>") : m_outputInputChannelName;
    }

    InputMapping::InputChannelNameFilteredByDeviceType::InputChannelNameFilteredByDeviceType()
    {
        // Virtual calls made in this constructor reach this class's versions, not a derived
        // class's overrides. With no device connected, both names stay empty and the label reads
        // "<Select>".
        const VQStd::vector<VQStd::string> deviceTypes = GetValidInputDeviceTypes();
        if (!deviceTypes.empty())
        {
            m_inputDeviceType = deviceTypes.front();
            OnInputDeviceTypeSelected();
        }
    }

    VQ::Crc32 InputMapping::InputChannelNameFilteredByDeviceType::OnInputDeviceTypeSelected()
    {
        const VQStd::vector<VQStd::string> channelNames = GetValidInputChannelNamesBySelectedDevice();
        // An empty list, as when no device answers for the selected type, leaves the channel name
        // unchanged.
        if (!channelNames.empty())
        {
            m_inputChannelName = channelNames.front();
        }
        return VQ::Crc32(std::string_view("RefreshAttributesAndValues"));
    }

    VQStd::string InputMapping::InputChannelNameFilteredByDeviceType::GetNameLabelOverride() const
    {
        return m_inputChannelName.empty() ? VQStd::string("<Select>") : m_inputChannelName;
    }

    VQStd::vector<VQStd::string> InputMapping::InputChannelNameFilteredByDeviceType::GetValidInputDeviceTypes() const
    {
        InputDeviceRequests::InputDeviceByIdMap devicesById;
        InputDeviceRequestBus::Broadcast(&InputDeviceRequests::GetInputDevicesById, devicesById);
        // The set sorts and merges names, so gamepads of index 0 and 1 yield a single "gamepad"
        // entry.
        std::set<VQStd::string> names;
        for (const auto& [id, device] : devicesById)
        {
            // Input contexts are listed among the devices too, and are told apart by their type.
            if (device && !const_cast<InputDevice*>(device)->RTTI_IsTypeOf(InputContext::RTTI_Type()))
            {
                names.insert(id.GetName());
            }
        }
        return VQStd::vector<VQStd::string>(names.begin(), names.end());
    }

    VQStd::vector<VQStd::string> InputMapping::InputChannelNameFilteredByDeviceType::GetValidInputChannelNamesBySelectedDevice() const
    {
        InputDeviceRequests::InputChannelIdSet channelIds;
        // Without a device at that id nothing fills the set, and the result is an empty list.
        InputDeviceRequestBus::Event(InputDeviceId(m_inputDeviceType.c_str()), &InputDeviceRequests::GetInputChannelIds, channelIds);
        VQStd::vector<VQStd::string> names;
        for (const InputChannelId& id : channelIds)
        {
            names.emplace_back(id.GetName());
        }
        // The order matters beyond display: OnInputDeviceTypeSelected takes the front entry as the
        // default channel.
        std::sort(names.begin(), names.end());
        return names;
    }
} // namespace VqFramework
