#pragma once
// The single owner of the pass hierarchy of the process: one "Root" parent
// pass under which every render pipeline puts its root, and beside them a
// "PassesWithoutPipeline" parent that collects the passes of no pipeline. It
// owns the pass library (templates and the registry of live passes) and the
// pass factory, and routes every queued pass to the pass tree of its pipeline
// or to its own tree. Each frame it works its own tree off, begins the frame
// on every pipeline and on the pipeline-less passes, and at the frame's end
// ends it and removes the pipelines that were to render once.
// Not safe for concurrent use: every caller, pass construction and
// destruction included, runs on the thread that ticks the renderer pipeline.

#include <Lumora/RPI.Public/Pass/ParentPass.h>
#include <Lumora/RPI.Public/Pass/PassFactory.h>
#include <Lumora/RPI.Public/Pass/PassLibrary.h>
#include <Lumora/RPI.Public/Pass/PassSystemInterface.h>
#include <Lumora/RPI.Public/Pass/PassTree.h>

#include <VqCore/EBus/Event.h>
#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/std/containers.h>

#include <cstdint>

namespace VQ::RHI
{
    class FrameGraphBuilder;
} // namespace VQ::RHI

namespace VQ
{
    class ReflectContext;
} // namespace VQ

namespace VQ::Data
{
    class AssetHandler;
} // namespace VQ::Data

namespace VQ::RPI
{
    class PassSystem final : public PassSystemInterface
    {
    public:
        VQ_RTTI(PassSystem, "{6AA45529-53CF-4AEF-86DF-A696C760105B}", PassSystemInterface)
        VQ_CLASS_ALLOCATOR(PassSystem, VQ::SystemAllocator)

        PassSystem() = default;
        //! Shuts a system down that is still initialised, so that the registry does not keep pointing at it.
        ~PassSystem() override;

        //! Registers the pass description records, in the order their references need.
        static void Reflect(VQ::ReflectContext* context);
        //! Appends the handler of pass products; the vector owns it from then on.
        static void GetAssetHandlers(VQStd::vector<std::unique_ptr<VQ::Data::AssetHandler>>& assetHandlers);

        //! Registers the interface, sets up library and factory and builds the two parent passes.
        void Init();
        //! Lets the connected handlers add their templates once the system assets are loaded.
        void InitPassTemplates();
        void FrameUpdate(VQ::RHI::FrameGraphBuilder& frameGraphBuilder);
        void FrameEnd();
        void Shutdown();
        void ResetFrameStatistics();

        //! A pass of the class made from a bare name.
        template<class PassClass>
        Ptr<PassClass> CreatePass(VQ::Name passName)
        {
            return PassClass::Create(PassDescriptor(passName));
        }

        const Ptr<ParentPass>& GetPassesWithoutPipeline() const { return m_passesWithoutPipeline.m_rootPass; }
        uint32_t GetLivePassCount() const { return m_livePassCount; }

        // PassSystemInterface
        const Ptr<ParentPass>& GetRootPass() override { return m_rootPass; }
        void AddRenderPipeline(RenderPipeline* renderPipeline) override;
        void RemoveRenderPipeline(RenderPipeline* renderPipeline) override;
        void AddPassWithoutPipeline(const Ptr<Pass>& pass) override;
        void ProcessQueuedChanges() override;
        bool LoadPassTemplateMappings(const VQStd::string& templateMappingPath) override;
        void WriteTemplateToFile(const PassTemplate& passTemplate, std::string_view filePath) override;
        void DebugPrintPassHierarchy() override;
        void SetTargetedPassDebuggingName(const VQ::Name& targetPassName) override { m_targetedPassDebuggingName = targetPassName; }
        const VQ::Name& GetTargetedPassDebuggingName() const override { return m_targetedPassDebuggingName; }
        SwapChainPass* FindSwapChainPass(void* windowHandle) const override;
        void ConnectEvent(VQ::EventHandler<>& handler) override;
        PassSystemState GetState() const override { return m_state; }
        void IncrementFrameDrawItemCount(uint32_t numDrawItems) override;
        void IncrementFrameRenderPassCount() override;
        FramePassStatistics GetFrameStatistics() override { return m_frameStats; }
        void DebugBreakOnPass(const Pass* pass) const override;

        void AddPassCreator(VQ::Name className, PassCreator createFunction) override;
        Ptr<Pass> CreatePassFromClass(VQ::Name passClassName, VQ::Name passName) override;
        Ptr<Pass> CreatePassFromTemplate(const std::shared_ptr<const PassTemplate>& passTemplate, VQ::Name passName) override;
        Ptr<Pass> CreatePassFromTemplate(VQ::Name templateName, VQ::Name passName) override;
        Ptr<Pass> CreatePassFromRequest(const PassRequest* passRequest) override;
        bool HasCreatorForClass(VQ::Name passClassName) override;

        bool HasTemplate(const VQ::Name& templateName) const override;
        bool HasPassesForTemplateName(const VQ::Name& templateName) const override;
        bool AddPassTemplate(const VQ::Name& name, const std::shared_ptr<PassTemplate>& passTemplate) override;
        std::shared_ptr<const PassTemplate> GetPassTemplate(const VQ::Name& name) const override;
        void RemovePassTemplate(const VQ::Name& name) override;
        void RemovePassFromLibrary(Pass* pass) override;

        void ForEachPass(const PassFilter& filter, VQStd::function<PassFilterExecutionFlow(Pass*)> passFunction) override;
        Pass* FindFirstPass(const PassFilter& filter) override;

        void QueueForBuild(Pass* pass) override;
        void QueueForRemoval(Pass* pass) override;
        void QueueForInitialization(Pass* pass) override;
        void RegisterPass(Pass* pass) override;
        void UnregisterPass(Pass* pass) override;

    private:
        //! The tree that owns the pass: its pipeline's, else the pass system's own.
        PassTree& GetPassTreeOf(Pass& pass);

        //! A pipeline with the number of the addition that listed it: a frame's walk tells a pipeline added
        //! meanwhile, perhaps where one that went was, from the pipeline it listed.
        struct AddedPipeline
        {
            RenderPipeline* m_pipeline;
            uint64_t m_addedAs;
        };
        VQStd::vector<AddedPipeline> m_pipelines;
        uint64_t m_pipelinesAdded = 0;
        PassTree m_passesWithoutPipeline;
        PassLibrary m_library;
        PassFactory m_factory;
        Ptr<ParentPass> m_rootPass;
        VQ::Name m_targetedPassDebuggingName;
        //! The passes that registered since the last Init and have not gone; m_livePassCount counts them.
        VQStd::unordered_set<const Pass*> m_registeredPasses;
        uint32_t m_livePassCount = 0;
        VQ::Event<> m_templateLoadEvent;
        PassSystemState m_state = PassSystemState::Uninitialized;
        FramePassStatistics m_frameStats;
    };
} // namespace VQ::RPI
