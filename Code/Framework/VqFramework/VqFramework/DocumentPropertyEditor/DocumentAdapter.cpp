#include <VqFramework/DocumentPropertyEditor/DocumentAdapter.h>

#include <VqFramework/DocumentPropertyEditor/AttributeDefinition.h>
#include <VqFramework/DocumentPropertyEditor/DocumentSchema.h>
#include <VqFramework/DocumentPropertyEditor/ExpanderSettings.h>

#include <VqCore/Console/ConsoleDataWrapper.h>
#include <VqCore/DOM/DomDeltaPatch.h>
#include <VqCore/DOM/DomUtils.h>
#include <VqCore/Debug/Report.h>

#include <utility>

VQ_CVAR(bool, ed_debugDocumentPropertyEditorUpdates, false, nullptr, static_cast<VQ::ConsoleFunctorFlags>(1),
    "If set, enables debugging change notifications on DocumentPropertyEditor adapters by validating their contents match their "
    "emitted patches");

namespace VQ::DocumentPropertyEditor
{
    namespace
    {
        constexpr std::string_view FallbackLabel = "Failed to create DocumentAdapter, please report this as a bug!";

        Dom::Value FallbackDocument()
        {
            Dom::Value label = Dom::Value::CreateNode(GetNodeTypeName<Nodes::Label>());
            label[Nodes::Label::Value.GetName()] = Dom::Value(FallbackLabel, false);
            Dom::Value row = Dom::Value::CreateNode(GetNodeTypeName<Nodes::Row>());
            row.ArrayPushBack(std::move(label));
            Dom::Value adapter = Dom::Value::CreateNode(GetNodeTypeName<Nodes::Adapter>());
            adapter.ArrayPushBack(std::move(row));
            return adapter;
        }

        //! Whole-value replacement is tried only where a row holding rows, or the root, is not at stake.
        bool MayReplaceWhole(const Dom::Value& previous)
        {
            if (!previous.IsNode())
            {
                return true;
            }
            const Name name = previous.GetNodeName();
            if (name == GetNodeTypeName<Nodes::Adapter>())
            {
                return false;
            }
            if (name != GetNodeTypeName<Nodes::Row>())
            {
                return true;
            }
            for (const Dom::Value& child : previous.GetArray())
            {
                if (DocumentAdapter::IsRow(child))
                {
                    return false;
                }
            }
            return true;
        }

        DocumentAdapter* AdapterFromDom(const Dom::Value& value)
        {
            if (value.IsOpaqueValue())
            {
                if (DocumentAdapter* const* held = std::any_cast<DocumentAdapter*>(&value.GetOpaqueValue()))
                {
                    return *held;
                }
                return nullptr;
            }
            return static_cast<DocumentAdapter*>(Dom::Utils::TryMarshalValueToPointer(value, VqTypeInfo<DocumentAdapter>::Uuid()));
        }
    } // namespace

    namespace Internal
    {
        std::optional<Dom::Value> InvokeBoundAdapterMessage(const Dom::Value& message, const Dom::Value& arguments)
        {
            std::optional<BoundAdapterMessage> bound = BoundAdapterMessage::TryMarshalFromDom(message);
            if (!bound)
            {
                return std::nullopt;
            }
            return (*bound)(arguments);
        }
    } // namespace Internal

    const Name BoundAdapterMessage::s_typeField = Name::FromStringLiteral("$type", nullptr);
    const Name BoundAdapterMessage::s_adapterField = Name::FromStringLiteral("adapter", nullptr);
    const Name BoundAdapterMessage::s_messageNameField = Name::FromStringLiteral("messageName", nullptr);
    const Name BoundAdapterMessage::s_messageOriginField = Name::FromStringLiteral("messageOrigin", nullptr);
    const Name BoundAdapterMessage::s_contextDataField = Name::FromStringLiteral("contextData", nullptr);

    Dom::Value BoundAdapterMessage::operator()(const Dom::Value& parameters) const
    {
        if (!m_adapter)
        {
            return Dom::Value();
        }
        AdapterMessage message;
        message.m_messageName = m_messageName;
        message.m_messageOrigin = m_messageOrigin;
        message.m_messageParameters = parameters;
        message.m_contextData = m_contextData;
        return m_adapter->SendAdapterMessage(message);
    }

    Dom::Value BoundAdapterMessage::MarshalToDom() const
    {
        Dom::Value value(Dom::Type::Object);
        value.AddMember(s_typeField, Dom::Value(s_typeName, false));
        // The pointer itself; a null adapter stays a null pointer.
        value.AddMember(s_adapterField, Dom::Value::FromOpaqueValue(Dom::OpaqueType(m_adapter)));
        value.AddMember(s_messageNameField, Dom::Value(VQStd::string_view(m_messageName.GetStringView()), true));
        value.AddMember(s_messageOriginField, Dom::Value(VQStd::string_view(m_messageOrigin.ToString()), true));
        value.AddMember(s_contextDataField, m_contextData);
        return value;
    }

    std::optional<BoundAdapterMessage> BoundAdapterMessage::TryMarshalFromDom(const Dom::Value& value)
    {
        if (!value.IsObject())
        {
            return std::nullopt;
        }
        const auto type = value.FindMember(s_typeField);
        if (type == value.MemberEnd() || !type->second.IsString() || type->second.GetString() != s_typeName)
        {
            return std::nullopt;
        }
        // Members are read only where present: a form missing one gives a message without it.
        BoundAdapterMessage message;
        if (const auto adapter = value.FindMember(s_adapterField); adapter != value.MemberEnd())
        {
            message.m_adapter = AdapterFromDom(adapter->second);
        }
        if (const auto name = value.FindMember(s_messageNameField); name != value.MemberEnd() && name->second.IsString())
        {
            message.m_messageName = Name(std::string_view(name->second.GetString()));
        }
        if (const auto origin = value.FindMember(s_messageOriginField); origin != value.MemberEnd() && origin->second.IsString())
        {
            message.m_messageOrigin = Dom::Path(origin->second.GetString());
        }
        if (const auto context = value.FindMember(s_contextDataField); context != value.MemberEnd())
        {
            message.m_contextData = context->second;
        }
        return message;
    }

    void DocumentAdapter::SetRouter(RoutingAdapter*, const Dom::Path&)
    {
    }

    ExpanderSettings* DocumentAdapter::CreateExpanderSettings(
        DocumentAdapter* referenceAdapter, const VQStd::string& settingsKey, const VQStd::string& propertyEditorName)
    {
        return new ExpanderSettings(referenceAdapter, settingsKey, propertyEditorName);
    }

    void DocumentAdapter::ConnectResetHandler(ResetEvent::Handler& handler)
    {
        handler.Connect(m_resetEvent);
    }

    void DocumentAdapter::ConnectChangedHandler(ChangedEvent::Handler& handler)
    {
        handler.Connect(m_changedEvent);
    }

    void DocumentAdapter::ConnectMessageHandler(MessageEvent::Handler& handler)
    {
        handler.Connect(m_messageEvent);
    }

    void DocumentAdapter::ConnectFilterHandler(FilterEvent::Handler& handler)
    {
        handler.Connect(m_filterEvent);
    }

    Dom::Value DocumentAdapter::GetContents() const
    {
        if (m_cachedContents.IsNull())
        {
            // Generation is lazy; the cache is the only state it fills.
            m_cachedContents = const_cast<DocumentAdapter*>(this)->GenerateContents();
            if (m_cachedContents.IsNull())
            {
                m_cachedContents = FallbackDocument();
            }
        }
        return m_cachedContents;
    }

    DocumentAdapter::~DocumentAdapter()
    {
        if (m_destroyedWhileAnnouncing)
        {
            *m_destroyedWhileAnnouncing = true;
        }
    }

    void DocumentAdapter::Announce(std::optional<Dom::Patch> change)
    {
        if (m_announcingChange)
        {
            // A reset waiting makes every listener read the whole document again, changes made after it included.
            if (!m_resetWaiting)
            {
                m_resetWaiting = !change.has_value();
                m_waitingAnnouncements.push_back(std::move(change));
            }
            return;
        }
        if (!change)
        {
            m_resetEvent.Signal();
            return;
        }
        // A listener may destroy the adapter while it is told: then nothing of it is touched again.
        bool destroyed = false;
        bool* const outerDestroyed = std::exchange(m_destroyedWhileAnnouncing, &destroyed);
        m_announcingChange = true;
        m_changedEvent.Signal(*change);
        for (std::size_t next = 0; !destroyed && next < m_waitingAnnouncements.size(); ++next)
        {
            std::optional<Dom::Patch> waiting = std::move(m_waitingAnnouncements[next]);
            if (waiting)
            {
                m_changedEvent.Signal(*waiting);
            }
            else
            {
                m_resetWaiting = false;
                m_resetEvent.Signal();
            }
        }
        if (destroyed)
        {
            if (outerDestroyed)
            {
                *outerDestroyed = true;
            }
            return;
        }
        m_waitingAnnouncements.clear();
        m_resetWaiting = false;
        m_announcingChange = false;
        m_destroyedWhileAnnouncing = outerDestroyed;
    }

    void DocumentAdapter::NotifyResetDocument(DocumentResetType resetType)
    {
        if (resetType == DocumentResetType::HardReset || m_cachedContents.IsNull())
        {
            m_cachedContents.SetNull();
            Announce(std::nullopt);
            return;
        }
        Dom::Value contents = GenerateContents();
        if (contents.IsNull())
        {
            // The patch must lead where a fresh read leads: to the fallback, not to a view of nothing.
            contents = FallbackDocument();
        }
        Dom::DeltaPatchGenerationParameters parameters;
        parameters.m_replaceThreshold = 3;
        parameters.m_generateDenormalizedPaths = true;
        parameters.m_allowArrayReplacement = [](const Dom::Value& before, const Dom::Value&) { return MayReplaceWhole(before); };
        Dom::DeltaPatchResult delta = Dom::GenerateHierarchicalDeltaPatch(m_cachedContents, contents, parameters);
        m_cachedContents = std::move(contents);
        Announce(std::move(delta.m_forwardPatch));
    }

    void DocumentAdapter::NotifyContentsChanged(const Dom::Patch& patch)
    {
        if (m_cachedContents.IsNull())
        {
            Announce(patch);
            return;
        }
        std::optional<Dom::Patch> denormalized;
        Dom::PatchOutcome outcome = Dom::PatchOutcome::Success();
        if (patch.ContainsNormalizedEntries())
        {
            denormalized = patch;
            outcome = denormalized->ApplyInPlaceAndDenormalize(m_cachedContents, &Dom::PatchApplicationStrategy::HaltOnFailure);
        }
        else
        {
            outcome = patch.ApplyInPlace(m_cachedContents, &Dom::PatchApplicationStrategy::HaltOnFailure);
        }
        if (!outcome.IsSuccess())
        {
            VQ_Warning("DPE", false, "DocumentAdapter::NotifyContentsChanged: Failed to apply DOM patches: %s", outcome.GetError().c_str());
            m_cachedContents.SetNull();
        }
        else if (IsDebugModeEnabled())
        {
            Dom::Utils::ComparisonParameters comparison;
            comparison.m_treatOpaqueValuesOfSameTypeAsEqual = true;
            VQ_Warning("DPE", Dom::Utils::DeepCompareIsEqual(m_cachedContents, GenerateContents(), comparison),
                "DocumentAdapter::NotifyContentsChanged: DOM patches applied, but the new model contents don't match the result of "
                "GenerateContents");
        }
        Announce(denormalized ? std::move(*denormalized) : patch);
    }

    void DocumentAdapter::NotifyFilterChanged(const VQStd::string& filter)
    {
        m_filterEvent.Signal(filter);
    }

    Dom::Value DocumentAdapter::SendAdapterMessage(const AdapterMessage& message)
    {
        // Handling a message may let go of the adapter (an edit whose write closes the editor): its listeners
        // then hear nothing of it.
        bool destroyed = false;
        bool* const outerDestroyed = std::exchange(m_destroyedWhileAnnouncing, &destroyed);
        Dom::Value result = HandleMessage(message);
        if (destroyed)
        {
            if (outerDestroyed)
            {
                *outerDestroyed = true;
            }
            return result;
        }
        m_destroyedWhileAnnouncing = outerDestroyed;
        m_messageEvent.Signal(message, result);
        return result;
    }

    Dom::Value DocumentAdapter::HandleMessage(const AdapterMessage&)
    {
        return Dom::Value();
    }

    bool DocumentAdapter::IsEmpty() const
    {
        return GetContents().IsArrayEmpty();
    }

    bool DocumentAdapter::IsRow(const Dom::Value& value)
    {
        return value.IsNode() && value.GetNodeName() == GetNodeTypeName<Nodes::Row>();
    }

    bool DocumentAdapter::IsDebugModeEnabled()
    {
        return ed_debugDocumentPropertyEditorUpdates;
    }

    void DocumentAdapter::SetDebugModeEnabled(bool enabled)
    {
        ed_debugDocumentPropertyEditorUpdates = enabled;
    }

    BasicAdapter::BasicAdapter(Dom::Value value)
        : m_value(std::move(value))
    {
    }

    void BasicAdapter::SetContents(Dom::Value value)
    {
        m_value = std::move(value);
        NotifyResetDocument(DocumentResetType::SoftReset);
    }

    Dom::PatchOutcome BasicAdapter::RequestContentChange(const Dom::Patch& patch)
    {
        Dom::PatchOutcome outcome = patch.ApplyInPlace(m_value, &Dom::PatchApplicationStrategy::HaltOnFailure);
        NotifyContentsChanged(patch);
        return outcome;
    }

    Dom::Value BasicAdapter::GenerateContents()
    {
        return m_value;
    }
} // namespace VQ::DocumentPropertyEditor
