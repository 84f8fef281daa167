/*
 * Builds a document of nested rows from the registry and carries finished edits back into it.
 * While building, each editor's path is remembered together with its key and a function that
 * writes the edit, and an incoming message finds its key through that path. Registry notifications
 * and edits meet in a record of the running write: with none running a notification resets the
 * document, otherwise it is noted and dealt with after the write. Writing can run other code that
 * edits again or destroys the adapter, so the edit keeps its state on the stack and checks after
 * each outward call that the adapter still exists.
 */
#include <VqFramework/DocumentPropertyEditor/SettingsRegistryAdapter.h>

#include <VqFramework/DocumentPropertyEditor/AdapterMessageMatch.h>
#include <VqFramework/DocumentPropertyEditor/DocumentSchema.h>

#include <VqCore/Interface/Interface.h>
#include <VqCore/IO/Path/Path.h>
#include <VqCore/Settings/SettingsRegistryOriginTracker.h>
#include <VqCore/Settings/SettingsRegistryVisitorUtils.h>

#include <utility>

namespace VQ::DocumentPropertyEditor
{
    namespace
    {
        //! The registry's typed reads and writes, and the exact document kind an edit must have.
        template<class T>
        struct ScalarKind;
        // The general template is declared but not defined, so using BuildScalar with a type that
        // has no specialisation here fails to compile.
        template<>
        struct ScalarKind<bool>
        {
            static bool Accepts(const Dom::Value& value) { return value.IsBool(); }
            static bool From(const Dom::Value& value) { return value.GetBool(); }
        };
        // The kind must match exactly and nothing is converted: an unsigned or floating-point
        // value sent for a signed key is not written, even when its number would fit.
        template<>
        struct ScalarKind<s64>
        {
            static bool Accepts(const Dom::Value& value) { return value.GetType() == Dom::Type::Int64; }
            static s64 From(const Dom::Value& value) { return value.GetInt64(); }
        };
        template<>
        struct ScalarKind<u64>
        {
            static bool Accepts(const Dom::Value& value) { return value.GetType() == Dom::Type::Uint64; }
            static u64 From(const Dom::Value& value) { return value.GetUint64(); }
        };
        template<>
        struct ScalarKind<double>
        {
            static bool Accepts(const Dom::Value& value) { return value.GetType() == Dom::Type::Double; }
            static double From(const Dom::Value& value) { return value.GetDouble(); }
        };
        // From answers a view into the document value, so the value must outlive its use;
        // BuildScalar uses it within the one call to Set.
        template<>
        struct ScalarKind<VQStd::string>
        {
            static bool Accepts(const Dom::Value& value) { return value.IsString(); }
            static VQStd::string_view From(const Dom::Value& value) { return value.GetString(); }
        };

        template<class T>
        Dom::Value ToDom(const T& value)
        {
            if constexpr (std::is_same_v<T, VQStd::string> || std::is_same_v<T, VQStd::string_view>)
            {
                // The strings passed in are locals of BuildScalar and of its edit function, so the
                // document value must not go on referring to them.
                return Dom::Value(VQStd::string_view(value), true);
            }
            else
            {
                return Dom::Value(value);
            }
        }
    } // namespace

    SettingsRegistryAdapter::SettingsRegistryAdapter()
        : SettingsRegistryAdapter(Interface<SettingsRegistryOriginTracker>::Get())
    {
    }

    // The tracker is not owned, and the edit functions keep a pointer to its registry, so it has
    // to outlive the adapter.
    SettingsRegistryAdapter::SettingsRegistryAdapter(SettingsRegistryOriginTracker* tracker)
        : m_tracker(tracker)
    {
        if (m_tracker)
        {
            m_registryChangeHandler = m_tracker->GetSettingsRegistry().RegisterNotifier(
                [this](const SettingsRegistryInterface::NotifyEventArgs& args)
                {
                    // No edit is running, so the change came from elsewhere and the rows may no
                    // longer match the registry.
                    if (!m_write)
                    {
                        NotifyResetDocument(DocumentResetType::SoftReset);
                        return;
                    }
                    // The adapter's own write is answered by its edit; a change other code makes while
                    // it writes (a notifier answering the write) is shown once the write is done.
                    if (!m_write->m_ownNotificationSeen && args.m_jsonKeyPath == m_write->m_key)
                    {
                        // Only the first notification for the key counts as the edit's own. If the
                        // edit sets a key to 150 and a notifier sets it back to 100, two arrive
                        // for that key, and the second marks the write as changed meanwhile.
                        m_write->m_ownNotificationSeen = true;
                        return;
                    }
                    m_write->m_changedMeanwhile = true;
                });
        }
    }

    // The flag lives on the stack of the HandleMessage call that is running; outside an edit the
    // pointer is null.
    SettingsRegistryAdapter::~SettingsRegistryAdapter()
    {
        if (m_destroyedWhileEditing)
        {
            *m_destroyedWhileEditing = true;
        }
    }

    Dom::Value SettingsRegistryAdapter::GenerateContents()
    {
        if (m_tracker)
        {
            m_adapterBuilder.BeginAdapter();
            SettingsRegistryInterface& registry = m_tracker->GetSettingsRegistry();
            BuildField("", "", registry.GetType(""));
            m_adapterBuilder.EndAdapter();
        }
        return m_adapterBuilder.FinishAndTakeResult();
    }

    // Adds one row: the label, then an editor or the child rows, then the origin. The row is
    // closed on every way out, the unknown type included, since a row left open would swallow the
    // ones that follow. An unknown type leaves a row with only its label and answers false.
    bool SettingsRegistryAdapter::BuildField(VQStd::string_view path, VQStd::string_view fieldName, SettingsRegistryInterface::SettingsType type)
    {
        using Type = SettingsRegistryInterface::Type;
        m_adapterBuilder.BeginRow();
        m_adapterBuilder.Label(fieldName);
        switch (type.m_type)
        {
        case Type::Boolean:
            BuildBool(path);
            break;
        case Type::Integer:
            if (type.m_signedness == SettingsRegistryInterface::Signedness::Signed)
            {
                BuildInt64(path);
            }
            else
            {
                BuildUInt64(path);
            }
            break;
        case Type::FloatingPoint:
            BuildFloat(path);
            break;
        case Type::String:
            BuildString(path);
            break;
        case Type::Array:
        case Type::Object:
            // The callback goes down by calling BuildField, which visits the next level itself,
            // and Skip keeps the visitor from going down as well. For "/A/b", the root visits "/A"
            // and the call for "/A" visits "/A/b"; without Skip the row for "/A/b" would be built
            // twice.
            SettingsRegistryVisitorUtils::VisitField(
                m_tracker->GetSettingsRegistry(),
                [this](const SettingsRegistryInterface::VisitArgs& visitArgs)
                {
                    BuildField(visitArgs.m_jsonKeyPath, visitArgs.m_fieldName, visitArgs.m_type);
                    return SettingsRegistryInterface::VisitResponse::Skip;
                },
                path);
            // Stands where a scalar row has its editor, so that the origin is the third column in
            // both kinds of row.
            m_adapterBuilder.Label("");
            // An array or object takes no edit: its function writes nothing and answers an empty
            // value.
            m_editTargets.SetValue(m_adapterBuilder.GetCurrentPath(),
                { VQStd::string(path.data(), path.size()), [](VQStd::string_view, const Dom::Value&) { return Dom::Value(); } });
            break;
        default:
            m_adapterBuilder.EndRow();
            return false;
        }
        IO::Path origin(VQStd::string_view(), '/');
        // A key without a known origin gets no third column.
        if (m_tracker->FindLastOrigin(origin, path))
        {
            m_adapterBuilder.Label(VQStd::string_view(origin.Native()));
        }
        m_adapterBuilder.EndRow();
        return true;
    }

    // False when the key cannot be read as T. Nothing has been added by then, and BuildField goes
    // on with the row, which then shows no editor.
    template<class T>
    bool SettingsRegistryAdapter::BuildScalar(VQStd::string_view path, std::string_view editorType)
    {
        SettingsRegistryInterface* registry = &m_tracker->GetSettingsRegistry();
        T value{};
        if (!registry->Get(value, path))
        {
            return false;
        }
        m_adapterBuilder.BeginPropertyEditor(editorType, ToDom(value));
        if constexpr (std::is_same_v<T, VQStd::string>)
        {
            m_adapterBuilder.Attribute(Nodes::PropertyEditor::ValueType.GetName(),
                Dom::Utils::TypeIdToDomValue(VqTypeInfo<VQStd::string>::Uuid()));
        }
        m_adapterBuilder.AddMessageHandler(this, Nodes::PropertyEditor::OnChanged.GetName(), Dom::Value());
        // Recorded between the begin and the end of the editor, so that the current path names the
        // editor: HandleMessage looks up the origin of a change message under this very path. The
        // function captures the registry and not the adapter, so it can run to its end even if the
        // adapter goes while Set runs.
        m_editTargets.SetValue(m_adapterBuilder.GetCurrentPath(),
            { VQStd::string(path.data(), path.size()),
                [registry](VQStd::string_view key, const Dom::Value& newValue) -> Dom::Value
                {
                    if (ScalarKind<T>::Accepts(newValue))
                    {
                        registry->Set(key, ScalarKind<T>::From(newValue));
                    }
                    // The editor shows what the registry holds: a value of another kind, a refused write or
                    // a notifier holding the key to a limit leaves it other than the edit.
                    T held{};
                    // Read back after the write. With 7 stored under a signed key, an edit of 2.5
                    // is not accepted and 7 is answered, which puts the editor back. A key that is
                    // gone by now gives an empty value.
                    return registry->Get(held, key) ? ToDom(held) : Dom::Value();
                } });
        m_adapterBuilder.EndPropertyEditor();
        return true;
    }

    bool SettingsRegistryAdapter::BuildBool(VQStd::string_view path)
    {
        return BuildScalar<bool>(path, Nodes::CheckBox::Name);
    }

    bool SettingsRegistryAdapter::BuildInt64(VQStd::string_view path)
    {
        return BuildScalar<s64>(path, Nodes::SpinBox<>::Name);
    }

    // Shares the spin box with the signed and floating-point kinds; the kind of the value is what
    // differs, and an edit must come back in that same kind.
    bool SettingsRegistryAdapter::BuildUInt64(VQStd::string_view path)
    {
        return BuildScalar<u64>(path, Nodes::SpinBox<>::Name);
    }

    bool SettingsRegistryAdapter::BuildFloat(VQStd::string_view path)
    {
        return BuildScalar<double>(path, Nodes::SpinBox<>::Name);
    }

    bool SettingsRegistryAdapter::BuildString(VQStd::string_view path)
    {
        return BuildScalar<VQStd::string>(path, Nodes::LineEdit::Name);
    }

    // The answer is empty whatever the message was; result only serves the matching.
    Dom::Value SettingsRegistryAdapter::HandleMessage(const AdapterMessage& message)
    {
        Dom::Value result;
        const Dom::Path origin = message.m_messageOrigin;
        const bool changed = message.MatchCallback(Nodes::PropertyEditor::OnChanged, result,
            [this, &origin](const Dom::Value& value, Nodes::ValueChangeType changeType)
            {
                // Values passed through during an edit are not written, so the registry is
                // notified once per finished edit.
                if (changeType != Nodes::ValueChangeType::FinishedEdit)
                {
                    return;
                }
                const SettingsRegistryDomData* target = m_editTargets.ValueAtPath(origin);
                if (!target || !target->m_applyEdit)
                {
                    return;
                }
                // A notifier answering the write may regenerate the document, which replaces the target, edit
                // again, or let go of the adapter: the edit works on its own copy and checks that the adapter stays.
                const SettingsRegistryDomData edit = *target;
                // The key is a view into the local copy above, which therefore has to be declared
                // first and outlive the record.
                Write write{ edit.m_settingsKey };
                // The previous record is kept and put back later, so nested edits stack. If a
                // notifier answering edit A makes edit B, notifications go to B's record until B
                // is written, and to A's again afterwards.
                Write* const outerWrite = std::exchange(m_write, &write);
                bool destroyed = false;
                bool* const outerDestroyed = std::exchange(m_destroyedWhileEditing, &destroyed);
                // The destructor sets only the innermost flag. Each level passes it outwards when
                // it asks, so that an outer edit whose inner edit lost the adapter stops as well.
                const auto gone = [&destroyed, outerDestroyed]
                {
                    if (destroyed && outerDestroyed)
                    {
                        *outerDestroyed = true;
                    }
                    return destroyed;
                };
                Dom::Value written = edit.m_applyEdit(edit.m_settingsKey, value);
                if (gone())
                {
                    return;
                }
                // Put back before the listeners are told: a registry change they make from here on
                // resets the document or goes to the outer edit, where this finished record would
                // only have swallowed it.
                m_write = outerWrite;
                // Only the editor's value is replaced, so an edit nobody else answered costs no
                // regeneration.
                NotifyContentsChanged(
                    Dom::Patch{ Dom::PatchOperation::ReplaceOperation(origin / Nodes::PropertyEditor::Value.GetName(), std::move(written)) });
                if (gone())
                {
                    return;
                }
                // Other keys, or this one again, changed during the write, and the single
                // replacement above does not show them.
                if (write.m_changedMeanwhile)
                {
                    NotifyResetDocument(DocumentResetType::SoftReset);
                    if (gone())
                    {
                        return;
                    }
                }
                // Put back last, so that losing the adapter in either notification above is still
                // noticed. The early returns leave it alone because the member no longer exists by
                // then.
                m_destroyedWhileEditing = outerDestroyed;
            });
        // A request for a tree update regenerates the document whatever refresh level it names.
        if (!changed)
        {
            message.MatchCallback(Nodes::PropertyEditor::RequestTreeUpdate, result,
                [this](Nodes::PropertyRefreshLevel) { NotifyResetDocument(DocumentResetType::SoftReset); });
        }
        return Dom::Value();
    }
} // namespace VQ::DocumentPropertyEditor
