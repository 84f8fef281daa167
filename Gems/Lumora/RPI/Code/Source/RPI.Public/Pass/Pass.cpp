#include <Lumora/RPI.Public/Pass/Pass.h>
#include <Lumora/RPI.Public/Pass/ParentPass.h>
#include <Lumora/RPI.Public/Pass/PassTree.h>
#include <Lumora/RPI.Public/Pass/PassUtils.h>
#include <Lumora/RPI.Public/RenderPipeline.h>

#include <Lumora/RPI.Reflect/Pass/PassTemplate.h>

#include <Lumora/RHI/FrameGraphBuilder.h>
#include <Lumora/RHI/RHISystemInterface.h>

#include <VqCore/Debug/Report.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace VQ::RPI
{
    namespace
    {
        int GetDeviceCount()
        {
            const VQ::RHI::RHISystemInterface* rhiSystem = VQ::RHI::RHISystemInterface::Get();
            return rhiSystem ? rhiSystem->GetDeviceCount() : 0;
        }

        //! Whether path already reads as ConcatPassName of parentPath and name would make it. Names of the
        //! same text are the same name, so such a path need not be joined and interned again.
        bool IsJoinedPath(const VQ::Name& path, const VQ::Name& parentPath, const VQ::Name& name)
        {
            const std::string_view text = path.GetStringView();
            const std::string_view parent = parentPath.GetStringView();
            const std::string_view own = name.GetStringView();
            return text.size() == parent.size() + 1 + own.size() && text[parent.size()] == '.' && text.substr(0, parent.size()) == parent &&
                text.substr(parent.size() + 1) == own;
        }

        // Literals wait on the global list until a name dictionary is made, which interns them, and are unloaded again
        // when it goes; the dictionary writes them, so they are not const themselves.
        VQ::Name s_keywordThis = VQ::Name::FromStringLiteral("This", nullptr);
        VQ::Name s_keywordParent = VQ::Name::FromStringLiteral("Parent", nullptr);
        VQ::Name s_keywordPipeline = VQ::Name::FromStringLiteral("Pipeline", nullptr);
        VQ::Name s_keywordPipelineGlobal = VQ::Name::FromStringLiteral("PipelineGlobal", nullptr);
    } // namespace

    const VQ::Name& Pass::m_keywordThis = s_keywordThis;
    const VQ::Name& Pass::m_keywordParent = s_keywordParent;
    const VQ::Name& Pass::m_keywordPipeline = s_keywordPipeline;
    const VQ::Name& Pass::m_keywordPipelineGlobal = s_keywordPipelineGlobal;

    const char* ToString(PassState state)
    {
        static constexpr const char* names[] = { "Uninitialized", "Queued", "Resetting", "Reset", "Building", "Built",
            "Initializing", "Initialized", "Idle", "Rendering", "Orphaned" };
        const auto index = static_cast<uint32_t>(state);
        return index < std::size(names) ? names[index] : "";
    }

    Pass::Pass(const PassDescriptor& descriptor)
        : m_name(descriptor.m_name)
    {
        VQ_Assert(!descriptor.m_request || descriptor.m_template,
            "Pass::Pass - request is valid but template is nullptr. This is not allowed. Passing a valid passRequest also "
            "requires a valid passTemplate.");

        m_passData = PassUtils::GetPassDataPtr(descriptor);
        if (m_passData)
        {
            PassUtils::ExtractPipelineGlobalConnections(m_passData, m_pipelineGlobalConnections);
            m_viewTag = m_passData->m_pipelineViewTag;
            const int dataDeviceIndex = m_passData->m_deviceIndex;
            if (dataDeviceIndex >= 0 && dataDeviceIndex < GetDeviceCount())
            {
                m_deviceIndex = dataDeviceIndex;
            }
        }

        m_flags.m_timestampQueryEnabled = false;
        m_flags.m_pipelineStatisticsQueryEnabled = false;
        m_flags.m_inheritedDeviceIndexValid = false;
        m_flags.m_enabled = true;

        m_template = descriptor.m_template;
        if (m_template)
        {
            m_defaultShaderAttachmentStage = m_template->m_defaultShaderAttachmentStage;
        }

        if (descriptor.m_request)
        {
            m_request = *descriptor.m_request;
            m_flags.m_createdFromRequest = true;
            m_flags.m_enabled = m_request.m_passEnabled;
        }

        if (PassSystemInterface* passSystem = PassSystemInterface::Get())
        {
            passSystem->RegisterPass(this);
        }
        QueueForBuildAndInitialization();
        m_state = PassState::Reset;
        m_flags.m_enabledLastFrame = m_flags.m_enabled;
    }

    namespace
    {
        // The pass system looked up for the tree being taken down on this thread, and how many takedowns are nested.
        thread_local PassSystemInterface* t_takeDownPassSystem = nullptr;
        thread_local uint32_t t_takeDowns = 0;
    } // namespace

    Pass::TakeDownScope::TakeDownScope()
    {
        if (t_takeDowns++ == 0)
        {
            t_takeDownPassSystem = PassSystemInterface::Get();
        }
    }

    Pass::TakeDownScope::~TakeDownScope()
    {
        if (--t_takeDowns == 0)
        {
            t_takeDownPassSystem = nullptr;
        }
    }

    PassSystemInterface* Pass::PassSystemToLeave()
    {
        // The registration cannot change while a pass's destructor runs on this thread.
        return t_takeDowns > 0 ? t_takeDownPassSystem : PassSystemInterface::Get();
    }

    bool Pass::IsTreeBeingTakenDown() { return t_takeDowns > 0; }

    Pass::~Pass()
    {
        CutRunTimeConnectionsInto(*this);
        if (PassSystemInterface* passSystem = PassSystemToLeave())
        {
            passSystem->UnregisterPass(this);
        }
    }

    PassTree* Pass::GetPassTree() const
    {
        return m_renderPipeline ? &m_renderPipeline->GetPassTree() : nullptr;
    }

    Scene* Pass::GetScene() const
    {
        return m_renderPipeline ? m_renderPipeline->GetScene() : nullptr;
    }

    PassDescriptor Pass::GetPassDescriptor() const
    {
        PassDescriptor descriptor(m_name);
        PassSystemInterface* passSystem = PassSystemInterface::Get();
        if (m_template && passSystem)
        {
            descriptor.m_template = passSystem->GetPassTemplate(m_template->m_name);
        }
        if (m_flags.m_createdFromRequest)
        {
            descriptor.m_request = std::make_shared<PassRequest>(m_request);
        }
        descriptor.m_data = m_passData;
        return descriptor;
    }

    VQ::Name Pass::GetSuperVariantName() const
    {
        return m_flags.m_hasSubpassInput ? VQ::Name("SubpassInput") : VQ::Name();
    }

    ParentPass* Pass::AsParent()
    {
        return VQ::RttiCast<ParentPass>(this);
    }

    const ParentPass* Pass::AsParent() const
    {
        return VQ::RttiCast<ParentPass>(const_cast<Pass*>(this));
    }

    // Queueing

    void Pass::QueueForBuildAndInitialization()
    {
        if (m_state == PassState::Building || m_queueState == PassQueueState::QueuedForRemoval ||
            m_queueState == PassQueueState::QueuedForBuildAndInitialization)
        {
            return;
        }
        if (PassSystemInterface* passSystem = PassSystemInterface::Get())
        {
            passSystem->QueueForBuild(this);
        }
        m_queueState = PassQueueState::QueuedForBuildAndInitialization;
        if (m_state != PassState::Reset && m_state != PassState::Rendering)
        {
            m_state = PassState::Queued;
        }
    }

    void Pass::QueueForInitialization()
    {
        if (m_queueState != PassQueueState::NoQueue || m_state == PassState::Initializing)
        {
            return;
        }
        if (PassSystemInterface* passSystem = PassSystemInterface::Get())
        {
            passSystem->QueueForInitialization(this);
        }
        m_queueState = PassQueueState::QueuedForInitialization;
        if (m_state != PassState::Built && m_state != PassState::Rendering)
        {
            m_state = PassState::Queued;
        }
    }

    void Pass::QueueForRemoval()
    {
        if (m_queueState == PassQueueState::QueuedForRemoval)
        {
            return;
        }
        if (PassSystemInterface* passSystem = PassSystemInterface::Get())
        {
            passSystem->QueueForRemoval(this);
        }
        m_queueState = PassQueueState::QueuedForRemoval;
        if (m_state != PassState::Rendering)
        {
            m_state = PassState::Queued;
        }
    }

    // Life cycle

    void Pass::Reset()
    {
        const bool queuedForRebuild = m_state == PassState::Queued &&
            (m_queueState == PassQueueState::QueuedForBuildAndInitialization || m_queueState == PassQueueState::QueuedForInitialization);
        if (m_state != PassState::Idle && !queuedForRebuild)
        {
            return;
        }
        m_state = PassState::Resetting;
        if (m_flags.m_pipelineRoot && m_renderPipeline)
        {
            m_renderPipeline->ClearGlobalBindings();
        }

        StoreImportedAttachmentReferences();

        m_inputBindingIndices.clear();
        m_inputOutputBindingIndices.clear();
        m_outputBindingIndices.clear();
        m_bindings.clear();
        m_ownedAttachments.clear();
        m_executeBeforePasses.clear();
        m_executeAfterPasses.clear();

        ResetInternal();
        m_state = PassState::Reset;
    }

    void Pass::Build(bool calledFromPassSystem)
    {
        if (m_state != PassState::Reset)
        {
            return;
        }
        m_state = PassState::Building;

        CreateBindingsFromTemplate();
        RegisterPipelineGlobalConnections();
        SetupPassDependencies();
        CreateAttachmentsFromTemplate();
        CreateAttachmentsFromRequest();

        // Inputs before the children are built, so children see the parent's inputs; outputs after,
        // so they connect to the children's outputs.
        SetupInputsFromTemplate();
        SetupInputsFromRequest();
        BuildInternal();
        SetupOutputsFromTemplate();
        SetupOutputsFromRequest();

        UpdateConnectedBindings();
        UpdateOwnedAttachments();
        UpdateAttachmentUsageIndices();

        OnDescendantChange(PassDescendantChangeFlags::DescendantBuilt);
        OnBuildFinished();

        if (calledFromPassSystem && m_queueState == PassQueueState::NoQueue && m_state != PassState::Initializing)
        {
            QueueForInitialization();
        }
    }

    void Pass::Initialize()
    {
        const bool queuedForInitialization = m_state == PassState::Queued && m_queueState == PassQueueState::QueuedForInitialization;
        if (m_state != PassState::Built && m_state != PassState::Idle && !queuedForInitialization)
        {
            return;
        }
        m_state = PassState::Initializing;
        m_queueState = PassQueueState::NoQueue;
        InitializeInternal();
        InvalidateAttachmentCopy();
        m_state = PassState::Initialized;
    }

    void Pass::OnInitializationFinished()
    {
        m_flags.m_childrenCreated = false;
        m_importedAttachmentReferences.clear();
        OnInitializationFinishedInternal();
        m_state = PassState::Idle;
    }

    void Pass::ManualPipelineBuildAndInitialize()
    {
        Build(false);
        Initialize();
        OnInitializationFinished();
    }

    void Pass::FrameBegin(FramePrepareParams params)
    {
        const bool enabled = IsEnabled();
        if (enabled != static_cast<bool>(m_flags.m_enabledLastFrame))
        {
            // A parent re-evaluates its children, and outputs re-connect with or without their fallbacks.
            OnHierarchyChange();
        }
        m_flags.m_enabledLastFrame = enabled;

        if (m_flags.m_pipelineRoot)
        {
            VQ_Assert(m_renderPipeline, "Pass is flagged as a pipeline root but it's pipeline pointer is invalid while trying to render");
            if (!enabled || !m_renderPipeline || m_renderPipeline->GetRenderMode() == RenderPipeline::RenderMode::Off)
            {
                return;
            }
        }
        else if (!enabled)
        {
            return;
        }

        // Not yet initialised, or begun already this frame: its frame would run on what it has not set up, or create
        // and import its attachments a second time.
        if (m_state != PassState::Queued && m_state != PassState::Idle)
        {
            VQ_Error("PassSystem", false,
                "Pass::FrameBegin - Pass [%s] is attempting to render, and should be in the 'Idle' or 'Queued' state, but is in the '%s' "
                "state.",
                GetPathName().GetCStr(), ToString(m_state));
            return;
        }

        m_state = PassState::Rendering;

        UpdateOwnedAttachments();
        if (params.m_frameGraphBuilder)
        {
            VQ::RHI::FrameGraphAttachmentDatabase& attachmentDatabase = params.m_frameGraphBuilder->GetAttachmentDatabase();
            CreateTransientAttachments(attachmentDatabase);
            ImportAttachments(attachmentDatabase);
        }

        UpdateReadbackAttachment(params, true);
        FrameBeginInternal(params);
        UpdateReadbackAttachment(params, false);
        UpdateAttachmentCopy(params);
    }

    void Pass::FrameBeginInternal([[maybe_unused]] FramePrepareParams params)
    {
    }

    void Pass::FrameEnd()
    {
        if (m_state != PassState::Rendering)
        {
            return;
        }
        FrameEndInternal();
        m_state = m_queueState == PassQueueState::NoQueue ? PassState::Idle : PassState::Queued;
    }

    // Tree

    void Pass::RemoveFromParent()
    {
        if (!m_parent)
        {
            VQ_Assert(false, "Trying to remove pass from parent but pointer to the parent pass is null.");
            return;
        }
        // The parent may hold the last reference: the pass stays alive until this call is done with it.
        const Ptr<Pass> keepAlive(this);
        m_parent->RemoveChild(keepAlive);
        m_state = PassState::Orphaned;
        m_queueState = PassQueueState::NoQueue;
    }

    void Pass::OnHierarchyChange()
    {
        if (!m_parent)
        {
            return;
        }
        const Pass& parent = *m_parent;
        m_flags.m_ancestorsEnabled = parent.m_flags.m_enabled && (parent.m_flags.m_ancestorsEnabled || !parent.m_parent);
        m_treeDepth = parent.m_treeDepth + 1;
        // A pass is told of every change above it (a sibling or an ancestor that goes, a switch), most of
        // which leave its path as it is: it is joined again only when the parent's path or its name changed,
        // and only once somebody asks for it. A parent passing on a change that kept its own path kept its
        // children's, which were joined of it.
        const bool parentPathKept = m_parent->m_passingHierarchyChangeOn && m_parent->m_pathKeptWhilePassingOn;
        if (!parentPathKept && !KeepsJoinedPath())
        {
            m_pathCurrent.store(false, std::memory_order_release);
        }
        m_flags.m_partOfHierarchy = parent.m_flags.m_partOfHierarchy;
        m_inheritedDeviceIndex = parent.GetDeviceIndex();
        m_flags.m_inheritedDeviceIndexValid = true;

        if (m_state == PassState::Orphaned)
        {
            QueueForBuildAndInitialization();
        }
        OnDescendantChange(PassDescendantChangeFlags::HierarchyChanged);
    }

    bool Pass::KeepsJoinedPath() const
    {
        return m_parent && m_pathCurrent.load(std::memory_order_acquire) && m_parent->m_pathCurrent.load(std::memory_order_acquire) &&
            IsJoinedPath(PathOrName(), m_parent->PathOrName(), m_name);
    }

    void Pass::JoinPath() const
    {
        // Readers on other threads may ask for the path of the same pass at once; the tree itself changes on one thread.
        static std::mutex s_joining;
        const std::lock_guard<std::mutex> lock(s_joining);
        // The ancestors that changed with the pass are joined first, from the top down, since each path is its parent's
        // and its own name.
        std::vector<const Pass*> stale;
        for (const Pass* pass = this; pass && !pass->m_pathCurrent.load(std::memory_order_acquire); pass = pass->m_parent)
        {
            stale.push_back(pass);
        }
        for (auto pass = stale.rbegin(); pass != stale.rend(); ++pass)
        {
            const Pass& joined = **pass;
            // A pass left without parent and never asked keeps the path it had; an orphan is joined before it leaves.
            if (joined.m_parent && !IsJoinedPath(joined.PathOrName(), joined.m_parent->PathOrName(), joined.m_name))
            {
                joined.m_path = ConcatPassName(joined.m_parent->PathOrName(), joined.m_name);
            }
            joined.m_pathCurrent.store(true, std::memory_order_release);
        }
    }

    void Pass::LeavePipelineGlobalConnections()
    {
        if (m_flags.m_hasGlobalConnections && m_renderPipeline)
        {
            m_renderPipeline->RemovePipelineGlobalConnectionsFromPass(this);
        }
    }

    void Pass::OnOrphan()
    {
        GetPathName(); // an orphan keeps the path it had in the tree
        LeavePipelineGlobalConnections();
        OnDescendantChange(PassDescendantChangeFlags::HierarchyChanged);

        m_parent = nullptr;
        m_flags.m_partOfHierarchy = false;
        m_treeDepth = 0;
        m_childIndex = 0;
        m_state = PassState::Orphaned;
        m_queueState = PassQueueState::NoQueue;
        // Out of the tree, the pass and its subtree belong to no pipeline: one held elsewhere may outlive the
        // pipeline, which forgets it, and would queue itself in, or mark changes on, a pipeline that is gone. A
        // pipeline's root is its pipeline's own and goes back into the hierarchy with it.
        if (!m_flags.m_pipelineRoot)
        {
            SetRenderPipeline(nullptr);
        }
    }

    void Pass::OnDescendantChange(PassDescendantChangeFlags flags)
    {
        // A parent that passes a change in the hierarchy on to its children heard of it already, and so did its ancestors.
        const bool parentHeardOfIt = m_parent && m_parent->m_passingHierarchyChangeOn && flags == PassDescendantChangeFlags::HierarchyChanged;
        if (m_parent && !parentHeardOfIt)
        {
            static_cast<Pass*>(m_parent)->OnDescendantChange(flags);
        }
    }

    // Switches

    bool Pass::IsEnabled() const
    {
        return m_flags.m_enabled;
    }

    void Pass::SetEnabled(bool enabled)
    {
        if (enabled == static_cast<bool>(m_flags.m_enabled))
        {
            return;
        }
        m_flags.m_enabled = enabled;
        // The pipeline's views collect the draw lists of enabled passes only: without being told, a pass switched on
        // would find its list never collected, and a pass switched off would keep its list from the next pass of it.
        // An orphan is in no pipeline's views, and its pipeline may be gone.
        if (m_flags.m_hasDrawListTag && m_renderPipeline && (m_parent || m_flags.m_pipelineRoot))
        {
            m_renderPipeline->MarkPipelinePassChanges(PipelinePassChangeBits::PipelineViewTagChanged);
        }
        OnHierarchyChange();
    }

    void Pass::SetRenderPipeline(RenderPipeline* pipeline)
    {
        VQ_Assert(!(pipeline && m_renderPipeline && pipeline != m_renderPipeline),
            "Switching passes between pipelines is not supported and may result in undefined behavior");
        if (pipeline == m_renderPipeline)
        {
            return;
        }
        // What it published for the pipeline it leaves would be read there after it is gone.
        LeavePipelineGlobalConnections();
        m_renderPipeline = pipeline;
        if (!pipeline)
        {
            return;
        }
        // The entry in the old tree's lists is dropped; the pass is queued in its pipeline's tree.
        m_queueState = PassQueueState::NoQueue;
        if (m_state != PassState::Building)
        {
            if (PassSystemInterface* passSystem = PassSystemInterface::Get())
            {
                passSystem->QueueForBuild(this);
            }
            m_queueState = PassQueueState::QueuedForBuildAndInitialization;
            if (m_state != PassState::Reset && m_state != PassState::Rendering)
            {
                m_state = PassState::Queued;
            }
        }
    }

    int Pass::GetDeviceIndex() const
    {
        if (m_deviceIndex != -1)
        {
            return m_deviceIndex;
        }
        if (!m_parent)
        {
            return -1;
        }
        if (m_flags.m_inheritedDeviceIndexValid)
        {
            return m_inheritedDeviceIndex;
        }
        return static_cast<const Pass*>(m_parent)->GetDeviceIndex();
    }

    bool Pass::SetDeviceIndex(int deviceIndex)
    {
        const int deviceCount = GetDeviceCount();
        if (deviceIndex < -1 || deviceIndex >= deviceCount)
        {
            VQ_Error("Pass", false,
                "Device index should be at least -1(RHI::MultiDevice::InvalidDeviceIndex) and less than current device count %d.",
                deviceCount);
            return false;
        }
        m_deviceIndex = deviceIndex;
        OnHierarchyChange();
        return true;
    }

    void Pass::SetTimestampQueryEnabled(bool enable)
    {
        m_flags.m_timestampQueryEnabled = enable;
    }

    void Pass::SetPipelineStatisticsQueryEnabled(bool enable)
    {
        m_flags.m_pipelineStatisticsQueryEnabled = enable;
    }

    // Views and draw lists

    void Pass::GetPipelineViewTags(VQStd::unordered_set<VQ::Name, VQ::NameHash>& outTags) const
    {
        if (m_flags.m_hasPipelineViewTag)
        {
            outTags.insert(GetPipelineViewTag());
        }
    }

    void Pass::GetViewDrawListInfo(VQ::RHI::DrawListMask& outDrawListMask,
        VQStd::map<VQ::RHI::DrawListTag, const Pass*>& outPassesByDrawList, const VQ::Name& viewTag) const
    {
        // A disabled pass draws nothing, so views need not collect its list.
        if (!IsEnabled() || !m_flags.m_hasDrawListTag || !m_flags.m_hasPipelineViewTag || GetPipelineViewTag() != viewTag)
        {
            return;
        }
        const VQ::RHI::DrawListTag drawListTag = GetDrawListTag();
        if (!drawListTag.IsValid())
        {
            return;
        }
        // The first pass met for a tag keeps it.
        if (outPassesByDrawList.emplace(drawListTag, this).second)
        {
            outDrawListMask.set(drawListTag.GetIndex());
        }
    }

    VQ::RHI::DrawListTag Pass::GetDrawListTag() const
    {
        return m_drawListTag;
    }

    void Pass::SetDrawListTag(VQ::RHI::DrawListTag drawListTag)
    {
        m_drawListTag = drawListTag;
        m_flags.m_hasDrawListTag = drawListTag.IsValid();
    }

    void Pass::SetDrawListSortType(VQ::RHI::DrawListSortType sortType)
    {
        // The sort knows only these orders and would leave the list as it came, drawn in no order at all.
        switch (sortType)
        {
        case VQ::RHI::DrawListSortType::KeyThenDepth:
        case VQ::RHI::DrawListSortType::KeyThenReverseDepth:
        case VQ::RHI::DrawListSortType::DepthThenKey:
        case VQ::RHI::DrawListSortType::ReverseDepthThenKey:
            m_drawListSortType = sortType;
            return;
        }
        VQ_Error("Pass", false, "Pass [%s] was given the draw list sort type %u, which is none of the sort orders; it keeps %u",
            GetPathName().GetCStr(), static_cast<uint32_t>(sortType), static_cast<uint32_t>(m_drawListSortType));
    }

    void Pass::SortDrawList(VQ::RHI::DrawList& drawList) const
    {
        if (!drawList.empty())
        {
            VQ::RHI::SortDrawList(drawList, m_drawListSortType);
        }
    }

    const VQ::Name& Pass::GetPipelineViewTag() const
    {
        if (!m_viewTag.IsEmpty())
        {
            return m_viewTag;
        }
        if (m_flags.m_pipelineRoot && m_renderPipeline)
        {
            return m_renderPipeline->GetMainViewTag();
        }
        if (m_parent)
        {
            return static_cast<const Pass*>(m_parent)->GetPipelineViewTag();
        }
        return m_viewTag;
    }

    void Pass::SetPipelineViewTag(const VQ::Name& viewTag)
    {
        m_viewTag = viewTag;
        m_flags.m_hasPipelineViewTag = true;
    }

    // Diagnostics: the interface exists for tools; nothing is printed.

    void Pass::Validate([[maybe_unused]] PassValidationResults& validationResults)
    {
    }

    void Pass::DebugPrint() const
    {
    }

    void Pass::PrintIndent([[maybe_unused]] VQStd::string& stringOutput, [[maybe_unused]] uint32_t indent) const
    {
    }

    void Pass::PrintPassName([[maybe_unused]] VQStd::string& stringOutput, [[maybe_unused]] uint32_t indent) const
    {
    }

    void Pass::PrintErrors() const
    {
    }

    void Pass::PrintWarnings() const
    {
    }

    void Pass::PrintMessages([[maybe_unused]] const VQStd::vector<VQStd::string>& messages) const
    {
    }

    void Pass::PrintBindingsWithoutAttachments([[maybe_unused]] uint32_t slotTypeMask) const
    {
    }

    void Pass::DebugPrintBinding([[maybe_unused]] VQStd::string& stringOutput, [[maybe_unused]] const PassAttachmentBinding& binding) const
    {
    }

    void Pass::DebugPrintBindingAndConnection([[maybe_unused]] VQStd::string& stringOutput, [[maybe_unused]] uint8_t bindingIndex) const
    {
    }

    void Pass::LogError([[maybe_unused]] VQStd::string&& message)
    {
    }

    void Pass::LogWarning([[maybe_unused]] VQStd::string&& message)
    {
    }

} // namespace VQ::RPI
