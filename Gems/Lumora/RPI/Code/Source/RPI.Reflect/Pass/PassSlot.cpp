/*
 * Translates slot types into text and into attachment access, and registers the slot record. The
 * access conversion is a plain numeric cast, which depends on the two enums sharing their values.
 * The member GetAttachmentAccess passes the slot's own type to the free function.
 */
#include <Lumora/RPI.Reflect/Pass/PassSlot.h>

#include <VqCore/Serialization/SerializeContext.h>

namespace VQ::RPI
{
    // Returns string literals, so the result is never null and needs no release. The default case
    // takes Uninitialized as well as any value outside the enum.
    const char* ToString(PassSlotType slotType)
    {
        switch (slotType)
        {
        case PassSlotType::Input:
            return "Input";
        case PassSlotType::Output:
            return "Output";
        case PassSlotType::InputOutput:
            return "InputOutput";
        default:
            return "Uninitialized";
        }
    }

    VQ::RHI::ScopeAttachmentAccess GetAttachmentAccess(PassSlotType slotType)
    {
        // These checks break the build if either enum is renumbered. Without them the cast below
        // would quietly turn, say, an input into a write.
        static_assert(static_cast<uint32_t>(PassSlotType::Input) == static_cast<uint32_t>(VQ::RHI::ScopeAttachmentAccess::Read));
        static_assert(static_cast<uint32_t>(PassSlotType::Output) == static_cast<uint32_t>(VQ::RHI::ScopeAttachmentAccess::Write));
        static_assert(static_cast<uint32_t>(PassSlotType::InputOutput) == static_cast<uint32_t>(VQ::RHI::ScopeAttachmentAccess::ReadWrite));
        // Uninitialized has no check above and passes through with its number unchanged, so
        // callers should have set the slot type first.
        return static_cast<VQ::RHI::ScopeAttachmentAccess>(static_cast<uint32_t>(slotType));
    }

    // The qualification is needed: inside the class the plain name finds this member, which takes
    // no argument and hides the free function.
    VQ::RHI::ScopeAttachmentAccess PassSlot::GetAttachmentAccess() const { return VQ::RPI::GetAttachmentAccess(m_slotType); }

    void PassSlot::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // The enum is registered ahead of the class whose SlotType field uses it. The names
            // match those that ToString returns.
            serializeContext->Enum<PassSlotType>()
                ->Value("Input", PassSlotType::Input)
                ->Value("Output", PassSlotType::Output)
                ->Value("InputOutput", PassSlotType::InputOutput)
                ->Value("Uninitialized", PassSlotType::Uninitialized);

            serializeContext->Class<PassSlot>()
                ->Version(3)
                ->Field("Name", &PassSlot::m_name)
                ->Field("ShaderInputName", &PassSlot::m_shaderInputName)
                ->Field("ShaderImageDimensionsConstant", &PassSlot::m_shaderImageDimensionsConstant)
                ->Field("ShaderInputArrayIndex", &PassSlot::m_shaderInputArrayIndex)
                ->Field("SlotType", &PassSlot::m_slotType)
                ->Field("ScopeAttachmentUsage", &PassSlot::m_scopeAttachmentUsage)
                ->Field("ScopeAttachmentStage", &PassSlot::m_scopeAttachmentStage)
                ->Field("ImageViewDesc", &PassSlot::m_imageViewDesc)
                ->Field("BufferViewDesc", &PassSlot::m_bufferViewDesc)
                ->Field("LoadStoreAction", &PassSlot::m_loadStoreAction)
                ->Field("FormatFallbacks", &PassSlot::m_formatFallbacks);
        }
    }
} // namespace VQ::RPI
