#pragma once
// One scope of a frame graph, as the transient attachment pools see it: its
// position in the frame's scope order, its id, the queue class it runs on and
// the device it runs on. The frame graph fills these.

#include <Lumora/RHI.Reflect/AttachmentEnums.h>

#include <VqCore/Name/Name.h>

#include <cstdint>

namespace VQ::RHI
{
    class Scope
    {
    public:
        virtual ~Scope() = default;

        uint32_t GetIndex() const { return m_index; }
        const VQ::Name& GetId() const { return m_id; }
        HardwareQueueClass GetHardwareQueueClass() const { return m_hardwareQueueClass; }
        int GetDeviceIndex() const { return m_deviceIndex; }

    protected:
        Scope() = default;

        uint32_t m_index = 0;
        VQ::Name m_id;
        HardwareQueueClass m_hardwareQueueClass = HardwareQueueClass::Graphics;
        int m_deviceIndex = 0;
    };
} // namespace VQ::RHI
