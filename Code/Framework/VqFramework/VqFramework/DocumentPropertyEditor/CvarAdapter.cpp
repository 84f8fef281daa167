/*
 * Builds a property document with one row per visible console variable: a label with its name,
 * then an editor chosen by the variable's type and filled by parsing the console's text of its
 * value. A finished edit travels the other way: it is compared with the document, turned into
 * console arguments, performed as a command, and the value is then read back into the row.
 * Commands from elsewhere reach the same rows through the console's invoked event. Both paths
 * share a chain of edits in progress, which lets the event handler skip an edit's own command and
 * lets an edit notice that the adapter died under it.
 */
#include <VqFramework/DocumentPropertyEditor/CvarAdapter.h>

#include <VqFramework/DocumentPropertyEditor/AdapterBuilder.h>
#include <VqFramework/DocumentPropertyEditor/DocumentSchema.h>

#include <VqCore/Console/ConsoleFunctor.h>
#include <VqCore/Console/ConsoleTypeHelpers.h>
#include <VqCore/Console/IConsole.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/DOM/DomNumber.h>
#include <VqCore/DOM/DomUtils.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Math/Color.h>
#include <VqCore/Math/Quaternion.h>
#include <VqCore/Math/Vector2.h>
#include <VqCore/Math/Vector3.h>
#include <VqCore/Math/Vector4.h>

#include <cstdint>
#include <tuple>
#include <utility>

namespace VQ::DocumentPropertyEditor
{
    namespace
    {
        using ArgumentText = VQStd::fixed_string<256>;

        // A variable of any of these three types is handled as one text; CVarFixedString stands
        // for the whole group in CvarTypes, so the list needs no entry for the other two.
        template<class T>
        constexpr bool IsText = std::is_same_v<T, CVarFixedString> || std::is_same_v<T, VQStd::string> || std::is_same_v<T, char>;
        // These types are shown as opaque DOM values and compared component by component, unlike
        // the plain bools, numbers and texts.
        template<class T>
        constexpr bool IsComposite = std::is_same_v<T, Vector2> || std::is_same_v<T, Vector3> || std::is_same_v<T, Vector4> ||
            std::is_same_v<T, Quaternion> || std::is_same_v<T, Color>;

        // Bounds the GetElement loop in ApplyEditedValue. The final branch covers Vector4,
        // Quaternion and Color; the function is only called for composite types, so a scalar never
        // ends up there.
        template<class T>
        constexpr int ComponentCount()
        {
            if constexpr (std::is_same_v<T, Vector2>)
            {
                return 2;
            }
            else if constexpr (std::is_same_v<T, Vector3>)
            {
                return 3;
            }
            else
            {
                return 4;
            }
        }

        // Picks the editor at compile time. Each numeric type falls through to the one spin box,
        // so a new non-numeric type in CvarTypes needs its own branch here, or it would be shown
        // as a number.
        template<class T>
        std::string_view EditorName()
        {
            if constexpr (std::is_same_v<T, bool>)
            {
                return Nodes::CheckBox::Name;
            }
            else if constexpr (IsText<T>)
            {
                return Nodes::LineEdit::Name;
            }
            else if constexpr (std::is_same_v<T, Vector2>)
            {
                return Nodes::Vector2::Name;
            }
            else if constexpr (std::is_same_v<T, Vector3>)
            {
                return Nodes::Vector3::Name;
            }
            else if constexpr (std::is_same_v<T, Vector4>)
            {
                return Nodes::Vector4::Name;
            }
            else if constexpr (std::is_same_v<T, Quaternion>)
            {
                return Nodes::Quaternion::Name;
            }
            else if constexpr (std::is_same_v<T, Color>)
            {
                return Nodes::Color::Name;
            }
            else
            {
                return Nodes::SpinBox<>::Name;
            }
        }

        //! The value the variable holds, as the console converts it (a text as it is), or the type's zero.
        template<class T>
        auto ReadValue(const ConsoleFunctorBase& functor)
        {
            using Stored = std::conditional_t<IsText<T>, CVarFixedString, T>;
            // Every return has to yield this same type, since the function's return type is
            // deduced; for texts that is CVarFixedString, whichever text type T is.
            Stored value{};
            if constexpr (IsComposite<T>)
            {
                // Default construction of a math type need not set its components, so the fallback
                // is made explicitly. For Quaternion this means four zeros, not the identity
                // rotation.
                value = T::CreateZero();
            }
            CVarFixedString text;
            const GetValueResult read = functor.GetValueAsString(text);
            if ((IsText<T> || IsComposite<T>) && read != GetValueResult::Success)
            {
                return value;
            }
            if (text.empty())
            {
                // Without any text there is nothing to convert, so the zero, or the empty text,
                // set up above is the answer.
                return value;
            }
            if constexpr (IsText<T>)
            {
                // The text as the variable holds it. Split at blanks and joined again, "two  words" would show as
                // "two words", and an edit to that text would compare equal with the row and never be sent.
                return text;
            }
            ConsoleCommandContainer arguments;
            StringFunc::TokenizeVisitor(VQStd::string_view(text), [&arguments](VQStd::string_view token) { arguments.push_back(token); }, " ");
            // The conversion works on a copy: if it fails after filling some components, the
            // half-written result is thrown away and the caller still gets a whole zero value.
            Stored converted = value;
            if (ConsoleTypeHelpers::StringSetToValue(converted, arguments))
            {
                value = converted;
            }
            return value;
        }

        // Widens the value to what the DOM stores: float to double, signed integers to s64, the
        // rest to u64, so an int8_t of -5 becomes an s64 of -5. ApplyEditedValue narrows numbers
        // again with a range check. bool needs its own branch first, because it counts as unsigned
        // and would otherwise turn into a u64.
        template<class T, class Stored>
        Dom::Value ToDom(const Stored& value)
        {
            if constexpr (std::is_same_v<T, bool>)
            {
                return Dom::Value(value);
            }
            else if constexpr (IsText<T>)
            {
                return Dom::Value(VQStd::string_view(value.data(), value.size()), true);
            }
            else if constexpr (IsComposite<T>)
            {
                // Composites travel as a typed opaque value; ApplyEditedValue gets them back with
                // any_cast to exactly this T.
                return Dom::Utils::ValueFromType(&value, Dom::Utils::GetMarshalTypeTraits<T>(), Dom::Utils::GetTypeHandler<T>());
            }
            else if constexpr (std::is_floating_point_v<T>)
            {
                return Dom::Value(static_cast<double>(value));
            }
            else if constexpr (std::is_signed_v<T>)
            {
                return Dom::Value(static_cast<s64>(value));
            }
            else
            {
                return Dom::Value(static_cast<u64>(value));
            }
        }

        // An empty tag that only carries types, so that TryAll can deduce the pack from an
        // argument. long and long long are both listed because they are distinct types even where
        // they have the same size.
        template<class... T>
        struct TypeList
        {
        };
        using CvarTypes = TypeList<int8_t, uint8_t, int16_t, uint16_t, int, unsigned int, long long, unsigned long long, long, unsigned long,
            float, double, CVarFixedString, Vector2, Vector3, Vector4, Quaternion, Color, bool>;

        // Decides from the runtime type id whether T's code applies to a variable. It is asked
        // when a row is built and again around each edit, as the name may by then belong to a
        // variable of another type.
        template<class T>
        bool TypeMatches(const Uuid& typeId)
        {
            if constexpr (IsText<T>)
            {
                return typeId == VqTypeInfo<CVarFixedString>::Uuid() || typeId == VqTypeInfo<VQStd::string>::Uuid() ||
                    typeId == VqTypeInfo<char>::Uuid();
            }
            else
            {
                return typeId == VqTypeInfo<T>::Uuid();
            }
        }

        //! The console's own text of a value, one argument per blank-separated part: what the console prints
        //! is what it reads back, exactly.
        template<class T>
        void AppendValueArguments(const T& value, VQStd::fixed_vector<ArgumentText, 64>& texts)
        {
            // A text such as "1 2 3" ends up as three entries. They are added to whatever texts
            // already holds; the callers pass it in empty.
            CVarFixedString text;
            ConsoleTypeHelpers::ValueToString(value, text);
            StringFunc::TokenizeVisitor(VQStd::string_view(text), [&texts](VQStd::string_view part) { texts.push_back(ArgumentText(part)); }, " ");
        }
    } // namespace

    struct CvarAdapter::Impl
    {
        using CommandHandler = ConsoleCommandInvokedEvent::Handler;

        explicit Impl(CvarAdapter* adapter)
            : m_adapter(adapter)
            , m_commandHandler(
                  [this](VQStd::string_view command, const ConsoleCommandContainer& arguments, ConsoleFunctorFlags flags, ConsoleInvokedFrom from)
                  { OnCommandInvoked(command, arguments, flags, from); })
        {
            // Called from the body, not the initializer list, because it reads and writes
            // m_followed, which is declared after the handler and so is initialized later.
            FollowTheConsole();
        }

        //! Listens to the commands of the console registered now. Asked at each refresh of the document, since a
        //! console may be registered (or replaced) after the adapter was made and nothing announces it.
        void FollowTheConsole()
        {
            IConsole* const console = Interface<IConsole>::Get();
            // The pointer alone does not settle it: a new console could sit at the address of one
            // that is gone. The handler must also still be connected for the early return to hold.
            if (console == m_followed && m_commandHandler.IsConnected())
            {
                return;
            }
            // The handler leaves the former event before joining another. With no console
            // registered it stays disconnected, and a later call tries again.
            m_commandHandler.Disconnect();
            m_followed = console;
            if (console)
            {
                m_commandHandler.Connect(console->GetConsoleCommandInvokedEvent());
            }
        }

        bool BuildPropertyEditor(AdapterBuilder& builder, ConsoleFunctorBase* functor) { return TryAll(builder, functor, CvarTypes()); }

        template<class... T>
        bool TryAll(AdapterBuilder& builder, ConsoleFunctorBase* functor, TypeList<T...>)
        {
            // The fold stops at the first type that matches, so at most one editor is built. False
            // means that no listed type fits the variable.
            return (TryBuildPropertyEditor<T>(builder, functor) || ...);
        }

        template<class T>
        bool TryBuildPropertyEditor(AdapterBuilder& builder, ConsoleFunctorBase* functor)
        {
            // The check comes before the builder is touched, so a failed attempt leaves nothing
            // behind and the next type in the list starts from the same state.
            if (!TypeMatches<T>(functor->GetTypeId()))
            {
                return false;
            }
            builder.BeginPropertyEditor(EditorName<T>(), ToDom<T>(ReadValue<T>(*functor)));
            // A variable may have no description; the null pointer is replaced by an empty text
            // because a string_view must not be made from null.
            builder.Attribute(Nodes::PropertyEditor::Description, std::string_view(functor->GetDesc() ? functor->GetDesc() : ""));
            if constexpr (IsText<T>)
            {
                // The editor is told VQStd::string for every text variable, even when the variable
                // itself is a CVarFixedString.
                builder.Attribute(Nodes::PropertyEditor::ValueType.GetName(), Dom::Utils::TypeIdToDomValue(VqTypeInfo<VQStd::string>::Uuid()));
            }
            // The editor outlives the document's generation and may outlive the variable: it holds the name, not the functor.
            builder.OnEditorChanged([this, name = VQStd::string(functor->GetName())](
                                        const Dom::Path& path, const Dom::Value& value, Nodes::ValueChangeType type)
                { ApplyEditedValue<T>(name, path, value, type); });
            builder.EndPropertyEditor();
            return true;
        }

        // Carries one edit through to the variable: look the variable up by name, drop an edit
        // that changes nothing, convert the value to arguments, perform the command, then show
        // what the variable holds. T is the type the row was built for and is checked against the
        // variable before and after the command.
        template<class T>
        void ApplyEditedValue(const VQStd::string& name, const Dom::Path& path, const Dom::Value& value, Nodes::ValueChangeType type)
        {
            // Intermediate changes, such as those during a drag, are ignored, so the command and
            // the variable's callbacks run once per finished edit.
            if (type != Nodes::ValueChangeType::FinishedEdit)
            {
                return;
            }
            IConsole* const console = Interface<IConsole>::Get();
            const ConsoleFunctorBase* const functor = console ? console->FindCommand(name, ConsoleFunctorFlags::Null) : nullptr;
            if (!functor || !TypeMatches<T>(functor->GetTypeId()))
            {
                VQ_Warning("CvarAdapter", false, "%s is no longer a variable of the edited type; the edit is dropped", name.c_str());
                return;
            }
            // The document still holds the value from before the edit, which makes it the
            // reference for spotting an edit without effect. FindChild may return null, so each
            // use of current allows for that.
            const Dom::Value contents = m_adapter->GetContents();
            const Dom::Value* current = contents.FindChild(path);
            VQStd::fixed_vector<ArgumentText, 64> texts;
            if constexpr (IsComposite<T>)
            {
                const auto typed = [](const Dom::Value* dom)
                {
                    // A missing value, or one that holds another type, is read as zero instead of
                    // being dereferenced.
                    const T* held = dom && dom->IsOpaqueValue() ? std::any_cast<T>(&dom->GetOpaqueValue()) : nullptr;
                    return held ? *held : T::CreateZero();
                };
                const T before = typed(current);
                const T after = typed(&value);
                bool changed = false;
                for (int index = 0; index < ComponentCount<T>(); ++index)
                {
                    // The comparison is exact, with no tolerance, so even a tiny change of one
                    // component is sent.
                    changed = changed || before.GetElement(index) != after.GetElement(index);
                }
                if (!changed)
                {
                    return;
                }
                AppendValueArguments(after, texts);
            }
            else
            {
                if (current && Dom::Utils::DeepCompareIsEqual(*current, value))
                {
                    return;
                }
                if constexpr (std::is_same_v<T, bool>)
                {
                    texts.push_back(ArgumentText(value.IsBool() && value.GetBool() ? "true" : "false"));
                }
                else if constexpr (IsText<T>)
                {
                    const VQStd::string_view text = value.IsString() ? value.GetString() : VQStd::string_view();
                    // The text goes as a single argument with its blanks inside, not through
                    // AppendValueArguments, which would split it. A text of 300 characters is sent
                    // as its first 255, to fit ArgumentText.
                    texts.push_back(ArgumentText(text.data(), std::min<std::size_t>(text.size(), 255)));
                }
                else
                {
                    // A value the variable cannot hold is refused, not wrapped.
                    const NumberConversion::Checked<T> number = Dom::Utils::NumberAs<T>(value);
                    // Suppose a uint8_t variable is given 300: the check fails, the reason is
                    // reported, and no command is performed, so the variable keeps its value.
                    if (!number)
                    {
                        VQ_Warning("CvarAdapter", false, "%s cannot take the edited value: %s", name.c_str(), number.GetError().c_str());
                        return;
                    }
                    AppendValueArguments(number.GetValue(), texts);
                }
            }
            // The arguments are taken only once texts is complete, and texts lives until after the
            // command, so the characters they were made from stay in place while it runs.
            ConsoleCommandContainer arguments;
            for (const ArgumentText& text : texts)
            {
                arguments.push_back(VQStd::string_view(text.data(), text.size()));
            }
            // The variable's own callbacks run inside the command: they may hold it to a limit, set other
            // variables (whose rows are rebuilt as usual), or close the editor, which lets go of this adapter.
            Applying applying{ &name };
            // Puts this edit on top of the chain. An edit made by a callback finds it here as its
            // outer one, and ~Impl can reach both.
            applying.m_outer = std::exchange(m_applying, &applying);
            (void)console->PerformCommand(name, arguments, ConsoleSilentMode::NotSilent, ConsoleInvokedFrom::Default, ConsoleFunctorFlags::Null,
                ConsoleFunctorFlags::IsReadOnly);
            // The adapter and this Impl were destroyed during the command, so no member may be
            // touched from here on, not even to restore m_applying. The Applying objects are
            // locals of the calls still running, so the outer one can still be written.
            if (applying.m_destroyed)
            {
                if (applying.m_outer)
                {
                    applying.m_outer->m_destroyed = true;
                }
                return;
            }
            m_applying = applying.m_outer;
            // The document shows what the variable holds, refused or changed by its callback, not what was sent.
            const ConsoleFunctorBase* const after = console->FindCommand(name, ConsoleFunctorFlags::Null);
            // The variable is looked up afresh, because a callback may have removed it or
            // registered another under the same name during the command.
            if (after && TypeMatches<T>(after->GetTypeId()))
            {
                m_adapter->OnContentsChanged(path, ToDom<T>(ReadValue<T>(*after)));
            }
        }

        // Brings a row up to date after a command that did not come from the edit in progress, by
        // replacing its whole editor node. Commands that have no row end without a patch.
        void OnCommandInvoked(VQStd::string_view command, const ConsoleCommandContainer&, ConsoleFunctorFlags, ConsoleInvokedFrom)
        {
            if (command.empty())
            {
                return;
            }
            // Only the first command with the edited name is skipped. If a callback then sets the
            // same variable again, that command passes and rebuilds the row. Only the innermost
            // edit is compared, as each nested edit has its own entry.
            if (m_applying && !m_applying->m_ownCommandSeen && command == *m_applying->m_name)
            {
                // The edit's own command: the edit itself shows its outcome.
                m_applying->m_ownCommandSeen = true;
                return;
            }
            IConsole* console = Interface<IConsole>::Get();
            ConsoleFunctorBase* functor = console ? console->FindCommand(command, ConsoleFunctorFlags::IsInvisible) : nullptr;
            if (!functor)
            {
                return;
            }
            // The console takes a name in any letter case; the row carries the name the variable was registered
            // with. Matched by the typed name, the row would keep the old value, and an edit back to it would be
            // taken for no change and never sent.
            const VQStd::string_view name = functor->GetName() ? VQStd::string_view(functor->GetName()) : command;
            const Dom::Value contents = m_adapter->GetContents();
            for (std::size_t index = 0; index < contents.ArraySize(); ++index)
            {
                const Dom::Value& row = contents[index];
                // Child 0 of a row is its label, so this must stay in step with the order in which
                // GenerateContents builds the row.
                if (!IsRow(row) || row.ArraySize() == 0 || Nodes::Label::Value.ReadFromNode(row[0]) != name)
                {
                    continue;
                }
                // Child 1 is the editor: for the third row, index 2, the path is /2/1.
                const Dom::Path editorPath = Dom::Path() / static_cast<u64>(index) / u64(1);
                AdapterBuilder builder;
                // Only the editor node is built here, with no adapter or row around it, so the
                // builder has to be told where in the document that node belongs.
                builder.SetCurrentPath(editorPath);
                if (!BuildPropertyEditor(builder, functor))
                {
                    // A variable of an unlisted type keeps its "Unknown CVAR type" label; there is
                    // no value to refresh.
                    return;
                }
                m_adapter->NotifyContentsChanged(Dom::Patch{ Dom::PatchOperation::ReplaceOperation(editorPath, builder.FinishAndTakeResult()) });
                return;
            }
        }

        ~Impl()
        {
            // Walks from the innermost edit outwards and marks each one, so every ApplyEditedValue
            // call still on the stack learns that its adapter is gone.
            for (Applying* applying = m_applying; applying; applying = applying->m_outer)
            {
                applying->m_destroyed = true;
            }
        }

        //! An edit whose command is being performed; a callback of the variable may edit again, inside it.
        struct Applying
        {
            // Points to the name held by the running ApplyEditedValue call; an Applying never
            // outlives that call.
            const VQStd::string* m_name;
            bool m_ownCommandSeen = false;
            bool m_destroyed = false;
            Applying* m_outer = nullptr;
        };

        CvarAdapter* m_adapter;
        CommandHandler m_commandHandler;
        //! The console whose commands are followed; compared only, never used (it may be gone).
        const IConsole* m_followed = nullptr;
        // The innermost edit being performed, or null when there is none. It points to a local of
        // ApplyEditedValue, which must put the outer one back before it returns.
        Applying* m_applying = nullptr;
    };

    CvarAdapter::CvarAdapter()
        : m_impl(std::make_unique<Impl>(this))
    {
    }

    // Defined here, where Impl is a complete type, as the unique_ptr needs that to delete it.
    CvarAdapter::~CvarAdapter() = default;

    // Replaces just the value at the path, leaving the editor node and its handlers in place,
    // whereas OnCommandInvoked replaces the entire node.
    void CvarAdapter::OnContentsChanged(const Dom::Path& path, const Dom::Value& value)
    {
        NotifyContentsChanged(Dom::Patch{ Dom::PatchOperation::ReplaceOperation(path, value) });
    }

    // Builds the document from scratch. With no console registered the result is an adapter
    // without rows.
    Dom::Value CvarAdapter::GenerateContents()
    {
        m_impl->FollowTheConsole();
        AdapterBuilder builder;
        builder.BeginAdapter();
        if (IConsole* console = Interface<IConsole>::Get())
        {
            console->VisitRegisteredFunctors(
                [this, &builder](ConsoleFunctorBase* functor)
                {
                    // Invisible variables hold secrets (the certificates' passwords); the console itself never
                    // lists or echoes them, and their rows would show the values in the clear.
                    if (functor->GetTypeId().IsNull() || HasAnyFlag(functor->GetFlags(), ConsoleFunctorFlags::IsInvisible))
                    {
                        return;
                    }
                    builder.BeginRow();
                    builder.Label(functor->GetName());
                    if (!m_impl->BuildPropertyEditor(builder, functor))
                    {
                        // The row still gets a second child, so the variable stays listed by name
                        // even though it cannot be edited.
                        builder.Label("Unknown CVAR type");
                    }
                    builder.EndRow();
                });
        }
        builder.EndAdapter();
        return builder.FinishAndTakeResult();
    }
} // namespace VQ::DocumentPropertyEditor
