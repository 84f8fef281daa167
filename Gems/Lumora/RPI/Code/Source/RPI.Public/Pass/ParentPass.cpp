#include <Lumora/RPI.Public/Pass/ParentPass.h>
#include <Lumora/RPI.Public/Pass/PassTree.h>
#include <Lumora/RPI.Public/Pass/RenderPass.h>
#include <Lumora/RPI.Public/RenderPipeline.h>

#include <Lumora/RPI.Reflect/Pass/PassTemplate.h>
#include <Lumora/RPI.Reflect/Pass/SlowClearPassData.h>

#include <Lumora/RHI/RHISystemInterface.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Name/NameDictionary.h>

#include <algorithm>
#include <span>
#include <unordered_set>

namespace VQ::RPI
{
    namespace
    {
        //! Pass-change bits a parent marks on its pipeline.
        constexpr uint32_t PassesAdded = 1;
        constexpr uint32_t PassesRemoved = 2;

        //! Runs one step of each child, in child order. A child's step may take it out of the parent or give the
        //! parent more children: the child is held while its step runs, and the walk goes on after wherever it stands
        //! then, so that no child is skipped, none is stepped twice, and a child added behind it is stepped too. A
        //! child that leaves may take earlier siblings with it: the walk then goes on at the one that came next.
        template<class Step>
        void StepChildren(const ParentPass& parent, Step&& step)
        {
            for (std::size_t index = 0; index < parent.GetChildren().size();)
            {
                const Ptr<Pass> child = parent.GetChildren()[index];
                const Ptr<Pass> next = index + 1 < parent.GetChildren().size() ? parent.GetChildren()[index + 1] : Ptr<Pass>();
                step(*child);
                if (child->GetParent() == &parent)
                {
                    index = child->GetChildIndex() + 1;
                }
                else if (next && next->GetParent() == &parent)
                {
                    index = next->GetChildIndex();
                }
            }
        }

        //! Calls visit on the pass and on every pass below it, parents before their children.
        template<class Visit>
        void ForEachPassBelow(Pass& pass, const Visit& visit)
        {
            visit(pass);
            if (const ParentPass* parent = pass.AsParent())
            {
                for (const Ptr<Pass>& child : parent->GetChildren())
                {
                    ForEachPassBelow(*child, visit);
                }
            }
        }

        bool CutSourcesInto(PassAttachment* attachment, const std::unordered_set<const PassAttachmentBinding*>& goneBindings)
        {
            return attachment &&
                attachment->CutSourcesInto([&goneBindings](const PassAttachmentBinding* binding) { return goneBindings.contains(binding); });
        }

        //! A pass that left the tree takes its bindings with it when it goes; passes left in the tree may still point
        //! at them: its parent through a connection to a child, any pass connected to it at run time, and any
        //! attachment that takes its size, format, multisample state or array size from one of them (a sibling's,
        //! without a connection; a clone keeps its original's). Their links are cut at once (each keeps its counted
        //! attachment, and the last size it read, until it is built again) and they are built again, so that no frame
        //! re-resolves them through the freed bindings.
        void CutConnectionsInto(std::span<const Ptr<Pass>> gone, Pass& top)
        {
            std::unordered_set<const PassAttachmentBinding*> goneBindings;
            for (const Ptr<Pass>& leaving : gone)
            {
                // The kept objects too: a pass reset before it left has no live bindings, and those connected to it
                // still point at what it kept.
                ForEachPassBelow(*leaving,
                    [&goneBindings](Pass& pass)
                    { pass.GetAttachmentBindings().ForEachHeld([&goneBindings](const PassAttachmentBinding& binding) { goneBindings.insert(&binding); }); });
            }
            if (goneBindings.empty())
            {
                return;
            }
            VQStd::vector<Ptr<Pass>> cut;
            ForEachPassBelow(top,
                [&goneBindings, &cut](Pass& pass)
                {
                    bool connected = false;
                    for (uint32_t index = 0; index < pass.GetAttachmentBindingCount(); ++index)
                    {
                        PassAttachmentBinding& binding = pass.GetAttachmentBinding(index);
                        if (binding.m_connectedBinding && goneBindings.contains(binding.m_connectedBinding))
                        {
                            binding.m_connectedBinding = nullptr;
                            connected = true;
                        }
                        if (binding.m_fallbackBinding && goneBindings.contains(binding.m_fallbackBinding))
                        {
                            binding.m_fallbackBinding = nullptr;
                            connected = true;
                        }
                        // Its own attachments, and those it holds from the pass that went, read through the freed
                        // bindings when they follow their sources.
                        connected = CutSourcesInto(binding.m_attachment.get(), goneBindings) || connected;
                        connected = CutSourcesInto(binding.m_originalAttachment.get(), goneBindings) || connected;
                    }
                    for (const Ptr<PassAttachment>& attachment : pass.GetOwnedAttachments())
                    {
                        connected = CutSourcesInto(attachment.get(), goneBindings) || connected;
                    }
                    if (connected)
                    {
                        cut.emplace_back(&pass);
                    }
                });
            // Queued after the walk: queuing may reach out of the tree, which the walk must not see change. A pass
            // being reset or built is on its way to a build that connects it again.
            for (const Ptr<Pass>& pass : cut)
            {
                const PassState state = pass->GetPassState();
                if (state != PassState::Resetting && state != PassState::Reset && state != PassState::Building)
                {
                    pass->QueueForBuildAndInitialization();
                }
            }
        }

        //! A template that requests another one twice, over some levels, multiplies the passes
        //! without any cycle; and each level of requests is one more level of recursion in the build.
        constexpr std::size_t MaxPassesFromTemplate = 16384;
        constexpr std::size_t MaxPassTemplateDepth = 64;

        //! A pass taking itself or one of its ancestors as a child would close a loop in the tree: every walk up or
        //! down it would never end, and the passes would hold each other alive.
        bool RefusedAsChildOf(const Pass& parent, const Pass& child)
        {
            for (const Pass* pass = &parent; pass; pass = pass->GetParent())
            {
                if (pass == &child)
                {
                    VQ_Assert(false, "Can't add a Pass as a child of itself or of a Pass below it.");
                    return true;
                }
            }
            return false;
        }

        //! Follows the requests of the pass's template as its build would, without creating passes,
        //! and reports when they would create too many passes or nest too deep.
        bool TemplateStaysWithinBounds(const Pass& pass, const PassSystemInterface& passSystem)
        {
            // The templates the build refuses to request again: those of the pass, its parents and,
            // during the walk, the levels above the one followed.
            std::vector<const PassTemplate*> refused;
            for (const Pass* ancestor = &pass; ancestor; ancestor = ancestor->GetParent())
            {
                refused.push_back(ancestor->GetPassTemplate().get());
            }
            struct Level
            {
                const PassTemplate* m_template;
                std::size_t m_nextRequest;
            };
            std::vector<Level> levels{ { pass.GetPassTemplate().get(), 0 } };
            std::size_t passes = 0;
            while (!levels.empty())
            {
                Level& level = levels.back();
                if (level.m_nextRequest == level.m_template->m_passRequests.size())
                {
                    levels.pop_back();
                    if (!levels.empty())
                    {
                        refused.pop_back();
                    }
                    continue;
                }
                const PassRequest& request = level.m_template->m_passRequests[level.m_nextRequest++];
                const std::shared_ptr<const PassTemplate> requested = passSystem.GetPassTemplate(request.m_templateName);
                if (!requested || std::find(refused.begin(), refused.end(), requested.get()) != refused.end())
                {
                    continue; // creates no pass
                }
                if (++passes > MaxPassesFromTemplate)
                {
                    VQ_Error("ParentPass", false, "Pass [%s] does not create its children: its template [%s] would create more than %zu passes.",
                        pass.GetPathName().GetCStr(), pass.GetPassTemplate()->m_name.GetCStr(), MaxPassesFromTemplate);
                    return false;
                }
                if (levels.size() >= MaxPassTemplateDepth)
                {
                    VQ_Error("ParentPass", false,
                        "Pass [%s] does not create its children: the requests of its template [%s] nest deeper than %zu levels.",
                        pass.GetPathName().GetCStr(), pass.GetPassTemplate()->m_name.GetCStr(), MaxPassTemplateDepth);
                    return false;
                }
                levels.push_back({ requested.get(), 0 });
                refused.push_back(requested.get());
            }
            return true;
        }
    } // namespace

    Ptr<ParentPass> ParentPass::Create(const PassDescriptor& descriptor)
    {
        return new ParentPass(descriptor);
    }

    Ptr<ParentPass> ParentPass::Recreate() const
    {
        return Create(GetPassDescriptor());
    }

    ParentPass::ParentPass(const PassDescriptor& descriptor)
        : Pass(descriptor)
    {
        m_flags.m_createChildren = true;
        m_flags.m_canBeSubpass = true;
        ApplyFlagsFromPassData(true);
    }

    ParentPass::~ParentPass()
    {
        ReleaseChildrenOfDestroyedPass();
    }

    void ParentPass::ApplyFlagsFromPassData(bool warnWhenIgnored)
    {
        if (!m_passData)
        {
            return;
        }
        const bool requested = m_passData->m_mergeChildrenAsSubpasses;
        bool canMerge = false;
        if (requested)
        {
            const VQ::RHI::RHISystemInterface* rhiSystem = VQ::RHI::RHISystemInterface::Get();
            canMerge = rhiSystem && rhiSystem->CanMergeSubpasses();
        }
        m_flags.m_mergeChildrenAsSubpasses = canMerge;
        m_flags.m_canBeSubpass = m_passData->m_canBeSubpass;
        if (warnWhenIgnored)
        {
            VQ_Warning("ParentPass", canMerge == requested,
                "Ignoring merging as subpasses for ParentPass [%s] since the platform doesn't support it.", GetName().GetCStr());
        }
    }

    void ParentPass::UpdateFlagsFromPassData()
    {
        ApplyFlagsFromPassData(true);
    }

    bool ParentPass::IsRootOfHierarchy() const
    {
        return IsPartOfHierarchy() && GetTreeDepth() == 0;
    }

    bool ParentPass::IsInRemovalPhase() const
    {
        const PassTree* tree = GetPassTree();
        return tree ? tree->IsRemovingPasses() : PassTree::IsAnyTreeRemovingPasses();
    }

    // Adding children

    void ParentPass::AddChild(const Ptr<Pass>& child, bool skipStateCheck)
    {
        if (!child)
        {
            VQ_Assert(false, "ParentPass::AddChild was given a null pass");
            return;
        }
        if (!skipStateCheck)
        {
            VQ_Warning("PassSystem", GetPassState() == PassState::Building || IsRootOfHierarchy(),
                "Do not add child passes outside of build phase");
        }
        if (child->GetParent())
        {
            VQ_Assert(false, "Can't add Pass that already has a parent. Remove the Pass from it's parent before adding it to another Pass.");
            return;
        }
        if (RefusedAsChildOf(*this, *child))
        {
            return;
        }
        child->m_childIndex = static_cast<uint32_t>(m_children.size());
        m_children.push_back(child);
        OnChildAdded(child);
    }

    bool ParentPass::InsertChild(const Ptr<Pass>& child, ChildPassIndex position)
    {
        if (position.IsNull())
        {
            VQ_Assert(false, "Can't insert a child pass with invalid position");
            return false;
        }
        return InsertChild(child, position.m_index);
    }

    bool ParentPass::InsertChild(const Ptr<Pass>& child, uint32_t position)
    {
        if (!child)
        {
            VQ_Assert(false, "ParentPass::InsertChild was given a null pass");
            return false;
        }
        if (child->GetParent())
        {
            VQ_Assert(false, "Can't add Pass that already has a parent. Remove the Pass from it's parent before adding it to another Pass.");
            return false;
        }
        if (RefusedAsChildOf(*this, *child))
        {
            return false;
        }
        if (position > m_children.size())
        {
            VQ_Assert(false, "Can't insert a child pass with invalid position");
            return false;
        }
        m_children.insert(m_children.begin() + position, child);
        OnChildAdded(child);
        RenumberChildren(position);
        return true;
    }

    void ParentPass::OnChildAdded(const Ptr<Pass>& child)
    {
        child->m_parent = this;
        // The pipeline first: what the child queues on hearing of its new place goes to that pipeline's tree.
        RenderPipeline* pipeline = GetRenderPipeline();
        if (pipeline)
        {
            child->SetRenderPipeline(pipeline);
        }
        child->OnHierarchyChange();
        if (GetPassState() != PassState::Building)
        {
            QueueForBuildAndInitialization();
        }
        if (pipeline)
        {
            pipeline->MarkPipelinePassChanges(PassesAdded);
        }
    }

    void ParentPass::RenumberChildren(size_t fromPosition)
    {
        for (size_t index = fromPosition; index < m_children.size(); ++index)
        {
            m_children[index]->m_childIndex = static_cast<uint32_t>(index);
        }
    }

    // Removing children

    void ParentPass::RemoveChild(Ptr<Pass> child)
    {
        if (!child)
        {
            return;
        }
        VQ_Assert(child->GetParent() == this, "Trying to remove a pass of which we are not the parent.");
        const PassState state = GetPassState();
        if (state != PassState::Resetting && state != PassState::Building && !IsRootOfHierarchy())
        {
            VQ_Error("PassSystem", IsInRemovalPhase(), "Do not remove child passes outside of the removal, reset, or build phases.");
        }

        // A child knows its place among its siblings, so a removal neither searches them nor renumbers those before it;
        // the removal phase takes children from the last, so it renumbers none at all.
        const uint32_t position = child->m_childIndex;
        if (position < m_children.size() && m_children[position] == child)
        {
            // Passes anywhere in the pipeline may have connected to what the child published for it.
            RenderPipeline* publishedFor = child->HasGlobalConnections() ? child->GetRenderPipeline() : nullptr;
            m_children.erase(m_children.begin() + position);
            child->OnOrphan();
            CutConnectionsInto(std::span<const Ptr<Pass>>(&child, 1), HierarchyTop());
            if (publishedFor && publishedFor->GetRootPass() && state != PassState::Resetting && state != PassState::Building)
            {
                publishedFor->GetRootPass()->QueueForBuildAndInitialization();
            }
            RenumberChildren(position);
            // The siblings may hold connections into the bindings of the pass that went: built again, they connect
            // to what is there now rather than read the freed bindings every frame. The pipelines under the root of
            // the hierarchy do not connect to one another.
            if (!m_children.empty() && state != PassState::Resetting && state != PassState::Building && !IsRootOfHierarchy())
            {
                QueueForBuildAndInitialization();
            }
        }
        if (RenderPipeline* pipeline = GetRenderPipeline())
        {
            pipeline->MarkPipelinePassChanges(PassesRemoved);
        }
    }

    void ParentPass::RemoveChildren(bool calledFromDestructor)
    {
        if (!calledFromDestructor)
        {
            const PassState state = GetPassState();
            if (state != PassState::Resetting && state != PassState::Building)
            {
                VQ_Error("PassSystem", IsInRemovalPhase(), "Do not remove child passes outside of the removal, reset, or build phases.");
            }
        }
        for (const Ptr<Pass>& child : m_children)
        {
            child->OnOrphan();
        }
        const VQStd::vector<Ptr<Pass>> children = std::move(m_children);
        m_children.clear();
        // A parent that remakes its children lets the old ones go here: what was connected to them must not read
        // them once they are freed.
        CutConnectionsInto(children, HierarchyTop());
        if (RenderPipeline* pipeline = GetRenderPipeline())
        {
            pipeline->MarkPipelinePassChanges(PassesRemoved);
        }
    }

    Pass& ParentPass::HierarchyTop()
    {
        Pass* top = this;
        while (top->GetParent())
        {
            top = top->GetParent();
        }
        return *top;
    }

    void ParentPass::ReleaseChildrenOfDestroyedPass()
    {
        // A tree taken down goes from its top: each pass held by its parent alone goes with it, and orphaning it would
        // tell its whole subtree of a hierarchy that goes too, each of them telling every ancestor again. The paths the
        // passes below were asked for are names of their own: they release them together. They leave one pass system,
        // looked up once for the tree.
        const VQ::NameDictionary::ScopedReleaseBatch namesGoTogether;
        const TakeDownScope takeDown;
        for (Ptr<Pass>& child : m_children)
        {
            if (child->use_count() == 1)
            {
                // It keeps its link up while it goes, so that a pass below it that stays can still join the path it
                // had in the tree; nothing tells this parent of it.
                child->LeavePipelineGlobalConnections();
            }
            else
            {
                // It stays: the orphan keeps the path it had, joined while the tree still holds it, and is orphaned
                // without telling this parent.
                child->GetPathName();
                child->m_parent = nullptr;
                child->OnOrphan();
            }
            child = nullptr;
        }
        m_children.clear();
        if (RenderPipeline* pipeline = GetRenderPipeline())
        {
            pipeline->MarkPipelinePassChanges(PassesRemoved);
        }
    }

    // Finding

    ChildPassIndex ParentPass::FindChildPassIndex(const VQ::Name& passName) const
    {
        for (size_t index = 0; index < m_children.size(); ++index)
        {
            if (m_children[index]->GetName() == passName)
            {
                return ChildPassIndex{ static_cast<uint32_t>(index) };
            }
        }
        return {};
    }

    Ptr<Pass> ParentPass::FindChildPass(const VQ::Name& passName) const
    {
        const ChildPassIndex index = FindChildPassIndex(passName);
        return index.IsValid() ? m_children[index.m_index] : Ptr<Pass>();
    }

    const Pass* ParentPass::FindPass(VQ::RHI::DrawListTag drawListTag) const
    {
        const auto drawsTag = [drawListTag](const Pass& pass) { return pass.HasDrawListTag() && pass.GetDrawListTag() == drawListTag; };
        if (drawsTag(*this))
        {
            return this;
        }
        for (const Ptr<Pass>& child : m_children)
        {
            if (const ParentPass* asParent = child->AsParent())
            {
                if (const Pass* found = asParent->FindPass(drawListTag))
                {
                    return found;
                }
            }
            else if (drawsTag(*child))
            {
                return child.get();
            }
        }
        return nullptr;
    }

    Ptr<PassAttachment> ParentPass::GetOwnedAttachment(const VQ::Name& attachmentName) const
    {
        return FindOwnedAttachment(attachmentName);
    }

    // Child creation

    void ParentPass::CreateChildPasses()
    {
        if (!m_flags.m_createChildren || m_flags.m_childrenCreated)
        {
            return;
        }
        m_flags.m_childrenCreated = true;
        RemoveChildren(false);
        CreateClearPassesFromBindings();
        CreatePassesFromTemplate();
        CreateChildPassesInternal();
        m_flags.m_createChildren = false;
    }

    void ParentPass::CreatePassesFromTemplate()
    {
        PassSystemInterface* passSystem = PassSystemInterface::Get();
        if (!m_template || !passSystem || !TemplateStaysWithinBounds(*this, *passSystem))
        {
            return;
        }
        for (const PassRequest& request : m_template->m_passRequests)
        {
            if (RequestsItsOwnAncestor(*passSystem, request))
            {
                continue;
            }
            if (Ptr<Pass> child = passSystem->CreatePassFromRequest(&request))
            {
                AddChild(child, true);
            }
        }
    }

    bool ParentPass::RequestsItsOwnAncestor(const PassSystemInterface& passSystem, const PassRequest& request) const
    {
        const std::shared_ptr<const PassTemplate> requested = passSystem.GetPassTemplate(request.m_templateName);
        if (!requested)
        {
            return false; // the factory reports the missing template
        }
        for (const Pass* pass = this; pass; pass = pass->GetParent())
        {
            if (pass->GetPassTemplate() == requested)
            {
                VQ_Error("ParentPass", false,
                    "Pass [%s] does not create [%s]: its template [%s] is the template of [%s], which would request it again without end.",
                    GetPathName().GetCStr(), request.m_passName.GetCStr(), request.m_templateName.GetCStr(), pass->GetPathName().GetCStr());
                return true;
            }
        }
        return false;
    }

    void ParentPass::CreateClearPassesFromBindings()
    {
        PassRequest clearRequest;
        clearRequest.m_templateName = VQ::Name("SlowClearPassTemplate");
        clearRequest.m_passData = std::make_shared<SlowClearPassData>();
        PassConnection connection;
        connection.m_localSlot = VQ::Name("ClearInputOutput");
        connection.m_attachmentRef.m_pass = VQ::Name("Parent");
        clearRequest.m_connections.push_back(connection);
        clearRequest.m_passEnabled = true;

        for (uint32_t index = 0; index < GetInputCount(); ++index)
        {
            CreateClearPassFromBinding(GetInputBinding(index), clearRequest);
        }
        for (uint32_t index = 0; index < GetInputOutputCount(); ++index)
        {
            CreateClearPassFromBinding(GetInputOutputBinding(index), clearRequest);
        }
    }

    void ParentPass::CreateClearPassFromBinding(PassAttachmentBinding& binding, PassRequest& clearRequest)
    {
        const VQ::RHI::AttachmentLoadStoreAction& action = binding.m_unifiedScopeDesc.m_loadStoreAction;
        if (action.m_loadAction != VQ::RHI::AttachmentLoadAction::Clear && action.m_loadActionStencil != VQ::RHI::AttachmentLoadAction::Clear)
        {
            return;
        }
        PassSystemInterface* passSystem = PassSystemInterface::Get();
        if (!passSystem)
        {
            return;
        }
        clearRequest.m_passName = ConcatPassName(VQ::Name("Clear"), binding.m_name);
        clearRequest.m_connections[0].m_attachmentRef.m_attachment = binding.m_name;
        // Each clear pass gets pass data of its own: copies of the request share theirs, and a shared record
        // would give every clear pass the clear value of the last slot.
        auto clearData = std::make_shared<SlowClearPassData>();
        clearData->m_clearValue = action.m_clearValue;
        clearRequest.m_passData = clearData;
        if (RequestsItsOwnAncestor(*passSystem, clearRequest))
        {
            return;
        }
        if (Ptr<Pass> clearPass = passSystem->CreatePassFromRequest(&clearRequest))
        {
            AddChild(clearPass, true);
        }
    }

    // Subpass merging

    void ParentPass::UpdateChildrenFlags()
    {
        if (!m_flags.m_mergeChildrenAsSubpasses)
        {
            return;
        }
        if (CanBecomeSubpass())
        {
            ClearMergeAsSubpassesFlag();
            m_flags.m_mergeChildrenAsSubpasses = true;
        }
        else
        {
            m_flags.m_mergeChildrenAsSubpasses = false;
        }
    }

    bool ParentPass::CanBecomeSubpass() const
    {
        if (!m_flags.m_canBeSubpass)
        {
            return false;
        }
        for (const Ptr<Pass>& child : m_children)
        {
            if (!child)
            {
                return false;
            }
            if (!child->IsEnabled())
            {
                continue;
            }
            if (const ParentPass* asParent = child->AsParent())
            {
                if (!asParent->CanBecomeSubpass())
                {
                    return false;
                }
            }
            else if (const RenderPass* renderPass = VQ::RttiCast<RenderPass>(child.get()))
            {
                if (!renderPass->CanBecomeSubpass())
                {
                    return false;
                }
            }
            else
            {
                return false;
            }
        }
        return true;
    }

    void ParentPass::ClearMergeAsSubpassesFlag()
    {
        m_flags.m_mergeChildrenAsSubpasses = false;
        for (const Ptr<Pass>& child : m_children)
        {
            child->m_flags.m_mergeChildrenAsSubpasses = false;
            if (ParentPass* asParent = child->AsParent())
            {
                asParent->ClearMergeAsSubpassesFlag();
            }
        }
    }

    // Overrides

    void ParentPass::GetPipelineViewTags(VQStd::unordered_set<VQ::Name, VQ::NameHash>& outTags) const
    {
        Pass::GetPipelineViewTags(outTags);
        for (const Ptr<Pass>& child : m_children)
        {
            child->GetPipelineViewTags(outTags);
        }
    }

    void ParentPass::GetViewDrawListInfo(VQ::RHI::DrawListMask& outDrawListMask,
        VQStd::map<VQ::RHI::DrawListTag, const Pass*>& outPassesByDrawList, const VQ::Name& viewTag) const
    {
        Pass::GetViewDrawListInfo(outDrawListMask, outPassesByDrawList, viewTag);
        for (const Ptr<Pass>& child : m_children)
        {
            child->GetViewDrawListInfo(outDrawListMask, outPassesByDrawList, viewTag);
        }
    }

    void ParentPass::SetRenderPipeline(RenderPipeline* pipeline)
    {
        if (pipeline == GetRenderPipeline())
        {
            return;
        }
        Pass::SetRenderPipeline(pipeline);
        for (const Ptr<Pass>& child : m_children)
        {
            child->SetRenderPipeline(pipeline);
        }
    }

    void ParentPass::Validate([[maybe_unused]] PassValidationResults& validationResults)
    {
    }

    void ParentPass::DebugPrint() const
    {
    }

    void ParentPass::SetTimestampQueryEnabled(bool enable)
    {
        Pass::SetTimestampQueryEnabled(enable);
        for (const Ptr<Pass>& child : m_children)
        {
            child->SetTimestampQueryEnabled(enable);
        }
    }

    void ParentPass::SetPipelineStatisticsQueryEnabled(bool enable)
    {
        Pass::SetPipelineStatisticsQueryEnabled(enable);
        for (const Ptr<Pass>& child : m_children)
        {
            child->SetPipelineStatisticsQueryEnabled(enable);
        }
    }

    void ParentPass::UpdateConnectedBindings()
    {
        UpdateConnectedInputBindings();
        // A disabled parent's children keep what they had; its outputs take their fallbacks.
        if (IsEnabled())
        {
            StepChildren(*this, [](Pass& child) { child.UpdateConnectedBindings(); });
        }
        UpdateConnectedOutputBindings();
    }

    void ParentPass::ResetInternal()
    {
        StepChildren(*this, [](Pass& child) { child.Reset(); });
    }

    void ParentPass::BuildInternal()
    {
        CreateChildPasses();
        UpdateChildrenFlags();
        // Children are initialised by this pass's InitializeInternal, not queued.
        StepChildren(*this, [](Pass& child) { child.Build(false); });
    }

    void ParentPass::InitializeInternal()
    {
        StepChildren(*this, [](Pass& child) { child.Initialize(); });
    }

    void ParentPass::OnInitializationFinishedInternal()
    {
        StepChildren(*this, [](Pass& child) { child.OnInitializationFinished(); });
    }

    void ParentPass::OnBuildFinishedInternal()
    {
        RenderPipeline* pipeline = GetRenderPipeline();
        if (!pipeline || !pipeline->SubpassMergingSupported())
        {
            m_flags.m_mergeChildrenAsSubpasses = false;
        }
        CreateRenderAttachmentConfigurationForSubpasses();
    }

    bool ParentPass::CreateRenderAttachmentConfigurationForSubpasses()
    {
        if (!m_flags.m_mergeChildrenAsSubpasses)
        {
            return false;
        }
        VQ::RHI::RenderAttachmentLayoutBuilder builder;
        if (!CreateRenderAttachmentConfigurationForSubpasses(builder))
        {
            VQ_Error("ParentPass", false, "Failed to create render attachment configuration for subpasses");
            m_flags.m_mergeChildrenAsSubpasses = false;
            return false;
        }
        VQ::RHI::RenderAttachmentConfiguration configuration;
        if (builder.End(configuration.m_renderAttachmentLayout) != VQ::RHI::ResultCode::Success)
        {
            VQ_Error("ParentPass", false, "Failed to build render attachment layout for subpasses");
            m_flags.m_mergeChildrenAsSubpasses = false;
            return false;
        }
        configuration.m_subpassIndex = 0;
        SetRenderAttachmentConfiguration(configuration, GetPathName());
        return true;
    }

    bool ParentPass::CreateRenderAttachmentConfigurationForSubpasses(VQ::RHI::RenderAttachmentLayoutBuilder& builder)
    {
        for (const Ptr<Pass>& child : m_children)
        {
            if (!child->IsEnabled())
            {
                continue;
            }
            if (RenderPass* renderPass = VQ::RttiCast<RenderPass>(child.get()))
            {
                if (renderPass->GetAttachmentBindingCount() == 0)
                {
                    continue;
                }
                VQ::RHI::RenderAttachmentLayoutBuilder::SubpassAttachmentLayoutBuilder* subpass = builder.AddSubpass();
                if (!renderPass->BuildSubpassLayout(*subpass) || !subpass->HasAttachments())
                {
                    VQ_Error("ParentPass", false, "RenderPass [%s] failed to build its subpass layout.\n", child->GetName().GetCStr());
                    return false;
                }
            }
            else if (ParentPass* asParent = child->AsParent())
            {
                if (!asParent->CreateRenderAttachmentConfigurationForSubpasses(builder))
                {
                    VQ_Error("ParentPass", false, "RenderPass [%s] failed to build its subpass layout.\n", child->GetName().GetCStr());
                    return false;
                }
            }
            else
            {
                VQ_Error("ParentPass", false, "Trying to merge RenderPass [%s] as subpass.\n", child->GetName().GetCStr());
                return false;
            }
        }
        return true;
    }

    void ParentPass::SetRenderAttachmentConfiguration(VQ::RHI::RenderAttachmentConfiguration& configuration, const VQ::Name& subpassGroupId)
    {
        for (const Ptr<Pass>& child : m_children)
        {
            if (!child->IsEnabled())
            {
                continue;
            }
            if (RenderPass* renderPass = VQ::RttiCast<RenderPass>(child.get()))
            {
                if (renderPass->GetAttachmentBindingCount() == 0)
                {
                    continue;
                }
                renderPass->SetRenderAttachmentConfiguration(configuration, subpassGroupId);
                ++configuration.m_subpassIndex;
            }
            else if (ParentPass* asParent = child->AsParent())
            {
                asParent->SetRenderAttachmentConfiguration(configuration, subpassGroupId);
            }
            else
            {
                VQ_Error("PassSystem", false, "Invalid pass for merging as subpass");
            }
        }
    }

    void ParentPass::FrameBeginInternal(FramePrepareParams params)
    {
        StepChildren(*this, [&params](Pass& child) { child.FrameBegin(params); });
    }

    void ParentPass::FrameEndInternal()
    {
        StepChildren(*this, [](Pass& child) { child.FrameEnd(); });
    }

    PipelineStatisticsResult ParentPass::GetPipelineStatisticsResultInternal() const
    {
        VQStd::vector<PipelineStatisticsResult> results;
        results.reserve(m_children.size());
        for (const Ptr<Pass>& child : m_children)
        {
            results.push_back(child->GetPipelineStatisticsResultInternal());
        }
        return PipelineStatisticsResult(results);
    }

    void ParentPass::OnHierarchyChange()
    {
        Pass::OnHierarchyChange();
        // A path that still holds was kept, and so were the children's; one to be joined again may differ.
        PassHierarchyChangeOnToChildren(m_pathCurrent.load(std::memory_order_acquire));
    }

    void ParentPass::OnOrphan()
    {
        Pass::OnOrphan();
        PassHierarchyChangeOnToChildren(true); // an orphan keeps its last path
    }

    void ParentPass::PassHierarchyChangeOnToChildren(bool pathKept)
    {
        const bool wasPassingOn = m_passingHierarchyChangeOn;
        const bool wasPathKept = m_pathKeptWhilePassingOn;
        m_passingHierarchyChangeOn = true;
        m_pathKeptWhilePassingOn = pathKept;
        for (const Ptr<Pass>& child : m_children)
        {
            child->OnHierarchyChange();
        }
        m_passingHierarchyChangeOn = wasPassingOn;
        m_pathKeptWhilePassingOn = wasPathKept;
    }

    void ParentPass::OnDescendantChange(PassDescendantChangeFlags flags)
    {
        if (GetPassState() > PassState::Building)
        {
            ApplyFlagsFromPassData(false);
            // A change below a merging parent changes the merged render pass.
            if (m_flags.m_mergeChildrenAsSubpasses)
            {
                QueueForBuildAndInitialization();
            }
        }
        Pass::OnDescendantChange(flags);
    }
} // namespace VQ::RPI
