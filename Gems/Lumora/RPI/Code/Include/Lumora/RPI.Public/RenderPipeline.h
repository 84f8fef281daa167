#pragma once
// A render pipeline: a named tree of passes under one root, made from a
// descriptor (or a descriptor asset, or for an image), the window and view
// slot it renders to, how often it renders, the pass changes it has pending,
// its draw-filter tags, its anti-aliasing method, and its views grouped by
// pipeline view tag. Pipelines exist only behind RenderPipelinePtr: the
// factories build the root pass and initialise the tree before handing one out.
// The pipeline's view tags are those its passes report: the tag map is made
// again when the pipeline joins a scene and when its pass changes ask for it,
// which its scene applies at the start of every frame it renders.
// All of it runs on the thread that ticks the pipeline system.

#include <Lumora/RPI.Public/Pass/ParentPass.h>
#include <Lumora/RPI.Public/Pass/PassTree.h>

#include <VqCore/Name/NameHash.h>
#include <Lumora/RPI.Public/SceneBus.h>
#include <Lumora/RPI.Public/View.h>
#include <Lumora/RPI.Public/WindowContext.h>
#include <Lumora/RPI.Public/ViewGroup.h>
#include <Lumora/RPI.Reflect/Image/AttachmentImageAsset.h>
#include <Lumora/RPI.Reflect/System/AnyAsset.h>
#include <Lumora/RPI.Reflect/System/RenderPipelineDescriptor.h>

#include <Lumora/RHI/DrawListTag.h>
#include <Lumora/RHI/TagRegistry.h>
#include <Lumora/RHI.Reflect/Format.h>
#include <Lumora/RHI.Reflect/MultisampleState.h>
#include <Lumora/RHI.Reflect/Size.h>

#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/Component/EntityId.h>
#include <VqCore/Name/Name.h>
#include <VqCore/std/containers.h>

#include <cstdint>
#include <memory>
#include <utility>

namespace VQ::RPI
{
    class Scene;

    using RenderPipelineId = VQ::Name;
    using NativeWindowHandle = void*;

    //! Bits of a pipeline's pending pass changes.
    using PipelinePassChanges = uint32_t;
    namespace PipelinePassChangeBits
    {
        //! A pass was added to the pipeline's pass tree.
        constexpr PipelinePassChanges PassesAdded = 0x1;
        //! A pass was removed from it.
        constexpr PipelinePassChanges PassesRemoved = 0x2;
        //! The multisample state of the render settings changed.
        constexpr PipelinePassChanges MultisampleStateChanged = 0x4;
        //! A pass template asset the pipeline uses was reloaded.
        constexpr PipelinePassChanges PassAssetHotReloaded = 0x8;
        //! The pass tree must be rebuilt: a feature processor came or went.
        constexpr PipelinePassChanges PassesAddedByFeatureProcessors = 0x10;
        //! A render pass's pipeline view tag changed.
        constexpr PipelinePassChanges PipelineViewTagChanged = 0x20;
    } // namespace PipelinePassChangeBits

    //! The pipeline's passes must be made again (multisampling, a reloaded template, a feature processor).
    constexpr bool PipelineNeedsRebuild(PipelinePassChanges changes)
    {
        return (changes & 0x1c) != 0;
    }
    //! The pipeline's views must be re-attached to its passes (passes came or went, a view tag changed).
    constexpr bool PipelineViewsNeedRebuild(PipelinePassChanges changes)
    {
        return (changes & 0x23) != 0;
    }
    //! The scene's lookup of formats per draw list is stale.
    constexpr bool PipelineStateLookupNeedsRebuild(PipelinePassChanges changes)
    {
        return (changes & 0x27) != 0;
    }

    //! The draw-filter tags of the scene's tag registry.
    using DrawFilterTagRegistry = VQ::RHI::TagRegistry<uint8_t, 32>;
    using DrawFilterTag = DrawFilterTagRegistry::TagType;
    using DrawFilterMask = uint32_t;

    //! A binding a pass published to its pipeline under a global name.
    struct PipelineGlobalBinding
    {
        VQ::Name m_globalName;
        PassAttachmentBinding* m_binding = nullptr;
        Pass* m_pass = nullptr;
    };

    enum class PipelineViewType : uint32_t
    {
        Unset = 0,
        Persistent = 1,
        Transient = 2,
    };

    //! The views of one pipeline view tag and the draw lists that the tag's passes render.
    struct PipelineViews
    {
        PipelineViewTag m_viewTag;
        PipelineViewType m_type = PipelineViewType::Unset;
        //! For each draw list of the tag, the pass that renders (and sorts) it.
        VQStd::map<VQ::RHI::DrawListTag, const Pass*> m_passesByDrawList;
        VQStd::vector<ViewPtr> m_views;
        VQ::RHI::DrawListMask m_drawListMask;
    };

    //! The anti-aliasing methods; multisampling lives in the render settings, the others are passes of the tree.
    enum class AntiAliasingMode : uint32_t
    {
        MSAA = 0,
        SMAA = 1,
        TAA = 2,
        Invalid = 0xFFFFFFFF,
    };

    class RenderPipeline
    {
    public:
        VQ_CLASS_ALLOCATOR(RenderPipeline, VQ::SystemAllocator)

        enum class RenderMode : uint8_t
        {
            EveryTick = 0,
            RenderEveryTick = EveryTick,
            //! Rendered in the next tick only, then Off.
            NextTickOnly = 1,
            Off = 2,
        };

        using PipelineViewMap = VQStd::unordered_map<PipelineViewTag, PipelineViews, VQ::NameHash>;

        //! The root is made from the root pass template, or is an empty parent pass named after the pipeline
        //! when the descriptor names none. Empty when the root pass cannot be made.
        static RenderPipelinePtr CreateRenderPipeline(const RenderPipelineDescriptor& descriptor);
        //! As CreateRenderPipeline, from the descriptor the asset holds (loaded first when it is not ready).
        static RenderPipelinePtr CreateRenderPipelineFromAsset(VQ::Data::Asset<AnyAsset> pipelineAsset);
        //! The root is a swap-chain pass of the window's view slot, made from the root pass template.
        static RenderPipelinePtr CreateRenderPipelineForWindow(
            const RenderPipelineDescriptor& descriptor, const WindowContext& windowContext, ViewType viewType = ViewType::Default);
        static RenderPipelinePtr CreateRenderPipelineForWindow(VQ::Data::Asset<AnyAsset> pipelineAsset, const WindowContext& windowContext);
        //! The root pass template's first output (or input-output) slot renders into the image.
        static RenderPipelinePtr CreateRenderPipelineForImage(
            const RenderPipelineDescriptor& descriptor, VQ::Data::Asset<AttachmentImageAsset> imageAsset);
        //! Completes a pipeline whose root pass is set: takes the descriptor's values, builds and initialises the
        //! tree, switches the anti-aliasing passes and sets viewport and scissor.
        static void InitializeRenderPipeline(RenderPipeline* pipeline, const RenderPipelineDescriptor& descriptor);

        ~RenderPipeline();
        RenderPipeline(const RenderPipeline&) = delete;
        RenderPipeline& operator=(const RenderPipeline&) = delete;

        //! The viewport and scissor cover the root's first output image.
        void UpdateViewportScissor();
        const VQ::RHI::Viewport& GetViewport() const { return m_viewportState; }
        const VQ::RHI::Scissor& GetScissor() const { return m_scissorState; }

        //! "MSAA", "SMAA" or "TAA", matched exactly; anything else is Invalid.
        static AntiAliasingMode GetAAMethodByName(std::string_view aaMethodName);
        //! The method's name; a value that names no method gives "MSAA".
        static std::string_view GetAAMethodNameByIndex(AntiAliasingMode aaMethodIndex);
        //! Stores the named method and switches its passes; false, with nothing changed, for an unknown name.
        bool SetActiveAAMethod(std::string_view aaMethodName);
        AntiAliasingMode GetActiveAAMethod() const { return m_activeAAMethod; }
        //! Enables the passes of the method and disables the other methods' passes; the stored method is kept.
        static bool SetAAMethod(RenderPipeline* pipeline, AntiAliasingMode aaMethod);
        static bool SetAAMethod(RenderPipeline* pipeline, std::string_view aaMethodName);
        //! False when the pipeline has no pass of that name.
        static bool EnablePass(RenderPipeline* pipeline, const VQ::Name& passName, bool enable);

        //! The pipeline's first pass of that name, or empty.
        Ptr<Pass> FindFirstPass(const VQ::Name& passName);
        //! Inserts the pass in front of the named pass, in that pass's parent; false, with a warning, when absent.
        bool AddPassBefore(Ptr<Pass> newPass, const VQ::Name& referencePassName);
        //! Inserts the pass right after the named pass.
        bool AddPassAfter(Ptr<Pass> newPass, const VQ::Name& referencePassName);

        const RenderPipelineId& GetId() const { return m_nameId; }
        const VQ::Name& GetMaterialPipelineTagName() const { return m_materialPipelineTagName; }
        const RenderPipelineDescriptor& GetDescriptor() const { return m_descriptor; }
        const Ptr<ParentPass>& GetRootPass() const { return m_passTree.m_rootPass; }
        Scene* GetScene() const { return m_scene; }

        NativeWindowHandle GetWindowHandle() const { return m_windowHandle; }
        void SetWindowHandle(NativeWindowHandle handle) { m_windowHandle = handle; }
        ViewType GetViewType() const { return m_viewType; }
        void SetViewType(ViewType viewType) { m_viewType = viewType; }

        RenderMode GetRenderMode() const { return m_renderMode; }
        void SetRenderMode(RenderMode mode) { m_renderMode = mode; }
        void AddToRenderTick() { m_renderMode = RenderMode::EveryTick; }
        //! Rendered in the next tick only; the frame end after it switches the pipeline off.
        void AddToRenderTickOnce() { m_renderMode = RenderMode::NextTickOnly; }
        void RemoveFromRenderTick() { m_renderMode = RenderMode::Off; }
        bool NeedsRender() const { return m_renderMode != RenderMode::Off; }
        //! Whether the pass system began this pipeline's passes since it last asked; asking resets it.
        bool TakeFramedThisTick() { return std::exchange(m_framedThisTick, false); }
        //! Leaves its scene; an assertion when it is in none.
        void RemoveFromScene();

        const PipelineViewTag& GetMainViewTag() const { return m_mainViewTag; }
        //! The first view of the tag, or null.
        ViewPtr GetFirstView(const PipelineViewTag& viewTag) const;
        //! Takes the view off the tag it is registered under.
        void UnregisterView(ViewPtr view);
        //! False, with a warning, when the view is registered under another tag.
        bool CanRegisterView(const PipelineViewTag& viewTag, const View* view) const;
        //! Empties a persistent tag of its view; naming another view is reported and changes nothing.
        void ResetPersistentView(PipelineViewTag viewTag, ViewPtr view);
        //! Takes the first matching entry off a transient tag; an emptied tag becomes unset.
        void RemoveTransientView(PipelineViewTag viewTag, ViewPtr view);
        void SetDefaultView(ViewPtr view) { SetPersistentView(m_mainViewTag, view); }
        //! The view the entity provides becomes the default view; no provider or no view changes nothing.
        void SetDefaultViewFromEntity(VQ::EntityId entityId);
        void SetDefaultStereoscopicViewFromEntity(VQ::EntityId entityId, ViewType viewType);
        ViewPtr GetDefaultView() const { return GetFirstView(m_mainViewTag); }
        //! The tag's views; empty for a tag the pipeline does not have.
        const VQStd::vector<ViewPtr>& GetViews(const PipelineViewTag& viewTag) const;
        bool HasViewTag(const PipelineViewTag& viewTag) const { return m_pipelineViewsByTag.contains(viewTag); }
        //! The tag's draw lists; none for a tag the pipeline does not have.
        const VQ::RHI::DrawListMask& GetDrawListMask(const PipelineViewTag& viewTag) const;

        PipelineRenderSettings& GetRenderSettings() { return m_activeRenderSettings; }
        const PipelineRenderSettings& GetRenderSettings() const { return m_activeRenderSettings; }
        //! The active render settings become the descriptor's again.
        void RevertRenderSettings() { m_activeRenderSettings = m_descriptor.m_renderSettings; }
        bool IsExecuteOnce() const { return m_descriptor.m_executeOnce; }
        bool SubpassMergingSupported() const { return m_allowSubpassMerging; }

        //! The tree of the pipeline's passes, rooted at its root pass.
        PassTree& GetPassTree() { return m_passTree; }
        //! The record published under the name, or null.
        const PipelineGlobalBinding* GetPipelineGlobalConnection(const VQ::Name& globalName) const;
        void AddPipelineGlobalConnection(const VQ::Name& globalName, PassAttachmentBinding* binding, Pass* pass);
        void RemovePipelineGlobalConnectionsFromPass(Pass* pass);
        void ClearGlobalBindings();

        //! Unless the pipeline does not render: the root's bindings are updated and its frame begun.
        void PassSystemFrameBegin(Pass::FramePrepareParams params);
        void PassSystemFrameEnd();
        void MarkPipelinePassChanges(PipelinePassChanges changes) { m_pipelinePassChanges |= changes; }
        PipelinePassChanges GetPipelinePassChanges() const { return m_pipelinePassChanges; }
        //! Runs the pass tree's queued removals, builds and initialisations.
        void ProcessQueuedPassChanges() { m_passTree.ProcessQueuedChanges(); }
        //! Applies the pending pass changes; with the scene, while the pipeline belongs to one. A change of the pass
        //! assets rebuilds the whole tree, which replaces the current one only when it validates.
        void UpdatePasses();

        //! Set once the scene's feature processors have contributed their passes to the current tree; a rebuild of
        //! the tree from its assets clears it, and sets it again when it lets them contribute anew.
        bool m_wasModifiedByScene = false;
        //! Of a contribution walk cut short by the pipeline's removal: the processors (by the number the scene added
        //! them under) that contributed, and whether each was told so. Added again to that scene, the pipeline gets
        //! the rest of the walk; their passes are still in its tree, so none contributes twice.
        struct PartialContribution
        {
            uint64_t m_addedAs = 0;
            bool m_told = false;
        };
        VQ::Uuid m_partlyContributedBy;
        VQStd::vector<PartialContribution> m_partialContributions;
        DrawFilterTag m_drawFilterTagForPipelineName;
        DrawFilterTag m_drawFilterTagForMaterialPipeline;
        DrawFilterMask m_drawFilterMask = 0;

        DrawFilterMask GetDrawFilterMask() const { return m_drawFilterMask; }

        //! Joins the scene and the pass system; the scene acquires the draw-filter tags. Refused (an assertion) while the
        //! pipeline is in a scene.
        void OnAddedToScene(Scene* scene);
        //! Leaves the scene and the pass system, with no draw-filter tag left (the scene released them first).
        void OnRemovedFromScene(Scene* scene);
        //! Takes the registry's tags for the pipeline's name and its material pipeline tag; the mask has their bits.
        void SetDrawFilterTags(DrawFilterTagRegistry* registry);
        //! Gives both tags back to the registry; the mask keeps its bits until the pipeline leaves the scene.
        void ReleaseDrawFilterTags(DrawFilterTagRegistry* registry);

        //! Sets the tag's one persistent view (a null view empties the tag) and tells the scene. The tag must be one
        //! the root pass reported at the last rebuild of the views.
        void SetPersistentView(const PipelineViewTag& viewTag, ViewPtr view);
        //! Adds the tag's view for this frame; the tag must exist and must not be persistent.
        void AddTransientView(const PipelineViewTag& viewTag, ViewPtr view);
        const PipelineViewMap& GetPipelineViews() const { return m_pipelineViewsByTag; }
        //! Adds every persistent view with its tag's draw-list mask (ORed into what the map holds).
        void CollectPersistentViews(VQStd::map<ViewPtr, VQ::RHI::DrawListMask>& outViewMasks) const;
        //! Makes the tag map again from the view tags the root pass reports: persistent views stay, transient
        //! views are dropped, tags the root no longer reports go with their views.
        void BuildPipelineViews();
        //! The record's draw lists and the pass of each, as the root pass's tree gives them for the record's tag.
        void CollectDrawListMaskForViews(PipelineViews& views);

        //! Frame start: applies the pending pass changes, re-attaches the persistent views to their tags' passes and
        //! drops the transient views of the last frame.
        void OnStartFrame(float time = 0.0f);
        //! Frame end: a pipeline that rendered for one tick only is switched off.
        void OnFrameEnd();

    private:
        RenderPipeline() = default;
        //! A pipeline with every field at its initial value and no root pass.
        static RenderPipelinePtr Construct();
        //! Inserts in the reference pass's parent at its index plus the offset.
        bool InsertPassNextTo(Ptr<Pass> newPass, const VQ::Name& referencePassName, uint32_t offset);
        //! Rebuilds the pass tree from its assets; the new tree replaces the current one only when it validates.
        void RecreatePassTree();
        //! Empties the record's view list; each view loses its reference into the record. The type is kept.
        static void ReleaseViews(PipelineViews& views);

        RenderMode m_renderMode = RenderMode::EveryTick;
        //! A tick without a frame graph frames no pipeline: one that renders once has then not had its frame.
        bool m_framedThisTick = false;
        Scene* m_scene = nullptr;
        PassTree m_passTree;
        VQStd::vector<PipelineGlobalBinding> m_pipelineGlobalConnections;
        PipelineViewMap m_pipelineViewsByTag;
        VQStd::map<const View*, PipelineViewTag> m_persistentViewTags;
        VQStd::map<const View*, PipelineViewTag> m_transientViewTags;
        RenderPipelineId m_nameId;
        VQ::Name m_materialPipelineTagName;
        PipelinePassChanges m_pipelinePassChanges = 0;
        PipelineViewTag m_mainViewTag;
        NativeWindowHandle m_windowHandle = nullptr;
        PipelineRenderSettings m_activeRenderSettings;
        RenderPipelineDescriptor m_descriptor;
        AntiAliasingMode m_activeAAMethod = AntiAliasingMode::MSAA;
        ViewType m_viewType = ViewType::Default;
        VQ::RHI::Viewport m_viewportState;
        VQ::RHI::Scissor m_scissorState;
        bool m_allowSubpassMerging = false;
    };
} // namespace VQ::RPI
