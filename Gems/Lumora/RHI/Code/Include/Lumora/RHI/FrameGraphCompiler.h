#pragma once
// Turns the sorted frame graph into one a back end can record and submit:
// links the scopes into per-queue chains with the cross-queue links that need
// GPU synchronisation, decides the lifetime of every transient attachment and
// drives the transient attachment pool through one sorted list of
// activate/deactivate commands so that attachments whose lifetimes do not
// overlap share memory, gives every scope attachment its view, compiles the
// scopes and hands the graph to the back end.
//
// Between frames only the two view caches (least recently used first out) and
// their name maps hold state. Runs on the frame thread; no locks.

#include <Lumora/RHI/BufferView.h>
#include <Lumora/RHI/FrameGraph.h>
#include <Lumora/RHI/FrameSchedulerDescriptor.h>
#include <Lumora/RHI/ImageView.h>
#include <Lumora/RHI/Object.h>
#include <Lumora/RHI/ObjectCache.h>
#include <Lumora/RHI/TransientAttachmentStatistics.h>

#include <VqCore/Outcome/Outcome.h>
#include <VqCore/std/string/string.h>

#include <map>
#include <tuple>
#include <utility>

namespace VQ::RHI
{
    class TransientAttachmentPool;

    struct FrameGraphCompileRequest
    {
        FrameGraph* m_frameGraph = nullptr;
        TransientAttachmentPool* m_transientAttachmentPool = nullptr;
        FrameSchedulerLogVerbosity m_logVerbosity = FrameSchedulerLogVerbosity::None;
        FrameSchedulerCompileFlags m_compileFlags = FrameSchedulerCompileFlags::None;
        FrameSchedulerStatisticsFlags m_statisticsFlags = FrameSchedulerStatisticsFlags::None;
    };

    class FrameGraphCompiler : public Object
    {
    public:
        VQ_RTTI(FrameGraphCompiler, "{A1E4C6B2-5D93-4F07-8B2E-9C1D3F5A7E60}", Object);

        static constexpr uint64_t ViewCacheCapacity = 128;
        using CompileOutcome = VQ::Outcome<void, VQStd::string>;

        //! Starts the back end and sizes the view caches; refused while started.
        ResultCode Init();
        void Shutdown() override;

        //! A rejected request leaves the frame graph untouched; after that the back end's outcome.
        CompileOutcome Compile(const FrameGraphCompileRequest& request);

        //! With validation on or off: a null or compiled graph, or transients without a pool, are refused.
        CompileOutcome ValidateCompileRequest(const FrameGraphCompileRequest& request) const;

        void CompileQueueCentricScopeGraph(FrameGraph& frameGraph, FrameSchedulerCompileFlags compileFlags);
        void CompileTransientAttachments(FrameGraph& frameGraph, TransientAttachmentPool& pool, FrameSchedulerCompileFlags compileFlags,
            FrameSchedulerStatisticsFlags statisticsFlags);
        void ExtendTransientAttachmentAsyncQueueLifetimes(FrameGraph& frameGraph, FrameSchedulerCompileFlags compileFlags);
        void ExtendTransientAttachmentGroupLifetimes(FrameGraph& frameGraph, FrameSchedulerCompileFlags compileFlags);
        void OptimizeTransientLoadStoreActions(FrameGraph& frameGraph, FrameSchedulerCompileFlags compileFlags);
        void CompileResourceViews(const FrameGraphAttachmentDatabase& attachmentDatabase);

        //! The view for the resource and descriptor from the compiler's own cache,
        //! dropping the view made for an earlier resource of the same name.
        ImageView* GetImageViewFromLocalCache(Image* image, const ImageViewDescriptor& descriptor);
        BufferView* GetBufferViewFromLocalCache(Buffer* buffer, const BufferViewDescriptor& descriptor);

        uint64_t GetImageViewCacheSize() const { return m_imageViewCache.GetSize(); }
        uint64_t GetBufferViewCacheSize() const { return m_bufferViewCache.GetSize(); }

    protected:
        FrameGraphCompiler() = default;

        virtual ResultCode InitInternal() = 0;
        virtual void ShutdownInternal() = 0;
        virtual CompileOutcome CompileInternal(const FrameGraphCompileRequest& request) = 0;

        //! The key a view is cached under, from the hash of its resource and descriptor. Keys of two views may be
        //! equal: a hit is handed out only for the resource and descriptor it was made for.
        virtual uint64_t GetViewCacheKey(uint64_t hash) const { return hash; }

    private:
        //! One activation or deactivation. Each index has a field of its own, so that no count of
        //! scopes or attachments overflows into its neighbour.
        struct TransientCommand
        {
            uint32_t m_scopeIndex = 0;
            uint32_t m_action = 0;
            uint32_t m_attachmentIndex = 0;

            //! By scope, then action (activations first), then attachment.
            bool operator<(const TransientCommand& other) const
            {
                return std::tie(m_scopeIndex, m_action, m_attachmentIndex) <
                    std::tie(other.m_scopeIndex, other.m_action, other.m_attachmentIndex);
            }
        };

        void RunTransientCommands(FrameGraph& frameGraph, TransientAttachmentPool& pool, const VQStd::vector<TransientCommand>& commands,
            TransientAttachmentPoolCompileFlags poolFlags, MultiDevice::DeviceMask memoryHintMask);
        template<class ViewT, class ResourceT, class DescriptorT, class NameMap>
        ViewT* GetViewFromLocalCache(ObjectCache<ViewT>& cache, NameMap& names, ResourceT* resource, const DescriptorT& descriptor);

        ObjectCache<ImageView> m_imageViewCache;
        ObjectCache<BufferView> m_bufferViewCache;
        //! Keyed by the resource name's hash and the descriptor's hash.
        std::map<std::pair<uint32_t, HashValue64>, uint64_t> m_imageViewNames;
        std::map<std::pair<uint32_t, HashValue64>, uint64_t> m_bufferViewNames;
        bool m_isInitialized = false;
    };
} // namespace VQ::RHI
