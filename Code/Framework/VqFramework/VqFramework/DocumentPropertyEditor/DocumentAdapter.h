#pragma once
// The abstract source of one property document. A concrete adapter generates
// its whole document; this base caches it, tells listeners when it was replaced
// (reset) or patched (changed), and routes the messages a view sends back to
// the adapter. Messages bound into the document at generation time carry their
// adapter, name, origin and context data in a DOM form of their own.

#include <VqCore/DOM/DomPatch.h>
#include <VqCore/DOM/DomPath.h>
#include <VqCore/DOM/DomValue.h>
#include <VqCore/EBus/Event.h>
#include <VqCore/Name/Name.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <optional>
#include <string_view>

namespace VQ::DocumentPropertyEditor
{
    class DocumentAdapter;
    class ExpanderSettings;
    class RoutingAdapter;
    using DocumentAdapterPtr = VQStd::shared_ptr<DocumentAdapter>;

    enum class DocumentResetType
    {
        //! Regenerate and send the difference as a patch.
        SoftReset = 0,
        //! Drop the cache and raise the reset event.
        HardReset = 1,
    };

    //! A message as delivered to an adapter.
    struct AdapterMessage
    {
        Name m_messageName;
        //! Where, in the adapter's own document, the node the message belongs to sits.
        Dom::Path m_messageOrigin;
        Dom::Value m_messageParameters;
        //! Data the adapter attached when it bound the message.
        Dom::Value m_contextData;

        //! When the message is the definition's callback with fitting arguments, calls the handler with them and
        //! stores its answer in the result (AdapterMessageMatch.h).
        template<class Definition, class Handler>
        bool MatchCallback(const Definition& definition, Dom::Value& result, Handler&& handler) const;
    };

    //! A message bound, at generation time, to an adapter and a document position.
    struct BoundAdapterMessage
    {
        static constexpr std::string_view s_typeName = "BoundAdapterMessage";
        static const Name s_typeField;
        static const Name s_adapterField;
        static const Name s_messageNameField;
        static const Name s_messageOriginField;
        static const Name s_contextDataField;

        //! Sends the message to its adapter; null when the adapter is gone from the form it was read from.
        Dom::Value operator()(const Dom::Value& parameters) const;

        Dom::Value MarshalToDom() const;
        static std::optional<BoundAdapterMessage> TryMarshalFromDom(const Dom::Value& value);

        //! Not owned.
        DocumentAdapter* m_adapter = nullptr;
        Name m_messageName;
        Dom::Path m_messageOrigin;
        Dom::Value m_contextData;
    };

    class DocumentAdapter
    {
    public:
        VQ_RTTI(DocumentAdapter, "{8CEFE485-45C2-4ECC-B9D1-BBE75C7B02AB}")

        using ResetEvent = Event<>;
        using ChangedEvent = Event<const Dom::Patch&>;
        using MessageEvent = Event<const AdapterMessage&, Dom::Value&>;
        using FilterEvent = Event<const VQStd::string&>;

        DocumentAdapter() = default;
        virtual ~DocumentAdapter();
        DocumentAdapter(const DocumentAdapter&) = delete;
        DocumentAdapter& operator=(const DocumentAdapter&) = delete;

        //! Routing adapters mount their children at a path; other adapters ignore it.
        virtual void SetRouter(RoutingAdapter* router, const Dom::Path& route);
        //! The caller owns the result; stacking adapters hand the request on to their source.
        virtual ExpanderSettings* CreateExpanderSettings(
            DocumentAdapter* referenceAdapter, const VQStd::string& settingsKey = {}, const VQStd::string& propertyEditorName = {});

        void ConnectResetHandler(ResetEvent::Handler& handler);
        void ConnectChangedHandler(ChangedEvent::Handler& handler);
        void ConnectMessageHandler(MessageEvent::Handler& handler);
        void ConnectFilterHandler(FilterEvent::Handler& handler);

        //! The document, generated on first use and cached until invalidated; copies share structure.
        Dom::Value GetContents() const;
        //! For data changes that cannot be told as a patch.
        void NotifyResetDocument(DocumentResetType resetType = DocumentResetType::SoftReset);
        //! For data changes the adapter computed a patch for; the cache follows the patch.
        void NotifyContentsChanged(const Dom::Patch& patch);
        void NotifyFilterChanged(const VQStd::string& filter);
        Dom::Value SendAdapterMessage(const AdapterMessage& message);

        //! The document's root has no children.
        bool IsEmpty() const;
        static bool IsRow(const Dom::Value& value);
        static bool IsDebugModeEnabled();
        static void SetDebugModeEnabled(bool enabled);

    protected:
        virtual Dom::Value GenerateContents() = 0;
        virtual Dom::Value HandleMessage(const AdapterMessage& message);

    private:
        //! Tells the listeners of a change, or (without a patch) of a reset. One that comes while they are told of a
        //! change waits until every listener has that change, so that each sees them in the order they were made.
        void Announce(std::optional<Dom::Patch> change);

        ResetEvent m_resetEvent;
        ChangedEvent m_changedEvent;
        MessageEvent m_messageEvent;
        FilterEvent m_filterEvent;
        mutable Dom::Value m_cachedContents;
        VQStd::vector<std::optional<Dom::Patch>> m_waitingAnnouncements;
        bool m_announcingChange = false;
        bool m_resetWaiting = false;
        bool* m_destroyedWhileAnnouncing = nullptr;
    };

    //! Serves a document handed to it.
    class BasicAdapter : public DocumentAdapter
    {
    public:
        BasicAdapter() = default;
        explicit BasicAdapter(Dom::Value value);

        void SetContents(Dom::Value value);
        Dom::PatchOutcome RequestContentChange(const Dom::Patch& patch);

    protected:
        Dom::Value GenerateContents() override;

    private:
        Dom::Value m_value;
    };
} // namespace VQ::DocumentPropertyEditor
