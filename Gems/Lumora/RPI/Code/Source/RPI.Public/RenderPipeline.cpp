#include <Lumora/RPI.Public/RenderPipeline.h>
#include <Lumora/RPI.Public/Scene.h>

#include <Lumora/RHI/RHISystemInterface.h>

#include <VqCore/Debug/Report.h>

#include <algorithm>

namespace VQ::RPI
{
    RenderPipelinePtr RenderPipeline::CreateRenderPipeline(const RenderPipelineDescriptor& descriptor)
    {
        return std::make_shared<RenderPipeline>(descriptor);
    }

    RenderPipeline::RenderPipeline(const RenderPipelineDescriptor& descriptor)
        : m_descriptor(descriptor)
        , m_nameId(descriptor.m_name.c_str())
        , m_mainViewTag(descriptor.m_mainViewTag.c_str())
        , m_rootPass(ParentPass::Create(PassDescriptor(m_nameId)))
        , m_activeRenderSettings(descriptor.m_renderSettings)
    {
        const VQ::RHI::RHISystemInterface* rhiSystem = VQ::RHI::RHISystemInterface::Get();
        m_allowSubpassMerging = descriptor.m_allowSubpassMerging && rhiSystem && rhiSystem->CanMergeSubpasses();
        m_rootPass->SetPipelineRoot(true);
        m_passTree.m_rootPass = m_rootPass;
        m_rootPass->SetRenderPipeline(this);
    }

    RenderPipeline::~RenderPipeline()
    {
        m_passTree.ClearQueues();
        // Passes that outlive the pipeline (held elsewhere) must not reach back into it while its members go.
        m_rootPass->SetRenderPipeline(nullptr);
    }

    const PipelineGlobalBinding* RenderPipeline::GetPipelineGlobalConnection(const VQ::Name& globalName) const
    {
        for (const PipelineGlobalBinding& connection : m_pipelineGlobalConnections)
        {
            if (connection.m_globalName == globalName)
            {
                return &connection;
            }
        }
        return nullptr;
    }

    void RenderPipeline::AddPipelineGlobalConnection(const VQ::Name& globalName, PassAttachmentBinding* binding, Pass* pass)
    {
        for (PipelineGlobalBinding& connection : m_pipelineGlobalConnections)
        {
            if (connection.m_globalName == globalName)
            {
                // A rebuilt pass publishes its binding again under the same name.
                connection.m_binding = binding;
                connection.m_pass = pass;
                return;
            }
        }
        m_pipelineGlobalConnections.push_back({ globalName, binding, pass });
    }

    void RenderPipeline::RemovePipelineGlobalConnectionsFromPass(Pass* pass)
    {
        m_pipelineGlobalConnections.erase(std::remove_if(m_pipelineGlobalConnections.begin(), m_pipelineGlobalConnections.end(),
                                              [pass](const PipelineGlobalBinding& connection) { return connection.m_pass == pass; }),
            m_pipelineGlobalConnections.end());
    }

    void RenderPipeline::ClearGlobalBindings()
    {
        m_pipelineGlobalConnections.clear();
    }

    void RenderPipeline::PassSystemFrameBegin(Pass::FramePrepareParams params)
    {
        if (m_renderMode == RenderMode::Off)
        {
            return;
        }
        params.m_scissorState = m_scissorState;
        params.m_viewportState = m_viewportState;
        m_rootPass->UpdateConnectedBindings();
        m_rootPass->FrameBegin(params);
    }

    void RenderPipeline::PassSystemFrameEnd()
    {
        if (m_renderMode == RenderMode::Off)
        {
            return;
        }
        m_rootPass->FrameEnd();
    }

    void RenderPipeline::OnRemovedFromScene([[maybe_unused]] Scene* scene)
    {
        VQ_Assert(m_scene == scene, "Pipeline was removed from a scene it does not belong to");
        m_scene = nullptr;
    }

    void RenderPipeline::ReleaseDrawFilterTags(DrawFilterTagRegistry& registry)
    {
        registry.ReleaseTag(m_drawFilterTagForPipelineName);
        registry.ReleaseTag(m_drawFilterTagForMaterialPipeline);
        m_drawFilterTagForPipelineName.Reset();
        m_drawFilterTagForMaterialPipeline.Reset();
        m_drawFilterMask = 0;
    }

    void RenderPipeline::SetPersistentView(const PipelineViewTag& viewTag, ViewPtr view)
    {
        PipelineViews& record = m_pipelineViewsByTag[viewTag];
        record.m_viewTag = viewTag;
        if (record.m_type == PipelineViewType::Transient)
        {
            VQ_Assert(false, "View [%s] was set as transient view. Use AddTransientView function to add a view for this tag.", viewTag.GetCStr());
            return;
        }
        ViewPtr previousView = record.m_views.empty() ? nullptr : record.m_views.front();
        if (previousView == view)
        {
            return;
        }
        record.m_views.clear();
        record.m_type = PipelineViewType::Unset;
        if (view)
        {
            view->OnAddToRenderPipeline();
            view->SetPassesByDrawList(&record.m_passesByDrawList);
            record.m_views.push_back(view);
            record.m_type = PipelineViewType::Persistent;
        }
        if (previousView)
        {
            previousView->SetPassesByDrawList(nullptr);
        }
        if (m_scene)
        {
            SceneNotificationBus::Event(m_scene->GetId(), &SceneNotification::OnPipelinePersistentViewChanged, this, viewTag, view, previousView);
        }
    }

    void RenderPipeline::SetDrawListMaskForViewTag(const PipelineViewTag& viewTag, const VQ::RHI::DrawListMask& drawListMask)
    {
        PipelineViews& record = m_pipelineViewsByTag[viewTag];
        record.m_viewTag = viewTag;
        record.m_drawListMask = drawListMask;
    }

    void RenderPipeline::AddTransientView(const PipelineViewTag& viewTag, ViewPtr view)
    {
        if (!view)
        {
            VQ_Assert(false, "Transient View for ViewTag [%s] is invalid.", viewTag.GetCStr());
            return;
        }
        auto found = m_pipelineViewsByTag.find(viewTag);
        if (found == m_pipelineViewsByTag.end())
        {
            return;
        }
        PipelineViews& record = found->second;
        if (record.m_type == PipelineViewType::Persistent)
        {
            VQ_Assert(false, "View [%s] was set as persistent view. Use SetPersistentView function to set a view for this tag", viewTag.GetCStr());
            return;
        }
        record.m_type = PipelineViewType::Transient;
        view->SetPassesByDrawList(&record.m_passesByDrawList);
        record.m_views.push_back(view);
    }

    void RenderPipeline::CollectPersistentViews(VQStd::map<ViewPtr, VQ::RHI::DrawListMask>& outViewMasks) const
    {
        for (const auto& [tag, record] : m_pipelineViewsByTag)
        {
            if (record.m_type == PipelineViewType::Persistent)
            {
                for (const ViewPtr& view : record.m_views)
                {
                    outViewMasks[view] |= record.m_drawListMask;
                }
            }
        }
    }

    void RenderPipeline::BuildPipelineViews()
    {
        for (auto& [tag, record] : m_pipelineViewsByTag)
        {
            for (const ViewPtr& view : record.m_views)
            {
                view->SetPassesByDrawList(&record.m_passesByDrawList);
            }
        }
    }

    void RenderPipeline::OnStartFrame()
    {
        for (auto& [tag, record] : m_pipelineViewsByTag)
        {
            if (record.m_type == PipelineViewType::Transient)
            {
                for (const ViewPtr& view : record.m_views)
                {
                    view->SetPassesByDrawList(nullptr);
                }
                record.m_views.clear();
                record.m_type = PipelineViewType::Unset;
            }
        }
    }

    void RenderPipeline::OnFrameEnd()
    {
        if (m_renderMode == RenderMode::NextTickOnly)
        {
            m_renderMode = RenderMode::Off;
        }
    }

    void RenderPipeline::AddToRenderTickOnce()
    {
        if (m_renderMode == RenderMode::Off)
        {
            m_renderMode = RenderMode::NextTickOnly;
        }
    }

    void RenderPipeline::RemoveFromScene()
    {
        if (!m_scene)
        {
            VQ_Error("RenderPipeline", false, "RenderPipeline::RemoveFromScene: Pipeline [%s] isn't added to any scene", m_nameId.GetCStr());
            return;
        }
        m_scene->RemoveRenderPipeline(m_nameId);
    }

    ViewPtr RenderPipeline::GetFirstView(const PipelineViewTag& viewTag) const
    {
        const auto found = m_pipelineViewsByTag.find(viewTag);
        return found != m_pipelineViewsByTag.end() && !found->second.m_views.empty() ? found->second.m_views.front() : nullptr;
    }

    void RenderPipeline::UnregisterView(ViewPtr view)
    {
        if (!view)
        {
            return;
        }
        for (auto& [tag, record] : m_pipelineViewsByTag)
        {
            if (std::erase(record.m_views, view) == 0)
            {
                continue;
            }
            view->SetPassesByDrawList(nullptr);
            if (record.m_views.empty())
            {
                record.m_type = PipelineViewType::Unset;
            }
        }
    }
} // namespace VQ::RPI
