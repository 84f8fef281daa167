/*
 * Gathers look-ups that rendering code needs: the device at index 0, the command line, settings,
 * formats and draw list tags. Helpers that depend on a singleton or bus ask for it anew on each
 * call, and give a neutral answer such as an empty name, Unknown or null when it is absent. Format
 * choice goes through a private helper that asks the device for the nearest supported format, and
 * an unchanged answer counts as support. The shared state is an atomic event counter and a console
 * variable, both used for logging the lifetime of ray tracing structures.
 */
#include <Lumora/RHI/Device.h>
#include <Lumora/RHI/DeviceShaderResourceGroup.h>
#include <Lumora/RHI/DrawItem.h>
#include <Lumora/RHI/Factory.h>
#include <Lumora/RHI/RHISystemInterface.h>
#include <Lumora/RHI/RHIUtils.h>

#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Settings/CommandLine.h>
#include <VqCore/Settings/SettingsRegistry.h>

#include <VqFramework/Application/ApplicationAPI.h>

#include <algorithm>
#include <atomic>

// Off by default and read through IsRayTracingBlasLifetimeLoggingEnabled. The acceleration
// structure log also needs a trace level of at least 3, so setting this alone may print nothing.
VQ_CVAR(bool, r_rayTracingBlasLifetimeLog, false, nullptr, static_cast<VQ::ConsoleFunctorFlags>(1),
    "Log BLAS/TLAS ownership, Vulkan object destruction, and VMA memory release events for diagnostics.");

namespace VQ::RHI
{
    namespace
    {
        std::atomic<uint64_t> s_rayTracingBlasLifetimeEventCounter{ 0 };

        // Asks the application framework's bus first, then the component application's. Both
        // results start as null, so a broadcast that nobody answers leaves null, and callers must
        // check for it.
        const VQ::CommandLine* ReadCommandLine()
        {
            const VQ::CommandLine* commandLine = nullptr;
            VqFramework::ApplicationRequestBus::BroadcastResult(commandLine, &VqFramework::ApplicationRequests::ReadCommandLine);
            if (commandLine == nullptr)
            {
                // Hosts built on the component application alone answer only its own bus.
                VQ::CommandLine* componentCommandLine = nullptr;
                VQ::ComponentApplicationBus::BroadcastResult(componentCommandLine, &VQ::ComponentApplicationRequests::GetVqCommandLine);
                commandLine = componentCommandLine;
            }
            return commandLine;
        }

        // Yields Unknown when there is no device. ValidateFormat relies on that: Unknown never
        // equals the real format it asked about, so a missing device reads as no support.
        Format GetNearestDeviceSupportedFormat(Format format, FormatCapabilities capabilities)
        {
            RHISystemInterface* system = RHISystemInterface::Get();
            Device* device = system != nullptr ? system->GetDevice(0) : nullptr;
            if (device == nullptr)
            {
                VQ_Assert(false, "Failed to retrieve device.");
                return Format::Unknown;
            }
            return device->GetNearestSupportedFormat(format, capabilities);
        }
    } // namespace

    // Hands back device 0. Null is possible in two ways: no RHI system, which asserts, or a system
    // that has no such device, which passes through here without an assert.
    Ptr<Device> GetRHIDevice()
    {
        RHISystemInterface* system = RHISystemInterface::Get();
        if (system == nullptr)
        {
            VQ_Assert(false, "Failed to retrieve rhi system.");
            return nullptr;
        }
        return system->GetDevice(0);
    }

    bool IsNullRHI()
    {
        // Tools build passes without starting a back end. Without one nothing can be drawn or read back, which is
        // what callers skip on the null back end too; reaching for the factory would dereference null.
        if (!Factory::IsReady())
        {
            VQ_Assert(false, "RHI::Factory is not connected to a platform. Call IsReady() to get the status of the platform.");
            return true;
        }
        return Factory::Get().GetAPIUniqueIndex() == 0;
    }

    // Gives the empty name when the device reports m_float16, and NoFloat16 otherwise. The empty
    // name is also the answer after the missing-device assert, so it does not prove that the
    // feature exists.
    VQ::Name GetDefaultSupervariantNameWithNoFloat16Fallback()
    {
        Ptr<Device> device = GetRHIDevice();
        if (!device)
        {
            VQ_Assert(false, "You can't dereference a null pointer");
            return VQ::Name();
        }
        return device->GetFeatures().m_float16 ? VQ::Name() : VQ::Name("NoFloat16");
    }

    // Tries the original, then the fallbacks in list order, and returns the first that the device
    // maps to itself. If none passes, the nearest match of the last real fallback is used, not
    // that of the original. With original A and fallbacks B, Unknown, C, all unsupported,
    // candidate ends as C, so the device is asked for the nearest to C and the warning names C.
    Format ValidateFormat(Format originalFormat, const char* location, const VQStd::vector<Format>& formatFallbacks,
        FormatCapabilities formatCapabilities)
    {
        // Unknown comes back at once, with no device look-up, no fallback and no warning.
        if (originalFormat == Format::Unknown)
        {
            return originalFormat;
        }
        if (GetNearestDeviceSupportedFormat(originalFormat, formatCapabilities) == originalFormat)
        {
            return originalFormat;
        }
        Format candidate = originalFormat;
        for (Format fallback : formatFallbacks)
        {
            if (fallback == Format::Unknown)
            {
                // Names no format: the device maps none to it, and the failed look-up answers Unknown, which would
                // read as the fallback being supported and be handed back as the format to use.
                continue;
            }
            // Recorded before the test, so that a rejected fallback still becomes the starting
            // point of the nearest-format search below.
            candidate = fallback;
            if (GetNearestDeviceSupportedFormat(fallback, formatCapabilities) == fallback)
            {
                return fallback;
            }
        }
        const Format nearest = GetNearestDeviceSupportedFormat(candidate, formatCapabilities);
        VQ_Warning("RHI Utils", nearest == candidate,
            "%s specifies format [%s], which is not supported by this device. Overriding to nearest supported format [%s]", location,
            ToString(candidate), ToString(nearest));
        return nearest;
    }

    // When a switch has several values the last one wins: with three values, count is 3 and index
    // 2 is read. An empty string covers a missing command line, an absent switch and a switch
    // without a value; QueryCommandLineOption tells whether the switch is there.
    VQStd::string GetCommandLineValue(const VQStd::string& optionName)
    {
        const VQ::CommandLine* commandLine = ReadCommandLine();
        if (commandLine == nullptr)
        {
            return {};
        }
        const size_t count = commandLine->GetNumSwitchValues(optionName);
        // Testing count first keeps count - 1 from wrapping around when the unsigned count is 0.
        return count > 0 ? commandLine->GetSwitchValue(optionName, count - 1) : VQStd::string();
    }

    bool QueryCommandLineOption(const VQStd::string& optionName)
    {
        const VQ::CommandLine* commandLine = ReadCommandLine();
        return commandLine != nullptr && commandLine->HasSwitch(optionName);
    }

    // True needs a registry, a successful read of the key and a stored value of true, so a missing
    // key counts as disabled.
    bool IsGraphicsDevModeEnabled()
    {
        const VQ::SettingsRegistryInterface* registry = VQ::Interface<VQ::SettingsRegistryInterface>::Get();
        bool enabled = false;
        return registry != nullptr && registry->Get(enabled, "/ZENO/Lumora/RHI/GraphicsDevMode") && enabled;
    }

    bool IsRayTracingBlasLifetimeLoggingEnabled()
    {
        return r_rayTracingBlasLifetimeLog;
    }

    // fetch_add returns the value before the increment, so adding 1 makes the first id 1 and the
    // next 2. The increment is atomic, so threads that log at the same time get different ids.
    uint64_t GetNextRayTracingBlasLifetimeEventId()
    {
        return s_rayTracingBlasLifetimeEventCounter.fetch_add(1) + 1;
    }

    // Buffers are judged by access and images by usage. The access is first adjusted to the usage,
    // and just the buffer branch reads it. Cases not listed, and attachment types other than
    // Buffer and Image, give None.
    FormatCapabilities GetCapabilities(ScopeAttachmentUsage scopeUsage, ScopeAttachmentAccess scopeAccess, AttachmentType attachmentType)
    {
        const ScopeAttachmentAccess access = AdjustAccessBasedOnUsage(scopeAccess, scopeUsage);
        if (attachmentType == AttachmentType::Buffer)
        {
            switch (access)
            {
            case ScopeAttachmentAccess::Read:
                return FormatCapabilities::TypedLoadBuffer;
            case ScopeAttachmentAccess::Write:
                return FormatCapabilities::TypedStoreBuffer;
            default:
                return FormatCapabilities::None;
            }
        }
        if (attachmentType == AttachmentType::Image)
        {
            switch (scopeUsage)
            {
            case ScopeAttachmentUsage::RenderTarget:
                return FormatCapabilities::RenderTarget;
            case ScopeAttachmentUsage::DepthStencil:
                return FormatCapabilities::DepthStencil;
            case ScopeAttachmentUsage::Shader:
                return FormatCapabilities::Sample;
            default:
                return FormatCapabilities::None;
            }
        }
        return FormatCapabilities::None;
    }

    // Prints the names of the constants that differ from referenceData and can then make the
    // current values the new reference. Passing true for updateReferenceData on each call reports
    // changes since the previous call; passing false keeps comparing with a fixed baseline.
    void PrintConstantDataDiff(const DeviceShaderResourceGroup& shaderResourceGroup, ConstantsData& referenceData, bool updateReferenceData)
    {
        const ConstantsData& current = shaderResourceGroup.GetData().GetConstantsData();
        // Matched by index, so a reference of another layout cannot be read past its inputs.
        const VQStd::vector<uint32_t> differing = current.GetIndicesOfDifferingConstants(referenceData);
        if (!differing.empty())
        {
            VQ_Printf("RHI", "Detected different SRG values for the following fields:\n");
            // Without a layout the heading above is printed, but no names follow.
            if (const ConstantsLayout* layout = current.GetLayout())
            {
                VQStd::vector<ShaderInputConstantIndex> indices(differing.begin(), differing.end());
                layout->DebugPrintNames(indices);
            }
        }
        // Stands outside the difference check, so the reference is replaced even when no
        // difference was found.
        if (updateReferenceData)
        {
            referenceData = current;
        }
    }

    // Finds the first group bound at srgBindingSlot and hands it to the overload above. Null
    // entries are skipped. If no group matches, nothing is printed and referenceData stays as it
    // was, even with updateReferenceData set.
    void PrintConstantDataDiff(const DeviceDrawItem& drawItem, ConstantsData& referenceData, uint32_t srgBindingSlot, bool updateReferenceData)
    {
        if (drawItem.m_shaderResourceGroups == nullptr)
        {
            return;
        }
        for (uint8_t i = 0; i < drawItem.m_shaderResourceGroupCount; ++i)
        {
            const DeviceShaderResourceGroup* group = drawItem.m_shaderResourceGroups[i];
            if (group != nullptr && group->GetBindingSlot() == srgBindingSlot)
            {
                PrintConstantDataDiff(*group, referenceData, updateReferenceData);
                return;
            }
        }
    }

    // The result can be null after the assert, so callers must test it, as GetDrawListName and
    // DrawListMaskToString do.
    DrawListTagRegistry* GetDrawListTagRegistry()
    {
        RHISystemInterface* system = RHISystemInterface::Get();
        VQ_Assert(system != nullptr, "Failed to retrieve rhi system.");
        return system != nullptr ? system->GetDrawListTagRegistry() : nullptr;
    }

    // The range check comes first, so a tag whose index is DrawListTagCountMax or higher never
    // reaches the registry and yields an empty name.
    VQ::Name GetDrawListName(DrawListTag drawListTag)
    {
        if (drawListTag.GetIndex() >= DrawListTagCountMax)
        {
            return VQ::Name();
        }
        DrawListTagRegistry* registry = GetDrawListTagRegistry();
        return registry != nullptr ? registry->GetName(drawListTag) : VQ::Name();
    }

    // Bit positions are tag indices, so each set bit i is looked up as DrawListTag(i). A mask
    // holding tags named depth and shadow gives "DrawListMask has 2 tags = depth | shadow | ",
    // with the separator left after the last name. Without a registry the count is still right,
    // but the names are empty.
    VQStd::string DrawListMaskToString(const DrawListMask& drawListMask)
    {
        DrawListTagRegistry* registry = GetDrawListTagRegistry();
        VQStd::string names;
        for (size_t i = 0; i < drawListMask.size(); ++i)
        {
            if (drawListMask[i])
            {
                const VQ::Name name = registry != nullptr ? registry->GetName(DrawListTag(i)) : VQ::Name();
                names += VQStd::string::format("%s | ", name.GetCStr());
            }
        }
        return VQStd::string::format("DrawListMask has %d tags = %s", static_cast<int>(drawListMask.count()), names.c_str());
    }
} // namespace VQ::RHI
