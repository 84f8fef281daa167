#pragma once
// The system component that answers the streaming-install requests by handing
// them to a platform implementation. The platform factory makes none here, so
// the component answers every request by doing nothing.

#include <VqFramework/StreamingInstall/StreamingInstallBus.h>

#include <VqCore/Component/Component.h>

namespace VqFramework::StreamingInstall
{
    class StreamingInstallSystemComponent
        : public VQ::Component
        , public StreamingInstallRequestBus::Handler
    {
    public:
        VQ_COMPONENT(StreamingInstallSystemComponent, "{F5FC13F5-D993-48F5-AD9C-C06C1B51134C}", VQ::Component);

        //! What a platform's streaming installation does with the requests.
        class Implementation
        {
        public:
            explicit Implementation(StreamingInstallSystemComponent& component)
                : m_component(component)
            {
            }
            virtual ~Implementation() = default;

            virtual void BroadcastOverallProgress() = 0;
            virtual void BroadcastChunkProgress(const char* chunkId) = 0;
            virtual void ChangeChunkPriority(const VQStd::vector<const char*>& chunkIds) = 0;
            virtual void IsChunkInstalled(const char* chunkId) = 0;

            //! The platform's implementation, owned by the caller; null where the platform has none.
            static Implementation* Create(StreamingInstallSystemComponent& component);

            // Reports from any thread; the events reach their handlers when the tick bus runs its queue.
            static void OnChunkDownloadComplete(const VQStd::string& chunkId);
            static void OnChunkProgressChanged(const VQStd::string& chunkId, float progress);
            static void OnPackageProgressChanged(float progress);
            static void OnQueryChunkInstalled(const VQStd::string& chunkId, bool installed);

        protected:
            StreamingInstallSystemComponent& m_component;
        };

        StreamingInstallSystemComponent() = default;
        ~StreamingInstallSystemComponent() override;

        static void Reflect(VQ::ReflectContext* context);
        static void GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& provided);
        static void GetIncompatibleServices(VQ::ComponentDescriptor::DependencyArrayType& incompatible);

        void BroadcastOverallProgress() override;
        void BroadcastChunkProgress(const char* chunkId) override;
        void IsChunkInstalled(const char* chunkId) override;
        void ChangeChunkPriority(const VQStd::vector<const char*>& chunkIds) override;

        bool HasImplementation() const { return m_implementation != nullptr; }

    protected:
        void Init() override {}
        void Activate() override;
        void Deactivate() override;

    private:
        VQStd::unique_ptr<Implementation> m_implementation;
    };
} // namespace VqFramework::StreamingInstall
