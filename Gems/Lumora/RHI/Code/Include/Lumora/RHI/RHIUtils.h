#pragma once
// Small services of the hardware-interface system for the rest of the
// renderer: the application's command line, process-wide switches, the
// format capabilities an attachment use needs, and the names of draw-list
// tags. The draw-list functions need a registered system.

#include <Lumora/RHI/DrawListTag.h>
#include <Lumora/RHI/FormatCapabilities.h>
#include <Lumora/RHI/Ptr.h>

#include <Lumora/RHI.Reflect/AttachmentEnums.h>
#include <Lumora/RHI.Reflect/Format.h>

#include <VqCore/Console/ConsoleDataWrapper.h>
#include <VqCore/Name/Name.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <cstdint>

//! Logs acceleration-structure ownership and release events for diagnostics.
VQ_CVAR_EXTERNED(bool, r_rayTracingBlasLifetimeLog);

namespace VQ::RHI
{
    class ConstantsData;
    class Device;
    class DeviceShaderResourceGroup;
    struct DeviceDrawItem;

    //! Device 0 of the registered system; asserts when no system is registered.
    Ptr<Device> GetRHIDevice();
    //! True when the registered back end is the null one (API index 0).
    bool IsNullRHI();
    //! Empty when the default device has 16-bit floats in shaders, else "NoFloat16".
    VQ::Name GetDefaultSupervariantNameWithNoFloat16Fallback();

    //! The format itself when the default device supports it with the capabilities, else the first
    //! fallback it supports; with none, the device's nearest format for the last candidate, with a
    //! warning naming the requester. Unknown passes unchanged.
    Format ValidateFormat(Format originalFormat, const char* location, const VQStd::vector<Format>& formatFallbacks,
        FormatCapabilities formatCapabilities);

    //! The last value given for the switch on the application's command line (asked on the application
    //! request bus, else on the component application bus); empty when it has none, is absent or no
    //! application answers.
    VQStd::string GetCommandLineValue(const VQStd::string& optionName);
    //! Whether the command line has the switch, with or without a value.
    bool QueryCommandLineOption(const VQStd::string& optionName);

    //! The boolean at "/ZENO/Lumora/RHI/GraphicsDevMode"; false without a registry or such a value.
    bool IsGraphicsDevModeEnabled();

    bool IsRayTracingBlasLifetimeLoggingEnabled();
    //! 1 for the first event of the process, then one more per call; safe from any thread.
    uint64_t GetNextRayTracingBlasLifetimeEventId();

    //! The capability a format needs for the use, after adjusting the access to the usage.
    FormatCapabilities GetCapabilities(ScopeAttachmentUsage scopeUsage, ScopeAttachmentAccess scopeAccess, AttachmentType attachmentType);

    //! Debugging aid: prints the names of the group's constants whose bytes differ from the reference
    //! ("RHI" printf), and with updateReferenceData makes the reference a copy of the group's constants.
    void PrintConstantDataDiff(const DeviceShaderResourceGroup& shaderResourceGroup, ConstantsData& referenceData, bool updateReferenceData = false);
    //! The same for the first of the draw item's groups bound at the slot; nothing when none is.
    void PrintConstantDataDiff(
        const DeviceDrawItem& drawItem, ConstantsData& referenceData, uint32_t srgBindingSlot, bool updateReferenceData = false);

    //! The system's registry of draw-list tags.
    DrawListTagRegistry* GetDrawListTagRegistry();
    //! Empty for an index out of range (the null tag included) and for a free tag.
    VQ::Name GetDrawListName(DrawListTag drawListTag);
    //! "DrawListMask has <count> tags = <name> | <name> | ".
    VQStd::string DrawListMaskToString(const DrawListMask& drawListMask);
} // namespace VQ::RHI
