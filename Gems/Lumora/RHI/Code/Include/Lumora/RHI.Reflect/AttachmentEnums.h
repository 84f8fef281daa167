#pragma once
// How the frame graph says a scope uses an attachment (usage, access, pipeline
// stages), what kind of attachment it is, how long it lives and on which
// hardware queue class work runs, with the helpers that print, reconcile and
// rank them.

#include <Lumora/RHI.Reflect/Base.h>

#include <string>

namespace VQ::RHI
{
    enum class ScopeAttachmentUsage : uint32_t
    {
        Uninitialized = 0,
        RenderTarget,
        DepthStencil,
        Shader,
        Copy,
        Resolve,
        Predication,
        Indirect,
        SubpassInput,
        InputAssembly,
        ShadingRate,
        Count
    };
    VQ_RHI_ENUM_TYPE_INFO(ScopeAttachmentUsage, "ScopeAttachmentUsage", "{A3F9FAAC-30A3-4230-9F9B-F4EB5B1A593C}")

    //! Bit 2 means write; 0 is no valid access.
    enum class ScopeAttachmentAccess : uint32_t
    {
        Unknown = 0,
        Read = 1,
        Write = 2,
        ReadWrite = Read | Write
    };
    VQ_RHI_BITWISE_OPERATORS(ScopeAttachmentAccess)
    VQ_RHI_ENUM_TYPE_INFO(ScopeAttachmentAccess, "ScopeAttachmentAccess", "{C937CE07-7ADD-423E-BB2B-2ED2AE8DAB8F}")

    //! Pipeline stages that touch an attachment; 0 means uninitialised.
    enum class ScopeAttachmentStage : uint32_t
    {
        Uninitialized = 0,
        VertexShader = 1 << 0,
        FragmentShader = 1 << 1,
        ComputeShader = 1 << 2,
        RayTracingShader = 1 << 3,
        EarlyFragmentTest = 1 << 4,
        LateFragmentTest = 1 << 5,
        ColorAttachmentOutput = 1 << 6,
        Copy = 1 << 7,
        Predication = 1 << 8,
        DrawIndirect = 1 << 9,
        VertexInput = 1 << 10,
        ShadingRate = 1 << 11,
        AnyGraphics = VertexShader | FragmentShader | ComputeShader | RayTracingShader,
        Any = (1 << 12) - 1
    };
    VQ_RHI_BITWISE_OPERATORS(ScopeAttachmentStage)
    VQ_RHI_ENUM_TYPE_INFO(ScopeAttachmentStage, "ScopeAttachmentStage", "{9F875055-0DA2-49EC-A17F-4C18504A5297}")

    enum class AttachmentType : uint8_t
    {
        Image = 0,
        Buffer,
        Resolve,
        Uninitialized
    };
    VQ_RHI_ENUM_TYPE_INFO(AttachmentType, "AttachmentType", "{41A254E8-C4BF-459A-80D8-5B959501943E}")

    enum class AttachmentLifetimeType : uint32_t
    {
        Imported = 0,
        Transient
    };
    VQ_RHI_ENUM_TYPE_INFO(AttachmentLifetimeType, "AttachmentLifetimeType", "{DE636A9A-FA57-49E6-B10D-BCEF25093797}")

    //! A lower value is a more capable queue: graphics can do compute and copy work, compute copy work.
    enum class HardwareQueueClass : uint32_t
    {
        Graphics = 0,
        Compute,
        Copy,
        Count
    };
    VQ_RHI_ENUM_TYPE_INFO(HardwareQueueClass, "HardwareQueueClass", "{AA3D6C1D-C1B1-48A2-A56B-1A41A96B75DE}")

    enum class HardwareQueueClassMask : uint32_t
    {
        None = 0,
        Graphics = 1 << static_cast<uint32_t>(HardwareQueueClass::Graphics),
        Compute = 1 << static_cast<uint32_t>(HardwareQueueClass::Compute),
        Copy = 1 << static_cast<uint32_t>(HardwareQueueClass::Copy),
        All = Graphics | Compute | Copy
    };
    VQ_RHI_BITWISE_OPERATORS(HardwareQueueClassMask)
    VQ_RHI_ENUM_TYPE_INFO(HardwareQueueClassMask, "HardwareQueueClassMask", "{D7577768-5F44-4128-93A4-DDC85CF69B71}")

    //! "Unknown" after an assertion for values outside Read to ReadWrite.
    const char* ToString(ScopeAttachmentAccess access);
    //! "Unknown" after an assertion for values above ShadingRate.
    const char* ToString(ScopeAttachmentUsage usage);
    //! The usage's name refined by the access ("ShaderRead", "CopyDest", ...); "Unknown" for values above ShadingRate.
    const char* ToString(ScopeAttachmentUsage usage, ScopeAttachmentAccess access);
    //! The names of the set stages joined by "|"; "Uninitialized" for 0.
    std::string ToString(ScopeAttachmentStage stage);
    const char* ToString(AttachmentType type);
    const char* ToString(HardwareQueueClass queueClass);

    //! The class's name; "Invalid" for values outside the three classes.
    const char* GetHardwareQueueClassName(HardwareQueueClass queueClass);
    HardwareQueueClassMask GetHardwareQueueClassMask(HardwareQueueClass queueClass);
    //! Graphics, else Compute, else Copy (also for an empty mask).
    HardwareQueueClass GetMostCapableHardwareQueue(HardwareQueueClassMask mask);
    bool IsHardwareQueueMoreCapable(HardwareQueueClass a, HardwareQueueClass b);

    //! The access a usage allows: render targets write, shaders that write also read, and
    //! indirect, input-assembly, subpass-input and shading-rate attachments are only read.
    ScopeAttachmentAccess AdjustAccessBasedOnUsage(ScopeAttachmentAccess access, ScopeAttachmentUsage usage);

    //! Registers the attachment and queue enums with a serialize context.
    void ReflectAttachmentEnums(VQ::ReflectContext* context);
} // namespace VQ::RHI
