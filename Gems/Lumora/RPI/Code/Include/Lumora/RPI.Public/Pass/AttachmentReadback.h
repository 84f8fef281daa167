#pragma once
// Copies one attachment of a pass (an image, a range of its mips, or a
// buffer) from GPU memory back to the CPU and hands the bytes to a callback.
// Arm it with ReadPassAttachment; in the frame it is to run, FrameBegin adds
// up to two scopes: a compute scope that turns a multisampled image into a
// plain image array (one slice per sample), and a copy scope that copies each
// requested mip (or the buffer) into CPU-readable buffers and signals a fence.
// The CPU never waits: once the fence has signalled, a thread of its own maps
// the buffers, strips the device's row padding, builds the result, returns
// the readback to Idle and calls the callback on that thread.
//
// Readbacks are owned through shared pointers (make them with
// std::make_shared), and the owner keeps one alive from FrameBegin until its
// callback has run. While a readback is Reading it refuses new requests,
// which keeps its items stable for the completion. A readback whose shader or
// resource group cannot be made stays Uninitialized and refuses every request.
// Buffers rotate through three slots, so copies of three frames may be in flight.

#include <Lumora/RPI.Public/Pass/Pass.h>
#include <Lumora/RPI.Public/Shader/ShaderResourceGroup.h>

#include <Lumora/RHI/CopyItem.h>
#include <Lumora/RHI/DispatchItem.h>
#include <Lumora/RHI/Fence.h>
#include <Lumora/RHI/ScopeProducer.h>
#include <Lumora/RHI.Reflect/AttachmentEnums.h>
#include <Lumora/RHI.Reflect/ImageDescriptor.h>
#include <Lumora/RHI.Reflect/ImageSubresource.h>

#include <LumoraCore/Instance/InstanceData.h>

#include <VqCore/Name/Name.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace VQ::RHI
{
    class FrameGraphCompileContext;
    class FrameGraphExecuteContext;
    class FrameGraphInterface;
} // namespace VQ::RHI

namespace VQ::RPI
{
    class Buffer;
    class PassAttachment;
    class Shader;

    class AttachmentReadback : public std::enable_shared_from_this<AttachmentReadback>
    {
    public:
        static constexpr uint32_t BufferSlotCount = 3;

        enum class ReadbackState : uint32_t
        {
            Uninitialized = 0,
            Idle,
            AttachmentSet,
            Reading,
            Succeeded,
            Failed,
        };

        struct MipInfo
        {
            uint16_t m_mipLevel = 0;
            VQ::RHI::Size m_size;
        };

        struct ReadbackResult
        {
            struct MipDataBuffer
            {
                std::shared_ptr<VQStd::vector<uint8_t>> m_mipBuffer;
                MipInfo m_mipInfo;
            };

            ReadbackState m_state = ReadbackState::Idle;
            VQ::RHI::AttachmentType m_attachmentType = VQ::RHI::AttachmentType::Image;
            //! The bytes of the first item: the buffer, or the first mip read.
            std::shared_ptr<VQStd::vector<uint8_t>> m_dataBuffer;
            VQ::Name m_name;
            uint32_t m_userIdentifier = 0xFFFFFFFF;
            //! Array size 1: a decomposed multisampled image is read through its first slice.
            VQ::RHI::ImageDescriptor m_imageDescriptor;
            //! One per mip read, in mip order; empty for a buffer.
            VQStd::vector<MipDataBuffer> m_mipDataBuffers;
        };

        using CallbackFunction = std::function<void(const ReadbackResult&)>;

        //! Makes the fence, loads the decompose shader and its group and makes the copy scope under the id.
        explicit AttachmentReadback(const VQ::RHI::ScopeId& scopeId);
        virtual ~AttachmentReadback();

        AttachmentReadback(const AttachmentReadback&) = delete;
        AttachmentReadback& operator=(const AttachmentReadback&) = delete;

        //! Arms the readback for the attachment: its buffer, or the mips of the range (mip 0 without one).
        //! False, changing nothing, under the null back end or while Uninitialized or Reading; false after an
        //! assertion for a missing attachment or one that is neither image nor buffer. An empty name reads "<id>_RB".
        virtual bool ReadPassAttachment(const PassAttachment* attachment, const VQ::Name& readbackName,
            const VQ::RHI::ImageSubresourceRange* mipsRange);
        //! Puts an armed readback's scopes into the frame and starts Reading; otherwise does nothing.
        virtual void FrameBegin(Pass::FramePrepareParams params);

        //! Neither Uninitialized nor Reading.
        bool IsReady() const;
        //! Succeeded or Failed: true only inside the completion, before it resets.
        bool IsFinished() const;
        ReadbackState GetReadbackState() const { return m_state; }

        //! The callback runs on the fence's waiting thread, so it must be safe to call there. Called from another
        //! thread while a callback runs, this returns only once that callback has returned, so that an owner may
        //! clear its callback and then go; called from inside the callback it does not wait for itself.
        void SetCallback(CallbackFunction callback);
        void SetUserIdentifier(uint32_t userIdentifier) { m_userIdentifier = userIdentifier; }

        //! Failed, with nothing else filled, when nothing is armed.
        ReadbackResult GetReadbackResult() const;

        //! Back to Idle, releasing the request and its buffers; the slot rotation, identifier and callback stay.
        //! While the completion reads the request's buffers on the fence's thread, this waits until it has.
        void Reset();

    protected:
        //! For test doubles that stand in for a whole readback: loads nothing and stays Uninitialized.
        AttachmentReadback();

    private:
        struct ReadbackItem
        {
            VQ::RHI::CopyItem m_copyItem;
            std::array<VQ::Data::Instance<Buffer>, BufferSlotCount> m_readbackBufferArray;
            std::shared_ptr<VQStd::vector<uint8_t>> m_dataBuffer;
            MipInfo m_mipInfo;
        };

        void CopyPrepare(VQ::RHI::FrameGraphInterface frameGraph);
        void CopyCompile(const VQ::RHI::FrameGraphCompileContext& context);
        void CopyExecute(const VQ::RHI::FrameGraphExecuteContext& context);
        void DecomposePrepare(VQ::RHI::FrameGraphInterface frameGraph);
        void DecomposeCompile(const VQ::RHI::FrameGraphCompileContext& context);
        void DecomposeExecute(const VQ::RHI::FrameGraphExecuteContext& context);

        //! The CPU copy of every item's buffer in the slot; false at the first missing or unmappable buffer.
        bool CopyBufferData(uint32_t slot, int deviceIndex);
        //! Runs on the fence's waiting thread once the copies of the slot are done; a copy of a request that Reset
        //! has ended since (the request counter moved on) is left alone.
        void OnCopyFinished(uint32_t slot, int deviceIndex, uint64_t request);
        //! Ends the request as failed when no completion will come for it, and tells the owner.
        void EndRequestAsFailed(uint64_t request);
        //! Reset without touching the fence: what the destructor does.
        void ReleaseRequest();
        //! Reset, with m_completionMutex already held.
        void ResetUnderCompletionLock();
        //! Hands the result to a copy of the callback, marked as running for SetCallback to wait on.
        void RunCallback(const ReadbackResult& result);
        //! A readback buffer of the byte count from the common read-back pool.
        VQ::Data::Instance<Buffer> CreateReadbackBuffer(uint64_t byteCount) const;

        VQ::Name m_attachmentId;
        VQ::RHI::AttachmentType m_attachmentType = VQ::RHI::AttachmentType::Image;
        uint64_t m_bufferAttachmentByteSize = 0;
        VQ::Name m_readbackName;
        VQ::Name m_copyAttachmentId;
        VQ::RHI::ImageDescriptor m_imageDescriptor;
        VQ::RHI::ImageSubresourceRange m_mipsRange;
        VQStd::vector<ReadbackItem> m_readbackItems;
        std::array<bool, BufferSlotCount> m_isReadbackComplete = { false, false, false };
        uint32_t m_readbackBufferCurrentIndex = 0;
        uint32_t m_userIdentifier = 0xFFFFFFFF;
        ReadbackState m_state = ReadbackState::Uninitialized;
        //! Moves on at every Reset: the request a completion belongs to.
        std::atomic<uint64_t> m_request{ 0 };
        VQ::RHI::Ptr<VQ::RHI::Fence> m_fence;
        //! One bit for each device whose copy's wait has not yet seen the fence signalled.
        std::atomic<uint32_t> m_devicesWaiting{ 0 };
        //! Held by the completion while it reads the items and by Reset while it frees them.
        std::mutex m_completionMutex;
        CallbackFunction m_callback;
        std::mutex m_callbackMutex;
        std::condition_variable m_callbackReturned;
        //! The thread running the callback; none while no callback runs.
        std::thread::id m_callbackThread;
        VQ::Data::Instance<Shader> m_decomposeShader;
        VQ::Data::Instance<ShaderResourceGroup> m_decomposeSrg;
        VQ::RHI::ShaderInputImageIndex m_msImageIndex;
        VQ::RHI::ShaderInputImageIndex m_outputImageIndex;
        std::unique_ptr<VQ::RHI::DispatchItem> m_dispatchItem;
        std::shared_ptr<VQ::RHI::ScopeProducer> m_decomposeScopeProducer;
        std::shared_ptr<VQ::RHI::ScopeProducer> m_copyScopeProducer;
    };
} // namespace VQ::RPI
