#pragma once
// The remote-tools transport through which remote tools (a script debugger)
// reach this process. Messages are reflected classes derived from
// RemoteToolsMessage; the transport writes them with the serialize context, so
// their type ids and field names are the wire format. Each tool talks under its
// own key and sees the endpoints connected under it. The process-wide transport
// is found through VQ::Interface<IRemoteTools> and may be absent.

#include <VqCore/EBus/Event.h>
#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/OSAllocator.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/base.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/smart_ptr/intrusive_ptr.h>
#include <VqCore/std/string/string.h>

namespace VqFramework
{
    class RemoteToolsMessage : public VQStd::intrusive_base
    {
    public:
        VQ_RTTI(RemoteToolsMessage, "{8512328C-949D-4F0C-B48D-77C26C207443}");
        VQ_CLASS_ALLOCATOR(RemoteToolsMessage, VQ::OSAllocator);

        explicit RemoteToolsMessage(VQ::u64 msgId = 0)
            : m_msgId(msgId)
        {
        }
        ~RemoteToolsMessage() override;
        RemoteToolsMessage(const RemoteToolsMessage&) = delete;
        RemoteToolsMessage& operator=(const RemoteToolsMessage&) = delete;

        VQ::u64 GetId() const { return m_msgId; }
        VQ::u32 GetSenderTargetId() const { return m_senderTargetId; }
        void SetSenderTargetId(VQ::u32 id) { m_senderTargetId = id; }

        //! Copies the bytes into a block the message owns.
        void AddCustomBlob(const void* blob, std::size_t blobSize);
        //! Carries the caller's block without owning it.
        void AddCustomBlobClone(const void* blob, std::size_t blobSize);
        const void* GetCustomBlob() const { return m_customBlob; }
        std::size_t GetCustomBlobSize() const { return static_cast<std::size_t>(m_customBlobSize); }

        VQ::u64 m_msgId = 0;
        VQ::u32 m_senderTargetId = 0;

    private:
        void ReleaseBlob();

        const void* m_customBlob = nullptr;
        VQ::u64 m_customBlobSize = 0;
        bool m_isBlobOwner = false;
    };

    using RemoteToolsMessagePointer = VQStd::intrusive_ptr<RemoteToolsMessage>;
    //! What GetReceivedMessages returns: at most this many messages per call.
    inline constexpr std::size_t MaxReceivedRemoteToolsMessages = 128;
    using ReceivedRemoteToolsMessages = VQStd::vector<RemoteToolsMessagePointer>;

    struct RemoteToolsEndpointInfo
    {
        VQ_TYPE_INFO(RemoteToolsEndpointInfo, "{DD0E6CB4-8A7C-4C0A-A5B7-4C3F8E4A9A11}");

        //! The network id of an endpoint in this process, not connected over the network.
        static constexpr VQ::u32 LocalNetworkId = 0xFFFFFFFFu;

        bool IsValid() const { return m_persistentId != 0; }
        bool IsSame(const RemoteToolsEndpointInfo& other) const
        {
            return m_persistentId == other.m_persistentId && m_networkId == other.m_networkId;
        }

        VQStd::string m_displayName;
        VQ::u32 m_persistentId = 0;
        VQ::u32 m_networkId = 0;
    };

    class IRemoteTools
    {
    public:
        VQ_RTTI(IRemoteTools, "{1446BCAC-E7F6-4E1A-9E6E-2B8AFA0A36DF}");

        virtual ~IRemoteTools() = default;

        //! The messages received under the key since the last clear (at most 128), or null.
        virtual const ReceivedRemoteToolsMessages* GetReceivedMessages(VQ::u32 key) const = 0;
        virtual void ClearReceivedMessages(VQ::u32 key) = 0;
        //! The endpoint with that persistent id; an empty one when it is not known.
        virtual RemoteToolsEndpointInfo GetEndpointInfo(VQ::u32 key, VQ::u32 persistentId) const = 0;
        virtual bool IsEndpointOnline(VQ::u32 key, VQ::u32 persistentId) const = 0;
        //! Sends to the endpoint; the caller keeps the message.
        virtual void SendRemoteToolsMessage(const RemoteToolsEndpointInfo& target, const RemoteToolsMessage& message) = 0;

        // The chosen target of a key. A connection without target choice keeps
        // these defaults: no targets, none chosen, nothing online, no events.

        //! The handler hears true or false when the key's chosen target connects or disconnects.
        virtual void AddTargetConnectedHandler([[maybe_unused]] VQ::u32 key, [[maybe_unused]] VQ::EventHandler<bool>& handler) {}
        //! Adds the key's known targets by persistent id.
        virtual void EnumerateTargets([[maybe_unused]] VQ::u32 key, [[maybe_unused]] VQStd::unordered_map<VQ::u32, RemoteToolsEndpointInfo>& targets) {}
        //! 0 chooses no target.
        virtual void SetDesiredTarget([[maybe_unused]] VQ::u32 key, [[maybe_unused]] VQ::u32 persistentId) {}
        virtual RemoteToolsEndpointInfo GetDesiredTarget([[maybe_unused]] VQ::u32 key) { return {}; }
        virtual bool IsTargetOnline(VQ::u32 key, VQ::u32 id) { return IsEndpointOnline(key, id); }
    };
} // namespace VqFramework
