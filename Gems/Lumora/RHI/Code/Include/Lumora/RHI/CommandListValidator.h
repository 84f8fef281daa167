#pragma once
// Checks, while a back end records one scope, that the shader resource groups
// it binds use only what the scope declared: views of frame attachments need a
// shader or subpass-input use with the same access, views of other resources
// may only be read, no view may be stale and no group may still wait for its
// compile. Findings are warnings under "CommandListValidator" and a false
// result; with validation off every operation passes and records nothing.
// One per command list and recording thread.

#include <Lumora/RHI.Reflect/AttachmentEnums.h>
#include <Lumora/RHI.Reflect/ShaderInputDescriptors.h>

#include <VqCore/std/containers.h>

namespace VQ::RHI
{
    class DeviceResourceView;
    class DeviceShaderResourceGroup;
    class FrameAttachment;
    class Resource;
    class Scope;
    class ScopeAttachment;
    struct ShaderResourceGroupBindingInfo;

    class CommandListValidator
    {
    public:
        struct ValidateViewContext
        {
            const char* m_scopeName = "";
            const char* m_srgName = "";
            const char* m_shaderInputTypeName = "";
            ScopeAttachmentAccess m_scopeAttachmentAccess = ScopeAttachmentAccess::Unknown;
            const DeviceResourceView* m_resourceView = nullptr;
        };

        void BeginScope(const Scope& scope);
        void EndScope();

        bool ValidateShaderResourceGroup(const DeviceShaderResourceGroup& shaderResourceGroup, const ShaderResourceGroupBindingInfo& bindingInfo) const;

        static ScopeAttachmentAccess GetAttachmentAccess(ShaderInputBufferAccess bufferInputAccess);
        static ScopeAttachmentAccess GetAttachmentAccess(ShaderInputImageAccess imageInputAccess);

        bool ValidateView(const ValidateViewContext& context, bool ignoreAttachmentValidation) const;
        bool ValidateAttachment(const ValidateViewContext& context, const FrameAttachment* frameAttachment) const;

    private:
        VQStd::unordered_map<const Resource*, VQStd::vector<const ScopeAttachment*>> m_attachments;
        const Scope* m_scope = nullptr;
    };
} // namespace VQ::RHI
