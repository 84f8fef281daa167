#pragma once
// The thumbnailer: owns the registered providers and answers the thumbnailer
// request bus on the UI thread. A request never waits: an unloaded thumbnail
// gets a load job on the job workers and the loading placeholder meanwhile;
// a key nothing pictures gets the missing placeholder. The load's completion
// comes back to the UI thread as the thumbnail's ThumbnailUpdated, which wires
// the thumbnail to its key and makes the key ready.
//
// A provider asked for a thumbnail may register and unregister providers,
// itself included, and deactivate the thumbnailer; it may not destroy it.

#include <VqToolsFramework/Thumbnails/ThumbnailerBus.h>

#include <VqCore/Component/Component.h>

#include <QPointer>

#include <set>
#include <vector>

namespace VqToolsFramework::Thumbnailer
{
    class ThumbnailerComponent
        : public VQ::Component
        , public ThumbnailerRequestBus::Handler
    {
    public:
        VQ_COMPONENT(ThumbnailerComponent, "{80090CA5-6A3A-4554-B5FE-A6D74ECB2D84}", VQ::Component);

        //! Greater priority first; equal priorities keep their registration order (multiset insertion).
        struct ProviderCompare
        {
            bool operator()(const SharedThumbnailProvider& lhs, const SharedThumbnailProvider& rhs) const
            {
                return lhs->GetPriority() > rhs->GetPriority();
            }
        };

        ThumbnailerComponent();
        ~ThumbnailerComponent() override;

        static void Reflect(VQ::ReflectContext* context);
        static void GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& provided);
        static void GetIncompatibleServices(VQ::ComponentDescriptor::DependencyArrayType& incompatible);

        void Activate() override;
        void Deactivate() override;

        void RegisterThumbnailProvider(SharedThumbnailProvider provider) override;
        void UnregisterThumbnailProvider(const char* providerName) override;
        SharedThumbnail GetThumbnail(SharedThumbnailKey thumbnailKey) override;
        bool IsLoading(SharedThumbnailKey thumbnailKey) override;

        size_t GetProviderCount() const { return m_providers.size(); }

    private:
        struct ByPointer
        {
            bool operator()(const SharedThumbnail& lhs, const SharedThumbnail& rhs) const { return lhs.data() < rhs.data(); }
        };

        void CreatePlaceholders();
        void Cleanup();
        //! The thumbnail of the first provider that pictures the key; null when none does.
        SharedThumbnail FindThumbnail(const SharedThumbnailKey& key);
        void StartLoad(const SharedThumbnailKey& key, const SharedThumbnail& thumbnail);
        //! Connects the completion of the thumbnail's load and counts the load as in flight.
        void AwaitCompletion(const SharedThumbnailKey& key, const SharedThumbnail& thumbnail);
        //! A load that an earlier round started and whose completion went unheard gets its completion now.
        void ResumeInterrupted(const SharedThumbnailKey& key, const SharedThumbnail& thumbnail);

        std::multiset<SharedThumbnailProvider, ProviderCompare> m_providers;
        SharedThumbnail m_missingThumbnail;
        SharedThumbnail m_loadingThumbnail;
        //! Receiver of every connection the component makes, so that deleting it cuts them all.
        QObject* m_signalContext = nullptr;
        std::set<SharedThumbnail, ByPointer> m_thumbnailsInFlight;
        //! Loads in flight when the component was deactivated: their thumbnails stay in the providers' caches, but
        //! the completions went with that round's connections. Held weakly: the cache decides how long they live.
        std::vector<QPointer<Thumbnail>> m_interrupted;
    };
} // namespace VqToolsFramework::Thumbnailer
