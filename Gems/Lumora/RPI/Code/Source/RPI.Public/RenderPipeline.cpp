/*
 * Builds render pipelines around a tree of passes and carries them through their life in a scene,
 * frame by frame. The factories construct a pipeline, give it a root pass and end in
 * InitializeRenderPipeline, which copies the descriptor and builds the tree. Once a frame
 * OnStartFrame applies pending pass changes through UpdatePasses, re-attaches persistent views and
 * drops transient ones; PassSystemFrameBegin and PassSystemFrameEnd then walk the tree. Views live
 * in one record per view tag, and each attached view points into its record's pass lists, so
 * whatever replaces or drops a record must also repair those pointers. The remaining code
 * publishes global bindings, holds draw filter tags, switches anti-aliasing passes and inserts
 * passes beside others.
 */
#include <Lumora/RPI.Public/RenderPipeline.h>
#include <Lumora/RPI.Public/Scene.h>
#include <Lumora/RPI.Public/ViewProviderBus.h>
#include <Lumora/RPI.Public/FeatureProcessor.h>
#include <Lumora/RPI.Public/RPIBudget.h>

#include <Lumora/RPI.Public/Image/Image.h>
#include <Lumora/RPI.Public/Pass/PassFilter.h>
#include <Lumora/RPI.Public/Pass/PassSystemInterface.h>
#include <Lumora/RPI.Public/Pass/SwapChainPass.h>
#include <Lumora/RPI.Reflect/Pass/PassRequest.h>
#include <Lumora/RPI.Reflect/Pass/PassTemplate.h>

#include <Lumora/RHI/RHISystemInterface.h>

#include <VqCore/Debug/Report.h>

#include <algorithm>
#include <initializer_list>
#include <iterator>

namespace VQ::RPI
{
    RenderPipelinePtr RenderPipeline::Construct()
    {
        // The pipeline comes from its class allocator; its control block from the same general-purpose heap. The
        // shared pointer returns the pipeline's memory itself when it cannot make the control block.
        return RenderPipelinePtr(new RenderPipeline(), std::default_delete<RenderPipeline>(), VQStd::allocator_adapter<RenderPipeline>());
    }

    // Returns null when no root can be made, so callers must check the result. The root comes from
    // the named template when the descriptor has one, otherwise it is an empty parent pass
    // carrying the pipeline's name, to be filled later.
    RenderPipelinePtr RenderPipeline::CreateRenderPipeline(const RenderPipelineDescriptor& descriptor)
    {
        PassSystemInterface* passSystem = PassSystemInterface::Get();
        RenderPipelinePtr pipeline = Construct();
        const VQ::Name passName(descriptor.m_name.c_str());

        Ptr<ParentPass> root;
        if (!descriptor.m_rootPassTemplate.empty())
        {
            PassRequest request;
            request.m_passName = passName;
            request.m_templateName = VQ::Name(descriptor.m_rootPassTemplate.c_str());
            if (passSystem)
            {
                // The template may produce a pass that cannot act as a parent; the root then stays
                // null and is caught by the check below, together with a missing pass system and a
                // failed creation.
                if (Ptr<Pass> pass = passSystem->CreatePassFromRequest(&request))
                {
                    root = pass->AsParent();
                }
            }
        }
        else
        {
            root = ParentPass::Create(PassDescriptor(passName));
        }

        if (!root)
        {
            VQ_Assert(false, "Error creating root pass for pipeline!");
            // A pipeline without a root cannot be initialised or ticked.
            return nullptr;
        }
        // The root has to be in place before InitializeRenderPipeline, which dereferences it
        // without a check.
        pipeline->m_passTree.m_rootPass = root;
        InitializeRenderPipeline(pipeline.get(), descriptor);
        return pipeline;
    }

    // An asset that holds no pipeline descriptor gives null without a message here; a descriptor
    // that fails to become a pipeline is reported with the asset's hint. Both end in null for the
    // caller.
    RenderPipelinePtr RenderPipeline::CreateRenderPipelineFromAsset(VQ::Data::Asset<AnyAsset> pipelineAsset)
    {
        const RenderPipelineDescriptor* descriptor = GetDataFromAnyAsset<RenderPipelineDescriptor>(pipelineAsset);
        if (!descriptor)
        {
            return nullptr;
        }
        RenderPipelinePtr pipeline = CreateRenderPipeline(*descriptor);
        if (!pipeline)
        {
            VQ_Error("RPISystem", false, "Failed to create render pipeline from asset %s", pipelineAsset.GetHint().c_str());
        }
        return pipeline;
    }

    // The root is a SwapChainPass built directly around the template and the window, not requested
    // from the pass system by name. The template is therefore looked up here first, and a missing
    // one ends the creation before any pass exists.
    RenderPipelinePtr RenderPipeline::CreateRenderPipelineForWindow(
        const RenderPipelineDescriptor& descriptor, const WindowContext& windowContext, ViewType viewType)
    {
        RenderPipelinePtr pipeline = Construct();
        PassSystemInterface* passSystem = PassSystemInterface::Get();
        PassDescriptor passDescriptor(VQ::Name(descriptor.m_name.c_str()));
        passDescriptor.m_template = passSystem ? passSystem->GetPassTemplate(VQ::Name(descriptor.m_rootPassTemplate.c_str())) : nullptr;
        if (!passDescriptor.m_template)
        {
            VQ_Error("RPISystem", false, "Root-PassTemplate %s not found!", descriptor.m_rootPassTemplate.c_str());
            return nullptr;
        }
        pipeline->m_passTree.m_rootPass = new SwapChainPass(passDescriptor, &windowContext, viewType);
        // Window handle and view type are stored before initialisation, so that passes built by it
        // can already read them from the pipeline.
        pipeline->m_windowHandle = windowContext.GetWindowHandle();
        pipeline->m_viewType = viewType;
        InitializeRenderPipeline(pipeline.get(), descriptor);
        return pipeline;
    }

    // Uses the default view type; a caller that needs another one has to go through the descriptor
    // overload.
    RenderPipelinePtr RenderPipeline::CreateRenderPipelineForWindow(VQ::Data::Asset<AnyAsset> pipelineAsset, const WindowContext& windowContext)
    {
        const RenderPipelineDescriptor* descriptor = GetDataFromAnyAsset<RenderPipelineDescriptor>(pipelineAsset);
        return descriptor ? CreateRenderPipelineForWindow(*descriptor, windowContext, ViewType::Default) : nullptr;
    }

    // Renders into an existing image by importing it as an attachment of the root pass and
    // connecting the root's first writable slot to it. Returns null if the template is missing,
    // has no writable slot or yields no parent pass.
    RenderPipelinePtr RenderPipeline::CreateRenderPipelineForImage(
        const RenderPipelineDescriptor& descriptor, VQ::Data::Asset<AttachmentImageAsset> imageAsset)
    {
        RenderPipelinePtr pipeline = Construct();
        PassSystemInterface* passSystem = PassSystemInterface::Get();

        PassRequest request;
        PassImageAttachmentDesc outputImage;
        outputImage.m_name = VQ::Name("OutputImage");
        outputImage.m_lifetime = VQ::RHI::AttachmentLifetimeType::Imported;
        outputImage.m_assetRef.m_assetId = imageAsset.GetId();
        // The override is copied into the request here, so later edits to outputImage would not
        // reach it; below, just its name is read again for the connection.
        request.m_imageAttachmentOverrides.push_back(outputImage);

        const std::shared_ptr<const PassTemplate> rootTemplate =
            passSystem ? passSystem->GetPassTemplate(VQ::Name(descriptor.m_rootPassTemplate.c_str())) : nullptr;
        if (!rootTemplate)
        {
            VQ_Error("RPI", false, "Failed to create a RenderPipeline: the render pipeline root pass template doesn't exist");
            return nullptr;
        }

        // The first slot that can be written wins, in the template's order. With slots declared as
        // Input, InputOutput, Output, the InputOutput slot receives the image and the Output slot
        // is left unconnected by this request.
        const auto outputSlot = std::find_if(rootTemplate->m_slots.begin(), rootTemplate->m_slots.end(),
            [](const PassSlot& slot) { return slot.m_slotType == PassSlotType::Output || slot.m_slotType == PassSlotType::InputOutput; });
        if (outputSlot == rootTemplate->m_slots.end())
        {
            VQ_Error("RPI", false, "Failed to create a RenderPipeline: the render pipeline root pass template doesn't have output slot for render target");
            return nullptr;
        }

        PassConnection connection;
        connection.m_localSlot = outputSlot->m_name;
        // The connection names the pass itself as the owner of the attachment, because the
        // imported image is declared on the root through the override above and not on a
        // neighbouring pass.
        connection.m_attachmentRef.m_pass = VQ::Name("This");
        connection.m_attachmentRef.m_attachment = outputImage.m_name;
        request.m_connections.push_back(connection);
        request.m_passName = VQ::Name(descriptor.m_name.c_str());
        request.m_templateName = VQ::Name(descriptor.m_rootPassTemplate.c_str());

        // No null check is needed on the pass system: the template found above can be non-null
        // just when the pass system was there to supply it.
        const Ptr<Pass> rootPass = passSystem->CreatePassFromRequest(&request);
        Ptr<ParentPass> root = rootPass ? Ptr<ParentPass>(rootPass->AsParent()) : nullptr;
        if (!root)
        {
            VQ_Error("RPI", false, "Failed to create a RenderPipeline: failed to create root pass for the render pipeline");
            return nullptr;
        }
        pipeline->m_passTree.m_rootPass = root;
        InitializeRenderPipeline(pipeline.get(), descriptor);
        return pipeline;
    }

    // Shared last step of the factories, and it expects the root pass to be set. Descriptor values
    // are copied into the pipeline before the tree is built, so that passes asking their pipeline
    // for settings during the build get the final ones.
    void RenderPipeline::InitializeRenderPipeline(RenderPipeline* pipeline, const RenderPipelineDescriptor& descriptor)
    {
        // A caller may pass the pipeline's own descriptor to initialise it again; the address
        // check avoids assigning it to itself.
        if (&pipeline->m_descriptor != &descriptor)
        {
            pipeline->m_descriptor = descriptor;
        }
        pipeline->m_mainViewTag = VQ::Name(descriptor.m_mainViewTag.c_str());
        pipeline->m_nameId = VQ::Name(descriptor.m_name.c_str());
        pipeline->m_materialPipelineTagName = VQ::Name(descriptor.m_materialPipelineTag.c_str());
        pipeline->m_activeRenderSettings = descriptor.m_renderSettings;
        // An unknown method name leaves Invalid here. SetActiveAAMethod below then returns early,
        // so the passes keep the switches they were built with.
        pipeline->m_activeAAMethod = GetAAMethodByName(descriptor.m_defaultAAMethod);

        // The device is asked only when the pipeline would merge.
        const VQ::RHI::RHISystemInterface* rhiSystem = descriptor.m_allowSubpassMerging ? VQ::RHI::RHISystemInterface::Get() : nullptr;
        pipeline->m_allowSubpassMerging = rhiSystem && rhiSystem->CanMergeSubpasses();

        const Ptr<ParentPass>& root = pipeline->m_passTree.m_rootPass;
        // Pipeline and root flag go on before the build, since passes created during it may ask
        // which pipeline they belong to.
        root->SetRenderPipeline(pipeline);
        root->SetPipelineRoot(true);
        root->ManualPipelineBuildAndInitialize();

        // Has to follow the build: the anti-aliasing passes are looked up by name in the finished
        // tree. The viewport comes last for the same reason, as it reads the root's attachment
        // bindings.
        pipeline->SetActiveAAMethod(descriptor.m_defaultAAMethod);
        pipeline->UpdateViewportScissor();
    }

    // Takes viewport and scissor from the first image the root writes. A 1920 by 1080 output gives
    // a viewport of 0 to 1920 and 0 to 1080 with depth 0 to 1, and a scissor of the same size. If
    // the root has no such binding, the previous values stay in force.
    void RenderPipeline::UpdateViewportScissor()
    {
        const Ptr<ParentPass>& root = m_passTree.m_rootPass;
        if (!root)
        {
            return;
        }
        for (const PassAttachmentBinding& binding : root->GetAttachmentBindings())
        {
            const bool writes = binding.m_slotType == PassSlotType::Output || binding.m_slotType == PassSlotType::InputOutput;
            if (!writes || !binding.m_attachment || binding.m_attachment->GetAttachmentType() != VQ::RHI::AttachmentType::Image)
            {
                continue;
            }
            const PassAttachment& attachment = *binding.m_attachment;
            VQ::RHI::Size size = attachment.m_descriptor.m_imageDescriptor.m_size;
            // An imported image knows its real size, which may differ from the one in the
            // attachment's descriptor. The cast gives null when nothing is imported or the
            // resource is not an Image, and the descriptor's size is then kept.
            if (const Image* image = dynamic_cast<const Image*>(attachment.m_importedResource.get()))
            {
                size = image->GetDescriptor().m_size;
            }
            m_viewportState = VQ::RHI::Viewport(0.0f, static_cast<float>(size.m_width), 0.0f, static_cast<float>(size.m_height), 0.0f, 1.0f);
            m_scissorState = VQ::RHI::Scissor::CreateForSize(size.m_width, size.m_height);
            return;
        }
    }

    RenderPipeline::~RenderPipeline()
    {
        // Views outlive the pipeline (a camera holds them): they must not keep pointing into its records. A view
        // another pipeline points at its own record is left to that pipeline.
        for (const auto& [viewTag, record] : m_pipelineViewsByTag)
        {
            for (const ViewPtr& view : record.m_views)
            {
                // Comparing addresses tells whose record the view uses: a view shared by two
                // pipelines holds one pointer, set by whichever attached it last.
                if (view && view->GetPassesByDrawList() == &record.m_passesByDrawList)
                {
                    view->SetPassesByDrawList(nullptr);
                }
            }
        }
        // The pass system lists its pipelines without holding them: one added to it directly and let go without
        // being removed would be framed from freed memory, and its passes would stay under the root. Its root under
        // the system's root is what shows it is still added (a scene removes it before it lets it go).
        if (PassSystemInterface* passSystem = PassSystemInterface::Get(); passSystem && m_passTree.m_rootPass)
        {
            const Ptr<ParentPass>& systemRoot = passSystem->GetRootPass();
            if (systemRoot && m_passTree.m_rootPass->GetParent() == systemRoot.get())
            {
                // Done while the members are still whole, because the pass system is handed this
                // pipeline and may read it during the removal.
                passSystem->RemoveRenderPipeline(this);
            }
        }
        m_passTree.ClearQueues();
        // Passes that outlive the pipeline (held elsewhere) must not reach back into it while its members go.
        if (m_passTree.m_rootPass)
        {
            m_passTree.m_rootPass->SetRenderPipeline(nullptr);
        }
    }

    // Answers with the earliest record under the name, or null. The pointer leads into the
    // connection list, so it must not be kept across a call that adds, removes or clears
    // connections.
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

    // A record is identified by name and pass together. If two passes publish the same name, both
    // records are kept and lookups find the first; once that pass's connections are removed, the
    // second starts to answer.
    void RenderPipeline::AddPipelineGlobalConnection(const VQ::Name& globalName, PassAttachmentBinding* binding, Pass* pass)
    {
        for (PipelineGlobalBinding& connection : m_pipelineGlobalConnections)
        {
            if (connection.m_globalName == globalName && connection.m_pass == pass)
            {
                // A rebuilt pass publishes its new binding again: the record of its old one would point at freed memory.
                connection.m_binding = binding;
                return;
            }
        }
        // Another pass may publish under a taken name; the first record keeps answering it.
        m_pipelineGlobalConnections.push_back({ globalName, binding, pass });
    }

    // Drops all names the pass has published in one go. remove_if keeps the order of the remaining
    // records, which matters because the order decides who answers a shared name.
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

    // The parameters are taken by value, so this pipeline's viewport and scissor can be filled in
    // without changing what the caller hands to the next pipeline.
    void RenderPipeline::PassSystemFrameBegin(Pass::FramePrepareParams params)
    {
        VQ_PROFILE_SCOPE(RPI, "RenderPipeline: PassSystemFrameBegin");
        if (m_renderMode == RenderMode::Off)
        {
            return;
        }
        // Set before the walk, as the pipeline may be gone after it. PassSystemFrameEnd relies on
        // this flag and not on the render mode.
        m_framedThisTick = true;
        params.m_scissorState = m_scissorState;
        params.m_viewportState = m_viewportState;
        // A pass may take the pipeline out of its scene from inside, and the scene may hold its last reference: the
        // root is held for the walk, and nothing of the pipeline is touched after it.
        const Ptr<ParentPass> root = m_passTree.m_rootPass;
        root->UpdateConnectedBindings();
        root->FrameBegin(params);
    }

    void RenderPipeline::PassSystemFrameEnd()
    {
        VQ_PROFILE_SCOPE(RPI, "RenderPipeline: PassSystemFrameEnd");
        // Whether the frame began decides, not the mode now: a pipeline taken off the tick during its frame would
        // leave its passes rendering, and they would refuse every later frame.
        if (!m_framedThisTick)
        {
            return;
        }
        // As at the frame's begin: a pass may let the pipeline go from inside.
        const Ptr<ParentPass> root = m_passTree.m_rootPass;
        root->FrameEnd();
    }

    // A pipeline belongs to one scene at a time. The scene pointer is stored before the pass
    // system is told, so code reached from that registration already sees the pipeline as part of
    // its scene.
    void RenderPipeline::OnAddedToScene(Scene* scene)
    {
        if (m_scene)
        {
            // Registered again, the pass system would render it twice a frame, and the scene that holds it would
            // no longer be the one it answers.
            VQ_Assert(false, "Pipeline was added to another scene");
            return;
        }
        m_scene = scene;
        if (PassSystemInterface* passSystem = PassSystemInterface::Get())
        {
            passSystem->AddRenderPipeline(this);
        }
    }

    void RenderPipeline::OnRemovedFromScene(Scene* scene)
    {
        if (m_scene != scene)
        {
            // The pipeline's own scene still lists it: leaving would drop the tags taken from that scene's registry
            // without giving them back, and take the pipeline out of the pass system while its scene renders it.
            VQ_Assert(false, "Pipeline isn't added to the specified scene");
            return;
        }
        // Queued pass changes are discarded, not applied, because they were meant for a tree that
        // is now leaving its scene.
        m_passTree.ClearQueues();
        m_scene = nullptr;
        if (PassSystemInterface* passSystem = PassSystemInterface::Get())
        {
            passSystem->RemoveRenderPipeline(this);
        }
        // This clears the local handles and gives nothing back to the registry.
        // ReleaseDrawFilterTags needs the handles to return the references, so it has to run
        // before this point.
        m_drawFilterTagForPipelineName.Reset();
        m_drawFilterTagForMaterialPipeline.Reset();
        m_drawFilterMask = 0;
    }

    // Takes two tags from the registry, one for the pipeline's name and one for its material
    // pipeline, and folds them into a bit mask. Must be paired with ReleaseDrawFilterTags on the
    // same registry before the tags are taken again.
    void RenderPipeline::SetDrawFilterTags(DrawFilterTagRegistry* registry)
    {
        if (!registry)
        {
            VQ_Assert(false, "RenderPipeline::SetDrawFilterTags was given no tag registry");
            return;
        }
        if (m_drawFilterTagForPipelineName.IsValid() || m_drawFilterTagForMaterialPipeline.IsValid())
        {
            // Taken again, the registry would count a second reference that the one release never gives back,
            // and the tag would stay allocated after the pipeline let go of it.
            VQ_Assert(false, "RenderPipeline::SetDrawFilterTags: pipeline [%s] holds its draw filter tags already", m_nameId.GetCStr());
            return;
        }
        m_drawFilterTagForPipelineName = registry->AcquireTag(m_nameId);
        m_drawFilterTagForMaterialPipeline = registry->AcquireTag(m_materialPipelineTagName);
        m_drawFilterMask = 0;
        for (DrawFilterTag tag : { m_drawFilterTagForPipelineName, m_drawFilterTagForMaterialPipeline })
        {
            if (tag.IsValid())
            {
                // Each tag index selects one bit: indices 3 and 5 give 8 | 32 = 40. An invalid tag
                // adds no bit, so a registry that hands out none leaves the mask at zero. An index
                // has to be smaller than the bit width of the mask for the shift to be defined.
                m_drawFilterMask |= 1u << tag.GetIndex();
            }
        }
    }

    void RenderPipeline::ReleaseDrawFilterTags(DrawFilterTagRegistry* registry)
    {
        if (!registry)
        {
            VQ_Assert(false, "RenderPipeline::ReleaseDrawFilterTags was given no tag registry");
            return;
        }
        registry->ReleaseTag(m_drawFilterTagForPipelineName);
        registry->ReleaseTag(m_drawFilterTagForMaterialPipeline);
        // Resetting the handles marks the tags as no longer held, which is what lets
        // SetDrawFilterTags accept a new registry afterwards.
        m_drawFilterTagForPipelineName.Reset();
        m_drawFilterTagForMaterialPipeline.Reset();
    }

    // Keeps a view to one tag per pipeline across both registries. Registering it again under the
    // same tag passes, which is how a persistent view can be set twice and a transient one added
    // twice. A null view passes too, since null is never stored as a key.
    bool RenderPipeline::CanRegisterView(const PipelineViewTag& viewTag, const View* view) const
    {
        if (const auto found = m_persistentViewTags.find(view); found != m_persistentViewTags.end() && found->second != viewTag)
        {
            VQ_Warning("RenderPipeline", false, "View [%s] is already registered for persistent ViewTag [%s].", view->GetName().GetCStr(),
                found->second.GetCStr());
            return false;
        }
        if (const auto found = m_transientViewTags.find(view); found != m_transientViewTags.end() && found->second != viewTag)
        {
            VQ_Warning("RenderPipeline", false, "View [%s] is already registered for transient ViewTag [%s].", view->GetName().GetCStr(),
                found->second.GetCStr());
            return false;
        }
        return true;
    }

    // Puts a view in the single slot of a tag, replacing the one there; a null view empties the
    // slot. The tag must already have a record, which BuildPipelineViews makes for tags reported
    // by the root pass.
    void RenderPipeline::SetPersistentView(const PipelineViewTag& viewTag, ViewPtr view)
    {
        if (!CanRegisterView(viewTag, view.get()))
        {
            // The view cannot be null on this path: CanRegisterView refuses just views it found
            // registered, so reading its name is fine.
            VQ_Assert(false, "Can't register view [%s] with viewTag [%s]", view->GetName().GetCStr(), viewTag.GetCStr());
            return;
        }
        const auto found = m_pipelineViewsByTag.find(viewTag);
        if (found == m_pipelineViewsByTag.end())
        {
            VQ_Assert(false, "View [%s] doesn't exist in render pipeline [%s]", viewTag.GetCStr(), m_nameId.GetCStr());
            return;
        }
        PipelineViews& record = found->second;
        ViewPtr previousView;
        switch (record.m_type)
        {
        case PipelineViewType::Unset:
            record.m_type = PipelineViewType::Persistent;
            // Makes the one slot that front() is assigned through below; without it the vector
            // would be empty at that point.
            record.m_views.resize(1);
            break;
        case PipelineViewType::Persistent:
            VQ_Assert(record.m_views.size() == 1, "SetPersistentView(): PipelineViewType::Persistent needs exactly one view.");
            VQ_Assert(!record.m_views.empty() && record.m_views.front(), "SetPersistentView(): previous view is invalid.");
            previousView = record.m_views.empty() ? nullptr : record.m_views.front();
            record.m_views.resize(1);
            break;
        case PipelineViewType::Transient:
            VQ_Assert(false, "View [%s] was set as transient view. Use AddTransientView function to add a view for this tag.", viewTag.GetCStr());
            return;
        }
        if (view)
        {
            view->OnAddToRenderPipeline();
            view->SetPassesByDrawList(&record.m_passesByDrawList);
            record.m_views.front() = view;
            m_persistentViewTags[view.get()] = viewTag;
        }
        else
        {
            // Back to Unset, the tag may next be used for either a persistent or a transient view.
            record.m_views.clear();
            record.m_type = PipelineViewType::Unset;
        }
        // Setting the tag's own view again keeps it registered and attached.
        if (previousView && previousView != view)
        {
            previousView->SetPassesByDrawList(nullptr);
            m_persistentViewTags.erase(previousView.get());
        }
        if (m_scene)
        {
            // Sent after the records are up to date, so a scene that queries the pipeline from
            // here sees the new view. It is also sent when the same view was set again, with new
            // and previous view being equal.
            m_scene->TellPersistentViewChanged(this, viewTag, view, previousView);
        }
    }

    // The tag is taken by value on purpose: UnregisterView passes the one stored in
    // m_persistentViewTags, and that entry is erased below while the tag is still needed for the
    // scene's notification.
    void RenderPipeline::ResetPersistentView(PipelineViewTag viewTag, ViewPtr view)
    {
        const auto found = m_pipelineViewsByTag.find(viewTag);
        // An unknown tag or an empty record counts as already reset and is not reported. This
        // comes before the type check, so a transient tag without views returns quietly as well.
        if (found == m_pipelineViewsByTag.end() || found->second.m_views.empty())
        {
            return;
        }
        PipelineViews& record = found->second;
        if (record.m_type == PipelineViewType::Transient)
        {
            VQ_Assert(false, "View [%s] is a transient view. Use RemoveTransientView to remove it, or wait until the next frame.", viewTag.GetCStr());
            return;
        }
        const ViewPtr current = record.m_views.front();
        // A caller naming another view (one whose view was replaced since) must not take the current one away.
        if (current != view)
        {
            VQ_Assert(false, "View [%s] is not registered for persistent view tag [%s]", current ? current->GetName().GetCStr() : "",
                viewTag.GetCStr());
            return;
        }
        if (current)
        {
            current->SetPassesByDrawList(nullptr);
            m_persistentViewTags.erase(current.get());
        }
        record.m_views.clear();
        record.m_type = PipelineViewType::Unset;
        if (m_scene)
        {
            m_scene->TellPersistentViewChanged(this, viewTag, ViewPtr(), view);
        }
    }

    // Removes one entry of the view per call. If a view was added twice, the first call leaves it
    // attached and registered and the second detaches it.
    void RenderPipeline::RemoveTransientView(PipelineViewTag viewTag, ViewPtr view)
    {
        const auto found = m_pipelineViewsByTag.find(viewTag);
        if (found == m_pipelineViewsByTag.end())
        {
            return;
        }
        PipelineViews& record = found->second;
        if (record.m_type == PipelineViewType::Persistent)
        {
            VQ_Assert(false, "View [%s] was set as persistent view. Use ResetPersistentView to remove this view", viewTag.GetCStr());
            return;
        }
        if (const auto entry = std::find(record.m_views.begin(), record.m_views.end(), view); entry != record.m_views.end())
        {
            record.m_views.erase(entry);
            // A view added twice keeps its tag and its passes while an entry of it is left.
            if (std::find(record.m_views.begin(), record.m_views.end(), view) == record.m_views.end())
            {
                view->SetPassesByDrawList(nullptr);
                m_transientViewTags.erase(view.get());
            }
        }
        // With the last view gone the tag loses its transient kind and can take a persistent view
        // again. The per-frame clearing in OnStartFrame empties the list but keeps the kind.
        if (record.m_views.empty())
        {
            record.m_type = PipelineViewType::Unset;
        }
    }

    // If nothing on the entity provides a view, the result stays null and the pipeline keeps its
    // present main view instead of losing it.
    void RenderPipeline::SetDefaultViewFromEntity(VQ::EntityId entityId)
    {
        ViewPtr view;
        ViewProviderBus::EventResult(view, entityId, &ViewProvider::GetProvidedView);
        if (view)
        {
            SetPersistentView(m_mainViewTag, view);
        }
    }

    void RenderPipeline::SetDefaultStereoscopicViewFromEntity(VQ::EntityId entityId, ViewType viewType)
    {
        ViewPtr view;
        ViewProviderBus::EventResult(view, entityId, &ViewProvider::GetProvidedStereoscopicView, viewType);
        if (view)
        {
            SetPersistentView(m_mainViewTag, view);
        }
    }

    // An unknown tag gives a shared empty list, so callers can iterate without a check. The
    // reference leads into the tag's record, which BuildPipelineViews replaces, so it should not
    // be held across a pass update.
    const VQStd::vector<ViewPtr>& RenderPipeline::GetViews(const PipelineViewTag& viewTag) const
    {
        static const VQStd::vector<ViewPtr> noViews;
        const auto found = m_pipelineViewsByTag.find(viewTag);
        return found != m_pipelineViewsByTag.end() ? found->second.m_views : noViews;
    }

    const VQ::RHI::DrawListMask& RenderPipeline::GetDrawListMask(const PipelineViewTag& viewTag) const
    {
        static const VQ::RHI::DrawListMask noDrawLists;
        const auto found = m_pipelineViewsByTag.find(viewTag);
        return found != m_pipelineViewsByTag.end() ? found->second.m_drawListMask : noDrawLists;
    }

    // Adds a view that lasts until the next OnStartFrame, so it has to be added again each frame
    // after that call. Any number of views may share the tag.
    void RenderPipeline::AddTransientView(const PipelineViewTag& viewTag, ViewPtr view)
    {
        if (!view)
        {
            VQ_Assert(false, "Transient View for ViewTag [%s] is invalid.", viewTag.GetCStr());
            return;
        }
        if (!CanRegisterView(viewTag, view.get()))
        {
            VQ_Assert(false, "Can't register transient view [%s] with viewTag [%s]", view->GetName().GetCStr(), viewTag.GetCStr());
            return;
        }
        auto found = m_pipelineViewsByTag.find(viewTag);
        if (found == m_pipelineViewsByTag.end())
        {
            // A tag that no pass reports is skipped without an assert, unlike in
            // SetPersistentView: nothing in this pipeline would draw the view.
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
        view->OnAddToRenderPipeline();
        record.m_views.push_back(view);
        m_transientViewTags[view.get()] = viewTag;
    }

    void RenderPipeline::CollectPersistentViews(VQStd::map<ViewPtr, VQ::RHI::DrawListMask>& outViewMasks) const
    {
        for (const auto& [tag, record] : m_pipelineViewsByTag)
        {
            if (record.m_type == PipelineViewType::Persistent)
            {
                for (const ViewPtr& view : record.m_views)
                {
                    // Masks are merged, not overwritten, because a view may come up again from
                    // another pipeline writing to the same map. Draw lists 0011 from one and 0100
                    // from the other add up to 0111.
                    outViewMasks[view] |= record.m_drawListMask;
                }
            }
        }
    }

    // Detaches and empties a record but leaves its type and the view-to-tag maps alone; callers
    // have to bring those maps in line themselves.
    void RenderPipeline::ReleaseViews(PipelineViews& views)
    {
        for (const ViewPtr& view : views.m_views)
        {
            // The view may outlive the record its reference points into.
            if (view)
            {
                view->SetPassesByDrawList(nullptr);
            }
        }
        views.m_views.clear();
    }

    // Rebuilds the records from the tags the root reports now. If the old tags were Main and
    // Shadow and the root reports Main and Overlay, Main keeps its persistent view, Overlay gets a
    // new record, and Shadow's views are detached and dropped.
    void RenderPipeline::BuildPipelineViews()
    {
        const Ptr<ParentPass>& root = m_passTree.m_rootPass;
        if (!root)
        {
            return;
        }
        VQStd::unordered_set<PipelineViewTag, VQ::NameHash> viewTags;
        root->GetPipelineViewTags(viewTags);

        PipelineViewMap rebuilt;
        // Emptied first and refilled from the surviving tags, so a view whose tag has disappeared
        // is free to be registered under another one.
        m_persistentViewTags.clear();
        for (const PipelineViewTag& viewTag : viewTags)
        {
            PipelineViews record;
            record.m_viewTag = viewTag;
            if (const auto previous = m_pipelineViewsByTag.find(viewTag); previous != m_pipelineViewsByTag.end())
            {
                record.m_type = previous->second.m_type;
                record.m_passesByDrawList = previous->second.m_passesByDrawList;
                record.m_views = previous->second.m_views;
                if (record.m_type == PipelineViewType::Persistent)
                {
                    for (const ViewPtr& view : record.m_views)
                    {
                        if (view)
                        {
                            m_persistentViewTags[view.get()] = viewTag;
                        }
                    }
                }
                else if (record.m_type == PipelineViewType::Transient)
                {
                    // Transient views do not survive a rebuild. This record is a copy, yet
                    // detaching works on the shared view objects, so the old record needs no
                    // second pass.
                    ReleaseViews(record);
                }
            }
            PipelineViews& stored = rebuilt.emplace(viewTag, std::move(record)).first->second;
            // Filled in after the record is in the map. The pass lists copied from the old record
            // are cleared there and collected afresh from the present tree.
            CollectDrawListMaskForViews(stored);
        }
        // Views of tags the root no longer reports leave with their records.
        for (auto& [viewTag, record] : m_pipelineViewsByTag)
        {
            if (!rebuilt.contains(viewTag))
            {
                ReleaseViews(record);
            }
        }
        m_pipelineViewsByTag = std::move(rebuilt);
        // The records moved: persistent views point at their new record until the next frame re-attaches them anyway.
        for (auto& [viewTag, record] : m_pipelineViewsByTag)
        {
            if (record.m_type == PipelineViewType::Persistent && !record.m_views.empty() && record.m_views.front())
            {
                record.m_views.front()->SetPassesByDrawList(&record.m_passesByDrawList);
            }
        }
        m_transientViewTags.clear();
    }

    // Both outputs are cleared first, so passes that left the tree do not linger in them. The
    // lists refer to passes, which is why this has to be repeated whenever the tree changes.
    void RenderPipeline::CollectDrawListMaskForViews(PipelineViews& views)
    {
        views.m_drawListMask.reset();
        views.m_passesByDrawList.clear();
        if (m_passTree.m_rootPass)
        {
            m_passTree.m_rootPass->GetViewDrawListInfo(views.m_drawListMask, views.m_passesByDrawList, views.m_viewTag);
        }
    }

    void RenderPipeline::OnStartFrame([[maybe_unused]] float time)
    {
        VQ_PROFILE_SCOPE(RPI, "RenderPipeline: OnStartFrame");
        // Runs before the views are touched, as it may replace the records; the pointers set below
        // must lead into the final ones.
        UpdatePasses();
        for (auto& [tag, record] : m_pipelineViewsByTag)
        {
            if (record.m_type == PipelineViewType::Persistent && !record.m_views.empty() && record.m_views.front())
            {
                // Repeated each frame because a view holds one such pointer and another pipeline
                // using the same view may have redirected it to its own record.
                record.m_views.front()->SetPassesByDrawList(&record.m_passesByDrawList);
            }
            else if (record.m_type == PipelineViewType::Transient)
            {
                ReleaseViews(record);
            }
        }
        m_transientViewTags.clear();
    }

    // Applies pending changes in a fixed order: new tree if needed, queued pass changes, views,
    // scene listeners, then viewport. Each step reads what the ones before it produced. Without
    // any change flags it ends right after the queue.
    void RenderPipeline::UpdatePasses()
    {
        if (PipelineNeedsRebuild(m_pipelinePassChanges))
        {
            RecreatePassTree();
        }
        m_passTree.ProcessQueuedChanges();
        // Taken before the scene is told: its listeners may mark further changes (kept for the next update, not
        // wiped when this one ends) or run this update again (which then finds nothing pending and announces
        // nothing twice).
        const PipelinePassChanges changes = m_pipelinePassChanges;
        m_pipelinePassChanges = 0;
        if (changes == 0)
        {
            return;
        }
        const Ptr<ParentPass>& root = m_passTree.m_rootPass;
        if (root)
        {
            // Passes may have joined the tree since the last update, so the pipeline is handed to
            // the root again before the views are built from it.
            root->SetRenderPipeline(this);
        }
        if (PipelineViewsNeedRebuild(changes))
        {
            BuildPipelineViews();
        }
        if (Scene* scene = m_scene)
        {
            const VQ::Uuid sceneId = scene->GetId();
            // A listener may take the pipeline out of the scene: the listeners after it heard its removal, and are
            // told nothing more of it, in this walk or the next.
            SceneNotificationBus::Event(sceneId,
                [this, scene](SceneNotification* handler)
                {
                    if (m_scene == scene)
                    {
                        handler->OnPipelinePassesRebuilt(this);
                    }
                });
            // A second, separate walk: all listeners still served have heard that the passes were
            // rebuilt before the first one hears about the change.
            SceneNotificationBus::Event(sceneId,
                [this, scene](SceneNotification* handler)
                {
                    if (m_scene == scene)
                    {
                        handler->OnRenderPipelineChanged(this, SceneNotification::RenderPipelineChangeType::PassesChanged);
                    }
                });
            // The scene is checked again because a listener in either walk may have removed the
            // pipeline, and its former scene has no need to rebuild state for it.
            if (m_scene == scene && PipelineStateLookupNeedsRebuild(changes))
            {
                SceneRequestBus::Event(sceneId, &SceneRequest::PipelineStateLookupNeedsRebuild);
            }
        }
        UpdateViewportScissor();
        if (m_scene)
        {
            // Listeners may have queued passes while being told; these are worked in now instead
            // of waiting a frame. A pipeline that has left its scene does not do this.
            m_passTree.ProcessQueuedChanges();
        }
    }

    // Builds and validates a complete second tree before the current one is touched. If that fails
    // at any step the pipeline goes on with the tree it has, so a broken pass asset does not stop
    // rendering.
    void RenderPipeline::RecreatePassTree()
    {
        // Pending changes refer to passes of the current tree, so they are settled before that
        // tree is copied and possibly retired.
        m_passTree.ProcessQueuedChanges();
        const Ptr<ParentPass> oldRoot = m_passTree.m_rootPass;
        const Ptr<ParentPass> newRoot = oldRoot ? oldRoot->Recreate() : nullptr;
        if (!newRoot)
        {
            VQ_Error("PassSystem", false, "Render pipeline [%s] could not recreate its root pass; it keeps its current passes.", m_nameId.GetCStr());
            SetAAMethod(this, m_activeAAMethod);
            return;
        }
        newRoot->SetRenderPipeline(this);
        newRoot->SetPipelineRoot(true);
        newRoot->SetDeviceIndex(oldRoot->GetDeviceIndex());
        newRoot->ManualPipelineBuildAndInitialize();

        PassValidationResults validation;
        newRoot->Validate(validation);
        if (validation.IsValid())
        {
            // The old root is cut off from the pipeline before it is queued for removal, since its
            // passes may stay alive for a while and must not act on a pipeline that now owns
            // another tree.
            oldRoot->SetRenderPipeline(nullptr);
            oldRoot->QueueForRemoval();
            m_passTree.m_rootPass = newRoot;
            if (PassSystemInterface* passSystem = PassSystemInterface::Get())
            {
                if (const Ptr<ParentPass>& systemRoot = passSystem->GetRootPass())
                {
                    systemRoot->AddChild(Ptr<Pass>(newRoot.get()), false);
                }
            }
            // These describe what was added to the old tree. They are cleared before the scene is
            // asked to apply its changes, so that it starts from an unmodified pipeline.
            m_wasModifiedByScene = false;
            m_partialContributions.clear();
            if (m_scene)
            {
                // The feature processors put their passes into the new tree, as they did into the old one.
                m_scene->TryApplyRenderPipelineChanges(this);
            }
        }
        else
        {
            VQ_Printf("PassSystem", "\n>> Pass validation failed after hot reloading pas assets. Reverting to previously valid render pipeline.\n");
            validation.PrintValidationIfError();
            // The new tree still points at this pipeline; it must not reach back into it once released.
            newRoot->SetRenderPipeline(nullptr);
        }
        // The new passes start with the switches from their templates, so the chosen method is
        // applied again. After a failed validation the same call merely confirms the state of the
        // old tree.
        SetAAMethod(this, m_activeAAMethod);
    }

    // Turns a single requested frame into Off once it is done; other modes are left as they are.
    void RenderPipeline::OnFrameEnd()
    {
        if (m_renderMode == RenderMode::NextTickOnly)
        {
            m_renderMode = RenderMode::Off;
        }
    }

    // The scene does the removal and looks the pipeline up by its name. The scene pointer is not
    // cleared here but in OnRemovedFromScene, which compares it with the scene it is given.
    void RenderPipeline::RemoveFromScene()
    {
        if (!m_scene)
        {
            VQ_Assert(false, "RenderPipeline::RemoveFromScene: Pipeline [%s] isn't added to any scene", m_nameId.GetCStr());
            return;
        }
        m_scene->RemoveRenderPipeline(m_nameId, false);
    }

    ViewPtr RenderPipeline::GetFirstView(const PipelineViewTag& viewTag) const
    {
        const auto found = m_pipelineViewsByTag.find(viewTag);
        return found != m_pipelineViewsByTag.end() && !found->second.m_views.empty() ? found->second.m_views.front() : nullptr;
    }

    // Finds the tag the view is registered under and leaves by the matching route. CanRegisterView
    // keeps a view to one tag, so one lookup hit is enough; a view that is not registered is
    // ignored.
    void RenderPipeline::UnregisterView(ViewPtr view)
    {
        if (const auto found = m_persistentViewTags.find(view.get()); found != m_persistentViewTags.end())
        {
            ResetPersistentView(found->second, view);
        }
        else if (const auto transient = m_transientViewTags.find(view.get()); transient != m_transientViewTags.end())
        {
            RemoveTransientView(transient->second, view);
        }
    }

    namespace
    {
        // Connects a method with the names of the passes that must run for it and be off for the
        // others.
        struct AAMethodPasses
        {
            AntiAliasingMode m_method;
            std::initializer_list<const char*> m_passNames;
        };
        // Multisampling owns no pass: it is a property of the render settings.
        constexpr std::string_view AAMethodNames[] = { "MSAA", "SMAA", "TAA" };
    } // namespace

    // The comparison is exact, including case. "TAA" is found at index 2 and returned as the
    // enumerator with value 2, while "taa" gives Invalid.
    AntiAliasingMode RenderPipeline::GetAAMethodByName(std::string_view aaMethodName)
    {
        for (uint32_t index = 0; index < std::size(AAMethodNames); ++index)
        {
            if (AAMethodNames[index] == aaMethodName)
            {
                return static_cast<AntiAliasingMode>(index);
            }
        }
        return AntiAliasingMode::Invalid;
    }

    std::string_view RenderPipeline::GetAAMethodNameByIndex(AntiAliasingMode aaMethodIndex)
    {
        const uint32_t index = static_cast<uint32_t>(aaMethodIndex);
        // A value of 3 or more falls back to the first name, "MSAA", so the result can be printed
        // without a check but does not prove that the method was valid.
        return index < std::size(AAMethodNames) ? AAMethodNames[index] : AAMethodNames[0];
    }

    // Records the method as well as applying it, which lets RecreatePassTree restore it on a new
    // tree. The static SetAAMethod switches passes without recording anything, so its effect is
    // lost at the next recreation. An unknown name changes nothing.
    bool RenderPipeline::SetActiveAAMethod(std::string_view aaMethodName)
    {
        const AntiAliasingMode method = GetAAMethodByName(aaMethodName);
        if (method == AntiAliasingMode::Invalid)
        {
            return false;
        }
        m_activeAAMethod = method;
        return SetAAMethod(this, method);
    }

    // Goes through all listed passes and turns on those of the chosen method and off the rest. For
    // TAA that is the two TAA passes on and the SMAA pass off; for MSAA, which has no row, all
    // three are off. True means the method was accepted, not that its passes were found.
    bool RenderPipeline::SetAAMethod(RenderPipeline* pipeline, AntiAliasingMode aaMethod)
    {
        // Without a pipeline the passes would be looked for in every pipeline, and switched there.
        if (aaMethod == AntiAliasingMode::Invalid || !pipeline)
        {
            return false;
        }
        static const AAMethodPasses methodPasses[] = {
            { AntiAliasingMode::SMAA, { "SMAA1xApplyLinearHDRColorPass" } },
            { AntiAliasingMode::TAA, { "TaaPass", "ContrastAdaptiveSharpeningPass" } },
        };
        for (const AAMethodPasses& row : methodPasses)
        {
            for (const char* passName : row.m_passNames)
            {
                // A pipeline need not hold every method's passes.
                EnablePass(pipeline, VQ::Name(passName), aaMethod == row.m_method);
            }
        }
        return true;
    }

    bool RenderPipeline::SetAAMethod(RenderPipeline* pipeline, std::string_view aaMethodName)
    {
        return SetAAMethod(pipeline, GetAAMethodByName(aaMethodName));
    }

    // Returns whether the pass was found in the pipeline, even if it was already in the wanted
    // state.
    bool RenderPipeline::EnablePass(RenderPipeline* pipeline, const VQ::Name& passName, bool enable)
    {
        PassSystemInterface* passSystem = PassSystemInterface::Get();
        // A filter without a pipeline is restricted to none: it would find the first pass of that name anywhere.
        if (!passSystem || !pipeline)
        {
            return false;
        }
        Pass* pass = passSystem->FindFirstPass(PassFilter::CreateWithPassName(passName, pipeline));
        if (!pass)
        {
            return false;
        }
        // The pass's own switch, not whether it runs: a pass may also wait on something outside it (a multisampled
        // target, a feature), and one switched off only by that would come back on beside another method.
        if (pass->Pass::IsEnabled() != enable)
        {
            // Called on a real change alone, so repeating a method does not trigger whatever a
            // pass does when it is switched.
            pass->SetEnabled(enable);
        }
        return true;
    }

    // Searches within this pipeline and stops at the first match, returning null when there is
    // none or no pass system exists.
    Ptr<Pass> RenderPipeline::FindFirstPass(const VQ::Name& passName)
    {
        PassSystemInterface* passSystem = PassSystemInterface::Get();
        if (!passSystem)
        {
            return nullptr;
        }
        PassFilter filter = PassFilter::CreateWithPassHierarchy(VQStd::vector<VQ::Name>{ passName });
        filter.SetOwnerRenderPipeline(this);
        Ptr<Pass> found;
        passSystem->ForEachPass(filter,
            [&found](Pass* pass)
            {
                found = pass;
                return PassFilterExecutionFlow::StopVisiting;
            });
        return found;
    }

    bool RenderPipeline::AddPassBefore(Ptr<Pass> newPass, const VQ::Name& referencePassName)
    {
        return InsertPassNextTo(std::move(newPass), referencePassName, 0);
    }

    bool RenderPipeline::AddPassAfter(Ptr<Pass> newPass, const VQ::Name& referencePassName)
    {
        return InsertPassNextTo(std::move(newPass), referencePassName, 1);
    }

    // Offset 0 inserts before the reference and 1 after it. With the reference at child index 1,
    // the new pass is inserted at 1, pushing the reference back, or at 2, right behind it.
    bool RenderPipeline::InsertPassNextTo(Ptr<Pass> newPass, const VQ::Name& referencePassName, uint32_t offset)
    {
        const Ptr<Pass> reference = FindFirstPass(referencePassName);
        ParentPass* parent = reference ? reference->GetParent() : nullptr;
        // The root's parent belongs to the pass system: a pass put beside the root would be outside this pipeline.
        if (!parent || parent->GetRenderPipeline() != this)
        {
            VQ_Warning("RenderPipeline", false, "Add pass to render pipeline failed: can't find reference pass [%s] in render pipeline [%s]",
                referencePassName.GetCStr(), m_nameId.GetCStr());
            return false;
        }
        // The position is looked up in the parent right before the insertion, as an index is valid
        // just as long as the list of children does not change.
        const ChildPassIndex index = parent->FindChildPassIndex(referencePassName);
        if (index.IsNull())
        {
            return false;
        }
        return parent->InsertChild(newPass, index.m_index + offset);
    }
} // namespace VQ::RPI
