#include <Lumora/RPI.Public/Pass/PassFilter.h>
#include <Lumora/RPI.Public/Pass/PassSystem.h>
#include <Lumora/RPI.Public/Pass/SwapChainPass.h>
#include <Lumora/RPI.Public/RenderPipeline.h>
#include <Lumora/RPI.Public/RPIBudget.h>

#include <Lumora/RPI.Reflect/Asset/AssetHandler.h>
#include <Lumora/RPI.Reflect/Pass/PassAsset.h>
#include <Lumora/RPI.Reflect/Pass/PassRecords.h>

#include <Lumora/RHI/FrameGraphBuilder.h>

#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Serialization/Json/JsonUtils.h>

#include <VqCore/Debug/ITrace.h>
#include <VqCore/Debug/Profiler.h>
#include <VqCore/Debug/Report.h>

#include <algorithm>
#include <limits>

namespace VQ::RPI
{
    namespace
    {
        //! Calls `function` for each pipeline of `pipelines` as the list stands now. Passes run inside the calls and
        //! may add pipelines to their scene or remove them, which changes the list and can destroy a pipeline: the
        //! walk goes over a copy and skips a pipeline that has left the list meanwhile without touching it. One
        //! added meanwhile is not visited; it takes part from the next frame on.
        template<class AddedPipelines, class Function>
        void ForEachPipelineStillAdded(const AddedPipelines& pipelines, Function&& function)
        {
            const AddedPipelines walked = pipelines;
            for (const auto& entry : walked)
            {
                // By the addition too: a pipeline added meanwhile may stand where a destroyed one stood.
                const bool stillAdded = std::any_of(pipelines.begin(), pipelines.end(),
                    [&entry](const auto& added) { return added.m_pipeline == entry.m_pipeline && added.m_addedAs == entry.m_addedAs; });
                if (entry.m_pipeline && stillAdded)
                {
                    function(*entry.m_pipeline);
                }
            }
        }
    } // namespace

    void PassSystem::Reflect(VQ::ReflectContext* context)
    {
        ReflectPassRecords(context);
    }

    void PassSystem::GetAssetHandlers(VQStd::vector<std::unique_ptr<VQ::Data::AssetHandler>>& assetHandlers)
    {
        auto handler = std::make_unique<AssetHandler<PassAsset>>();
        handler->Register();
        assetHandlers.emplace_back(std::move(handler));
    }

    void PassSystem::WriteTemplateToFile(const PassTemplate& passTemplate, std::string_view filePath)
    {
        PassAsset passAsset;
        passAsset.SetPassTemplateForTestingOnly(passTemplate);
        // The JSON utility writes nothing without contexts, so the application's are handed to it.
        VQ::JsonSerializerSettings settings;
        VQ::ComponentApplicationBus::BroadcastResult(settings.m_serializeContext, &VQ::ComponentApplicationRequests::GetSerializeContext);
        VQ::ComponentApplicationBus::BroadcastResult(
            settings.m_registrationContext, &VQ::ComponentApplicationRequests::GetJsonRegistrationContext);
        const auto written = VQ::JsonSerializationUtils::SaveObjectToFileByType(
            &passAsset, VqTypeInfo<PassAsset>::Uuid(), VQStd::string(filePath), nullptr, &settings);
        // The caller gets no result, so a failed write is at least reported.
        VQ_Error("PassSystem", written.IsSuccess(), "PassSystem::WriteTemplateToFile: could not write pass template [%s] to '%.*s': %s",
            passTemplate.m_name.GetCStr(), static_cast<int>(filePath.size()), filePath.data(),
            written.IsSuccess() ? "" : written.GetError().c_str());
    }

    PassSystem::~PassSystem()
    {
        if (m_rootPass)
        {
            Shutdown();
        }
    }

    void PassSystem::Init()
    {
        // A second root would take the place of the one every pipeline's passes hang from.
        if (m_rootPass)
        {
            VQ_Warning("PassSystem", false, "PassSystem::Init called while initialized; it keeps its pass tree");
            return;
        }
        const auto registered = VQ::Interface<PassSystemInterface>::Register(this);
        VQ_Assert(registered.IsSuccess(), "%s", registered.IsSuccess() ? "" : registered.GetError().c_str());
        // Passes queue themselves with the registered system: a tree built now would hang from the other system's
        // queues. Left without a root, this system starts on a later Init once the other is gone.
        if (!registered.IsSuccess())
        {
            return;
        }
        m_state = PassSystemState::Initializing;

        m_library.Init();
        m_factory.Init(&m_library);

        m_rootPass = CreatePass<ParentPass>(VQ::Name("Root"));
        m_rootPass->m_flags.m_partOfHierarchy = true;
        m_rootPass->m_flags.m_createChildren = false;
        // The new root queued itself in the pipeline-less tree; it is built here directly instead.
        m_passesWithoutPipeline.m_buildPassList.clear();
        m_rootPass->Build(false);
        m_rootPass->Initialize();
        m_rootPass->OnInitializationFinished();

        Ptr<ParentPass> passesWithoutPipeline = CreatePass<ParentPass>(VQ::Name("PassesWithoutPipeline"));
        passesWithoutPipeline->m_flags.m_createChildren = false;
        m_passesWithoutPipeline.m_rootPass = passesWithoutPipeline;
        m_rootPass->AddChild(Ptr<Pass>(passesWithoutPipeline.get()), false);

        ProcessQueuedChanges();
        m_state = PassSystemState::Idle;
    }

    void PassSystem::InitPassTemplates()
    {
        VQ_Assert(m_rootPass, "PassSystem::Init() need to be called");
        m_templateLoadEvent.Signal();
    }

    void PassSystem::ProcessQueuedChanges()
    {
        VQ_PROFILE_SCOPE(RPI, "PassSystem: ProcessQueuedChanges");
        // A pass given a pipeline after it was queued was queued again in that pipeline's tree.
        m_passesWithoutPipeline.EraseFromLists([](const Ptr<Pass>& pass) { return pass->GetRenderPipeline() != nullptr; });
        m_passesWithoutPipeline.ProcessQueuedChanges();
    }

    void PassSystem::FrameUpdate(VQ::RHI::FrameGraphBuilder& frameGraphBuilder)
    {
        VQ_PROFILE_SCOPE(RPI, "PassSystem::FrameUpdate");
        ResetFrameStatistics();
        ProcessQueuedChanges();
        m_state = PassSystemState::Rendering;

        Pass::FramePrepareParams params(&frameGraphBuilder);
        params.m_scissorState = VQ::RHI::Scissor(0, 0, std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max());
        params.m_viewportState = VQ::RHI::Viewport(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);

        ForEachPipelineStillAdded(m_pipelines, [&params](RenderPipeline& pipeline) { pipeline.PassSystemFrameBegin(params); });
        // Held by the frame: a pass that shuts the system down in its frame begin releases the tree under the walk.
        if (const Ptr<ParentPass> passesWithoutPipeline = m_passesWithoutPipeline.m_rootPass)
        {
            passesWithoutPipeline->UpdateConnectedBindings();
            passesWithoutPipeline->FrameBegin(params);
        }
    }

    void PassSystem::FrameEnd()
    {
        VQ_PROFILE_SCOPE(RPI, "PassSystem::FrameEnd");
        m_state = PassSystemState::FrameEnd;
        ForEachPipelineStillAdded(m_pipelines, [](RenderPipeline& pipeline) { pipeline.PassSystemFrameEnd(); });
        if (const Ptr<ParentPass> passesWithoutPipeline = m_passesWithoutPipeline.m_rootPass)
        {
            passesWithoutPipeline->FrameEnd();
        }
        // Removing a pipeline from its scene changes m_pipelines.
        ForEachPipelineStillAdded(m_pipelines,
            [](RenderPipeline& pipeline)
            {
                // Only once it has had its frame: a tick without a frame graph begins no pipeline's passes.
                if (pipeline.TakeFramedThisTick() && pipeline.IsExecuteOnce())
                {
                    pipeline.RemoveFromScene();
                }
            });
        m_state = PassSystemState::Idle;
    }

    void PassSystem::Shutdown()
    {
        m_passesWithoutPipeline.ClearQueues();
        m_passesWithoutPipeline.m_rootPass = nullptr;
        m_rootPass = nullptr;
        // Once unregistered, no pipeline can take itself off the list: kept, a pipeline destroyed meanwhile would be
        // framed by the next Init's first frame. Their roots left the hierarchy with the root pass anyway.
        m_pipelines.clear();
        VQ_Assert(m_livePassCount == 0, "Pass leaking has occurred! There are %d passes that have not been deleted.\n", m_livePassCount);
        // Reported once: the passes still held belong to no later life of this system.
        m_registeredPasses.clear();
        m_livePassCount = 0;
        m_factory.Shutdown();
        m_library.Shutdown();
        VQ::Interface<PassSystemInterface>::Unregister(this);
    }

    void PassSystem::ResetFrameStatistics()
    {
        m_frameStats = FramePassStatistics();
    }

    void PassSystem::AddRenderPipeline(RenderPipeline* renderPipeline)
    {
        if (!renderPipeline)
        {
            VQ_Assert(false, "PassSystem::AddRenderPipeline was given a null pipeline");
            return;
        }
        // Only a started system lists pipelines: one listed without a root to hang its passes from would be framed
        // outside the hierarchy after the next Init, and nothing could take it off once it is gone.
        if (!m_rootPass)
        {
            VQ_Assert(false, "PassSystem::Init() need to be called");
            return;
        }
        // Listed twice, the pipeline would begin and end its frame twice in one tick.
        if (std::any_of(m_pipelines.begin(), m_pipelines.end(), [renderPipeline](const AddedPipeline& added) { return added.m_pipeline == renderPipeline; }))
        {
            VQ_Assert(false, "PassSystem::AddRenderPipeline: pipeline [%s] is already added", renderPipeline->GetId().GetCStr());
            return;
        }
        m_pipelines.push_back({ renderPipeline, ++m_pipelinesAdded });
        m_rootPass->AddChild(Ptr<Pass>(renderPipeline->GetRootPass().get()), false);
    }

    void PassSystem::RemoveRenderPipeline(RenderPipeline* renderPipeline)
    {
        if (!renderPipeline)
        {
            VQ_Assert(false, "PassSystem::RemoveRenderPipeline was given a null pipeline");
            return;
        }
        PassTree& tree = renderPipeline->GetPassTree();
        tree.ProcessQueuedChanges();
        const Ptr<ParentPass>& root = renderPipeline->GetRootPass();
        // A root that hangs from nothing (the pipeline was never added, is removed again, or outlived a Shutdown) has
        // nothing to leave. Queued for removal it would fail to leave and stay marked as queued, refusing every later
        // build: the pipeline added again would never build, and its next removal would leave it under the root.
        if (root && root->GetParent())
        {
            // Disabled only while it leaves the hierarchy: a pipeline added to a scene again must render again.
            const bool wasEnabled = root->IsEnabled();
            root->SetEnabled(false);
            root->QueueForRemoval();
            tree.ProcessQueuedChanges();
            root->SetEnabled(wasEnabled);
        }
        std::erase_if(m_pipelines, [renderPipeline](const AddedPipeline& added) { return added.m_pipeline == renderPipeline; });
    }

    void PassSystem::AddPassWithoutPipeline(const Ptr<Pass>& pass)
    {
        if (m_passesWithoutPipeline.m_rootPass)
        {
            m_passesWithoutPipeline.m_rootPass->AddChild(pass, false);
        }
    }

    bool PassSystem::LoadPassTemplateMappings(const VQStd::string& templateMappingPath)
    {
        return m_library.LoadPassTemplateMappings(templateMappingPath);
    }

    void PassSystem::DebugPrintPassHierarchy()
    {
        VQ_Printf("PassSystem", "\n------- PASS HIERARCHY -------\n");
        if (m_rootPass)
        {
            m_rootPass->DebugPrint();
        }
        VQ_Printf("PassSystem", "\n------------------------------\n");
    }

    SwapChainPass* PassSystem::FindSwapChainPass(void* windowHandle) const
    {
        // A window's pipeline has its swap-chain pass as root, so only the root's direct children are looked at.
        if (!m_rootPass)
        {
            return nullptr;
        }
        for (const Ptr<Pass>& child : m_rootPass->GetChildren())
        {
            SwapChainPass* swapChainPass = child ? VQ::RttiCast<SwapChainPass>(child.get()) : nullptr;
            if (swapChainPass && swapChainPass->GetWindowHandle() == windowHandle)
            {
                return swapChainPass;
            }
        }
        return nullptr;
    }

    void PassSystem::ConnectEvent(VQ::EventHandler<>& handler)
    {
        handler.Connect(m_templateLoadEvent);
    }

    void PassSystem::IncrementFrameDrawItemCount(uint32_t numDrawItems)
    {
        m_frameStats.m_drawItemTotal += numDrawItems;
        m_frameStats.m_drawItemPeak = std::max(m_frameStats.m_drawItemPeak, numDrawItems);
    }

    void PassSystem::IncrementFrameRenderPassCount()
    {
        ++m_frameStats.m_renderPassCount;
    }

    void PassSystem::DebugBreakOnPass(const Pass* pass) const
    {
        if (pass && !pass->GetName().IsEmpty() && pass->GetName() == m_targetedPassDebuggingName)
        {
            VQ::Debug::ITrace::Instance().Break();
        }
    }

    void PassSystem::AddPassCreator(VQ::Name className, PassCreator createFunction)
    {
        m_factory.AddPassCreator(className, std::move(createFunction));
    }

    Ptr<Pass> PassSystem::CreatePassFromClass(VQ::Name passClassName, VQ::Name passName)
    {
        return m_factory.CreatePassFromClass(passClassName, passName);
    }

    Ptr<Pass> PassSystem::CreatePassFromTemplate(const std::shared_ptr<const PassTemplate>& passTemplate, VQ::Name passName)
    {
        return m_factory.CreatePassFromTemplate(passTemplate, passName);
    }

    Ptr<Pass> PassSystem::CreatePassFromTemplate(VQ::Name templateName, VQ::Name passName)
    {
        return m_factory.CreatePassFromTemplate(templateName, passName);
    }

    Ptr<Pass> PassSystem::CreatePassFromRequest(const PassRequest* passRequest)
    {
        return m_factory.CreatePassFromRequest(passRequest);
    }

    bool PassSystem::HasCreatorForClass(VQ::Name passClassName)
    {
        return m_factory.HasCreatorForClass(passClassName);
    }

    bool PassSystem::HasTemplate(const VQ::Name& templateName) const
    {
        return m_library.HasTemplate(templateName);
    }

    bool PassSystem::HasPassesForTemplateName(const VQ::Name& templateName) const
    {
        return m_library.HasPassesForTemplate(templateName);
    }

    bool PassSystem::AddPassTemplate(const VQ::Name& name, const std::shared_ptr<PassTemplate>& passTemplate)
    {
        return m_library.AddPassTemplate(name, passTemplate, false);
    }

    std::shared_ptr<const PassTemplate> PassSystem::GetPassTemplate(const VQ::Name& name) const
    {
        return m_library.GetPassTemplate(name);
    }

    void PassSystem::RemovePassTemplate(const VQ::Name& name)
    {
        m_library.RemovePassTemplate(name);
    }

    void PassSystem::RemovePassFromLibrary(Pass* pass)
    {
        m_library.RemovePassFromLibrary(pass);
    }

    void PassSystem::ForEachPass(const PassFilter& filter, VQStd::function<PassFilterExecutionFlow(Pass*)> passFunction)
    {
        m_library.ForEachPass(filter, std::move(passFunction));
    }

    Pass* PassSystem::FindFirstPass(const PassFilter& filter)
    {
        Pass* found = nullptr;
        ForEachPass(filter, [&found](Pass* pass) {
            found = pass;
            return PassFilterExecutionFlow::StopVisiting;
        });
        return found;
    }

    PassTree& PassSystem::GetPassTreeOf(Pass& pass)
    {
        RenderPipeline* pipeline = pass.GetRenderPipeline();
        return pipeline ? pipeline->GetPassTree() : m_passesWithoutPipeline;
    }

    void PassSystem::QueueForBuild(Pass* pass)
    {
        if (!pass)
        {
            VQ_Assert(false, "Queuing nullptr pass in PassSystem::QueueForBuild");
            return;
        }
        if (pass != m_rootPass.get())
        {
            GetPassTreeOf(*pass).m_buildPassList.push_back(pass);
        }
    }

    void PassSystem::QueueForRemoval(Pass* pass)
    {
        if (!pass)
        {
            VQ_Assert(false, "Queuing nullptr pass in PassSystem::QueueForRemoval");
            return;
        }
        if (pass != m_rootPass.get())
        {
            GetPassTreeOf(*pass).m_removePassList.push_back(pass);
        }
    }

    void PassSystem::QueueForInitialization(Pass* pass)
    {
        if (!pass)
        {
            VQ_Assert(false, "Queuing nullptr pass in PassSystem::QueueForInitialization");
            return;
        }
        if (pass != m_rootPass.get())
        {
            GetPassTreeOf(*pass).m_initializePassList.push_back(pass);
        }
    }

    void PassSystem::RegisterPass(Pass* pass)
    {
        if (!pass || !m_registeredPasses.insert(pass).second)
        {
            return;
        }
        ++m_livePassCount;
        m_library.AddPass(pass);
    }

    void PassSystem::UnregisterPass(Pass* pass)
    {
        // A pass leaves the system that runs when it goes: one made while none ran, or kept from before a Shutdown,
        // never joined this life of it, and counted off it would hide a pass that is leaking.
        if (!pass || m_registeredPasses.erase(pass) == 0)
        {
            return;
        }
        m_library.RemovePassFromLibrary(pass);
        --m_livePassCount;
    }
} // namespace VQ::RPI
