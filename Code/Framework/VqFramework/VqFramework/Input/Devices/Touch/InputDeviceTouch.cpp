#include <VqFramework/Input/Devices/Touch/InputDeviceTouch.h>

#include <VqFramework/Input/Utils/DeviceChannels.h>
#include <VqFramework/Input/Utils/ProcessRawInputEventQueues.h>
#include <VqFramework/Input/Utils/ReflectDeviceConstants.h>

namespace VqFramework
{
    InputDeviceTouch::InputDeviceTouch(const InputDeviceId& inputDeviceId, ImplementationFactory* implementationFactory)
        : InputDevice(inputDeviceId)
        , m_implementationRequestHandler(*this)
    {
        Internal::CreateChannels(*this, Touch::All, m_touchChannelsById, m_allChannelsById);
        if (implementationFactory)
        {
            m_implementation = implementationFactory->Create(*this);
        }
    }

    InputDeviceTouch::~InputDeviceTouch()
    {
        // Destroyed by a listener of its own tick: that tick stops where it is.
        Internal::MarkDeviceGone(m_tickingImplementation);
        m_implementation.reset();
        // Unlisted first: a held channel sends its Ended event as it is destroyed, and a listener may walk
        // the device's channels then.
        m_allChannelsById.clear();
        Internal::DeleteChannels(m_touchChannelsById);
    }

    void InputDeviceTouch::TickInputDevice()
    {
        Internal::TickImplementation(m_implementation, m_replacementImplementation, m_tickingImplementation);
    }

    VQ::u32 InputDeviceTouch::GetAssignedLocalUserId() const
    {
        return m_implementation ? m_implementation->GetAssignedLocalUserId() : InputDevice::GetAssignedLocalUserId();
    }

    void InputDeviceTouch::Implementation::QueueRawTouchEvent(const RawTouchEvent& rawTouchEvent)
    {
        if (rawTouchEvent.m_index >= Touch::All.size())
        {
            VQ_Warning("InputDeviceTouch", false, "Raw touch has index: %d that is >= max: %zd", static_cast<int>(rawTouchEvent.m_index), Touch::All.size());
            return;
        }
        VQStd::vector<RawTouchEvent>& queue = m_rawTouchEventQueuesById[Touch::All[rawTouchEvent.m_index]];
        if (!queue.empty() && queue.back().m_state == rawTouchEvent.m_state)
        {
            queue.back() = rawTouchEvent;
        }
        else
        {
            queue.push_back(rawTouchEvent);
        }
    }

    void InputDeviceTouch::Implementation::ProcessRawEventQueues()
    {
        ProcessRawInputEventQueues(m_rawTouchEventQueuesById, m_inputDevice.m_touchChannelsById);
    }

    void InputDeviceTouch::Reflect(VQ::ReflectContext* context)
    {
        Internal::ReflectDeviceConstants<InputDeviceTouch, Id, Touch::All>(context, "InputDeviceTouch");
    }
} // namespace VqFramework
