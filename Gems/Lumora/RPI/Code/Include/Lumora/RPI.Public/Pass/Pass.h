#pragma once
// The base of every node of the pass tree. A pass is made from a descriptor
// (name, template, request copy, pass data) through its class's static Create
// and shared through Ptr. It owns its place in the tree, its bindings and
// owned attachments, its switches and its life cycle: reset, build,
// initialise, then every frame begin and end.
// A pass never changes the tree on the spot: it asks the pass system to queue
// it for build, initialisation or removal, and its queue state keeps it from
// being queued twice for the same purpose; the pass tree that owns it works
// the queues off in batches. Everything runs on the thread that ticks the
// renderer pipeline system; only the count is thread-safe.

#include <Lumora/RPI.Public/Pass/PassAttachment.h>
#include <Lumora/RPI.Public/Pass/PassAttachmentBinding.h>
#include <Lumora/RPI.Public/Pass/PassDescriptor.h>
#include <Lumora/RPI.Public/Pass/PassSystemInterface.h>
#include <Lumora/RPI.Public/GpuQuery/GpuQueryTypes.h>

#include <Lumora/RPI.Reflect/Pass/PassData.h>
#include <Lumora/RPI.Reflect/Pass/PassRequest.h>

#include <Lumora/RHI/DrawList.h>
#include <Lumora/RHI/DrawListTag.h>
#include <Lumora/RHI/Ptr.h>
#include <Lumora/RHI.Reflect/Scissor.h>
#include <Lumora/RHI.Reflect/Viewport.h>

#include <VqCore/Name/NameHash.h>
#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/smart_ptr/intrusive_ptr.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>

namespace VQ::RHI
{
    class FrameGraphAttachmentDatabase;
    class FrameGraphBuilder;
    class FrameGraphInterface;
    struct ImageSubresourceRange;
} // namespace VQ::RHI

namespace VQ::RPI
{
    class AttachmentImage;
    class AttachmentReadback;
    class Buffer;
    class ImageAttachmentCopy;
    class ParentPass;
    class PassTree;
    class RenderPipeline;
    class Scene;

    //! Stored values; the names are what FrameBegin prints.
    enum class PassState : uint8_t
    {
        Uninitialized = 0,
        Queued,
        Resetting,
        Reset,
        Building,
        Built,
        Initializing,
        Initialized,
        Idle,
        Rendering,
        Orphaned,
    };
    //! The state's name; an empty text for a value past Orphaned.
    const char* ToString(PassState state);

    enum class PassQueueState : uint8_t
    {
        NoQueue = 0,
        QueuedForRemoval,
        QueuedForBuildAndInitialization,
        QueuedForInitialization,
    };

    //! What happened below a parent.
    enum class PassDescendantChangeFlags : uint16_t
    {
        None = 0,
        DescendantBuilt = 1,
        HierarchyChanged = 2,
    };

    //! When pending readbacks run relative to the pass's own scopes.
    enum class PassAttachmentReadbackOption : uint8_t
    {
        Input = 0, //!< before: the attachment as the pass receives it
        Output = 1, //!< after: the attachment as the pass leaves it
    };

    //! Validation performs no checks: the results are always valid.
    class PassValidationResults
    {
    public:
        bool IsValid() const { return true; }
        void PrintValidationIfError() const {}
    };

    //! Bit n stands for slot type n.
    using PassSlotMask = uint32_t;

    class Pass : public VQStd::intrusive_base
    {
        friend class ParentPass;
        friend class PassTree;
        friend class PassSystem;
        friend class PassListIndex;
        friend class PassLibrary;

    public:
        VQ_RTTI(Pass, "{EA34FF66-631D-433B-B449-71F5647E7BB5}")
        VQ_CLASS_ALLOCATOR(Pass, VQ::SystemAllocator)

        struct FramePrepareParams
        {
            FramePrepareParams() = default;
            explicit FramePrepareParams(VQ::RHI::FrameGraphBuilder* frameGraphBuilder)
                : m_frameGraphBuilder(frameGraphBuilder)
            {
            }
            VQ::RHI::FrameGraphBuilder* m_frameGraphBuilder = nullptr;
            VQ::RHI::Scissor m_scissorState;
            VQ::RHI::Viewport m_viewportState;
        };

        Pass(const Pass&) = delete;
        Pass& operator=(const Pass&) = delete;
        ~Pass() override;

        // Identity and place in the tree.
        const VQ::Name& GetName() const { return m_name; }
        //! The names from the tree's top down to this pass, joined by dots.
        const VQ::Name& GetPathName() const
        {
            if (!m_pathCurrent.load(std::memory_order_acquire))
            {
                JoinPath();
            }
            return PathOrName();
        }
        ParentPass* GetParent() const { return m_parent; }
        RenderPipeline* GetRenderPipeline() const { return m_renderPipeline; }
        //! The pass tree of the pass's pipeline, or null without pipeline.
        PassTree* GetPassTree() const;
        //! The scene of the pass's pipeline, or null.
        Scene* GetScene() const;
        const std::shared_ptr<const PassTemplate>& GetPassTemplate() const { return m_template; }
        const std::shared_ptr<PassData>& GetPassData() const { return m_passData; }
        PassState GetPassState() const { return m_state; }
        PassQueueState GetQueueState() const { return m_queueState; }
        uint32_t GetTreeDepth() const { return m_treeDepth; }
        uint32_t GetChildIndex() const { return m_childIndex; }
        //! A descriptor from which an equal pass can be made again.
        PassDescriptor GetPassDescriptor() const;
        //! "SubpassInput" while a binding is a subpass input, else empty.
        VQ::Name GetSuperVariantName() const;

        ParentPass* AsParent();
        const ParentPass* AsParent() const;

        // Queueing: the pass system adds the pass to its tree's lists.
        void QueueForBuildAndInitialization();
        void QueueForInitialization();
        void QueueForRemoval();

        // Life cycle.
        void Reset();
        //! True queues the pass for initialisation when the build is done.
        void Build(bool calledFromPassSystem = false);
        void Initialize();
        void OnInitializationFinished();
        //! Renders the pass when it is idle or queued; from any other state it is reported and skipped.
        void FrameBegin(FramePrepareParams params);
        void FrameEnd();
        //! Build, initialise and finish outside the queues, for a pipeline's own passes.
        void ManualPipelineBuildAndInitialize();

        //! Detaches the pass from its parent, orphaning it.
        void RemoveFromParent();

        // Switches.
        virtual bool IsEnabled() const;
        void SetEnabled(bool enabled);
        virtual void SetRenderPipeline(RenderPipeline* pipeline);
        //! The own index when set, else the nearest ancestor's; -1 when none sets one.
        int GetDeviceIndex() const;
        //! Accepts -1 up to the device count minus one.
        bool SetDeviceIndex(int deviceIndex);
        virtual void SetTimestampQueryEnabled(bool enable);
        virtual void SetPipelineStatisticsQueryEnabled(bool enable);
        bool IsTimestampQueryEnabled() const { return m_flags.m_timestampQueryEnabled; }
        bool IsPipelineStatisticsQueryEnabled() const { return m_flags.m_pipelineStatisticsQueryEnabled; }
        TimestampResult GetLatestTimestampResult() const { return GetTimestampResultInternal(); }
        PipelineStatisticsResult GetLatestPipelineStatisticsResult() const { return GetPipelineStatisticsResultInternal(); }

        // Views and draw lists.
        virtual void GetPipelineViewTags(VQStd::unordered_set<VQ::Name, VQ::NameHash>& outTags) const;
        virtual void GetViewDrawListInfo(VQ::RHI::DrawListMask& outDrawListMask,
            VQStd::map<VQ::RHI::DrawListTag, const Pass*>& outPassesByDrawList, const VQ::Name& viewTag) const;
        virtual VQ::RHI::DrawListTag GetDrawListTag() const;
        //! Sorts a non-empty list by the pass's sort type; an empty one is left alone. Runs concurrently
        //! with other passes' sorts and touches only the list it is given.
        virtual void SortDrawList(VQ::RHI::DrawList& drawList) const;
        //! The own tag; else a pipeline root's main view tag; else the parent's answer; else empty.
        virtual const VQ::Name& GetPipelineViewTag() const;
        bool HasDrawListTag() const { return m_flags.m_hasDrawListTag; }
        //! Gives the pass a draw list; the null tag clears it.
        void SetDrawListTag(VQ::RHI::DrawListTag drawListTag);
        //! A value that is none of the sort orders (a stored number past them) is reported and the pass keeps its own.
        void SetDrawListSortType(VQ::RHI::DrawListSortType sortType);
        VQ::RHI::DrawListSortType GetDrawListSortType() const { return m_drawListSortType; }
        void SetPipelineViewTag(const VQ::Name& viewTag);

        // Flags.
        bool IsPipelineRoot() const { return m_flags.m_pipelineRoot; }
        void SetPipelineRoot(bool isRoot) { m_flags.m_pipelineRoot = isRoot; }
        bool IsPartOfHierarchy() const { return m_flags.m_partOfHierarchy; }
        bool IsCreatedFromRequest() const { return m_flags.m_createdFromRequest; }
        bool HasSubpassInput() const { return m_flags.m_hasSubpassInput; }
        bool HasGlobalConnections() const { return m_flags.m_hasGlobalConnections; }
        bool CanBeSubpass() const { return m_flags.m_canBeSubpass; }
        bool IsMergeChildrenAsSubpasses() const { return m_flags.m_mergeChildrenAsSubpasses; }
        //! The whole flag word, bit 0 first.
        uint32_t GetFlags() const { return m_flags.m_allFlags; }

        // Diagnostics: present in the interface, without output.
        virtual void Validate(PassValidationResults& validationResults);
        virtual void DebugPrint() const;
        void PrintIndent(VQStd::string& stringOutput, uint32_t indent) const;
        void PrintPassName(VQStd::string& stringOutput, uint32_t indent = 0) const;
        void PrintErrors() const;
        void PrintWarnings() const;
        void PrintMessages(const VQStd::vector<VQStd::string>& messages) const;
        void PrintBindingsWithoutAttachments(uint32_t slotTypeMask) const;
        void DebugPrintBinding(VQStd::string& stringOutput, const PassAttachmentBinding& binding) const;
        void DebugPrintBindingAndConnection(VQStd::string& stringOutput, uint8_t bindingIndex) const;
        //! Diagnostics go straight to the trace; these record nothing.
        void LogError(VQStd::string&& message);
        void LogWarning(VQStd::string&& message);

        // Bindings, connections and attachments.
        uint32_t GetInputCount() const { return static_cast<uint32_t>(m_inputBindingIndices.size()); }
        uint32_t GetInputOutputCount() const { return static_cast<uint32_t>(m_inputOutputBindingIndices.size()); }
        uint32_t GetOutputCount() const { return static_cast<uint32_t>(m_outputBindingIndices.size()); }
        PassAttachmentBinding& GetInputBinding(uint32_t index);
        PassAttachmentBinding& GetInputOutputBinding(uint32_t index);
        PassAttachmentBinding& GetOutputBinding(uint32_t index);
        const PassAttachmentBindingList& GetAttachmentBindings() const { return m_bindings; }
        uint32_t GetAttachmentBindingCount() const { return static_cast<uint32_t>(m_bindings.size()); }
        PassAttachmentBinding& GetAttachmentBinding(uint32_t index) { return m_bindings[index]; }
        const PassAttachmentList& GetOwnedAttachments() const { return m_ownedAttachments; }
        const VQStd::vector<Pass*>& GetExecuteAfterPasses() const { return m_executeAfterPasses; }
        const VQStd::vector<Pass*>& GetExecuteBeforePasses() const { return m_executeBeforePasses; }

        //! Appends the binding, giving a stage to one that names none, and notes its position by slot type.
        void AddAttachmentBinding(PassAttachmentBinding attachmentBinding);
        PassAttachmentBinding* FindAttachmentBinding(const VQ::Name& slotName);
        const PassAttachmentBinding* FindAttachmentBinding(const VQ::Name& slotName) const;
        Ptr<PassAttachment> FindOwnedAttachment(const VQ::Name& attachmentName) const;
        //! The attachment of the slot of that name when there is such a slot, else the owned one.
        Ptr<PassAttachment> FindAttachment(const VQ::Name& slotName) const;
        //! "This", "Parent", a sibling, or (for a parent) one of its own children; null otherwise.
        Ptr<Pass> FindAdjacentPass(const VQ::Name& passName);
        //! The named slot binding of the adjacent pass; null (with an error when one name alone is set).
        PassAttachmentBinding* FindAdjacentBinding(const PassAttachmentRef& attachmentRef, const char* attachmentSourceTypeName);

        //! Takes an existing image into a free slot as an imported attachment.
        void AttachImageToSlot(const VQ::Name& slotName, VQ::Data::Instance<AttachmentImage> image);
        void AttachBufferToSlot(const VQ::Name& slotName, VQ::Data::Instance<Buffer> buffer);
        void AttachBufferToSlot(std::string_view slotName, VQ::Data::Instance<Buffer> buffer);

        //! Re-points the slot at a pass found by name ("Parent", "PipelineGlobal", "This" or a sibling).
        void ChangeConnection(const VQ::Name& localSlot, const VQ::Name& passName, const VQ::Name& attachmentName,
            RenderPipeline* pipeline);
        //! Re-points the slot at the pass's binding, and records the change so it survives a rebuild; a pass the
        //! next build cannot find by name (neither this one, its parent, a sibling nor a child) is warned about and
        //! kept until that build only.
        void ChangeConnection(const VQ::Name& localSlot, Pass* pass, const VQ::Name& attachmentName);

        virtual void UpdateConnectedBindings();
        void UpdateConnectedBinding(PassAttachmentBinding& binding);
        void UpdateConnectedInputBindings();
        void UpdateConnectedOutputBindings();
        void UpdateAttachmentUsageIndices();
        void RegisterPipelineGlobalConnections();
        //! Recomputes every owned transient image from its sources.
        void UpdateOwnedAttachments();
        //! Makes sure an imported image attachment is backed by an attachment image of its size.
        bool UpdateImportedAttachmentImage(Ptr<PassAttachment>& attachment, VQ::RHI::ImageBindFlags bindFlags,
            VQ::RHI::ImageAspectFlags aspectFlags);
        //! Keeps or downgrades subpass-input bindings for the given support (bit 0 colour, bit 1 depth-stencil).
        void ReplaceSubpassInputs(uint32_t subpassInputSupport);

        void CreateTransientAttachments(VQ::RHI::FrameGraphAttachmentDatabase& attachmentDatabase);
        void ImportAttachments(VQ::RHI::FrameGraphAttachmentDatabase& attachmentDatabase);
        //! Declares the bindings of the slot type (Uninitialized: every type) to the frame graph.
        void DeclareAttachmentsToFrameGraph(VQ::RHI::FrameGraphInterface frameGraph,
            PassSlotType slotType = PassSlotType::Uninitialized,
            VQ::RHI::ScopeAttachmentAccess accessMask = VQ::RHI::ScopeAttachmentAccess::ReadWrite) const;

        // Readback and copy requests.
        bool ReadbackAttachment(std::shared_ptr<AttachmentReadback> readback, uint32_t readbackIndex, const VQ::Name& slotName,
            PassAttachmentReadbackOption option = PassAttachmentReadbackOption::Output,
            const VQ::RHI::ImageSubresourceRange* mipsRange = nullptr);
        void SetAttachmentCopy(std::weak_ptr<ImageAttachmentCopy> attachmentCopy) { m_attachmentCopy = attachmentCopy; }

    protected:
        explicit Pass(const PassDescriptor& descriptor);

        // Building steps, in the order Build runs them.
        void CreateBindingsFromTemplate();
        void SetupPassDependencies();
        void CreateAttachmentsFromTemplate();
        void CreateAttachmentsFromRequest();
        void SetupInputsFromTemplate();
        void SetupInputsFromRequest();
        void SetupOutputsFromTemplate();
        void SetupOutputsFromRequest();
        void ProcessConnection(const PassConnection& connection, PassSlotMask slotTypeMask);
        void ProcessFallbackConnection(const PassFallbackConnection& connection);
        Ptr<PassAttachment> CreateAttachmentFromDesc(const PassImageAttachmentDesc& imageDesc);
        Ptr<PassAttachment> CreateAttachmentFromDesc(const PassBufferAttachmentDesc& bufferDesc);
        //! Path, imported resource and sources of a new owned attachment, from its description.
        void SetupOwnedAttachment(PassAttachment& attachment, const PassAttachmentDesc& desc);
        void OverrideOrAddAttachment(const PassImageAttachmentDesc& imageDesc);
        void OverrideOrAddAttachment(const PassBufferAttachmentDesc& bufferDesc);
        void StoreImportedAttachmentReferences();
        void OnBuildFinished();

        // Per-frame requests.
        void UpdateReadbackAttachment(FramePrepareParams params, bool beforeAddScopes);
        void UpdateAttachmentCopy(FramePrepareParams params);
        //! A live attachment copy re-creates its destination image.
        void InvalidateAttachmentCopy();
        //! Reads back one of the pass's own attachments as it leaves the pass, named "<attachment id>_<pass name>";
        //! the readback starts at the next frame begin. False (and nothing pending) when the readback refuses it.
        bool ReadbackOwnAttachment(std::shared_ptr<AttachmentReadback> readback, const PassAttachment& attachment);

        // Hooks for derived classes.
        virtual void ResetInternal() {}
        virtual void BuildInternal() {}
        virtual void InitializeInternal() {}
        virtual void OnInitializationFinishedInternal() {}
        virtual void OnBuildFinishedInternal() {}
        virtual void FrameBeginInternal(FramePrepareParams params);
        virtual void FrameEndInternal() {}
        virtual TimestampResult GetTimestampResultInternal() const { return {}; }
        virtual PipelineStatisticsResult GetPipelineStatisticsResultInternal() const { return {}; }
        virtual void OnHierarchyChange();
        virtual void OnOrphan();
        virtual void OnDescendantChange(PassDescendantChangeFlags flags);

        //! The pipeline forgets the pipeline-global connections this pass registered.
        void LeavePipelineGlobalConnections();

        //! The fallback applies only outside a build and while the pass is disabled.
        bool UseFallback() const;
        void SetPassState(PassState state) { m_state = state; }
        void SetQueueState(PassQueueState state) { m_queueState = state; }

        // The keywords of connections, shared by every pass: literal names, interned by each name dictionary made, so
        // a pass neither interns nor counts names of its own for them.
        static const VQ::Name& m_keywordThis;
        static const VQ::Name& m_keywordParent;
        static const VQ::Name& m_keywordPipeline;
        static const VQ::Name& m_keywordPipelineGlobal;

        PassAttachmentBindingList m_bindings;
        PassAttachmentList m_ownedAttachments;
        VQStd::vector<Pass*> m_executeBeforePasses;
        VQStd::vector<Pass*> m_executeAfterPasses;
        RenderPipeline* m_renderPipeline = nullptr;
        std::shared_ptr<const PassTemplate> m_template;
        //! A copy of the request that created the pass; meaningful only when created from a request.
        PassRequest m_request;
        ParentPass* m_parent = nullptr;
        VQ::Name m_viewTag;

        union
        {
            struct
            {
                uint32_t m_createdFromRequest : 1;
                uint32_t m_enabled : 1;
                uint32_t m_ancestorsEnabled : 1;
                uint32_t m_childrenCreated : 1;
                uint32_t m_createChildren : 1;
                uint32_t m_partOfHierarchy : 1;
                uint32_t m_hasDrawListTag : 1;
                uint32_t m_hasPipelineViewTag : 1;
                uint32_t m_timestampQueryEnabled : 1;
                uint32_t m_pipelineStatisticsQueryEnabled : 1;
                uint32_t m_pipelineRoot : 1;
                uint32_t m_hasGlobalConnections : 1;
                uint32_t m_inheritedDeviceIndexValid : 1;
                uint32_t m_mergeChildrenAsSubpasses : 1;
                uint32_t m_canBeSubpass : 1;
                uint32_t m_hasSubpassInput : 1;
                uint32_t m_enabledLastFrame : 1;
            };
            uint32_t m_allFlags = 0;
        } m_flags;

        VQ::RHI::DrawListSortType m_drawListSortType = VQ::RHI::DrawListSortType::KeyThenDepth;
        //! An accepted readback and when it runs: each keeps its own moment, since requests on different slots of one
        //! pass may need the attachment before and after the pass in the same frame.
        struct PendingReadback
        {
            std::shared_ptr<AttachmentReadback> m_readback;
            PassAttachmentReadbackOption m_option = PassAttachmentReadbackOption::Output;
        };
        VQStd::vector<PendingReadback> m_attachmentReadbacks;
        std::weak_ptr<ImageAttachmentCopy> m_attachmentCopy;
        std::shared_ptr<PassData> m_passData;
        VQ::RHI::ScopeAttachmentStage m_defaultShaderAttachmentStage = VQ::RHI::ScopeAttachmentStage::AnyGraphics;
        int m_deviceIndex = -1;
        VQStd::vector<uint8_t> m_inputBindingIndices;
        VQStd::vector<uint8_t> m_inputOutputBindingIndices;
        VQStd::vector<uint8_t> m_outputBindingIndices;
        PassAttachmentList m_importedAttachmentReferences;
        VQStd::vector<PipelineGlobalConnection> m_pipelineGlobalConnections;

    private:
        //! Reports, and answers false for, a binding whose slot type, usage or load and store actions name no value.
        bool NamesOnlyValues(const PassAttachmentBinding& binding) const;
        //! Points the slot at the pass's binding now, or queues a rebuild when the pass has none yet; records nothing.
        void ConnectSlot(const VQ::Name& localSlot, Pass& pass, const VQ::Name& attachmentName);
        //! A pass connected to another at run time may be in another tree, or end up there, where no removal from
        //! this one reaches it: the passes still connected to one that goes are cut from it here, and queued for a
        //! build; the links the pass made itself are forgotten.
        static void CutRunTimeConnectionsInto(Pass& leaving);
        //! Joins the path again after a change above the pass, and the paths of the ancestors that changed with it.
        void JoinPath() const;
        //! Whether the path still reads as the parent's joined with the name, so that it need not be joined again.
        bool KeepsJoinedPath() const;
        //! The path as last joined; a pass never joined below a parent is its own path, and holds no second name for it.
        const VQ::Name& PathOrName() const { return m_path.IsEmpty() ? m_name : m_path; }
        //! The pass system a pass leaves as it goes; a tree taken down looks it up once for all of its passes.
        static PassSystemInterface* PassSystemToLeave();
        //! Whether passes are going with a tree taken down on this thread.
        static bool IsTreeBeingTakenDown();
        class TakeDownScope
        {
        public:
            TakeDownScope();
            ~TakeDownScope();
            TakeDownScope(const TakeDownScope&) = delete;
            TakeDownScope& operator=(const TakeDownScope&) = delete;
        };

        VQ::Name m_name;
        //! Joined when asked for, not at each change above the pass: a pass whose path nobody asks for never interns a
        //! name of its own, and a tree that goes releases none. Empty while the path is the name (PathOrName).
        mutable VQ::Name m_path;
        mutable std::atomic<bool> m_pathCurrent{ true };
        uint32_t m_treeDepth = 0;
        uint32_t m_childIndex = 0;
        //! Where the pass sits in the pass library's list of its template's passes and of its name's.
        uint32_t m_templateListPosition = 0;
        uint32_t m_nameListPosition = 0;
        //! The template name whose list of the pass library holds the pass: registering the template again under an
        //! alias renames the template the pass shares, and the pass still has to leave the list it is in.
        VQ::Name m_templateListName;
        PassState m_state = PassState::Uninitialized;
        PassQueueState m_queueState = PassQueueState::NoQueue;
        int m_inheritedDeviceIndex = -1;
        //! The tag SetDrawListTag gave; the base GetDrawListTag answers it (the null tag unless set).
        VQ::RHI::DrawListTag m_drawListTag;
    };
} // namespace VQ::RPI
