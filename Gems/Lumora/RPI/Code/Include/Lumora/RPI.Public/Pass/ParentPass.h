#pragma once
// The pass that groups other passes: the pass system's root, every render
// pipeline's root, and every template whose pass requests describe sub-passes.
// It holds its children in execution order (a child's index is its position),
// creates them once from its template at its first build (clear passes for its
// inputs that must be cleared first, then the template's requests, then what a
// derived class adds), and passes every life-cycle step and switch on to them.
// It records nothing itself; its bindings only connect its children to the
// passes around it. The parent holds the only counted references the tree
// keeps to its children.

#include <Lumora/RPI.Public/Pass/Pass.h>

#include <Lumora/RHI/DrawListTag.h>
#include <Lumora/RHI.Reflect/RenderAttachmentLayout.h>
#include <Lumora/RHI.Reflect/RenderAttachmentLayoutBuilder.h>

#include <VqCore/std/containers.h>

#include <cstdint>
#include <span>

namespace VQ::RPI
{
    //! A child's position; the null value has all bits set.
    struct ChildPassIndex
    {
        static constexpr uint32_t Null = 0xFFFFFFFF;
        uint32_t m_index = Null;
        bool IsNull() const { return m_index == Null; }
        bool IsValid() const { return !IsNull(); }
    };

    class ParentPass : public Pass
    {
        friend class Pass;

    public:
        VQ_RTTI(ParentPass, "{0801AD74-85A8-4895-A5E5-C500AEE535A6}", Pass)
        VQ_CLASS_ALLOCATOR(ParentPass, VQ::SystemAllocator)

        static Ptr<ParentPass> Create(const PassDescriptor& descriptor);
        //! A new parent pass made from this one's descriptor.
        virtual Ptr<ParentPass> Recreate() const;

        ~ParentPass() override;

        //! Appends the child; outside a build (and not at a hierarchy root) this warns unless told to skip the check.
        //! A child that already has a parent is refused.
        void AddChild(const Ptr<Pass>& child, bool skipStateCheck = false);
        //! Inserts at the position (the child count appends); false for a child with a parent or a bad position.
        bool InsertChild(const Ptr<Pass>& child, ChildPassIndex position);
        bool InsertChild(const Ptr<Pass>& child, uint32_t position);
        //! Orphans the child and renumbers the later ones.
        void RemoveChild(Ptr<Pass> child);
        //! Orphans and releases every child.
        void RemoveChildren(bool calledFromDestructor = false);

        //! The first child whose own name (not path) is the name.
        ChildPassIndex FindChildPassIndex(const VQ::Name& passName) const;
        Ptr<Pass> FindChildPass(const VQ::Name& passName) const;
        //! Depth first in child order: the first pass of the subtree that draws the tag.
        const Pass* FindPass(VQ::RHI::DrawListTag drawListTag) const;
        std::span<const Ptr<Pass>> GetChildren() const { return m_children; }
        //! The parent's own owned attachment of that name.
        Ptr<PassAttachment> GetOwnedAttachment(const VQ::Name& attachmentName) const;

        //! The child creation of the build, outside a build.
        void CreateChildPasses();
        void UpdateFlagsFromPassData();
        //! Only the outermost merging parent keeps its merge flag.
        void UpdateChildrenFlags();
        //! Every enabled child can become a subpass.
        bool CanBecomeSubpass() const;
        void ClearMergeAsSubpassesFlag();

        //! When merging: lays out every enabled child as a subpass of one render pass and hands the configuration
        //! out; a failure switches merging off. False when not merging or on failure.
        bool CreateRenderAttachmentConfigurationForSubpasses();
        bool CreateRenderAttachmentConfigurationForSubpasses(VQ::RHI::RenderAttachmentLayoutBuilder& builder);
        //! Gives each enabled render-pass descendant with bindings the configuration, at the next subpass index.
        void SetRenderAttachmentConfiguration(VQ::RHI::RenderAttachmentConfiguration& configuration, const VQ::Name& subpassGroupId);

        // Overrides of the base pass.
        void GetPipelineViewTags(VQStd::unordered_set<VQ::Name, VQ::NameHash>& outTags) const override;
        void GetViewDrawListInfo(VQ::RHI::DrawListMask& outDrawListMask,
            VQStd::map<VQ::RHI::DrawListTag, const Pass*>& outPassesByDrawList, const VQ::Name& viewTag) const override;
        void SetRenderPipeline(RenderPipeline* pipeline) override;
        void Validate(PassValidationResults& validationResults) override;
        void DebugPrint() const override;
        void SetTimestampQueryEnabled(bool enable) override;
        void SetPipelineStatisticsQueryEnabled(bool enable) override;
        void UpdateConnectedBindings() override;

    protected:
        explicit ParentPass(const PassDescriptor& descriptor);

        void ResetInternal() override;
        void BuildInternal() override;
        void InitializeInternal() override;
        void OnInitializationFinishedInternal() override;
        void OnBuildFinishedInternal() override;
        void FrameBeginInternal(FramePrepareParams params) override;
        void FrameEndInternal() override;
        PipelineStatisticsResult GetPipelineStatisticsResultInternal() const override;
        void OnHierarchyChange() override;
        void OnOrphan() override;
        void OnDescendantChange(PassDescendantChangeFlags flags) override;

        //! Derived parent passes create extra children here.
        virtual void CreateChildPassesInternal() {}

        void CreatePassesFromTemplate();
        void CreateClearPassesFromBindings();
        void CreateClearPassFromBinding(PassAttachmentBinding& binding, PassRequest& clearRequest);

    private:
        //! The pass at the top of the hierarchy this one is in (this one when it has no parent).
        Pass& HierarchyTop();
        //! Whether the request names the template of this pass or of one of its parents, directly or
        //! through a chain of templates: the new pass would make the same request again, without end.
        //! Such a request is reported and refused.
        bool RequestsItsOwnAncestor(const PassSystemInterface& passSystem, const PassRequest& request) const;
        void OnChildAdded(const Ptr<Pass>& child);
        void RenumberChildren(size_t fromPosition);
        //! A warning-free refresh of the merge flags, as construction does.
        void ApplyFlagsFromPassData(bool warnWhenIgnored);
        bool IsRootOfHierarchy() const;
        //! Whether the pass tree that owns this pass is removing passes now.
        bool IsInRemovalPhase() const;
        //! Every child's OnHierarchyChange, after this pass was told of the change itself; pathKept tells whether the
        //! change left this pass's own path as it was.
        void PassHierarchyChangeOnToChildren(bool pathKept);
        //! The destructor's release of the children: this pass is told nothing more, a child held by this pass alone
        //! goes with it told nothing, and a child held elsewhere is orphaned without telling this pass.
        void ReleaseChildrenOfDestroyedPass();

        VQStd::vector<Ptr<Pass>> m_children;
        //! Set while the children are told of a change in the hierarchy that this pass and its ancestors already heard
        //! of: their own notifications stop here instead of reaching the ancestors once for every descendant.
        bool m_passingHierarchyChangeOn = false;
        //! Set with it when the change left this pass's path as it was, and so the paths of the children.
        bool m_pathKeptWhilePassingOn = false;
    };
} // namespace VQ::RPI
