/*
 * Checks the views held by a shader resource group against the attachments that the current scope
 * declared. BeginScope builds a map from each attached resource to its uses,
 * ValidateShaderResourceGroup walks the group's buffer and image inputs, and each view found goes
 * through ValidateView and, if its resource is an attachment, on to ValidateAttachment, which
 * searches the map. EndScope empties the map again, so groups have to be checked between the two
 * calls. Problems come out as warnings and a false result; the group itself is left as it was.
 */
#include <Lumora/RHI/CommandListValidator.h>
#include <Lumora/RHI/DeviceBufferView.h>
#include <Lumora/RHI/DeviceImageView.h>
#include <Lumora/RHI/DeviceResource.h>
#include <Lumora/RHI/DeviceShaderResourceGroup.h>
#include <Lumora/RHI/DeviceShaderResourceGroupPool.h>
#include <Lumora/RHI/FrameAttachment.h>
#include <Lumora/RHI/RHIBudget.h>
#include <Lumora/RHI/ResourceView.h>
#include <Lumora/RHI/Scope.h>
#include <Lumora/RHI/ScopeAttachment.h>

#include <Lumora/RHI.Reflect/PipelineLayoutDescriptor.h>
#include <Lumora/RHI.Reflect/ShaderResourceGroupLayout.h>
#include <Lumora/RHI.Reflect/Validation.h>

#include <VqCore/Debug/Report.h>

#include <string>

namespace VQ::RHI
{
    namespace
    {
        constexpr const char* Window = "CommandListValidator";

        // A subpass input passes as well, although the mismatch warning further down names only
        // 'Shader'.
        bool IsShaderUsage(ScopeAttachmentUsage usage)
        {
            return usage == ScopeAttachmentUsage::Shader || usage == ScopeAttachmentUsage::SubpassInput;
        }

        // An input missing from the register map, or present with no shader stage, counts as
        // unbound. Its views are then skipped, so a leftover view that no stage reads raises no
        // warning.
        bool IsBound(const ShaderResourceGroupBindingInfo& bindingInfo, const VQ::Name& name)
        {
            const auto found = bindingInfo.m_resourcesRegisterMap.find(name);
            return found != bindingInfo.m_resourcesRegisterMap.end() && found->second.m_shaderStageMask != ShaderStageMask::None;
        }
    } // namespace

    void CommandListValidator::BeginScope(const Scope& scope)
    {
        if (!Validation::s_isEnabled)
        {
            return;
        }
        VQ_PROFILE_SCOPE(RHI, "void VQ::RHI::CommandListValidator::BeginScope(const Scope &)");
        VQ_Assert(m_scope == nullptr, "BeginScope called twice.");
        // The uses of a scope that was never ended are not this scope's: checking against them would pass
        // views this scope never declared.
        m_attachments.clear();
        m_scope = &scope;
        // The key is the resource, not the view, so a different view of the same resource still
        // finds these uses. One resource can be attached several times in a scope, for example
        // once for reading and once for writing, and then has a list of two. An attachment without
        // a view adds nothing.
        for (const ScopeAttachment* scopeAttachment : scope.GetAttachments())
        {
            const ResourceView* view = scopeAttachment ? scopeAttachment->GetResourceView() : nullptr;
            if (view)
            {
                m_attachments[&view->GetResource()].push_back(scopeAttachment);
            }
        }
    }

    void CommandListValidator::EndScope()
    {
        // What a scope recorded is forgotten even when validation went off meanwhile, so that no later
        // scope is checked against it.
        if (m_scope == nullptr && m_attachments.empty())
        {
            return;
        }
        m_scope = nullptr;
        // Swapping with an empty temporary also gives back the map's storage, which clear() may
        // keep.
        VQStd::unordered_map<const Resource*, VQStd::vector<const ScopeAttachment*>>().swap(m_attachments);
    }

    // Whatever is not ReadWrite becomes Read. ValidateAttachment compares the result for equality
    // with the access the scope declared.
    ScopeAttachmentAccess CommandListValidator::GetAttachmentAccess(ShaderInputBufferAccess bufferInputAccess)
    {
        return bufferInputAccess == ShaderInputBufferAccess::ReadWrite ? ScopeAttachmentAccess::ReadWrite : ScopeAttachmentAccess::Read;
    }

    ScopeAttachmentAccess CommandListValidator::GetAttachmentAccess(ShaderInputImageAccess imageInputAccess)
    {
        return imageInputAccess == ShaderInputImageAccess::ReadWrite ? ScopeAttachmentAccess::ReadWrite : ScopeAttachmentAccess::Read;
    }

    bool CommandListValidator::ValidateShaderResourceGroup(
        const DeviceShaderResourceGroup& shaderResourceGroup, const ShaderResourceGroupBindingInfo& bindingInfo) const
    {
        if (!Validation::s_isEnabled)
        {
            return true;
        }
        // The context holds bare char pointers, so these strings must live until the last view is
        // checked. Without a current scope the name is simply empty.
        const std::string scopeName = m_scope ? std::string(m_scope->GetId().GetStringView()) : std::string();
        const std::string srgName(shaderResourceGroup.GetName().GetStringView());
        // A group still waiting to be compiled fails at once, and none of its views are looked at.
        if (shaderResourceGroup.IsQueuedForCompile())
        {
            const DeviceShaderResourceGroupPool* pool = shaderResourceGroup.GetPool();
            const std::string poolName = pool ? std::string(pool->GetName().GetStringView()) : std::string();
            VQ_Warning(Window, false,
                "[Scope '%s']: SRG '%s' is queued for compilation. This means the parent pool '%s' was not imported into the frame "
                "scheduler. This will result in SRG contents not being uploaded to the GPU.",
                scopeName.c_str(), srgName.c_str(), poolName.c_str());
            return false;
        }

        const DeviceShaderResourceGroupData& data = shaderResourceGroup.GetData();
        const ShaderResourceGroupLayout* layout = data.GetLayout();
        if (!layout)
        {
            return true;
        }
        bool valid = true;
        // One context serves the whole walk: the input's fields are refilled for each bound input
        // and the view for each array element. ValidateView dereferences m_resourceView, so that
        // has to be set before the call.
        ValidateViewContext context;
        context.m_scopeName = scopeName.c_str();
        context.m_srgName = srgName.c_str();

        const std::span<const ShaderInputBufferDescriptor> bufferInputs = layout->GetShaderInputListForBuffers();
        for (size_t i = 0; i < bufferInputs.size(); ++i)
        {
            const ShaderInputBufferDescriptor& input = bufferInputs[i];
            if (!IsBound(bindingInfo, input.m_name))
            {
                continue;
            }
            context.m_shaderInputTypeName = GetShaderInputAccessName(input.m_access);
            context.m_scopeAttachmentAccess = GetAttachmentAccess(input.m_access);
            for (const ConstPtr<DeviceBufferView>& view : data.GetBufferViewArray(ShaderInputBufferIndex(i)))
            {
                // Array elements may be null: with a first and third view set and the second
                // empty, two views are checked.
                if (view)
                {
                    context.m_resourceView = view.get();
                    // The call stands to the left of && so that it runs even after an earlier
                    // failure. The other way round, the first bad view would hide the warnings for
                    // the rest.
                    valid = ValidateView(context, view->GetDescriptor().m_ignoreFrameAttachmentValidation) && valid;
                }
            }
        }

        const std::span<const ShaderInputImageDescriptor> imageInputs = layout->GetShaderInputListForImages();
        for (size_t i = 0; i < imageInputs.size(); ++i)
        {
            const ShaderInputImageDescriptor& input = imageInputs[i];
            if (!IsBound(bindingInfo, input.m_name))
            {
                continue;
            }
            context.m_shaderInputTypeName = GetShaderInputAccessName(input.m_access);
            context.m_scopeAttachmentAccess = GetAttachmentAccess(input.m_access);
            for (const ConstPtr<DeviceImageView>& view : data.GetImageViewArray(ShaderInputImageIndex(i)))
            {
                if (view)
                {
                    context.m_resourceView = view.get();
                    // Buffer views can opt out through their descriptor; image views get no such
                    // choice here.
                    valid = ValidateView(context, false) && valid;
                }
            }
        }
        return valid;
    }

    // The order of the tests matters. A stale view fails whatever its resource is, and an
    // attachment is checked against the scope before the ignore flag is considered, so the flag
    // excuses only resources that are not attachments.
    bool CommandListValidator::ValidateView(const ValidateViewContext& context, bool ignoreAttachmentValidation) const
    {
        const DeviceResourceView& view = *context.m_resourceView;
        const DeviceResource& resource = view.GetResource();
        if (view.IsStale())
        {
            VQ_Warning(Window, false,
                "[Scope '%s', SRG '%s']: DeviceResourceView '%s' of DeviceResource '%s' is stale! This indicates that the SRG was not "
                "properly compiled, or was invalidated after compilation during the command list recording phase.",
                context.m_scopeName, context.m_srgName, view.GetName().GetCStr(), resource.GetName().GetCStr());
            return false;
        }
        if (resource.IsAttachment())
        {
            return ValidateAttachment(context, resource.GetFrameAttachment());
        }
        // Reading a resource that is not an attachment is allowed. Writing to one is refused
        // unless the view opted out.
        if (ignoreAttachmentValidation || context.m_scopeAttachmentAccess == ScopeAttachmentAccess::Read)
        {
            return true;
        }
        VQ_Warning(Window, false,
            "[Scope '%s', SRG '%s']: DeviceResourceView '%s' of DeviceResource '%s' is declared as '%s', but this type requires that "
            "the resource be an attachment.",
            context.m_scopeName, context.m_srgName, view.GetName().GetCStr(), resource.GetName().GetCStr(), context.m_shaderInputTypeName);
        return false;
    }

    bool CommandListValidator::ValidateAttachment(const ValidateViewContext& context, const FrameAttachment* frameAttachment) const
    {
        if (!frameAttachment)
        {
            // The return below still matters where an assert does not stop the program: the lookup
            // that follows needs the attachment.
            VQ_Assert(false, "Frame attachment is null.");
            return false;
        }
        const char* attachmentId = frameAttachment->GetId().GetCStr();
        // This must yield the same resource object that BeginScope took from the scope's view,
        // since the map compares addresses.
        const auto found = m_attachments.find(frameAttachment->GetResource());
        if (found == m_attachments.end() || found->second.empty())
        {
            VQ_Warning(Window, false, "[Scope '%s', SRG '%s']: Attachment '%s' not declared for usage in this scope. Actual usage: '%s'",
                context.m_scopeName, context.m_srgName, attachmentId, context.m_shaderInputTypeName);
            return false;
        }
        for (const ScopeAttachment* scopeAttachment : found->second)
        {
            // A single use has to satisfy both tests. Access must be equal, not merely sufficient:
            // a use declared ReadWrite does not cover an input that wants Read.
            if (IsShaderUsage(scopeAttachment->GetUsage()) && scopeAttachment->GetAccess() == context.m_scopeAttachmentAccess)
            {
                return true;
            }
        }
        VQ_Warning(Window, false, "[Scope '%s', SRG '%s']: Failed to find a matching usage for attachment '%s'. Mismatches are as follows:",
            context.m_scopeName, context.m_srgName, attachmentId);
        // No use passed both tests, so each one prints at least one warning, and two if usage and
        // access are both wrong. For a ReadWrite input, a shader use with Read access prints the
        // access line, and a non-shader use with ReadWrite access prints the usage line.
        for (const ScopeAttachment* scopeAttachment : found->second)
        {
            const bool accessMatches = scopeAttachment->GetAccess() == context.m_scopeAttachmentAccess;
            if (!IsShaderUsage(scopeAttachment->GetUsage()))
            {
                VQ_Warning(Window, false, "[Scope '%s', SRG '%s']: Attachment '%s' is used as ['%s'], but usage needs to be 'Shader'",
                    context.m_scopeName, context.m_srgName, attachmentId, scopeAttachment->GetTypeName());
            }
            if (!accessMatches)
            {
                VQ_Warning(Window, false, "[Scope '%s', SRG '%s']: Attachment '%s' is marked for '%s' access, but the scope declared ['%s'] access.",
                    context.m_scopeName, context.m_srgName, attachmentId, ToString(context.m_scopeAttachmentAccess), scopeAttachment->GetTypeName());
            }
        }
        return false;
    }
} // namespace VQ::RHI
