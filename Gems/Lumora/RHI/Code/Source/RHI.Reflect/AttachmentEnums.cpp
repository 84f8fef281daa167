/*
 * Turns the attachment and queue enums into text, adjusts an access to what a usage allows, and
 * registers the enums for serialization. The name tables are the shared state: a usage or queue
 * class is an index into its table, a stage is a set of bits whose positions are the indices. The
 * usage and stage tables feed both ToString and the reflection, so a changed string shows up in
 * both. The queue helpers rely on the numeric order of the classes, from the most capable at 0
 * upwards.
 */
#include <Lumora/RHI.Reflect/AttachmentEnums.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <iterator>

namespace VQ::RHI
{
    namespace
    {
        // Indexed by the enum's value, so the order matters: value 3 reads "Shader".
        constexpr const char* s_usageNames[] = { "Uninitialized", "RenderTarget", "DepthStencil", "Shader", "Copy", "Resolve",
            "Predication", "Indirect", "SubpassInput", "InputAssembly", "ShadingRate" };
        // Stops the build when a usage is added without a name. It compares counts, so the order
        // stays the editor's duty.
        static_assert(std::size(s_usageNames) == static_cast<std::size_t>(ScopeAttachmentUsage::Count));

        // Indexed by bit position: "ComputeShader" at index 2 names the bit 1u << 2. A new stage
        // needs its name at the index of its bit.
        constexpr const char* s_stageNames[] = { "VertexShader", "FragmentShader", "ComputeShader", "RayTracingShader",
            "EarlyFragmentTest", "LateFragmentTest", "ColorAttachmentOutput", "Copy", "Predication", "DrawIndirect", "VertexInput",
            "ShadingRate" };

        constexpr const char* s_queueClassNames[] = { "Graphics", "Compute", "Copy" };
        static_assert(std::size(s_queueClassNames) == static_cast<std::size_t>(HardwareQueueClass::Count));

        // Tests for the write bit and not for equality with Write, so an access that combines
        // writing with reading counts as well.
        bool HasWrite(ScopeAttachmentAccess access)
        {
            return CheckBitsAny(access, ScopeAttachmentAccess::Write);
        }

        constexpr const char* ScopeAttachmentWindow = "ScopeAttachment";
    } // namespace

    const char* ToString(ScopeAttachmentAccess access)
    {
        switch (access)
        {
        case ScopeAttachmentAccess::Read:
            return "Read";
        case ScopeAttachmentAccess::Write:
            return "Write";
        case ScopeAttachmentAccess::ReadWrite:
            return "ReadWrite";
        default:
            // The return after the assert gives callers a printable string even where execution
            // goes on past it.
            VQ_Assert(false, "Unkown ScopeAttachmentAccess: %d", static_cast<int>(access));
            return "Unknown";
        }
    }

    const char* ToString(ScopeAttachmentUsage usage)
    {
        // As an unsigned number, a negative value becomes a large one, so a single comparison
        // covers both ends of the table.
        const uint32_t value = static_cast<uint32_t>(usage);
        if (value >= std::size(s_usageNames))
        {
            VQ_Assert(false, "Unkown ScopeAttachmentUsage: %d", static_cast<int>(value));
            return "Unknown";
        }
        return s_usageNames[value];
    }

    // Depth-stencil, shader and copy usages take their name from the access as well: Copy with
    // Write reads "CopyDest", Copy with Read "CopySource". The other usages ignore the access, and
    // an out-of-range one gives "Unknown" without the assert of the overload above.
    const char* ToString(ScopeAttachmentUsage usage, ScopeAttachmentAccess access)
    {
        switch (usage)
        {
        case ScopeAttachmentUsage::DepthStencil:
            return HasWrite(access) ? "DepthStencilReadWrite" : "DepthStencilRead";
        case ScopeAttachmentUsage::Shader:
            return HasWrite(access) ? "ShaderReadWrite" : "ShaderRead";
        case ScopeAttachmentUsage::Copy:
            return HasWrite(access) ? "CopyDest" : "CopySource";
        default:
            {
                const uint32_t value = static_cast<uint32_t>(usage);
                return value < std::size(s_usageNames) ? s_usageNames[value] : "Unknown";
            }
        }
    }

    // Joins the names of the set bits, lowest bit first: bits 0 and 2 give
    // "VertexShader|ComputeShader". Bits beyond the table are passed over, so a value made up of
    // those alone gives an empty string.
    std::string ToString(ScopeAttachmentStage stage)
    {
        if (stage == ScopeAttachmentStage::Uninitialized)
        {
            return "Uninitialized";
        }
        std::string text;
        for (uint32_t bit = 0; bit < std::size(s_stageNames); ++bit)
        {
            if (static_cast<uint32_t>(stage) & (1u << bit))
            {
                text += s_stageNames[bit];
                text += '|';
            }
        }
        // Takes off the last separator. The check is needed because pop_back on an empty string is
        // undefined, and the string is empty when no named bit was set.
        if (!text.empty())
        {
            text.pop_back();
        }
        return text;
    }

    const char* ToString(AttachmentType type)
    {
        switch (type)
        {
        case AttachmentType::Image:
            return "Image";
        case AttachmentType::Buffer:
            return "Buffer";
        case AttachmentType::Resolve:
            return "Resolve";
        default:
            return "Uninitialized";
        }
    }

    const char* ToString(HardwareQueueClass queueClass)
    {
        return GetHardwareQueueClassName(queueClass);
    }

    // A value past the table, Count included, gives "Invalid" without an assert.
    const char* GetHardwareQueueClassName(HardwareQueueClass queueClass)
    {
        const uint32_t value = static_cast<uint32_t>(queueClass);
        return value < std::size(s_queueClassNames) ? s_queueClassNames[value] : "Invalid";
    }

    HardwareQueueClassMask GetHardwareQueueClassMask(HardwareQueueClass queueClass)
    {
        // A shift by 32 or more is undefined and in practice came round onto the bits of the real queue classes.
        const uint32_t value = static_cast<uint32_t>(queueClass);
        // Class 1, Compute, gives 0b010; a value of 32 or more gives an empty mask.
        return static_cast<HardwareQueueClassMask>(value < 32 ? 1u << value : 0u);
    }

    // Asks from the most capable class down, so the order of the checks is the ranking: Compute
    // and Copy together give Compute. Copy is also the answer for an empty mask.
    HardwareQueueClass GetMostCapableHardwareQueue(HardwareQueueClassMask mask)
    {
        if (CheckBitsAny(mask, HardwareQueueClassMask::Graphics))
        {
            return HardwareQueueClass::Graphics;
        }
        if (CheckBitsAny(mask, HardwareQueueClassMask::Compute))
        {
            return HardwareQueueClass::Compute;
        }
        return HardwareQueueClass::Copy;
    }

    // A lower value means more capable: Graphics (0) against Copy (2) is true. The comparison is
    // strict, so a class is not more capable than itself.
    bool IsHardwareQueueMoreCapable(HardwareQueueClass a, HardwareQueueClass b)
    {
        return static_cast<uint32_t>(a) < static_cast<uint32_t>(b);
    }

    // Maps the requested access to the one the usage works with. An access the usage rules out is
    // reported and replaced by Read, so the caller still gets a usable value.
    ScopeAttachmentAccess AdjustAccessBasedOnUsage(ScopeAttachmentAccess access, ScopeAttachmentUsage usage)
    {
        switch (usage)
        {
        case ScopeAttachmentUsage::RenderTarget:
        case ScopeAttachmentUsage::DepthStencil:
            // ReadWrite is narrowed to Write here, while a plain Read stays as it is.
            return access == ScopeAttachmentAccess::ReadWrite ? ScopeAttachmentAccess::Write : access;
        case ScopeAttachmentUsage::Shader:
            // The reverse of the case above: a shader's Write is widened to ReadWrite.
            return access == ScopeAttachmentAccess::Write ? ScopeAttachmentAccess::ReadWrite : access;
        case ScopeAttachmentUsage::Indirect:
        case ScopeAttachmentUsage::InputAssembly:
            VQ_Error(ScopeAttachmentWindow, !HasWrite(access), "ScopeAttachmentAccess cannot be 'Write' when usage is '%s'.",
                ToString(usage));
            return ScopeAttachmentAccess::Read;
        case ScopeAttachmentUsage::SubpassInput:
        case ScopeAttachmentUsage::ShadingRate:
            // Stricter than the write test above: anything other than exactly Read is reported.
            VQ_Error(ScopeAttachmentWindow, access == ScopeAttachmentAccess::Read,
                "ScopeAttachmentAccess cannot be 'Write' when usage is '%s'.", ToString(usage));
            return ScopeAttachmentAccess::Read;
        case ScopeAttachmentUsage::Uninitialized:
        case ScopeAttachmentUsage::Copy:
        case ScopeAttachmentUsage::Resolve:
        case ScopeAttachmentUsage::Predication:
            return access;
        default:
            VQ_Assert(false, "Unkown ScopeAttachmentUsage: %d", static_cast<int>(usage));
            return access;
        }
    }

    void ReflectAttachmentEnums(VQ::ReflectContext* context)
    {
        auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context);
        // A context of another kind is left alone, so the function can be called with whichever
        // reflection context is at hand.
        if (!serializeContext)
        {
            return;
        }
        {
            auto usage = serializeContext->Enum<ScopeAttachmentUsage>();
            // Starts at 1, so "Uninitialized" is not offered as a reflected value.
            for (uint32_t value = 1; value < std::size(s_usageNames); ++value)
            {
                usage->Value(s_usageNames[value], static_cast<ScopeAttachmentUsage>(value));
            }
        }
        serializeContext->Enum<ScopeAttachmentAccess>()
            ->Value("Read", ScopeAttachmentAccess::Read)
            ->Value("Write", ScopeAttachmentAccess::Write)
            ->Value("ReadWrite", ScopeAttachmentAccess::ReadWrite);
        {
            auto stage = serializeContext->Enum<ScopeAttachmentStage>();
            for (uint32_t bit = 0; bit < std::size(s_stageNames); ++bit)
            {
                // The same index-to-bit rule as in ToString, so a stage has one name in both
                // places.
                stage->Value(s_stageNames[bit], static_cast<ScopeAttachmentStage>(1u << bit));
            }
            // These cover several stages at once and have no bit index of their own, so they are
            // added outside the loop.
            stage->Value("AnyGraphics", ScopeAttachmentStage::AnyGraphics)->Value("Any", ScopeAttachmentStage::Any);
        }
        serializeContext->Enum<AttachmentType>()
            ->Value("Image", AttachmentType::Image)
            ->Value("Buffer", AttachmentType::Buffer)
            ->Value("Resolve", AttachmentType::Resolve);
        serializeContext->Enum<AttachmentLifetimeType>()
            ->Value("Imported", AttachmentLifetimeType::Imported)
            ->Value("Transient", AttachmentLifetimeType::Transient);
        serializeContext->Enum<HardwareQueueClass>()
            ->Value("Graphics", HardwareQueueClass::Graphics)
            ->Value("Compute", HardwareQueueClass::Compute)
            ->Value("Copy", HardwareQueueClass::Copy);
        serializeContext->Enum<HardwareQueueClassMask>()
            ->Value("None", HardwareQueueClassMask::None)
            ->Value("Graphics", HardwareQueueClassMask::Graphics)
            ->Value("Compute", HardwareQueueClassMask::Compute)
            ->Value("Copy", HardwareQueueClassMask::Copy)
            ->Value("All", HardwareQueueClassMask::All);
    }
} // namespace VQ::RHI
