/*
 * Checks how a reflected property editor carries out writes and container changes when code it
 * calls midway runs the event loop, rebuilds its rows or destroys it. The fixture reflects small
 * local types, builds editors over objects the tests own, and gives them one recorder as owner, so
 * a test can compare the order of its before, after and seal entries. Handlers bound through
 * reflection take no test context, so tests steer them through file-wide hooks that the fixture's
 * constructor resets. An edit that opens a dialog blocks its caller, so the answer is armed on a
 * timer first. Refreshes that an edit queues or holds back run when events are pumped, which is
 * why many tests check right after the edit and again after processEvents.
 */
#include <VqToolsFramework/UI/PropertyEditor/InstanceDataHierarchy.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyEditorAPI.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyRowWidget.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyStringLineEditCtrl.h>
#include <VqToolsFramework/UI/PropertyEditor/ReflectedPropertyEditor.h>
#include <VqToolsFramework/UI/PropertyEditor/ReflectedPropertyEditorState.h>

#include <Common/PoisonFreedMemory.h>
#include <Common/RecordingTrace.h>
#include <Common/ReflectionApplicationStub.h>
#include <Editor/EditorTestHost.h>

#include <VqQtComponents/Components/Widgets/ElidingLabel.h>
#include <VqQtComponents/Components/Widgets/StyledLineEdit.h>

#include <VqCore/Outcome/Outcome.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/UserSettings/UserSettingsProvider.h>

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace ReflectedPropertyEditorEditsTests
{
    using namespace VqToolsFramework;

    // Ids under which the fixture attaches handlers to fields. A handler attached under an id the
    // editor does not look up would not run, and the tests that count calls would fail.
    constexpr VQ::u32 ChangeNotifyId = 0xf793bc19;
    constexpr VQ::u32 ChangeValidateId = 0xc65d7180;
    constexpr VQ::u32 RemoveNotifyId = 0x16EC95F5;
    constexpr VQ::u32 AddNotifyId = 0x16F00B95;
    // Not an attribute id but a handler's answer: Holder::Loud returns it, and the write test then
    // expects RefreshValues to be queued.
    constexpr VQ::u32 RefreshValuesCrc = 0x28e720d4;
    constexpr VQ::u32 EditingCompleteNotifyId = 0x139e5fa9;

    // Answer given by RefuseWhenAsked. It is read at each check, so a test can build its editor
    // first and switch the refusal on just before the edit.
    bool s_refuse = false;
    //! What the check does before it answers, for each object (a check that asks the user).
    std::function<void()> s_duringValidation;
    // Check bound to the Checked field. It ignores its arguments, so any typed value gets the same
    // answer. The hook runs before s_refuse is read, so a hook that changed the flag would decide
    // the very check it runs in.
    VQ::Outcome<void, VQStd::string> RefuseWhenAsked(void*, const VQ::Uuid&)
    {
        // Calling an empty std::function throws, and most tests leave the hook empty.
        if (s_duringValidation)
        {
            s_duringValidation();
        }
        if (s_refuse)
        {
            return VQ::Outcome<void, VQStd::string>::Failure("no");
        }
        return VQ::Outcome<void, VQStd::string>::Success();
    }

    // The object most tests edit, with one field per kind of reaction: no handler, a change
    // notification, a check, and a list with add and remove handlers. m_removed and m_added are
    // not reflected, so they get no rows; they only log what the handlers were told.
    struct Holder
    {
        VQ_TYPE_INFO(Holder, "{8C2A5E73-4D6F-4081-9CA3-2E3F4A5B6C01}")
        VQStd::string m_quiet;
        VQStd::string m_loud;
        VQStd::string m_checked;
        // Three different values, so the contents alone show which element was removed or moved.
        VQStd::vector<int> m_list{ 1, 2, 3 };
        // Indices passed to OnRemoved in the order of the calls; clearing three elements leaves 2,
        // 1, 0.
        VQStd::vector<int> m_removed;
        int m_added = 0;
        // The returned value tells the editor how much to refresh after the write: here the shown
        // values, not the rows.
        VQ::u32 Loud() { return RefreshValuesCrc; }
        void OnRemoved(std::size_t index);
        void OnAdded();
    };

    // Run inside the add, remove, change and editing-complete handlers, so a test can pump events
    // or close the editor from there. It stays set until emptied, so a test whose hook refers to
    // locals has to empty it before they go out of scope.
    std::function<void()> s_duringNotify;

    // Defined outside the class because the hook it runs is declared after the class. The index is
    // logged first, so the record is complete whatever the hook does to the editor.
    void Holder::OnRemoved(std::size_t index)
    {
        m_removed.push_back(static_cast<int>(index));
        if (s_duringNotify)
        {
            s_duringNotify();
        }
    }

    // The hook may destroy the editor that made this call; the counter belongs to the object,
    // which the test owns, so it stays readable afterwards.
    void Holder::OnAdded()
    {
        ++m_added;
        if (s_duringNotify)
        {
            s_duringNotify();
        }
    }

    //! A field with a change notification and one with an editing-complete notification, both running s_duringNotify.
    struct Busy
    {
        VQ_TYPE_INFO(Busy, "{5E0B7A21-93C4-4F6D-8A15-C2D3E4F5A6B7}")
        VQStd::string m_changed;
        VQStd::string m_finished;
        // Returns nothing, unlike Holder::Loud, so it names no refresh level itself. A level seen
        // while it runs comes from the hook.
        void Notified()
        {
            if (s_duringNotify)
            {
                s_duringNotify();
            }
        }
    };

    // Answers the editor's question of which handler edits a type. Strings get the line edit
    // handler and other types get null, which is enough here because the tests type only into
    // string rows and reach the integers through container operations.
    class Registry : public PropertyTypeRegistrationMessageBus::Handler
    {
    public:
        // Connected for the object's whole life. The fixture declares it before m_editors, so it
        // is still connected while those editors are destroyed.
        Registry() { BusConnect(); }
        ~Registry() override { BusDisconnect(); }
        // Registrations are ignored: the one handler is a member of this class and is handed out
        // as a plain pointer, so ownership stays here.
        void RegisterPropertyType(PropertyHandlerBase*) override {}
        void UnregisterPropertyType(PropertyHandlerBase*) override {}
        PropertyHandlerBase* ResolvePropertyHandler(VQ::u32, const VQ::Uuid& type) override
        {
            // The choice depends on the type id alone; the first argument is not looked at.
            return type == VQ::VqTypeInfo<VQStd::string>::Uuid() ? &m_strings : nullptr;
        }
        StringPropertyLineEditHandler m_strings;
    };

    // Plays the editor's owner and logs its calls as text, in order: an add to the list gives
    // "before List", "after List", "seal". The names are taken at the time of the call, because
    // the node may be gone when the test reads the log.
    class RecordingNotify : public IPropertyEditorNotify
    {
    public:
        void BeforePropertyModified(InstanceDataNode* node) override
        {
            // Logged before the hook runs, because the hook may destroy the editor and this node
            // with it.
            m_calls.push_back("before " + Name(node));
            if (m_duringBefore)
            {
                // std::exchange empties the member before the call, so the hook runs once, and a
                // nested change it causes finds no hook to run. The function being called is the
                // returned temporary, which lives until the call ends.
                std::exchange(m_duringBefore, nullptr)();
            }
        }
        void AfterPropertyModified(InstanceDataNode* node) override
        {
            // As in the Before, the node is read first and the hook that may close the editor
            // comes last.
            m_calls.push_back("after " + Name(node));
            if (m_duringAfter)
            {
                std::exchange(m_duringAfter, nullptr)();
            }
        }
        // Not logged, so the expected call lists need not account for it.
        void SetPropertyEditingActive(InstanceDataNode*) override {}
        // The end of an edit gets its own word in the log. A test that accepts only entries
        // starting with "before " therefore fails if this is called on behalf of a closed editor.
        void SetPropertyEditingComplete(InstanceDataNode* node) override { m_calls.push_back("complete " + Name(node)); }
        void SealUndoStack() override { m_calls.push_back("seal"); }
        // Copies the display name into a std::string, so the entry outlives the node. A null node
        // is logged as the text "null".
        static std::string Name(InstanceDataNode* node) { return node ? GetNodeDisplayName(*node).c_str() : "null"; }
        std::vector<std::string> m_calls;
        //! What the owner does, once, while it hears of a change about to happen (a check that asks the user).
        std::function<void()> m_duringBefore;
        //! The same once it hears that the change was made.
        std::function<void()> m_duringAfter;
    };

    //! Answers the next dialog that shows up, from the event loop.
    void AnswerNextDialog(std::function<bool(QWidget*)> answer)
    {
        // Polls at 20 ms intervals. It has to be armed before the call that opens the dialog,
        // since that call returns only when the dialog is over; the timer then fires inside the
        // dialog's own event loop. An answer returns false for a dialog it does not want, and the
        // polling goes on.
        QTimer::singleShot(20, [answer]()
            {
                for (QWidget* widget : QApplication::topLevelWidgets())
                {
                    // The order of the conditions matters: the answer runs only for a visible
                    // dialog, and it may close that dialog or delete the editor behind it. Once it
                    // returns true, neither the widget nor the rest of the list is touched.
                    if (widget->isVisible() && qobject_cast<QDialog*>(widget) && answer(widget))
                    {
                        return;
                    }
                }
                // Nothing was answered, so the timer is armed again. Whatever the answer refers to
                // has to live until some dialog is accepted by it, so this is used for edits that
                // are sure to ask.
                AnswerNextDialog(answer);
            });
    }

    // Built anew for each test: the constructor reflects Holder and Busy, and the destructor
    // destroys the shared editors before it shuts the settings provider down. Tests that need
    // further types reflect them on the same serialize context before they create an editor.
    class ReflectedPropertyEditorEditsTest : public VqTest::EditorTest
    {
    protected:
        ReflectedPropertyEditorEditsTest()
        {
            // The settings provider is up before the first editor is made and goes down after the
            // ones in m_editors are destroyed, so they find it for their whole life.
            m_provider.Activate(SavedExpansion::ProviderId);
            VQ::SerializeContext& serialize = m_app.Serialize();
            // These are the serialized field names. Row looks rows up by the labels given to the
            // edit context below, so the field "list" is found as "List".
            serialize.Class<Holder>()
                ->Field("quiet", &Holder::m_quiet)
                ->Field("loud", &Holder::m_loud)
                ->Field("checked", &Holder::m_checked)
                ->Field("list", &Holder::m_list);
            // An attribute belongs to the element declared just before it, so the order of this
            // chain decides which field a handler is bound to. ShowChildrenOnly asks for the
            // fields without a row for the object itself.
            serialize.CreateEditContext()
                ->Class<Holder>("Holder", "")
                ->ClassElement(VQ::Crc32(InstanceDataHierarchy::ClassEditDataId), "")
                ->Attribute(VQ::AttributeId(Visibility::AttributeId), Visibility::ShowChildrenOnly)
                ->DataElement(0, &Holder::m_quiet, "Quiet", "")
                ->DataElement(0, &Holder::m_loud, "Loud", "")
                ->Attribute(VQ::AttributeId(ChangeNotifyId), &Holder::Loud)
                ->DataElement(0, &Holder::m_checked, "Checked", "")
                ->Attribute(VQ::AttributeId(ChangeValidateId), &RefuseWhenAsked)
                ->DataElement(0, &Holder::m_list, "List", "")
                ->Attribute(VQ::AttributeId(RemoveNotifyId), &Holder::OnRemoved)
                ->Attribute(VQ::AttributeId(AddNotifyId), &Holder::OnAdded);
            serialize.Class<Busy>()->Field("changed", &Busy::m_changed)->Field("finished", &Busy::m_finished);
            // Uses the edit context that was created for Holder above, so that call has to come
            // first.
            serialize.GetEditContext()
                ->Class<Busy>("Busy", "")
                ->ClassElement(VQ::Crc32(InstanceDataHierarchy::ClassEditDataId), "")
                ->Attribute(VQ::AttributeId(Visibility::AttributeId), Visibility::ShowChildrenOnly)
                ->DataElement(0, &Busy::m_changed, "Changed", "")
                ->Attribute(VQ::AttributeId(ChangeNotifyId), &Busy::Notified)
                ->DataElement(0, &Busy::m_finished, "Finished", "")
                ->Attribute(VQ::AttributeId(EditingCompleteNotifyId), &Busy::Notified);
            // The hooks outlive a single fixture. A test that stopped early at an ASSERT may have
            // left one that refers to its own locals, so they are emptied before the next test
            // runs.
            s_refuse = false;
            s_duringNotify = {};
            s_duringValidation = {};
        }

        ~ReflectedPropertyEditorEditsTest() override
        {
            // Left to member destruction, the editors would go only after Deactivate below;
            // clearing them here puts their end first.
            m_editors.clear();
            m_provider.Deactivate();
        }

        //! A class whose one field, Table, is a map shown with its keys as labels: adding to it asks for a key.
        template<class Keyed>
        void ReflectLabelledTable()
        {
            // Keyed needs a member named m_table. It may also be a vector: with the same attribute
            // an add then asks for the new element instead of a key.
            m_app.Serialize().Class<Keyed>()->Field("table", &Keyed::m_table);
            m_app.Serialize().GetEditContext()->template Class<Keyed>("Keyed", "")
                ->DataElement(0, &Keyed::m_table, "Table", "")
                ->ElementAttribute(VQ::AttributeId(InstanceDataHierarchy::KeyValuePairLabelsId), true);
        }

        // Builds an editor over the given objects and keeps it in m_editors, where it lives until
        // the vector is cleared. The reference stays valid when more editors are added, because
        // the vector holds pointers. InvalidateAll builds the rows at once, so Row finds them as
        // soon as this returns.
        ReflectedPropertyEditor& Editor(std::vector<Holder*> objects)
        {
            m_editors.push_back(std::make_unique<ReflectedPropertyEditor>(nullptr));
            ReflectedPropertyEditor& editor = *m_editors.back();
            editor.Setup(&m_app.Serialize(), &m_notify, false);
            for (Holder* object : objects)
            {
                // The first object is what the others are compared with: for { &first, &second }
                // the last argument is null for first and &first for second.
                editor.AddInstance(object, VQ::VqTypeInfo<Holder>::Uuid(), object == objects.front() ? nullptr : objects.front());
            }
            editor.InvalidateAll();
            return editor;
        }

        // Returns the first row in display order with this label, or null if there is none. A
        // rebuild destroys the rows, so a pointer from here has to be looked up again after one.
        static PropertyRowWidget* Row(const ReflectedPropertyEditor& editor, const char* name)
        {
            for (PropertyRowWidget* row : editor.GetWidgetsInDisplayOrder())
            {
                if (row->label() == name)
                {
                    return row;
                }
            }
            return nullptr;
        }

        // Does what typing into a row does: it changes the text, then asks the editor to write it.
        // The cast is unchecked, so the row must have the string control as its widget. Broadcast
        // calls straight through, so the write is over when this returns.
        static void Type(PropertyRowWidget* row, const char* text)
        {
            auto* control = static_cast<PropertyStringLineEditCtrl*>(row->GetChildWidget());
            control->GetLineEdit()->setText(text);
            PropertyEditorGUIMessagesBus::Broadcast(&PropertyEditorGUIMessages::RequestWrite, control);
        }

        using Elements = std::vector<InstanceDataNode*>;
        //! When the objects' own add or remove notifications run, against the owner's After.
        enum class ObjectsHear
        {
            // The write and the move: no add or remove handler of the Holder runs.
            Nothing,
            // The add: the handler runs between Before and After, so an editor closed in it has
            // logged only its "before".
            BeforeTheAfter,
            // The remove and the clear: the owner has heard Before, After and the seal by the time
            // the handler runs.
            AfterTheSeal,
        };
        //! One of the editor's writes and container changes of a Holder whose list holds 1, 2 and 3, with what it
        //! leaves in the object.
        struct Change
        {
            const char* m_what;
            // Carries out the change. The elements are the nodes of the list's three entries,
            // collected by the test beforehand; they are valid only as long as the editor is not
            // rebuilt.
            std::function<void(ReflectedPropertyEditor&, const Elements&)> m_change;
            const char* m_node; //!< the one Before and After name
            // Text expected in m_loud afterwards; only the write changes it, so it is empty for
            // the container changes.
            std::string m_loud;
            std::vector<int> m_list;
            ObjectsHear m_objectsHear = ObjectsHear::Nothing;
        };
        // The table shared by the tests that disturb a change midway, so the same five operations
        // meet each disturbance. It is returned by value, and a range-for over the call keeps the
        // vector alive for the whole loop.
        static std::vector<Change> Changes()
        {
            return {
                { "write", [](ReflectedPropertyEditor& editor, const Elements&) { Type(Row(editor, "Loud"), "noise"); }, "Loud", "noise", { 1, 2, 3 } },
                { "add",
                    [](ReflectedPropertyEditor& editor, const Elements&)
                    {
                        // An add names the container's own row and node, not an element's. The new
                        // integer is 0, so 1, 2, 3 becomes 1, 2, 3, 0.
                        PropertyRowWidget* list = Row(editor, "List");
                        editor.OnPropertyRowRequestContainerAddItem(list, list->GetNode());
                    },
                    "List", "", { 1, 2, 3, 0 }, ObjectsHear::BeforeTheAfter },
                { "remove",
                    [](ReflectedPropertyEditor& editor, const Elements& elements)
                    { editor.OnPropertyRowRequestContainerRemoveItem(editor.GetWidgetFromNode(elements[1]), elements[1]); },
                    "List", "", { 1, 3 }, ObjectsHear::AfterTheSeal },
                { "clear",
                    [](ReflectedPropertyEditor& editor, const Elements&)
                    {
                        // Armed ahead of the request below, which does not return until its
                        // question is answered.
                        AnswerNextDialog([](QWidget* widget)
                            {
                                auto* box = qobject_cast<QMessageBox*>(widget);
                                if (box)
                                {
                                    box->button(QMessageBox::Yes)->click();
                                }
                                return box != nullptr;
                            });
                        PropertyRowWidget* list = Row(editor, "List");
                        editor.OnPropertyRowRequestClear(list, list->GetNode());
                    },
                    "List", "", {}, ObjectsHear::AfterTheSeal },
                { "move", [](ReflectedPropertyEditor& editor, const Elements& elements) { editor.MoveNodeToIndex(elements[0], 2); }, "List", "",
                    { 2, 3, 1 } },
            };
        }

        // Declared before the other members, so it is in place while they are built and still
        // there while they are destroyed.
        VqTest::RecordingTrace m_trace;
        VqTest::ReflectionApplicationStub m_app;
        VQ::UserSettingsProvider m_provider;
        Registry m_registry;
        // Shared by the editors a test makes, so the entries of several edits add up unless the
        // test clears m_calls in between.
        RecordingNotify m_notify;
        // Clearing this vector is how a test closes an editor, also from inside one of the
        // editor's own calls. It is declared last, so member destruction would end the editors
        // before the recorder and the registry they use.
        std::vector<std::unique_ptr<ReflectedPropertyEditor>> m_editors;
    };

    // Three editors show how far a refresh spreads. sameObjects shares first with the edited one
    // and already has a deeper refresh queued, which must not be lowered; otherObjects shares
    // nothing and must stay at RefreshNone.
    TEST_F(ReflectedPropertyEditorEditsTest, AWriteReachesEveryObjectAndRefreshesOnlyWhatItsNotificationAsks)
    {
        Holder first;
        Holder second;
        Holder other;
        ReflectedPropertyEditor& editor = Editor({ &first, &second });
        ReflectedPropertyEditor& sameObjects = Editor({ &first });
        ReflectedPropertyEditor& otherObjects = Editor({ &other });
        ASSERT_NE(Row(editor, "Quiet")->GetChildWidget(), nullptr);

        // Quiet has no handler. Both objects take the value, yet the owner hears one before and
        // after pair for the whole write, not one per object.
        Type(Row(editor, "Quiet"), "calm");
        EXPECT_EQ(first.m_quiet, "calm");
        EXPECT_EQ(second.m_quiet, "calm");
        EXPECT_EQ(m_notify.m_calls, (std::vector<std::string>{ "before Quiet", "after Quiet" }));
        EXPECT_EQ(editor.GetQueuedRefreshLevel(), RefreshNone) << "a write nobody asked to refresh for queues nothing";

        // Queued before the edit, so the check below can tell keeping the deeper level from
        // overwriting it with RefreshValues.
        sameObjects.QueueInvalidation(RefreshEntireTree);
        Type(Row(editor, "Loud"), "noise");
        EXPECT_EQ(editor.GetQueuedRefreshLevel(), RefreshValues);
        EXPECT_EQ(sameObjects.GetQueuedRefreshLevel(), RefreshEntireTree) << "a deeper queued refresh is kept";
        EXPECT_EQ(otherObjects.GetQueuedRefreshLevel(), RefreshNone);
        // Lets the queued refreshes run while the edited objects still exist.
        QApplication::processEvents();
    }

    // A rebuild queued inside a handler has to be held until the handler returns, because the
    // editor goes on with the same row and node afterwards.
    TEST_F(ReflectedPropertyEditorEditsTest, ANotificationThatLetsQueuedWorkRunComesBackToItsRowAndNodes)
    {
        struct Case
        {
            const char* m_row;
            std::function<void(PropertyRowWidget*)> m_edit;
        };
        // Two ways into the same handler: a write for Changed and the end of an edit for Finished.
        // Both have to hold the queue.
        const Case cases[] = {
            { "Changed", [](PropertyRowWidget* row) { Type(row, "typed"); } },
            { "Finished",
                [](PropertyRowWidget* row)
                { PropertyEditorGUIMessagesBus::Broadcast(&PropertyEditorGUIMessages::OnEditingFinished, row->GetChildWidget()); } },
        };
        for (const Case& c : cases)
        {
            Busy object;
            // A local declared after the object, so each pass destroys the editor first and the
            // object it shows second.
            ReflectedPropertyEditor editor(nullptr);
            editor.Setup(&m_app.Serialize(), &m_notify, false);
            editor.AddInstance(&object, VQ::VqTypeInfo<Busy>::Uuid());
            editor.InvalidateAll();
            PropertyRowWidget* row = Row(editor, c.m_row);
            ASSERT_NE(row, nullptr) << c.m_row;
            ASSERT_NE(row->GetChildWidget(), nullptr) << c.m_row;
            InstanceDataNode* node = row->GetNode();
            int calls = 0;
            // Starts false, so the test also fails if the hook never ran.
            bool sameRow = false;
            PropertyModificationRefreshLevel held = RefreshNone;
            // Refers to locals of this pass, which is why it is emptied right after the edit.
            s_duringNotify = [&]()
            {
                ++calls;
                // What a handler that opens a dialog meets: a rebuild is queued, and the dialog's loop runs the queue.
                editor.QueueInvalidation(RefreshEntireTree);
                QApplication::processEvents();
                // If the rows had been rebuilt, the old node would no longer lead to this row. The
                // lookup comes first, so the row is read only when the editor still knows it.
                sameRow = editor.GetWidgetFromNode(node) == row && row->GetNode() == node;
                // Read after the pump: RefreshEntireTree means that the rebuild is still waiting.
                // Had it run, the level would be back at RefreshNone, as it is at the end of the
                // pass.
                held = editor.GetQueuedRefreshLevel();
            };
            c.m_edit(row);
            s_duringNotify = {};
            EXPECT_EQ(calls, 1) << c.m_row;
            EXPECT_TRUE(sameRow) << c.m_row << ": the rows were rebuilt under the running notification";
            EXPECT_EQ(held, RefreshEntireTree) << c.m_row;

            // The rebuild that was held back runs once the notification is over.
            QApplication::processEvents();
            EXPECT_EQ(editor.GetQueuedRefreshLevel(), RefreshNone) << c.m_row;
            EXPECT_NE(Row(editor, c.m_row), nullptr) << c.m_row;
        }
    }

    TEST_F(ReflectedPropertyEditorEditsTest, ACheckThatLetsQueuedWorkRunComesBackToItsRowAndNodes)
    {
        // Held for the whole test, so that a read of a row or node after its release does not go
        // unnoticed by finding the old contents still there.
        const VqTest::ScopedFreedMemoryPoison poison;
        Holder first;
        Holder second;
        ReflectedPropertyEditor& editor = Editor({ &first, &second });
        PropertyRowWidget* row = Row(editor, "Checked");
        ASSERT_NE(row, nullptr);
        InstanceDataNode* node = row->GetNode();
        int checks = 0;
        // Starts true and is combined with each check, so one bad check out of two is enough to
        // fail; the count of checks shows that the hook ran at all.
        bool sameRow = true;
        // Two objects are edited, so this runs twice within one write, and the second check still
        // needs the row and node that the first one's pump could have destroyed.
        s_duringValidation = [&]()
        {
            ++checks;
            // A check that asks the user: a rebuild is queued, and the question's loop runs the queue.
            editor.QueueInvalidation(RefreshEntireTree);
            QApplication::processEvents();
            sameRow = sameRow && editor.GetWidgetFromNode(node) == row && row->GetNode() == node;
        };
        Type(row, "checked");
        s_duringValidation = {};
        EXPECT_EQ(checks, 2) << "one check for each object";
        EXPECT_TRUE(sameRow) << "the rows were rebuilt under the running check";
        EXPECT_EQ(first.m_checked, "checked");
        EXPECT_EQ(second.m_checked, "checked");

        // The rebuild that was held back runs once the write is over.
        QApplication::processEvents();
        EXPECT_EQ(editor.GetQueuedRefreshLevel(), RefreshNone);
        EXPECT_NE(Row(editor, "Checked"), nullptr);
    }

    // A field's own notification may close the editor (it opens another object in the panel): what asked for it,
    // a write, a widget's notify request or the end of an edit, stops there, with nothing of the editor used again.
    TEST_F(ReflectedPropertyEditorEditsTest, AnEditorClosedByAFieldsOwnNotificationIsNotUsedAgain)
    {
        const VqTest::ScopedFreedMemoryPoison poison;
        struct Case
        {
            const char* m_row;
            std::function<void(QWidget*)> m_ask;
        };
        // Three ways to reach a field's handler: a write, a widget's notify request and the end of
        // an edit. Each has its own path back through the editor, which must not be used once the
        // handler has closed it.
        const Case cases[] = {
            { "Changed", [](QWidget* widget) { PropertyEditorGUIMessagesBus::Broadcast(&PropertyEditorGUIMessages::RequestWrite, widget); } },
            { "Changed", [](QWidget* widget) { PropertyEditorGUIMessagesBus::Broadcast(&PropertyEditorGUIMessages::RequestPropertyNotify, widget); } },
            { "Finished", [](QWidget* widget) { PropertyEditorGUIMessagesBus::Broadcast(&PropertyEditorGUIMessages::OnEditingFinished, widget); } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_row);
            // With two objects there is still one left to tell when the first object's handler
            // closes the editor, so going on with the round would show as a second call.
            Busy first;
            Busy second;
            // Kept in m_editors so that the hook can destroy it by clearing the vector.
            m_editors.push_back(std::make_unique<ReflectedPropertyEditor>(nullptr));
            ReflectedPropertyEditor& editor = *m_editors.back();
            editor.Setup(&m_app.Serialize(), &m_notify, false);
            editor.AddInstance(&first, VQ::VqTypeInfo<Busy>::Uuid());
            editor.AddInstance(&second, VQ::VqTypeInfo<Busy>::Uuid(), &first);
            editor.InvalidateAll();
            PropertyRowWidget* row = Row(editor, c.m_row);
            ASSERT_NE(row, nullptr);
            ASSERT_NE(row->GetChildWidget(), nullptr);
            // A QPointer turns null when its QObject is destroyed, so the closing can be checked
            // without touching the editor.
            const QPointer<ReflectedPropertyEditor> alive(&editor);
            int calls = 0;
            s_duringNotify = [this, &calls]()
            {
                ++calls;
                // Destroys the editor whose own call is still on the stack.
                m_editors.clear();
            };
            m_notify.m_calls.clear();
            // From here on the editor reference and the row may refer to destroyed objects, so the
            // checks below use just the recorder, the counter and the QPointer.
            c.m_ask(row->GetChildWidget());
            s_duringNotify = {};
            EXPECT_TRUE(alive.isNull());
            EXPECT_EQ(calls, 1) << "the second object was told by an editor already closed";
            // Entries made before the handler closed the editor are allowed. rfind with position 0
            // tests for a prefix: it gives 0 for "before Changed" and npos for "after Changed".
            for (const std::string& call : m_notify.m_calls)
            {
                EXPECT_EQ(call.rfind("before ", 0), 0u) << "the owner heard " << call << " from an editor it had closed";
            }
            // Runs whatever is still posted, while the two objects exist and the editor does not.
            QApplication::processEvents();
        }
    }

    // The owner's Before may let queued work run (it asks whether the objects may be changed, in a dialog); a
    // rebuild queued meanwhile must wait until the operation is done with its nodes and rows.
    TEST_F(ReflectedPropertyEditorEditsTest, AnOwnerThatLetsQueuedWorkRunBeforeAChangeLeavesTheChangeItsNodes)
    {
        const VqTest::ScopedFreedMemoryPoison poison;
        for (const Change& c : Changes())
        {
            // A new object for each change, because each expected result starts from the list 1,
            // 2, 3.
            Holder object;
            ReflectedPropertyEditor& editor = Editor({ &object });
            // Collected before the change, as by a caller that holds on to nodes. If the rebuild
            // queued in the Before ran at once, these pointers would no longer be valid when the
            // change uses them.
            Elements elements;
            for (InstanceDataNode& element : Row(editor, "List")->GetNode()->GetChildren())
            {
                elements.push_back(&element);
            }
            // The changes index this vector, up to elements[1] for the remove, so a wrong count
            // has to stop the test here.
            ASSERT_EQ(elements.size(), 3u) << c.m_what;
            m_notify.m_calls.clear();
            // Queues a rebuild and gives it a chance to run while the change is still in the
            // middle of its work.
            m_notify.m_duringBefore = [&editor]
            {
                editor.QueueInvalidation(RefreshEntireTree);
                QApplication::processEvents();
            };
            c.m_change(editor, elements);
            // The hook empties itself when it runs; this also drops it if no Before was sent, so
            // that it cannot fire in the next pass.
            m_notify.m_duringBefore = {};
            EXPECT_EQ(std::string(object.m_loud.c_str()), c.m_loud) << c.m_what;
            EXPECT_EQ(std::vector<int>(object.m_list.begin(), object.m_list.end()), c.m_list) << c.m_what;
            // The next two lines index the log, so this has to be an ASSERT. At least two rather
            // than exactly two, because the container changes may log a seal as well.
            ASSERT_GE(m_notify.m_calls.size(), 2u) << c.m_what;
            EXPECT_EQ(m_notify.m_calls[0], std::string("before ") + c.m_node) << c.m_what;
            EXPECT_EQ(m_notify.m_calls[1], std::string("after ") + c.m_node) << c.m_what << ": the After named another node";
            QApplication::processEvents();
            EXPECT_NE(Row(editor, "Loud"), nullptr) << c.m_what << ": the held rebuild ran afterwards";
            // Destroys the editor before the object it shows goes out of scope at the end of the
            // pass.
            m_editors.clear();
        }
    }

    // The owner may close the editor while it hears of a change (its Before asks and the user closes the panel, its
    // After rebuilds the panel anew), and so may the objects' own notifications: the change stops there, with
    // nothing of the editor used again.
    TEST_F(ReflectedPropertyEditorEditsTest, AnEditorClosedWhileItsChangeIsHeardOfStopsTheChange)
    {
        const VqTest::ScopedFreedMemoryPoison poison;
        enum class ClosedIn
        {
            Before,
            After,
            TheObjectsNotification,
        };
        // Each moment carries the text that completes the trace message, for example "remove,
        // closed in the After".
        const std::pair<ClosedIn, const char*> moments[] = {
            { ClosedIn::Before, ", closed in the Before" },
            { ClosedIn::After, ", closed in the After" },
            { ClosedIn::TheObjectsNotification, ", closed in the objects' notification" },
        };
        for (const auto& [closedIn, when] : moments)
        {
            for (const Change& c : Changes())
            {
                // A write and a move run no handler of the object that could close the editor. Of
                // the fifteen pairs of moment and change, these two are skipped and thirteen run.
                if (closedIn == ClosedIn::TheObjectsNotification && c.m_objectsHear == ObjectsHear::Nothing)
                {
                    continue;
                }
                SCOPED_TRACE(std::string(c.m_what) + when);
                Holder object;
                ReflectedPropertyEditor& editor = Editor({ &object });
                Elements elements;
                for (InstanceDataNode& element : Row(editor, "List")->GetNode()->GetChildren())
                {
                    elements.push_back(&element);
                }
                ASSERT_EQ(elements.size(), 3u);
                const QPointer<ReflectedPropertyEditor> alive(&editor);
                m_notify.m_calls.clear();
                // One closing action for all three moments; the switch installs it in one place
                // and leaves the other hooks empty.
                const auto close = [this] { m_editors.clear(); };
                switch (closedIn)
                {
                case ClosedIn::Before: m_notify.m_duringBefore = close; break;
                case ClosedIn::After: m_notify.m_duringAfter = close; break;
                // Unlike the recorder's two hooks, this one is not used up by running. A further
                // call would clear an already empty vector, which does nothing.
                case ClosedIn::TheObjectsNotification: s_duringNotify = close; break;
                }
                c.m_change(editor, elements);
                m_notify.m_duringBefore = {};
                m_notify.m_duringAfter = {};
                s_duringNotify = {};
                EXPECT_TRUE(alive.isNull());
                QApplication::processEvents();
                // Closed before the change, the objects keep what they had; closed later, they keep the change.
                const bool changed = closedIn != ClosedIn::Before;
                // A change stopped in the Before leaves the loud text empty and the list at 1, 2,
                // 3. In the other two moments the data has already been changed and nothing is
                // rolled back.
                EXPECT_EQ(std::string(object.m_loud.c_str()), changed ? c.m_loud : std::string());
                EXPECT_EQ(std::vector<int>(object.m_list.begin(), object.m_list.end()), changed ? c.m_list : std::vector<int>({ 1, 2, 3 }));
                // The expected log follows from the moment of closing. In the Before it is one
                // entry; in the After two, with no seal. In the handler of a remove or clear it is
                // all three, since those run after the seal; in the handler of an add it is one,
                // since that runs ahead of the After.
                std::vector<std::string> heard{ std::string("before ") + c.m_node };
                if (closedIn == ClosedIn::After || (closedIn == ClosedIn::TheObjectsNotification && c.m_objectsHear == ObjectsHear::AfterTheSeal))
                {
                    heard.push_back(std::string("after ") + c.m_node);
                }
                if (closedIn == ClosedIn::TheObjectsNotification && c.m_objectsHear == ObjectsHear::AfterTheSeal)
                {
                    heard.push_back("seal");
                }
                EXPECT_EQ(m_notify.m_calls, heard) << "the owner heard from an editor it had closed";
                // The message is built only when the expectation fails, so front() is not called
                // on an empty list.
                EXPECT_TRUE(m_trace.Asserts().empty()) << m_trace.Asserts().front();
            }
        }
    }

    TEST_F(ReflectedPropertyEditorEditsTest, ARefusedValueTouchesNothingAndShowsTheOldValueAgain)
    {
        Holder object;
        object.m_checked = "kept";
        ReflectedPropertyEditor& editor = Editor({ &object });
        // Switched on after the rows are built; it counts when the write below runs its check.
        s_refuse = true;
        // The refusal is told in a message box, so the write returns only once that box is
        // accepted.
        AnswerNextDialog([](QWidget* widget)
            {
                auto* box = qobject_cast<QMessageBox*>(widget);
                if (box)
                {
                    box->accept();
                }
                return box != nullptr;
            });
        Type(Row(editor, "Checked"), "changed");
        EXPECT_EQ(object.m_checked, "kept");
        // Not even a "before" entry: the check comes ahead of the owner's Before, so a refused
        // value opens no step.
        EXPECT_TRUE(m_notify.m_calls.empty());
        // The control still holds the typed "changed" at this point. The queued refresh of the
        // values puts "kept" back when events are pumped below.
        EXPECT_EQ(editor.GetQueuedRefreshLevel(), RefreshValues);
        QApplication::processEvents();
        auto* control = static_cast<PropertyStringLineEditCtrl*>(Row(editor, "Checked")->GetChildWidget());
        EXPECT_EQ(control->GetLineEdit()->text(), "kept");
    }

    TEST_F(ReflectedPropertyEditorEditsTest, ARebuildOrTheEditorsEndWhileARefusalIsShownWritesNothing)
    {
        // The refusal is told in a message box, whose event loop runs a queued rebuild or the end of the editor.
        for (const bool closeEditor : { false, true })
        {
            SCOPED_TRACE(closeEditor ? "the editor closes" : "the editor is rebuilt");
            Holder object;
            object.m_checked = "kept";
            ReflectedPropertyEditor& editor = Editor({ &object });
            // The answer below reaches the editor through this pointer, and after the write it
            // tells whether the editor still exists.
            QPointer<ReflectedPropertyEditor> alive = &editor;
            m_notify.m_calls.clear();
            s_refuse = true;
            bool shown = false;
            AnswerNextDialog(
                [this, &alive, &shown, closeEditor](QWidget* widget)
                {
                    auto* box = qobject_cast<QMessageBox*>(widget);
                    if (box == nullptr)
                    {
                        return false;
                    }
                    shown = true;
                    // Closing or rebuilding the editor may take the message box with it, so the
                    // box is held by a QPointer and accepted only if it is still there.
                    const QPointer<QMessageBox> refusal = box;
                    if (closeEditor)
                    {
                        // The editor is destroyed while its own write waits for the box to close.
                        m_editors.clear();
                    }
                    else
                    {
                        // Rebuilds at once instead of queueing, so the row and node that the
                        // waiting write began with are gone when the box returns.
                        alive->InvalidateAll();
                    }
                    if (refusal)
                    {
                        refusal->accept();
                    }
                    return true;
                });
            Type(Row(editor, "Checked"), "changed");
            s_refuse = false;
            EXPECT_TRUE(shown);
            EXPECT_EQ(object.m_checked, "kept");
            EXPECT_TRUE(m_notify.m_calls.empty());
            // Null exactly in the pass that closes the editor; the rebuilt one has to survive.
            EXPECT_EQ(alive.isNull(), closeEditor);
            QApplication::processEvents();
            // Only the rebuilt editor has a row left to look at. The row is looked up again,
            // because the one typed into was destroyed.
            if (alive)
            {
                auto* control = static_cast<PropertyStringLineEditCtrl*>(Row(*alive, "Checked")->GetChildWidget());
                EXPECT_EQ(control->GetLineEdit()->text(), "kept");
            }
            m_editors.clear();
        }
    }

    TEST_F(ReflectedPropertyEditorEditsTest, ClearingAsksFirstAndTellsTheIndicesFromTheLastDown)
    {
        Holder first;
        Holder second;
        ReflectedPropertyEditor& editor = Editor({ &first, &second });
        PropertyRowWidget* list = Row(editor, "List");
        ASSERT_NE(list, nullptr);
        // One armed answer is enough for two objects: the question is put once for all of them.
        AnswerNextDialog([](QWidget* widget)
            {
                auto* box = qobject_cast<QMessageBox*>(widget);
                if (box)
                {
                    box->button(QMessageBox::Yes)->click();
                }
                return box != nullptr;
            });
        editor.OnPropertyRowRequestClear(list, list->GetNode());
        EXPECT_TRUE(first.m_list.empty());
        EXPECT_TRUE(second.m_list.empty());
        // Going from the last index down, each index still names the element's place in the
        // original list: 2, then 1, then 0. Both objects hear the same order.
        EXPECT_EQ(first.m_removed, (VQStd::vector<int>{ 2, 1, 0 }));
        EXPECT_EQ(second.m_removed, (VQStd::vector<int>{ 2, 1, 0 }));
        EXPECT_EQ(m_notify.m_calls, (std::vector<std::string>{ "before List", "after List", "seal" }));
        EXPECT_EQ(editor.GetQueuedRefreshLevel(), RefreshEntireTree);
        QApplication::processEvents();

        // With one of the objects already empty nothing is asked and nothing changes.
        first.m_list = { 4 };
        // The list was filled directly in the object, without the editor, so the nodes have to be
        // built again before the next request. The second object's list is still empty.
        editor.InvalidateAll();
        m_notify.m_calls.clear();
        // The earlier row went with the rebuild.
        list = Row(editor, "List");
        // No answer is armed here, so a question would leave the test waiting in its dialog.
        editor.OnPropertyRowRequestClear(list, list->GetNode());
        EXPECT_EQ(first.m_list, (VQStd::vector<int>{ 4 }));
        EXPECT_TRUE(m_notify.m_calls.empty());
    }

    TEST_F(ReflectedPropertyEditorEditsTest, RemovingAnElementTellsItsIndex)
    {
        Holder object;
        ReflectedPropertyEditor& editor = Editor({ &object });
        InstanceDataNode* listNode = Row(editor, "List")->GetNode();
        // The element at index 1, which holds 2: removing it leaves 1, 3, and the handler is told
        // 1.
        auto element = std::next(listNode->GetChildren().begin());
        editor.OnPropertyRowRequestContainerRemoveItem(editor.GetWidgetFromNode(&*element), &*element);
        EXPECT_EQ(object.m_list, (VQStd::vector<int>{ 1, 3 }));
        EXPECT_EQ(object.m_removed, (VQStd::vector<int>{ 1 }));
        EXPECT_EQ(m_notify.m_calls, (std::vector<std::string>{ "before List", "after List", "seal" }));
    }

    TEST_F(ReflectedPropertyEditorEditsTest, AnAddOrRemoveNotificationThatLetsQueuedWorkRunLeavesNoRowInUse)
    {
        struct Case
        {
            const char* m_what;
            std::function<void(ReflectedPropertyEditor&)> m_edit;
            VQStd::vector<int> m_result;
        };
        // The two handlers run at different times, the one for an add between Before and After and
        // the one for a remove after the seal, so a rebuild has to be held at both points.
        const Case cases[] = {
            { "remove",
                [](ReflectedPropertyEditor& editor)
                {
                    // The node is taken from the rows as they are now, just before the request
                    // that uses it.
                    InstanceDataNode* element = &*std::next(Row(editor, "List")->GetNode()->GetChildren().begin());
                    editor.OnPropertyRowRequestContainerRemoveItem(editor.GetWidgetFromNode(element), element);
                },
                { 1, 3 } },
            { "add",
                [](ReflectedPropertyEditor& editor)
                {
                    PropertyRowWidget* list = Row(editor, "List");
                    editor.OnPropertyRowRequestContainerAddItem(list, list->GetNode());
                },
                { 1, 2, 3, 0 } },
        };
        for (const Case& c : cases)
        {
            Holder object;
            ReflectedPropertyEditor& editor = Editor({ &object });
            // What a notification that opens a dialog meets: a rebuild is queued, and the dialog's loop runs the queue.
            s_duringNotify = [&editor]()
            {
                editor.QueueInvalidation(RefreshEntireTree);
                QApplication::processEvents();
            };
            m_notify.m_calls.clear();
            c.m_edit(editor);
            // The hook refers to this pass's editor, so it is emptied as soon as the edit is over.
            s_duringNotify = {};
            EXPECT_EQ(object.m_list, c.m_result) << c.m_what;
            // The pump inside the handler must neither drop nor repeat an entry: both edits give
            // the same three.
            EXPECT_EQ(m_notify.m_calls, (std::vector<std::string>{ "before List", "after List", "seal" })) << c.m_what;
            // With the handler finished, a rebuild that is still waiting can run, and the row has
            // to be found again after it.
            QApplication::processEvents();
            EXPECT_NE(Row(editor, "List"), nullptr) << c.m_what;
        }
    }

    //! Each move on the elements 1, 2, 3 and the order it leaves.
    struct MoveCase
    {
        const char* m_what;
        // The nodes are those of the three elements in order, so n[0] stands for the value 1 and
        // n[2] for the value 3.
        std::function<void(ReflectedPropertyEditor&, std::vector<InstanceDataNode*>&)> m_move;
        // The test with integers compares these as values; the test with pointers reads them as
        // original positions counted from 1.
        VQStd::vector<int> m_result;
    };
    // Built on the first call and shared by both move tests. The index is the place an element has
    // after the move: 0 to 2 turns 1, 2, 3 into 2, 3, 1. The other two forms place it next to a
    // given element: 1 before 3 gives 2, 1, 3, and 3 after 1 gives 1, 3, 2. Index 7 lies past the
    // end and leaves the order alone.
    const std::vector<MoveCase>& MoveCases()
    {
        static const std::vector<MoveCase> cases = {
            { "0 to 2", [](ReflectedPropertyEditor& e, std::vector<InstanceDataNode*>& n) { e.MoveNodeToIndex(n[0], 2); }, { 2, 3, 1 } },
            { "2 to 0", [](ReflectedPropertyEditor& e, std::vector<InstanceDataNode*>& n) { e.MoveNodeToIndex(n[2], 0); }, { 3, 1, 2 } },
            { "a before c", [](ReflectedPropertyEditor& e, std::vector<InstanceDataNode*>& n) { e.MoveNodeBefore(n[0], n[2]); }, { 2, 1, 3 } },
            { "c after a", [](ReflectedPropertyEditor& e, std::vector<InstanceDataNode*>& n) { e.MoveNodeAfter(n[2], n[0]); }, { 1, 3, 2 } },
            { "out of range", [](ReflectedPropertyEditor& e, std::vector<InstanceDataNode*>& n) { e.MoveNodeToIndex(n[0], 7); }, { 1, 2, 3 } },
        };
        return cases;
    }

    TEST_F(ReflectedPropertyEditorEditsTest, MovesReorderTheFirstObjectOnly)
    {
        for (const MoveCase& c : MoveCases())
        {
            Holder first;
            Holder second;
            // Two objects are edited, so the test can see that a move changes the first one's list
            // and leaves the second's as it was.
            ReflectedPropertyEditor& editor = Editor({ &first, &second });
            std::vector<InstanceDataNode*> elements;
            for (InstanceDataNode& element : Row(editor, "List")->GetNode()->GetChildren())
            {
                elements.push_back(&element);
            }
            ASSERT_EQ(elements.size(), 3u);
            // Indices count from 0, so the last of three elements has index 2.
            EXPECT_EQ(editor.GetNodeIndexInContainer(elements[2]), 2);
            c.m_move(editor, elements);
            EXPECT_EQ(first.m_list, c.m_result) << c.m_what;
            EXPECT_EQ(second.m_list, (VQStd::vector<int>{ 1, 2, 3 })) << c.m_what;
            // The editor goes before the two objects of this pass do.
            m_editors.clear();
        }
    }

    TEST_F(ReflectedPropertyEditorEditsTest, AddingToASequenceAppendsAZeroAndTellsTheOwner)
    {
        Holder object;
        ReflectedPropertyEditor& editor = Editor({ &object });
        PropertyRowWidget* list = Row(editor, "List");
        editor.OnPropertyRowRequestContainerAddItem(list, list->GetNode());
        EXPECT_EQ(object.m_list, (VQStd::vector<int>{ 1, 2, 3, 0 }));
        EXPECT_EQ(object.m_added, 1);
        EXPECT_EQ(m_notify.m_calls, (std::vector<std::string>{ "before List", "after List", "seal" }));
        // A new element needs a new row, so refreshing the shown values would not be enough.
        EXPECT_EQ(editor.GetQueuedRefreshLevel(), RefreshEntireTree);
        QApplication::processEvents();
    }

    TEST_F(ReflectedPropertyEditorEditsTest, AddingToALabelledMapAsksForTheKeyOnceAndCancellingAddsNothing)
    {
        struct Keyed
        {
            VQ_TYPE_INFO(Keyed, "{8C2A5E73-4D6F-4081-9CA3-2E3F4A5B6C02}")
            VQStd::map<int, float> m_table;
        };
        // The types have to be reflected before the editor is set up, since its rows are built
        // from the reflection data.
        ReflectLabelledTable<Keyed>();
        Keyed first;
        Keyed second;
        ReflectedPropertyEditor editor(nullptr);
        editor.Setup(&m_app.Serialize(), &m_notify, false);
        editor.AddInstance(&first, VQ::VqTypeInfo<Keyed>::Uuid());
        editor.AddInstance(&second, VQ::VqTypeInfo<Keyed>::Uuid(), &first);
        editor.InvalidateAll();
        PropertyRowWidget* table = Row(editor, "Table");
        ASSERT_NE(table, nullptr);

        int prompts = 0;
        // Makes an answer for AnswerNextDialog. It takes only a dialog that holds both a button
        // box and a property editor of its own, which is how the key prompt is told from other
        // dialogs, then counts it and clicks the given button.
        const auto press = [&prompts](QDialogButtonBox::StandardButton which)
        {
            return [which, &prompts](QWidget* widget)
            {
                auto* buttons = widget->findChild<QDialogButtonBox*>();
                if (!buttons || !widget->findChild<ReflectedPropertyEditor*>())
                {
                    return false;
                }
                ++prompts;
                buttons->button(which)->click();
                return true;
            };
        };
        // A cancelled prompt comes after the owner's Before. The step is then closed by a seal
        // without an After, since nothing was changed.
        AnswerNextDialog(press(QDialogButtonBox::Cancel));
        editor.OnPropertyRowRequestContainerAddItem(table, table->GetNode());
        EXPECT_TRUE(first.m_table.empty());
        EXPECT_EQ(prompts, 1);
        EXPECT_EQ(m_notify.m_calls, (std::vector<std::string>{ "before Table", "seal" })) << "nothing changed, and the step is closed";

        AnswerNextDialog(press(QDialogButtonBox::Ok));
        // Two objects and one armed answer: if the add asked again for the second object, nothing
        // would answer it.
        editor.OnPropertyRowRequestContainerAddItem(table, table->GetNode());
        EXPECT_EQ(prompts, 2) << "one key serves every edited object";
        // The next line reads the first entry, so an empty map has to stop the test here.
        ASSERT_EQ(first.m_table.size(), 1u);
        EXPECT_EQ(first.m_table.begin()->first, 0) << "an integer key starts at zero";
        EXPECT_EQ(second.m_table.size(), 1u);
        QApplication::processEvents();
    }

    TEST_F(ReflectedPropertyEditorEditsTest, CancellingTheSecondObjectsPromptAddsToNoObject)
    {
        // A labelled sequence asks for every edited object's new element in turn.
        struct Keyed
        {
            VQ_TYPE_INFO(Keyed, "{8C2A5E73-4D6F-4081-9CA3-2E3F4A5B6C07}")
            VQStd::vector<int> m_table;
        };
        ReflectLabelledTable<Keyed>();
        Keyed first;
        Keyed second;
        ReflectedPropertyEditor editor(nullptr);
        editor.Setup(&m_app.Serialize(), &m_notify, false);
        editor.AddInstance(&first, VQ::VqTypeInfo<Keyed>::Uuid());
        editor.AddInstance(&second, VQ::VqTypeInfo<Keyed>::Uuid(), &first);
        editor.InvalidateAll();
        PropertyRowWidget* table = Row(editor, "Table");
        ASSERT_NE(table, nullptr);

        // The first object's element is accepted and the second's is cancelled, so the add has to
        // give up the element that was already agreed to.
        std::vector<QDialogButtonBox::StandardButton> answers{ QDialogButtonBox::Ok, QDialogButtonBox::Cancel };
        // Held in a std::function so that it can refer to itself and arm the next answer. It is
        // captured by reference, so it has to live until the last prompt is over; the add returns
        // only after that.
        std::function<bool(QWidget*)> answer = [&answers, &answer](QWidget* widget)
        {
            auto* buttons = widget->findChild<QDialogButtonBox*>();
            // The test for empty answers keeps front() below from being called with nothing left
            // to give.
            if (!buttons || !widget->findChild<ReflectedPropertyEditor*>() || answers.empty())
            {
                return false;
            }
            const QDialogButtonBox::StandardButton which = answers.front();
            answers.erase(answers.begin());
            if (!answers.empty())
            {
                // Armed before the click, because the click ends this prompt and the add goes
                // straight on to the next one.
                AnswerNextDialog(answer);
            }
            buttons->button(which)->click();
            return true;
        };
        AnswerNextDialog(answer);
        editor.OnPropertyRowRequestContainerAddItem(table, table->GetNode());
        EXPECT_TRUE(answers.empty()) << "both objects were asked";
        EXPECT_TRUE(first.m_table.empty()) << "a cancelled add left an element no step announced";
        EXPECT_TRUE(second.m_table.empty());
        // The same log as for a single cancelled prompt: the accepted first answer leaves no trace
        // with the owner.
        EXPECT_EQ(m_notify.m_calls, (std::vector<std::string>{ "before Table", "seal" }));
        QApplication::processEvents();
    }

    TEST_F(ReflectedPropertyEditorEditsTest, AnEditorDestroyedWhileItsKeyPromptIsOpenIsNotUsedAfterwards)
    {
        struct Keyed
        {
            VQ_TYPE_INFO(Keyed, "{8C2A5E73-4D6F-4081-9CA3-2E3F4A5B6C06}")
            VQStd::map<int, float> m_table;
        };
        ReflectLabelledTable<Keyed>();
        Keyed object;
        // Held by a local pointer, so the answer can destroy the editor while its add is still
        // running.
        auto editor = std::make_unique<ReflectedPropertyEditor>(nullptr);
        editor->Setup(&m_app.Serialize(), &m_notify, false);
        editor->AddInstance(&object, VQ::VqTypeInfo<Keyed>::Uuid());
        editor->InvalidateAll();
        PropertyRowWidget* table = Row(*editor, "Table");
        ASSERT_NE(table, nullptr);

        bool prompted = false;
        // The owner goes while the prompt is up (its window closed): the prompt ends as cancelled.
        AnswerNextDialog(
            [&prompted, &editor](QWidget* widget)
            {
                if (!widget->findChild<QDialogButtonBox*>())
                {
                    return false;
                }
                prompted = true;
                // No button is clicked. The end of the editor has to end the prompt by itself, or
                // the add below would not return.
                editor.reset();
                return true;
            });
        editor->OnPropertyRowRequestContainerAddItem(table, table->GetNode());
        EXPECT_TRUE(prompted);
        EXPECT_EQ(editor, nullptr);
        EXPECT_TRUE(object.m_table.empty());
        // Not even a seal, unlike a cancel with the editor still alive.
        EXPECT_EQ(m_notify.m_calls, (std::vector<std::string>{ "before Table" })) << "the destroyed editor still spoke";
        QApplication::processEvents();
    }

    // Base of the pointer elements. The virtual destructor is what lets Machine and Rack delete a
    // Gear or a Spring through a Part pointer.
    struct Part
    {
        VQ_RTTI(Part, "{8C2A5E73-4D6F-4081-9CA3-2E3F4A5B6C03}")
        virtual ~Part() = default;
    };
    struct Gear : Part
    {
        VQ_RTTI(Gear, "{8C2A5E73-4D6F-4081-9CA3-2E3F4A5B6C04}", Part)
    };
    struct Spring : Part
    {
        VQ_RTTI(Spring, "{8C2A5E73-4D6F-4081-9CA3-2E3F4A5B6C05}", Part)
    };
    // Owns the objects its pointers lead to and deletes them at its end. Each pointer may
    // therefore stand in m_parts only once, and a copy of the struct would share them.
    struct Machine
    {
        VQ_TYPE_INFO(Machine, "{8C2A5E73-4D6F-4081-9CA3-2E3F4A5B6C06}")
        ~Machine()
        {
            for (Part* part : m_parts)
            {
                delete part;
            }
        }
        VQStd::vector<Part*> m_parts;
        // Reflected together with the parts but given a row only where a test adds it to the edit
        // context.
        VQStd::map<int, float> m_table;
    };

    //! A container of pointers moves its pointers: the objects they point at stay as they are.
    TEST_F(ReflectedPropertyEditorEditsTest, MovesInAContainerOfPointersReorderThePointers)
    {
        // Part goes first, because the two classes after it name it as their base.
        m_app.Serialize().Class<Part>();
        m_app.Serialize().Class<Gear, Part>();
        m_app.Serialize().Class<Spring, Part>();
        m_app.Serialize().Class<Machine>()->Field("parts", &Machine::m_parts)->Field("table", &Machine::m_table);
        m_app.Serialize().GetEditContext()->Class<Machine>("Machine", "")->DataElement(0, &Machine::m_parts, "Parts", "");
        for (const MoveCase& c : MoveCases())
        {
            Machine machine;
            // The parts are compared by address, so the two Gears count as different elements.
            machine.m_parts = { new Gear, new Spring, new Gear };
            // Copies the pointers, not the parts: it only remembers the order before the move and
            // owns nothing.
            const VQStd::vector<Part*> before = machine.m_parts;
            ReflectedPropertyEditor editor(nullptr);
            editor.Setup(&m_app.Serialize(), &m_notify, false);
            editor.AddInstance(&machine, VQ::VqTypeInfo<Machine>::Uuid());
            editor.InvalidateAll();
            PropertyRowWidget* row = Row(editor, "Parts");
            ASSERT_NE(row, nullptr);
            std::vector<InstanceDataNode*> elements;
            for (InstanceDataNode& element : row->GetNode()->GetChildren())
            {
                elements.push_back(&element);
            }
            ASSERT_EQ(elements.size(), 3u);
            EXPECT_EQ(editor.GetNodeIndexInContainer(elements[1]), 1);
            c.m_move(editor, elements);
            VQStd::vector<Part*> expected;
            // The result's numbers are original positions counted from 1, so 2, 3, 1 picks
            // before[1], before[2], before[0].
            for (int original : c.m_result)
            {
                expected.push_back(before[static_cast<std::size_t>(original - 1)]);
            }
            EXPECT_EQ(machine.m_parts, expected) << c.m_what;
            QApplication::processEvents();
        }
    }

    // Has room for one part, so a single push makes it full. Like Machine, it deletes the parts it
    // holds.
    struct Rack
    {
        VQ_TYPE_INFO(Rack, "{8C2A5E73-4D6F-4081-9CA3-2E3F4A5B6C08}")
        ~Rack()
        {
            for (Part* part : m_parts)
            {
                delete part;
            }
        }
        VQStd::fixed_vector<Part*, 1> m_parts;
    };

    //! Only a rack with room left takes a new part; a full one refuses the add for every edited rack.
    TEST_F(ReflectedPropertyEditorEditsTest, AFullObjectRefusesANewPointerElementForEveryObject)
    {
        m_app.Serialize().Class<Part>();
        m_app.Serialize().Class<Gear, Part>();
        m_app.Serialize().Class<Spring, Part>();
        m_app.Serialize().Class<Rack>()->Field("parts", &Rack::m_parts);
        m_app.Serialize().GetEditContext()->Class<Rack>("Rack", "")->DataElement(0, &Rack::m_parts, "Parts", "");
        Rack roomy;
        Rack full;
        // Takes the only slot. The rack owns the new part and deletes it at its end.
        full.m_parts.push_back(new Spring);
        ReflectedPropertyEditor editor(nullptr);
        editor.Setup(&m_app.Serialize(), &m_notify, false);
        editor.AddInstance(&roomy, VQ::VqTypeInfo<Rack>::Uuid());
        editor.AddInstance(&full, VQ::VqTypeInfo<Rack>::Uuid(), &roomy);
        editor.InvalidateAll();
        PropertyRowWidget* row = Row(editor, "Parts");
        ASSERT_NE(row, nullptr);

        // Should the class still be asked for, the first class is taken, as the user would.
        QTimer::singleShot(50, []()
            {
                // Fires once, after 50 ms, instead of polling as AnswerNextDialog does: the
                // question may not come at all, and a poll would then go on with nothing to
                // answer.
                for (QWidget* widget : QApplication::topLevelWidgets())
                {
                    if (auto* choice = qobject_cast<QInputDialog*>(widget); choice && choice->isVisible())
                    {
                        choice->accept();
                    }
                }
            });
        editor.OnPropertyRowRequestContainerAddItem(row, row->GetNode());
        // Waits past the 50 ms of the timer above, so that it fires within this test even when the
        // add returned at once.
        QTest::qWait(60);
        EXPECT_TRUE(roomy.m_parts.empty()) << "a refused add left a part no step announced";
        // One rack without room stops the add for both. The part that was already there has to
        // remain, and it is read by index just below.
        ASSERT_EQ(full.m_parts.size(), 1u);
        EXPECT_NE(dynamic_cast<Spring*>(full.m_parts[0]), nullptr);
        // A refused add looks to the owner like a cancelled one: a step that is opened and sealed,
        // with no After.
        EXPECT_EQ(m_notify.m_calls, (std::vector<std::string>{ "before Parts", "seal" }));
        QApplication::processEvents();
    }

    //! The prompt for a new element is not modal: while it is up, the object may change by another route (a second
    //! inspector on the same entity adds to the same list, then this editor is rebuilt). A cancelled or released
    //! add must leave the list exactly as those others made it, and an accepted one add its value to it.
    TEST_F(ReflectedPropertyEditorEditsTest, AListChangedElsewhereWhileTheNewElementIsAskedForKeepsOnlyWhatWasAdded)
    {
        struct Keyed
        {
            VQ_TYPE_INFO(Keyed, "{8C2A5E73-4D6F-4081-9CA3-2E3F4A5B6C08}")
            VQStd::vector<int> m_table;
        };
        ReflectLabelledTable<Keyed>();
        struct Case
        {
            const char* m_what;
            bool m_rebuild; //!< else the prompt is answered Ok
            std::vector<int> m_expected;
        };
        // With a rebuild the pending element is dropped and the five values stay. With Ok the new
        // element, 0, goes behind them, so the add has to work on the list as it stands after the
        // prompt and not on what it saw before.
        const Case cases[] = {
            { "rebuilt after the change", true, { 7, 8, 9, 10, 11 } },
            { "accepted after the change", false, { 7, 8, 9, 10, 11, 0 } },
        };
        for (const Case& c : cases)
        {
            Keyed object;
            ReflectedPropertyEditor editor(nullptr);
            editor.Setup(&m_app.Serialize(), &m_notify, false);
            editor.AddInstance(&object, VQ::VqTypeInfo<Keyed>::Uuid());
            editor.InvalidateAll();
            PropertyRowWidget* table = Row(editor, "Table");
            ASSERT_NE(table, nullptr) << c.m_what;

            bool prompted = false;
            AnswerNextDialog(
                [&](QWidget* widget)
                {
                    auto* buttons = widget->findChild<QDialogButtonBox*>();
                    if (!buttons || !widget->findChild<ReflectedPropertyEditor*>())
                    {
                        return false;
                    }
                    prompted = true;
                    // Enough to move the list's storage.
                    for (int value : { 7, 8, 9, 10, 11 })
                    {
                        // Written straight into the object, past the editor, while the add is
                        // waiting for its prompt.
                        object.m_table.push_back(value);
                    }
                    if (c.m_rebuild)
                    {
                        // Destroys the nodes the add was started with. No button is clicked in
                        // this branch, so the rebuild itself has to end the prompt.
                        editor.InvalidateAll();
                    }
                    else
                    {
                        buttons->button(QDialogButtonBox::Ok)->click();
                    }
                    return true;
                });
            editor.OnPropertyRowRequestContainerAddItem(table, table->GetNode());
            EXPECT_TRUE(prompted) << c.m_what;
            EXPECT_EQ(std::vector<int>(object.m_table.begin(), object.m_table.end()), c.m_expected) << c.m_what;
            QApplication::processEvents();
        }
    }

    //! The question an add asks (the class of a new pointer element, the key of a new map entry) runs the event
    //! loop; a rebuild of the editor meanwhile destroys the nodes the add works on, so it must end the question.
    TEST_F(ReflectedPropertyEditorEditsTest, ARebuildWhileAnAddAsksEndsTheAddWithNothingAdded)
    {
        m_app.Serialize().Class<Part>();
        m_app.Serialize().Class<Gear, Part>();
        m_app.Serialize().Class<Spring, Part>();
        m_app.Serialize().Class<Machine>()->Field("parts", &Machine::m_parts)->Field("table", &Machine::m_table);
        m_app.Serialize().GetEditContext()->Class<Machine>("Machine", "")
            ->DataElement(0, &Machine::m_parts, "Parts", "")
            ->DataElement(0, &Machine::m_table, "Table", "")
            ->ElementAttribute(VQ::AttributeId(InstanceDataHierarchy::KeyValuePairLabelsId), true);
        // The two rows ask different questions: Parts for the class of the new element, Table for
        // the key of the new entry. A rebuild has to end either.
        for (const char* rowName : { "Parts", "Table" })
        {
            Machine first;
            Machine second;
            ReflectedPropertyEditor editor(nullptr);
            editor.Setup(&m_app.Serialize(), &m_notify, false);
            editor.AddInstance(&first, VQ::VqTypeInfo<Machine>::Uuid());
            editor.AddInstance(&second, VQ::VqTypeInfo<Machine>::Uuid(), &first);
            editor.InvalidateAll();
            PropertyRowWidget* row = Row(editor, rowName);
            ASSERT_NE(row, nullptr) << rowName;

            bool asked = false;
            AnswerNextDialog(
                [&editor, &asked](QWidget* widget)
                {
                    asked = true;
                    // Runs inside the question's event loop, with the add still waiting on the
                    // stack.
                    editor.InvalidateAll();
                    // If the rebuild has ended the question, it is no longer visible and there is
                    // nothing to answer. Otherwise it is accepted, and an add that then goes
                    // through shows up in the checks below.
                    if (widget->isVisible())
                    {
                        // The question outlived the rebuild: answer it as the user would.
                        if (auto* buttons = widget->findChild<QDialogButtonBox*>())
                        {
                            buttons->button(QDialogButtonBox::Ok)->click();
                        }
                        else
                        {
                            // A dialog without a button box has no Ok to press, so it is accepted
                            // directly.
                            static_cast<QDialog*>(widget)->accept();
                        }
                    }
                    return true;
                });
            editor.OnPropertyRowRequestContainerAddItem(row, row->GetNode());
            EXPECT_TRUE(asked) << rowName;
            EXPECT_TRUE(first.m_parts.empty() && first.m_table.empty()) << rowName;
            EXPECT_TRUE(second.m_parts.empty() && second.m_table.empty()) << rowName;
            QApplication::processEvents();
        }
    }

    //! The clear button's question runs the event loop too: a rebuild meanwhile frees the node it would clear,
    //! and the editor may close with its window. Either ends the question with nothing cleared.
    TEST_F(ReflectedPropertyEditorEditsTest, ARebuildOrTheEditorsEndWhileClearingAsksClearsNothing)
    {
        struct Case
        {
            const char* m_what;
            bool m_closeEditor;
            bool m_deferredDeletesRun; //!< the question's loop goes on and runs deferred deletes before it is answered
        };
        const Case cases[] = {
            { "the editor is rebuilt", false, false },
            { "the editor closes", true, false },
            { "the editor is rebuilt and deferred deletes run in the question's loop", false, true },
            { "the editor closes and deferred deletes run in the question's loop", true, true },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_what);
            const bool closeEditor = c.m_closeEditor;
            Holder object;
            // Has no parent and is held by a QPointer, because it is deleted either inside the
            // question or at the end of the pass.
            QPointer<ReflectedPropertyEditor> editor = new ReflectedPropertyEditor(nullptr);
            editor->Setup(&m_app.Serialize(), &m_notify, false);
            editor->AddInstance(&object, VQ::VqTypeInfo<Holder>::Uuid());
            editor->InvalidateAll();
            // Shown because this test clicks the real clear button instead of calling the request
            // directly.
            editor->show();
            PropertyRowWidget* list = Row(*editor, "List");
            ASSERT_NE(list, nullptr);
            ASSERT_NE(list->GetClearButton(), nullptr);
            // Followed separately from the editor, since the button is in the middle of delivering
            // a click when its row goes away.
            const QPointer<QToolButton> clear = list->GetClearButton();
            m_notify.m_calls.clear();

            bool asked = false;
            AnswerNextDialog(
                [&editor, &asked, &c, closeEditor](QWidget* widget)
                {
                    auto* box = qobject_cast<QMessageBox*>(widget);
                    if (box == nullptr)
                    {
                        return false;
                    }
                    asked = true;
                    const QPointer<QMessageBox> question = box;
                    if (closeEditor)
                    {
                        // Deletes the editor while the click on its clear button and the question
                        // it opened are both still on the stack.
                        delete editor.data();
                    }
                    else
                    {
                        editor->InvalidateAll();
                    }
                    if (c.m_deferredDeletesRun)
                    {
                        // Runs deferred deletes here, inside the click, instead of after it. The
                        // question may go with them, so it is tested through its QPointer below;
                        // the clear button has to survive even this.
                        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                    }
                    if (question && question->isVisible())
                    {
                        // The question outlived what it was about: answer it as the user would.
                        question->button(QMessageBox::Yes)->click();
                    }
                    return true;
                });
            // Returns only when the question is over. The row is not used again, since both the
            // rebuild and the closing destroy it.
            QTest::mouseClick(list->GetClearButton(), Qt::LeftButton);
            if (closeEditor)
            {
                // Deleted inside its own click otherwise: valgrind shows its release reading it freed.
                EXPECT_FALSE(clear.isNull()) << "the clear button went with its row while its click was running";
                // Now outside the click, so the release of the button that was put off can take
                // place.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                EXPECT_TRUE(clear.isNull()) << "and goes once deferred deletes run after it";
            }
            EXPECT_TRUE(asked);
            EXPECT_EQ(object.m_list, (VQStd::vector<int>{ 1, 2, 3 }));
            EXPECT_TRUE(object.m_removed.empty());
            // The question comes ahead of the owner's Before, so an abandoned clear logs nothing.
            EXPECT_TRUE(m_notify.m_calls.empty());
            EXPECT_EQ(editor.isNull(), closeEditor);
            // Ends the rebuilt editor. In the closing cases the pointer is already null, and
            // deleting null does nothing.
            delete editor.data();
            QApplication::processEvents();
        }
    }

    //! With no class to create for a new pointer element, the add says so and waits: the editor may close meanwhile.
    TEST_F(ReflectedPropertyEditorEditsTest, TheEditorMayCloseWhileAnAddSaysNoClassFits)
    {
        m_app.Serialize().Class<Part>(); // and nothing derived from it
        m_app.Serialize().Class<Machine>()->Field("parts", &Machine::m_parts)->Field("table", &Machine::m_table);
        m_app.Serialize().GetEditContext()->Class<Machine>("Machine", "")->DataElement(0, &Machine::m_parts, "Parts", "");
        Machine machine;
        QPointer<ReflectedPropertyEditor> editor = new ReflectedPropertyEditor(nullptr);
        editor->Setup(&m_app.Serialize(), &m_notify, false);
        editor->AddInstance(&machine, VQ::VqTypeInfo<Machine>::Uuid());
        editor->InvalidateAll();
        editor->show();
        PropertyRowWidget* row = Row(*editor, "Parts");
        ASSERT_NE(row, nullptr);
        ASSERT_NE(row->GetAddButton(), nullptr);

        QString said;
        AnswerNextDialog(
            [&editor, &said](QWidget* widget)
            {
                auto* box = qobject_cast<QMessageBox*>(widget);
                if (box == nullptr)
                {
                    return false;
                }
                // Copied out before the editor is deleted, because the message box may go with it.
                said = box->text();
                delete editor.data(); // the window closes under the message
                return true;
            });
        // Goes through the real add button, so the editor closes within its own button's click,
        // with the message still waiting for an answer.
        QTest::mouseClick(row->GetAddButton(), Qt::LeftButton);
        EXPECT_EQ(said.toStdString(), "No classes could be found that derive from \"Part\".");
        EXPECT_TRUE(editor.isNull());
        EXPECT_TRUE(machine.m_parts.empty());
        QApplication::processEvents();
    }

    // Starts with one element, because the request in the test is sent from the widget of an
    // existing element.
    struct Names
    {
        VQ_TYPE_INFO(Names, "{8C2A5E73-4D6F-4081-9CA3-2E3F4A5B6C07}")
        VQStd::vector<VQStd::string> m_names{ "a" };
    };

    //! A widget may ask for several elements at once; its fill may run the event loop (a prompt), in which a
    //! queued rebuild destroys the nodes the add works on: the add then stops with what it has made.
    TEST_F(ReflectedPropertyEditorEditsTest, ARebuildDuringTheFillOfAWidgetsAddEndsTheAdd)
    {
        m_app.Serialize().Class<Names>()->Field("names", &Names::m_names);
        m_app.Serialize().GetEditContext()->Class<Names>("Names", "")->DataElement(0, &Names::m_names, "Names", "");
        Names object;
        ReflectedPropertyEditor editor(nullptr);
        editor.Setup(&m_app.Serialize(), &m_notify, false);
        editor.AddInstance(&object, VQ::VqTypeInfo<Names>::Uuid());
        editor.InvalidateAll();
        editor.ExpandAll(); // the element rows get their edit widgets once shown
        QWidget* elementWidget = nullptr;
        // Looks for a row whose parent node is a container, which is how an element's row is told
        // from the row of the list itself. The list holds a single element, so its widget is the
        // one kept.
        for (const auto& [node, row] : editor.GetWidgets())
        {
            const InstanceDataNode* parent = node->GetParent();
            if (parent && parent->GetClassMetadata() && parent->GetClassMetadata()->m_container)
            {
                elementWidget = row->GetChildWidget();
            }
        }
        ASSERT_NE(elementWidget, nullptr);

        int fills = 0;
        // Called with the storage of a new element. It pumps a queued rebuild before it writes, so
        // the slot has to remain usable after the rebuild has destroyed the nodes. Returning true
        // reports the element as filled.
        const InstanceDataNode::FillDataClassCallback fill =
            [&](void* slot, const VQ::Serialize::ClassElement*, bool, VQ::SerializeContext*)
        {
            ++fills;
            editor.QueueInvalidation(RefreshEntireTree);
            QApplication::processEvents();
            *static_cast<VQStd::string*>(slot) = "new";
            return true;
        };
        // Three elements are asked for. The first fill lets the rebuild run, so the add keeps that
        // one element and stops: one fill, and the list reads "a", "new".
        PropertyEditorGUIMessagesBus::Broadcast(&PropertyEditorGUIMessages::AddElementsToParentContainer, elementWidget, std::size_t(3), fill);
        EXPECT_EQ(fills, 1);
        EXPECT_EQ(object.m_names, (VQStd::vector<VQStd::string>{ "a", "new" }));
        QApplication::processEvents();
    }
} // namespace ReflectedPropertyEditorEditsTests
