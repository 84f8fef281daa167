#pragma once
// Keys, thumbnails and providers of the thumbnailer.
//
// A key says what is to be pictured; it is cheap and shared between entries,
// views and caches. A thumbnail holds the picture of one key and its load
// state. A provider (usually a ThumbnailCache) builds the thumbnails of the
// keys it supports and keeps them for its own life.
//
// Threads: everything runs on the UI thread except Thumbnail::Load, which runs
// on a job worker and writes only its own state (by atomic exchange) and
// pixmap, then hands its completion back through QueueThumbnailUpdated.

#include <VqCore/Math/Uuid.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/containers.h>

#include <QObject>
#include <QPixmap>
#include <QSharedPointer>

#include <atomic>
#include <chrono>

namespace VqToolsFramework::Thumbnailer
{
    class ThumbnailKey;
    class Thumbnail;
    class ThumbnailProvider;

    using SharedThumbnailKey = VQStd::shared_ptr<ThumbnailKey>;
    using SharedThumbnail = QSharedPointer<Thumbnail>;
    using SharedThumbnailProvider = VQStd::shared_ptr<ThumbnailProvider>;

    //! What is to be pictured. Subclasses add their fields and extend GetHash and Equals.
    class ThumbnailKey : public QObject
    {
        Q_OBJECT
    public:
        VQ_RTTI(ThumbnailKey, "{43F20F6B-333D-4226-8E4F-331A62315255}");

        ThumbnailKey() = default;
        ~ThumbnailKey() override = default;

        //! True once the first load of the key's thumbnail has been handled and wired to the key.
        bool IsReady() const { return m_ready; }
        //! Stores the flag and emits ThumbnailUpdated at the key's next event-loop pass (never at once).
        void SetReady(bool ready);

        //! A ready key asks its thumbnail to refresh (ThumbnailUpdateRequested); answers IsReady().
        virtual bool UpdateThumbnail();
        virtual VQ::u64 GetHash() const { return 0; }
        //! True when both keys are of the same class; subclasses then compare their own fields.
        virtual bool Equals(const ThumbnailKey* other) const;

    signals:
        void ThumbnailUpdated() const;
        void ThumbnailUpdateRequested() const;

    protected:
        bool m_ready = false;
    };

    //! The picture of one key with its load state.
    class Thumbnail : public QObject
    {
        Q_OBJECT
    public:
        enum class State : VQ::u32
        {
            Unloaded = 0,
            Loading = 1,
            Ready = 2,
            Failed = 3,
        };

        //! How long a failed thumbnail shows the missing placeholder before a reload may be tried.
        static constexpr std::chrono::nanoseconds ReloadDelay{ 5'000'000'000 };

        explicit Thumbnail(SharedThumbnailKey key);
        ~Thumbnail() override = default;

        bool operator==(const Thumbnail& other) const { return m_key.get() == other.m_key.get(); }

        //! Fills the pixmap and the state; runs on a job worker. The base does nothing.
        virtual void Load() {}

        const QPixmap& GetPixmap() const { return m_pixmap; }
        SharedThumbnailKey GetKey() const { return m_key; }
        State GetState() const { return m_state.load(); }
        std::chrono::steady_clock::time_point GetLastTimeUpdated() const { return m_lastTimeUpdated.load(); }
        //! True when more than ReloadDelay has passed since the last queued update.
        bool CanAttemptReload() const;

    signals:
        void ThumbnailUpdated();

    public slots:
        //! Refreshes an already loaded picture; the base does nothing.
        virtual void Update() {}

    protected:
        void SetState(State state) { m_state.exchange(state); }
        //! Emits ThumbnailUpdated on the thumbnail's own thread at its next event-loop pass; any thread may call it.
        void QueueThumbnailUpdated();

        // Written by the job worker that loads the picture, read by the UI thread.
        std::atomic<std::chrono::steady_clock::time_point> m_lastTimeUpdated;
        std::atomic<State> m_state{ State::Unloaded };
        SharedThumbnailKey m_key;
        QPixmap m_pixmap;
    };

    //! Builds thumbnails for the keys it accepts.
    class ThumbnailProvider
    {
    public:
        virtual ~ThumbnailProvider() = default;
        //! True when this provider pictures the key; the thumbnail is then written to the out parameter.
        virtual bool GetThumbnail(SharedThumbnailKey key, SharedThumbnail& thumbnail) = 0;
        //! Providers with a greater priority are asked first.
        virtual int GetPriority() const = 0;
        //! Unique among the registered providers, compared without letter case.
        virtual const char* GetProviderName() const = 0;
    };

    struct ThumbnailKeyHash
    {
        size_t operator()(const SharedThumbnailKey& key) const { return static_cast<size_t>(key->GetHash()); }
    };

    struct ThumbnailKeyEqual
    {
        bool operator()(const SharedThumbnailKey& stored, const SharedThumbnailKey& lookedUp) const
        {
            return stored->Equals(lookedUp.get());
        }
    };

    //! A provider of one thumbnail class that keeps every thumbnail it built for its own life.
    template<class ThumbnailType, class Hash = ThumbnailKeyHash, class KeyEqual = ThumbnailKeyEqual>
    class ThumbnailCache : public ThumbnailProvider
    {
    public:
        ThumbnailCache()
            : m_cache(1)
        {
            m_cache.max_load_factor(4.0f);
        }

        bool GetThumbnail(SharedThumbnailKey key, SharedThumbnail& thumbnail) override
        {
            if (!key)
            {
                return false;
            }
            auto found = m_cache.find(key);
            if (found != m_cache.end())
            {
                thumbnail = found->second;
                return true;
            }
            if (!IsSupportedThumbnail(key))
            {
                return false;
            }
            thumbnail = SharedThumbnail(new ThumbnailType(key));
            m_cache.emplace(key, thumbnail);
            return true;
        }

        int GetPriority() const override { return 0; }

        size_t GetCachedCount() const { return m_cache.size(); }

    protected:
        virtual bool IsSupportedThumbnail(SharedThumbnailKey key) const = 0;

        VQStd::unordered_map<SharedThumbnailKey, SharedThumbnail, Hash, KeyEqual> m_cache;
    };
} // namespace VqToolsFramework::Thumbnailer
