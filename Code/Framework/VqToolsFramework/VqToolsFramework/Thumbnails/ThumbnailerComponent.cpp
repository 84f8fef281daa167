#include <VqToolsFramework/Thumbnails/ThumbnailerComponent.h>

#include <QCoreApplication>

#include <VqToolsFramework/AssetBrowser/AssetBrowserBus.h>
#include <VqToolsFramework/AssetBrowser/AssetBrowserViewRequestBus.h>
#include <VqToolsFramework/Thumbnails/PlaceholderThumbnails.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Jobs/JobContext.h>
#include <VqCore/Jobs/JobFunction.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/StringFunc/StringFunc.h>

#include <VqQtComponents/Components/Widgets/StyledBusyLabel.h>

#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace VqToolsFramework::Thumbnailer
{
    ThumbnailerComponent::ThumbnailerComponent()
    {
        CreatePlaceholders();
    }

    ThumbnailerComponent::~ThumbnailerComponent()
    {
        Cleanup();
    }

    void ThumbnailerComponent::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<ThumbnailerComponent, VQ::Component>();
        }
    }

    void ThumbnailerComponent::GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& provided)
    {
        provided.push_back(VQ::Crc32(ThumbnailerService));
    }

    void ThumbnailerComponent::GetIncompatibleServices(VQ::ComponentDescriptor::DependencyArrayType& incompatible)
    {
        incompatible.push_back(VQ::Crc32(ThumbnailerService));
    }

    void ThumbnailerComponent::CreatePlaceholders()
    {
        m_missingThumbnail = SharedThumbnail(new MissingThumbnail());
        m_loadingThumbnail = SharedThumbnail(new LoadingThumbnail());
        m_signalContext = new QObject();
    }

    void ThumbnailerComponent::Activate()
    {
        // A component activated again after Deactivate rebuilds what the cleanup released,
        // so that callers never get a null placeholder from an active thumbnailer.
        if (!m_signalContext)
        {
            CreatePlaceholders();
        }
        ThumbnailerRequestBus::Handler::BusConnect();
    }

    void ThumbnailerComponent::Deactivate()
    {
        Cleanup();
    }

    void ThumbnailerComponent::Cleanup()
    {
        ThumbnailerRequestBus::Handler::BusDisconnect();
        // A provider may register or unregister providers as it goes: it goes once the set is empty, at the end,
        // not while the set is being emptied.
        std::multiset<SharedThumbnailProvider, ProviderCompare> released;
        released.swap(m_providers);
        m_missingThumbnail.reset();
        m_loadingThumbnail.reset();
        delete m_signalContext;
        m_signalContext = nullptr;
        for (const SharedThumbnail& thumbnail : m_thumbnailsInFlight)
        {
            m_interrupted.emplace_back(thumbnail.data());
        }
        m_thumbnailsInFlight.clear();
        released.clear();
    }

    void ThumbnailerComponent::RegisterThumbnailProvider(SharedThumbnailProvider provider)
    {
        if (!provider)
        {
            return;
        }
        for (const SharedThumbnailProvider& registered : m_providers)
        {
            if (VQ::StringFunc::Equal(registered->GetProviderName(), provider->GetProviderName()))
            {
                VQ_Error("ThumbnailerComponent", false, "Provider with name %s is already registered with context.",
                    provider->GetProviderName());
                return;
            }
        }
        m_providers.insert(std::move(provider));
    }

    void ThumbnailerComponent::UnregisterThumbnailProvider(const char* providerName)
    {
        // A provider may unregister others, or register, as it goes: it goes after the walk, not inside the erase.
        std::vector<SharedThumbnailProvider> released;
        for (auto it = m_providers.begin(); it != m_providers.end();)
        {
            if (providerName && VQ::StringFunc::Equal((*it)->GetProviderName(), providerName))
            {
                released.push_back(*it);
                it = m_providers.erase(it);
            }
            else
            {
                ++it;
            }
        }
    }

    SharedThumbnail ThumbnailerComponent::FindThumbnail(const SharedThumbnailKey& key)
    {
        // A provider may register or unregister providers, itself included, while it is asked (or deactivate the
        // thumbnailer, which drops them all): the walk goes over the providers registered when it began, and one
        // taken out meanwhile is not asked.
        const std::vector<SharedThumbnailProvider> providers(m_providers.begin(), m_providers.end());
        for (const SharedThumbnailProvider& provider : providers)
        {
            const bool stillRegistered =
                std::any_of(m_providers.begin(), m_providers.end(), [&provider](const SharedThumbnailProvider& p) { return p == provider; });
            if (!stillRegistered)
            {
                continue;
            }
            SharedThumbnail thumbnail;
            if (provider->GetThumbnail(key, thumbnail) && thumbnail)
            {
                return thumbnail;
            }
        }
        return {};
    }

    SharedThumbnail ThumbnailerComponent::GetThumbnail(SharedThumbnailKey thumbnailKey)
    {
        SharedThumbnail thumbnail = FindThumbnail(thumbnailKey);
        if (!thumbnail)
        {
            return m_missingThumbnail;
        }
        ResumeInterrupted(thumbnailKey, thumbnail);
        switch (thumbnail->GetState())
        {
        case Thumbnail::State::Ready:
            return thumbnail;
        case Thumbnail::State::Failed:
            if (!thumbnail->CanAttemptReload())
            {
                return m_missingThumbnail;
            }
            // The delay is over: what made the load fail (a file not there yet, say) may have passed, so the load
            // runs again; showing the loading picture with no load behind it would keep the failure for good.
            if (m_thumbnailsInFlight.count(thumbnail) == 0)
            {
                StartLoad(thumbnailKey, thumbnail);
            }
            return m_loadingThumbnail;
        case Thumbnail::State::Loading:
            return m_loadingThumbnail;
        case Thumbnail::State::Unloaded:
            if (m_thumbnailsInFlight.count(thumbnail) == 0)
            {
                StartLoad(thumbnailKey, thumbnail);
            }
            return m_loadingThumbnail;
        }
        return m_loadingThumbnail;
    }

    void ThumbnailerComponent::ResumeInterrupted(const SharedThumbnailKey& key, const SharedThumbnail& thumbnail)
    {
        m_interrupted.erase(std::remove_if(m_interrupted.begin(), m_interrupted.end(), [](const QPointer<Thumbnail>& gone) { return gone.isNull(); }),
            m_interrupted.end());
        const auto found = std::find(m_interrupted.begin(), m_interrupted.end(), thumbnail.data());
        if (found == m_interrupted.end())
        {
            return;
        }
        m_interrupted.erase(found);
        switch (thumbnail->GetState())
        {
        case Thumbnail::State::Unloaded:
        case Thumbnail::State::Loading:
            // The job still runs and its completion is still to come: a second load would double it.
            AwaitCompletion(key, thumbnail);
            break;
        case Thumbnail::State::Ready:
            // Ended unheard: without its completion the key never learns of the picture, nor passes its refreshes on.
            AwaitCompletion(key, thumbnail);
            QTimer::singleShot(0, thumbnail.data(), [held = thumbnail.data()] { emit held->ThumbnailUpdated(); });
            break;
        case Thumbnail::State::Failed:
            // A failed load is tried again by the usual path, which connects its own completion.
            break;
        }
    }

    void ThumbnailerComponent::StartLoad(const SharedThumbnailKey& key, const SharedThumbnail& thumbnail)
    {
        AwaitCompletion(key, thumbnail);

        auto load = [thumbnail]() mutable
        {
            thumbnail->Load();
            // The browser may have let the thumbnail go meanwhile, leaving this the last reference: an object is
            // destroyed on its own thread, after the update it has just posted there, never on a job worker.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [held = std::move(thumbnail)]() mutable { held.reset(); }, Qt::QueuedConnection);
        };
        if (!VQ::JobContext::IsGlobalContextSet())
        {
            // Without job workers the picture is loaded here; its completion is still queued.
            load();
            return;
        }
        auto* job = new VQ::JobFunction<decltype(load)>(std::move(load), true, nullptr);
        job->Start();
    }

    void ThumbnailerComponent::AwaitCompletion(const SharedThumbnailKey& key, const SharedThumbnail& thumbnail)
    {
        VqQtComponents::StyledBusyLabel* busyLabel = nullptr;
        AssetBrowser::AssetBrowserComponentRequestBus::BroadcastResult(
            busyLabel, &AssetBrowser::AssetBrowserComponentRequests::GetStyledBusyLabel);
        QPointer<VqQtComponents::StyledBusyLabel> label(busyLabel);
        if (busyLabel)
        {
            // Views keep repainting the busy animation while loads run: once per frame, however many are in flight.
            QObject::disconnect(busyLabel, &VqQtComponents::StyledBusyLabel::repaintNeeded, m_signalContext, nullptr);
            QObject::connect(busyLabel, &VqQtComponents::StyledBusyLabel::repaintNeeded, m_signalContext,
                [] { AssetBrowser::AssetBrowserViewRequestBus::Broadcast(&AssetBrowser::AssetBrowserViewRequests::Update); });
        }

        // Runs again at every later update of the thumbnail: it keeps exactly one forwarding
        // from the thumbnail to its key. A reload after a failure makes it anew, in place of the first load's.
        QObject::disconnect(thumbnail.data(), &Thumbnail::ThumbnailUpdated, m_signalContext, nullptr);

        // The completion holds neither the thumbnail nor its key: held by a connection of the thumbnail's own, they
        // would keep each other alive until the thumbnailer deactivates, long after their provider and its cache went.
        // It runs only while the thumbnail emits, so the thumbnail is there; the thumbnail holds its key.
        Thumbnail* const emitter = thumbnail.data();
        const std::weak_ptr<ThumbnailKey> weakKey = key;
        QObject::connect(emitter, &Thumbnail::ThumbnailUpdated, m_signalContext,
            [this, emitter, weakKey, label]
            {
                if (const SharedThumbnailKey key = weakKey.lock())
                {
                    QObject::disconnect(emitter, nullptr, key.get(), nullptr);
                    QObject::connect(emitter, &Thumbnail::ThumbnailUpdated, key.get(), &ThumbnailKey::ThumbnailUpdated);
                    // Unique: this runs again at every update, and a second connection would refresh the thumbnail twice
                    // per request, each refresh announcing itself and adding one more, doubling at every request.
                    QObject::connect(key.get(), &ThumbnailKey::ThumbnailUpdateRequested, emitter, &Thumbnail::Update,
                        Qt::UniqueConnection);
                    key->SetReady(true);
                }
                const auto inFlight = std::find_if(m_thumbnailsInFlight.begin(), m_thumbnailsInFlight.end(),
                    [emitter](const SharedThumbnail& held) { return held.data() == emitter; });
                if (inFlight != m_thumbnailsInFlight.end())
                {
                    // Possibly the last reference: it goes after this emission, not during it.
                    SharedThumbnail released = *inFlight;
                    m_thumbnailsInFlight.erase(inFlight);
                    QMetaObject::invokeMethod(
                        QCoreApplication::instance(), [released = std::move(released)]() mutable { released.reset(); }, Qt::QueuedConnection);
                }
                // The animation goes on for the loads still in flight.
                if (label && m_thumbnailsInFlight.empty())
                {
                    QObject::disconnect(label.data(), nullptr, m_signalContext, nullptr);
                }
                AssetBrowser::AssetBrowserViewRequestBus::Broadcast(&AssetBrowser::AssetBrowserViewRequests::Update);
            });

        m_thumbnailsInFlight.insert(thumbnail);
    }

    bool ThumbnailerComponent::IsLoading(SharedThumbnailKey thumbnailKey)
    {
        SharedThumbnail thumbnail = FindThumbnail(thumbnailKey);
        if (!thumbnail)
        {
            return false;
        }
        const Thumbnail::State state = thumbnail->GetState();
        return state == Thumbnail::State::Unloaded || state == Thumbnail::State::Loading;
    }
} // namespace VqToolsFramework::Thumbnailer
