#pragma once
// The contract of the one pass system of the process. Passes, parent passes,
// render pipelines and tools reach it through Get, which answers the instance
// that registered itself in the interface registry (null while none has).
// It is not safe for concurrent use: every caller runs on the thread that
// ticks the renderer pipeline system.

#include <Lumora/RPI.Public/Pass/PassDescriptor.h>

#include <VqCore/EBus/Event.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/containers.h>
#include <Lumora/RHI/Ptr.h>

#include <cstdint>
#include <memory>
#include <string_view>

namespace VQ::RPI
{
    class Pass;
    class ParentPass;
    class PassFilter;
    class RenderPipeline;
    class SwapChainPass;

    template<class T>
    using Ptr = VQ::RHI::Ptr<T>;

    //! Makes a pass of one class from a descriptor; may answer null.
    using PassCreator = VQStd::function<Ptr<Pass>(const PassDescriptor& descriptor)>;

    //! The answer of a search visitor: StopVisiting ends the search, any other value goes on.
    enum class PassFilterExecutionFlow : uint8_t
    {
        StopVisiting = 0,
        ContinueVisiting = 1,
    };

    //! Where the pass system stands; 2 to 5 are never set.
    enum class PassSystemState : uint32_t
    {
        Uninitialized = 0,
        Initializing = 1,
        Idle = 6,
        Rendering = 7,
        FrameEnd = 8,
    };

    struct FramePassStatistics
    {
        uint32_t m_renderPassCount = 0; //!< render passes that began their frame
        uint32_t m_drawItemTotal = 0; //!< draw items of all raster passes together
        uint32_t m_drawItemPeak = 0; //!< largest count a single raster pass reported
    };

    class PassSystemInterface
    {
    public:
        VQ_RTTI(PassSystemInterface, "{19DE806F-F1B2-4B1E-A0F2-F8BA85B4552E}")

        PassSystemInterface() = default;
        virtual ~PassSystemInterface() = default;
        PassSystemInterface(const PassSystemInterface&) = delete;
        PassSystemInterface& operator=(const PassSystemInterface&) = delete;

        //! The registered pass system, or null.
        static PassSystemInterface* Get() { return VQ::Interface<PassSystemInterface>::Get(); }

        virtual const Ptr<ParentPass>& GetRootPass() = 0;
        virtual void AddRenderPipeline(RenderPipeline* renderPipeline) = 0;
        virtual void RemoveRenderPipeline(RenderPipeline* renderPipeline) = 0;
        virtual void AddPassWithoutPipeline(const Ptr<Pass>& pass) = 0;
        virtual void ProcessQueuedChanges() = 0;
        virtual bool LoadPassTemplateMappings(const VQStd::string& templateMappingPath) = 0;
        virtual void WriteTemplateToFile(const PassTemplate& passTemplate, std::string_view filePath) = 0;
        virtual void DebugPrintPassHierarchy() = 0;
        virtual void SetTargetedPassDebuggingName(const VQ::Name& targetPassName) = 0;
        virtual const VQ::Name& GetTargetedPassDebuggingName() const = 0;
        virtual SwapChainPass* FindSwapChainPass(void* windowHandle) const = 0;
        virtual void ConnectEvent(VQ::EventHandler<>& handler) = 0;
        virtual PassSystemState GetState() const = 0;
        virtual void IncrementFrameDrawItemCount(uint32_t numDrawItems) = 0;
        virtual void IncrementFrameRenderPassCount() = 0;
        virtual FramePassStatistics GetFrameStatistics() = 0;
        virtual void DebugBreakOnPass(const Pass* pass) const = 0;

        virtual void AddPassCreator(VQ::Name className, PassCreator createFunction) = 0;
        virtual Ptr<Pass> CreatePassFromClass(VQ::Name passClassName, VQ::Name passName) = 0;
        virtual Ptr<Pass> CreatePassFromTemplate(const std::shared_ptr<const PassTemplate>& passTemplate, VQ::Name passName) = 0;
        virtual Ptr<Pass> CreatePassFromTemplate(VQ::Name templateName, VQ::Name passName) = 0;
        virtual Ptr<Pass> CreatePassFromRequest(const PassRequest* passRequest) = 0;
        virtual bool HasCreatorForClass(VQ::Name passClassName) = 0;

        virtual bool HasTemplate(const VQ::Name& templateName) const = 0;
        virtual bool HasPassesForTemplateName(const VQ::Name& templateName) const = 0;
        virtual bool AddPassTemplate(const VQ::Name& name, const std::shared_ptr<PassTemplate>& passTemplate) = 0;
        virtual std::shared_ptr<const PassTemplate> GetPassTemplate(const VQ::Name& name) const = 0;
        virtual void RemovePassTemplate(const VQ::Name& name) = 0;
        virtual void RemovePassFromLibrary(Pass* pass) = 0;

        //! Visits the live passes that match until the visitor answers StopVisiting.
        virtual void ForEachPass(const PassFilter& filter, VQStd::function<PassFilterExecutionFlow(Pass*)> passFunction) = 0;
        //! The first live pass that matches, or null.
        virtual Pass* FindFirstPass(const PassFilter& filter) = 0;

        virtual void QueueForBuild(Pass* pass) = 0;
        virtual void QueueForRemoval(Pass* pass) = 0;
        virtual void QueueForInitialization(Pass* pass) = 0;
        virtual void RegisterPass(Pass* pass) = 0;
        virtual void UnregisterPass(Pass* pass) = 0;
    };
} // namespace VQ::RPI
