#pragma once
// Which modifier keys are down: one record shared by all key channels of a
// keyboard, so that any keyboard event tells the Alt, Ctrl, Shift and Super keys.

#include <VqFramework/Input/Channels/InputChannel.h>

namespace VqFramework
{
    enum class ModifierKeyMask : VQ::u32
    {
        None = 0x00,
        AltL = 0x01,
        AltR = 0x02,
        CtrlL = 0x04,
        CtrlR = 0x08,
        ShiftL = 0x10,
        ShiftR = 0x20,
        SuperL = 0x40,
        SuperR = 0x80,
    };

    class ModifierKeyStates : public InputChannel::CustomData
    {
    public:
        VQ_RTTI(ModifierKeyStates, "{999937EC-6BFD-41F4-A0F2-7990018D3589}", InputChannel::CustomData)
        VQ_CLASS_ALLOCATOR(ModifierKeyStates, VQ::SystemAllocator)

        //! True when any bit of the mask is set.
        bool IsActive(ModifierKeyMask modifierKeyMask) const { return (m_activeModifierKeys & static_cast<VQ::u32>(modifierKeyMask)) != 0; }
        void SetActive(ModifierKeyMask modifierKeyMask, bool active)
        {
            const VQ::u32 bits = static_cast<VQ::u32>(modifierKeyMask);
            m_activeModifierKeys = active ? (m_activeModifierKeys | bits) : (m_activeModifierKeys & ~bits);
        }

        VQ::u32 m_activeModifierKeys = 0;
    };
} // namespace VqFramework
