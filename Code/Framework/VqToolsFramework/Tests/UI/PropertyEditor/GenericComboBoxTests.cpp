/*
 * Exercises a combo box control templated on its value type, along with the handler that fills it
 * from edit attributes and copies its value into reflected objects. The fixture merges the chosen
 * objects into one hierarchy, then feeds a field's attributes and values to the control. When the
 * user picks a row or an edit succeeds, the control asks its editor for a write, and the helper
 * editor has the handler store the value in all objects of the node. Further tests work on bare
 * controls and let callbacks or signal receivers refill or destroy the control while it is still
 * busy.
 */
#include <VqToolsFramework/UI/PropertyEditor/GenericComboBoxCtrl.h>
#include <VqToolsFramework/UI/PropertyEditor/InstanceDataHierarchy.h>

#include <Common/PoisonFreedMemory.h>
#include <Common/RecordingTrace.h>
#include <Common/ReflectionApplicationStub.h>
#include <Editor/EditorTestHost.h>
#include <Editor/ShowWidget.h>

#include <VqCore/Serialization/EditContext.h>

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace
{
    using namespace VqToolsFramework;
    using Entry = VQStd::pair<VQ::Crc32, VQStd::string>;
    using Control = GenericComboBoxCtrl<VQ::Crc32>;
    using EditOutcome = Control::EditOutcome;

    // The edit context below attaches its attributes under these ids and the handler looks them up
    // by the same numbers, so a changed number would leave its attribute unread.
    constexpr VQ::u32 GenericValueListId = 0x6847012e;
    constexpr VQ::u32 GenericValueId = 0x7a28c4bc;
    constexpr VQ::u32 PostChangeNotifyId = 0x456e84c8;
    constexpr VQ::u32 EditButtonCallbackId = 0x07949bc0;
    constexpr VQ::u32 EditButtonVisibleId = 0xa623b354;
    constexpr VQ::u32 StringListId = 0xdf80b99c;

    // The two picks are reflected as fields; the vectors and the flag are plain test state that
    // records what the callbacks were given and steers their result.
    struct Choice
    {
        VQ_TYPE_INFO(Choice, "{9D3B6F84-5E70-4192-8DB4-3F4A5B6C7D01}")
        VQ::Crc32 m_pick = VQ::Crc32(1u);
        // A second field whose attributes first list an entry and then empty the list again.
        VQ::Crc32 m_cleared = VQ::Crc32(1u);
        std::vector<VQ::u32> m_previous;
        std::vector<VQ::u32> m_editedFrom;
        bool m_editSucceeds = true;
        // Receives the value the object held before the write, so each object can be checked for
        // its own history.
        void OnPicked(const VQ::Crc32& previous) { m_previous.push_back(previous); }
        // Success hands back 3, the value of the "Three" entry, so the box has a row to show for
        // it. Failure carries a text and no value. The starting value is recorded in both cases.
        EditOutcome EditPick(VQ::Crc32 current)
        {
            m_editedFrom.push_back(current);
            return m_editSucceeds ? EditOutcome::Success(VQ::Crc32(3u)) : EditOutcome::Failure("nope");
        }
    };

    //! Plays the editor that owns the control: writes into the node on request.
    class OwningEditor : public PropertyEditorGUIMessagesBus::Handler
    {
    public:
        // Handler, widget and node are borrowed and have to outlive this object. It listens from
        // construction on, so tests create it after filling the control and count just the later
        // requests.
        OwningEditor(PropertyHandlerBase& handler, QWidget* widget, InstanceDataNode* node)
            : m_handler(handler)
            , m_widget(widget)
            , m_node(node)
        {
            BusConnect();
        }
        ~OwningEditor() override { BusDisconnect(); }
        // The request goes out on a bus and names the widget it concerns, so requests for other
        // widgets are ignored. The count rises before the handler copies the control's value into
        // the node.
        void RequestWrite(QWidget* editorGUI) override
        {
            if (editorGUI == m_widget)
            {
                ++m_writes;
                m_handler.WriteGUIValuesIntoProperty_Internal(editorGUI, m_node);
            }
        }
        PropertyHandlerBase& m_handler;
        QWidget* m_widget;
        InstanceDataNode* m_node;
        int m_writes = 0;
    };

    class GenericComboBoxTest : public VqTest::EditorTest
    {
    protected:
        GenericComboBoxTest()
        {
            // The edit context describes fields of a class that is already in the serialize
            // context, so this registration comes first.
            m_app.Serialize().Class<Choice>()->Field("pick", &Choice::m_pick)->Field("cleared", &Choice::m_cleared);
            m_app.Serialize().CreateEditContext()->Class<Choice>("Choice", "")
                ->DataElement(0x858d0ae9, &Choice::m_pick, "Pick", "")
                ->Attribute(VQ::AttributeId(GenericValueListId), VQStd::vector<Entry>{ { VQ::Crc32(1u), "One" }, { VQ::Crc32(2u), "Two" } })
                ->Attribute(VQ::AttributeId(GenericValueId), Entry{ VQ::Crc32(3u), "Three" })
                ->Attribute(VQ::AttributeId(PostChangeNotifyId), &Choice::OnPicked)
                ->Attribute(VQ::AttributeId(EditButtonCallbackId), &Choice::EditPick)
                ->Attribute(VQ::AttributeId(EditButtonVisibleId), true)
                ->DataElement(0x858d0ae9, &Choice::m_cleared, "Cleared", "")
                ->Attribute(VQ::AttributeId(GenericValueListId), VQStd::vector<Entry>{ { VQ::Crc32(1u), "One" } })
                ->Attribute(VQ::AttributeId(StringListId), 0);
            // Made without a parent and owned by the fixture; tests that never call Build start
            // with an empty list.
            m_control.reset(static_cast<Control*>(m_handler.CreateGUI(nullptr)));
        }

        // Loads the named field into the control and returns its node, or null if no field has
        // that display name. Roots add up in the shared hierarchy, so a test calls this once. The
        // node belongs to the hierarchy and is not to be deleted by the caller.
        InstanceDataNode* Build(std::vector<Choice*> objects, const char* name = "Pick")
        {
            for (Choice* object : objects)
            {
                // All objects become roots of the same hierarchy, which is how one child node
                // comes to stand for the field in each of them.
                m_hierarchy.AddRootInstance(object, VQ::VqTypeInfo<Choice>::Uuid());
            }
            m_hierarchy.Build(&m_app.Serialize(), 0);
            for (InstanceDataNode& child : m_hierarchy.GetChildren())
            {
                if (GetNodeDisplayName(child) == name)
                {
                    // Attributes go first because they fill the list: setting a value on an empty
                    // list changes nothing, so the other order would lose the selection.
                    m_handler.ConsumeAttributes_Internal(m_control.get(), &child);
                    m_handler.ReadValuesIntoGUI_Internal(m_control.get(), &child);
                    return &child;
                }
            }
            return nullptr;
        }

        // Reads the texts from the box itself and not from the control's entries, so it shows what
        // the user would see.
        std::vector<std::string> Rows() const
        {
            std::vector<std::string> rows;
            for (int i = 0; i < m_control->GetComboBox()->count(); ++i)
            {
                rows.push_back(m_control->GetComboBox()->itemText(i).toStdString());
            }
            return rows;
        }

        VqTest::RecordingTrace m_trace;
        VqTest::ReflectionApplicationStub m_app;
        GenericComboBoxHandler<VQ::Crc32> m_handler;
        std::unique_ptr<Control> m_control;
        InstanceDataHierarchy m_hierarchy;
    };

    TEST_F(GenericComboBoxTest, TheHandlerIsTheNonDefaultComboBoxOfItsType)
    {
        EXPECT_EQ(m_handler.GetHandlerName(), VQ::u32(VQ::Crc32("ComboBox")));
        EXPECT_FALSE(m_handler.IsDefaultHandler());
        EXPECT_EQ(m_handler.GetHandledType(), VQ::VqTypeInfo<VQ::Crc32>::Uuid());
        GenericComboBoxCtrlBase* base = m_control.get();
        EXPECT_EQ(VQ::RttiCast<Control>(base), m_control.get());
        EXPECT_EQ(VQ::RttiCast<GenericComboBoxCtrl<int>>(base), nullptr) << "the typed control answers only for its own type";
        EXPECT_EQ(RegisterGenericComboBoxHandler<VQ::Crc32>(), nullptr) << "nothing is made without a registry";
    }

    TEST_F(GenericComboBoxTest, EntriesAreUniquePairsAndValuesOutsideTheListClearTheSelection)
    {
        // Build has not run, so the list is still empty here.
        m_control->setValue(VQ::Crc32(7u));
        EXPECT_TRUE(m_trace.Warnings().empty()) << "an empty list changes nothing and reports nothing";

        m_control->AddElement({ VQ::Crc32(1u), "One" });
        // Entries are compared as pairs: the same value under another name is a new row, while the
        // next call repeats both parts and is dropped.
        m_control->AddElement({ VQ::Crc32(1u), "Uno" });
        m_control->AddElement({ VQ::Crc32(1u), "One" });
        EXPECT_EQ(Rows(), (std::vector<std::string>{ "One", "Uno" }));

        // Two rows carry the value 1, and the first of them is selected.
        m_control->setValue(VQ::Crc32(1u));
        EXPECT_EQ(m_control->GetComboBox()->currentIndex(), 0);
        // Both calls warn, although the second finds the selection already cleared, which makes
        // the two warnings counted below.
        m_control->setValue(VQ::Crc32(9u));
        m_control->setValue(VQ::Crc32(9u));
        EXPECT_EQ(m_control->GetComboBox()->currentIndex(), -1);
        EXPECT_EQ(m_trace.Warnings().size(), 2u);
        EXPECT_EQ(m_trace.Warnings().back(), "VqToolsFramework: GenericValue could not be found in the combo box");
    }

    TEST_F(GenericComboBoxTest, AttributesFillTheListAndAStringListEmptiesIt)
    {
        Choice object;
        Build({ &object });
        EXPECT_EQ(Rows(), (std::vector<std::string>{ "One", "Two", "Three" })) << "a single value appends to the list";
        EXPECT_EQ(m_control->GetComboBox()->currentText(), "One");
        // The control has not been shown yet, so isVisible() would be false whatever the button's
        // own state; isHidden() tells of the button alone.
        EXPECT_FALSE(m_control->GetEditButton()->isHidden());
        // The last widget in the tab order depends on whether the edit button is visible, and a
        // child is visible only once its parent is shown.
        m_control->show();
        EXPECT_EQ(m_control->GetLastInTabOrder(), m_control->GetEditButton());
        m_control->GetEditButton()->hide();
        EXPECT_EQ(m_control->GetLastInTabOrder(), m_control->GetComboBox());

        // Puts a fresh control with an empty list in the fixture's place; the old one lives on in
        // the local pointer until the test ends.
        auto other = std::make_unique<Control>(nullptr);
        m_control.swap(other);
        // A separate hierarchy is used because Build would add the object to the shared one a
        // second time.
        InstanceDataHierarchy hierarchy;
        hierarchy.AddRootInstance(&object, VQ::VqTypeInfo<Choice>::Uuid());
        hierarchy.Build(&m_app.Serialize(), 0);
        // The last child is the "cleared" field, whose list attribute adds "One" before the string
        // list attribute takes it away.
        m_handler.ConsumeAttributes_Internal(m_control.get(), &hierarchy.GetChildren().back());
        EXPECT_TRUE(Rows().empty());
    }

    TEST_F(GenericComboBoxTest, SeveralObjectsShowOneValueOnlyWhenTheyAgree)
    {
        Choice a;
        Choice b;
        Choice c;
        // The picks are now 1, 1 and 2. With the differing object last, comparing the first two
        // alone would wrongly find agreement.
        c.m_pick = VQ::Crc32(2u);
        Build({ &a, &b, &c });
        EXPECT_EQ(m_control->GetComboBox()->currentIndex(), -1);
        EXPECT_EQ(m_control->GetComboBox()->GetHeaderOverride(), "- Multiple selected -");

        c.m_pick = VQ::Crc32(1u);
        // The node refers to the live objects, so reading it again sees the changed value without
        // rebuilding the hierarchy.
        m_handler.ReadValuesIntoGUI_Internal(m_control.get(), &m_hierarchy.GetChildren().front());
        EXPECT_EQ(m_control->GetComboBox()->currentText(), "One");
        EXPECT_TRUE(m_control->GetComboBox()->GetHeaderOverride().isEmpty());
    }

    TEST_F(GenericComboBoxTest, ChoosingARowWritesItsValueAndTellsEachObjectItsPreviousValue)
    {
        Choice a;
        Choice b;
        b.m_pick = VQ::Crc32(2u);
        InstanceDataNode* node = Build({ &a, &b });
        OwningEditor editor(m_handler, m_control.get(), node);
        m_control->resize(200, 24);
        // Key presses need focus, and a widget gets that only in an active window, so the test
        // stops here if activation fails.
        ASSERT_TRUE(VqTest::ShowActive(*m_control));
        m_control->GetComboBox()->setFocus();
        // The objects disagree, so nothing is selected and the first row comes next.
        QTest::keyClick(m_control->GetComboBox(), Qt::Key_Down);
        // Down moves from no selection to row 0, whose value is 1. Object a goes from 1 to 1 and b
        // from 2 to 1, so their functions receive 1 and 2; a is told even though its value stays
        // the same.
        ASSERT_EQ(editor.m_writes, 1);
        EXPECT_EQ(VQ::u32(a.m_pick), 1u);
        EXPECT_EQ(VQ::u32(b.m_pick), 1u);
        EXPECT_EQ(a.m_previous, (std::vector<VQ::u32>{ 1u }));
        EXPECT_EQ(b.m_previous, (std::vector<VQ::u32>{ 2u }));
    }

    TEST_F(GenericComboBoxTest, TheEditButtonWritesOnlyWhenItsCallbackSucceeds)
    {
        Choice object;
        InstanceDataNode* node = Build({ &object });
        OwningEditor editor(m_handler, m_control.get(), node);
        // Makes EditPick return a failure, after which neither the object nor the shown row may
        // change.
        object.m_editSucceeds = false;
        QTest::mouseClick(m_control->GetEditButton(), Qt::LeftButton);
        EXPECT_EQ(editor.m_writes, 0);
        EXPECT_EQ(m_control->GetComboBox()->currentText(), "One");

        object.m_editSucceeds = true;
        // The callback returns 3, so the box moves to "Three" and a single write brings 3 into the
        // object.
        m_control->GetEditButton()->click();
        EXPECT_EQ(editor.m_writes, 1);
        EXPECT_EQ(VQ::u32(object.m_pick), 3u);
        EXPECT_EQ(m_control->GetComboBox()->currentText(), "Three");
    }

    //! The values of the selected objects, and a name for the state they leave the box in.
    struct NoCurrentValueCase
    {
        const char* name;
        // One value for each object. It must not be empty, since the test looks at the first
        // object.
        std::vector<VQ::u32> picks;
        // The test framework finds this function by argument lookup and prints the name; without
        // it a failing case would be shown as raw bytes.
        friend void PrintTo(const NoCurrentValueCase& state, std::ostream* out) { *out << state.name; }
    };

    class GenericComboBoxNoCurrentValueTest
        : public GenericComboBoxTest
        , public ::testing::WithParamInterface<NoCurrentValueCase>
    {
    };

    // Without a current entry there is no value to start an edit from: the button must not make one up, nor
    // report an error for a state the box reached on its own, and must work again once a row is chosen.
    TEST_P(GenericComboBoxNoCurrentValueTest, TheEditButtonStartsNoEditUntilARowIsChosen)
    {
        // Sized once and never grown, so the addresses collected below stay valid for the
        // hierarchy.
        std::vector<Choice> objects(GetParam().picks.size());
        std::vector<Choice*> selected;
        for (std::size_t i = 0; i < objects.size(); ++i)
        {
            objects[i].m_pick = VQ::Crc32(GetParam().picks[i]);
            selected.push_back(&objects[i]);
        }
        InstanceDataNode* node = Build(selected);
        OwningEditor editor(m_handler, m_control.get(), node);
        m_control->resize(200, 24);
        ASSERT_TRUE(VqTest::ShowActive(*m_control));
        // Both cases have to start here: 1, 1, 2 because the objects disagree, and 9 because no
        // row has it.
        ASSERT_EQ(m_control->GetComboBox()->currentIndex(), -1);
        // The header differs between the cases, so it is remembered and compared instead of being
        // spelled out.
        const QString header = m_control->GetComboBox()->GetHeaderOverride();

        // The second click would reveal a first one that had quietly changed the control's state.
        for (int click = 0; click < 2; ++click)
        {
            QTest::mouseClick(m_control->GetEditButton(), Qt::LeftButton);
        }
        EXPECT_TRUE(objects[0].m_editedFrom.empty()) << "the callback was handed a value no row shows";
        // Errors alone are checked, because a value outside the list may already have caused a
        // warning when it was set.
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{});
        EXPECT_EQ(editor.m_writes, 0);
        EXPECT_EQ(m_control->GetComboBox()->currentIndex(), -1);
        EXPECT_EQ(m_control->GetComboBox()->GetHeaderOverride(), header);
        for (std::size_t i = 0; i < objects.size(); ++i)
        {
            EXPECT_EQ(VQ::u32(objects[i].m_pick), GetParam().picks[i]);
        }

        m_control->GetComboBox()->setFocus();
        // Down selects the first row and writes 1 into all objects, which gives the next click a
        // value to start from.
        QTest::keyClick(m_control->GetComboBox(), Qt::Key_Down);
        ASSERT_EQ(editor.m_writes, 1);
        QTest::mouseClick(m_control->GetEditButton(), Qt::LeftButton);
        EXPECT_EQ(objects[0].m_editedFrom, (std::vector<VQ::u32>{ 1u }));
        // One write for the chosen row and one for the edit that turned 1 into 3.
        EXPECT_EQ(editor.m_writes, 2);
        EXPECT_EQ(m_control->GetComboBox()->currentText(), "Three");
        for (const Choice& object : objects)
        {
            EXPECT_EQ(VQ::u32(object.m_pick), 3u);
        }
    }

    // The generator turns each name into part of the test's name, so names must be unique and
    // contain no spaces or punctuation.
    INSTANTIATE_TEST_SUITE_P(States, GenericComboBoxNoCurrentValueTest,
        ::testing::Values(NoCurrentValueCase{ "ObjectsThatDisagree", { 1u, 1u, 2u } }, NoCurrentValueCase{ "AValueOutsideTheList", { 9u } }),
        [](const ::testing::TestParamInfo<NoCurrentValueCase>& info) { return std::string(info.param.name); });

    // An edit callback may open a dialog whose event loop rebuilds the row, destroying the control it was called from.
    TEST_F(GenericComboBoxTest, AnEditCallbackThatDestroysItsControlEndsCleanly)
    {
        const VqTest::ScopedFreedMemoryPoison poison;
        // A plain pointer, because the callback deletes the control; an owning pointer would
        // delete it a second time.
        auto* control = new Control();
        control->SetElements({ { VQ::Crc32(1u), "One" }, { VQ::Crc32(3u), "Three" } });
        const QPointer<QWidget> guard(control);
        int calls = 0;
        control->SetEditButtonCallback(
            [&control, &calls](VQ::Crc32)
            {
                ++calls;
                delete control;
                // Success is returned after the deletion, so the caller receives a new value when
                // there is no control left to show it.
                return Control::EditOutcome::Success(VQ::Crc32(3u));
            });
        control->GetEditButton()->click();
        EXPECT_EQ(calls, 1);
        EXPECT_TRUE(guard.isNull());
    }

    // A receiver may refill the list (a handler reacting to the pick); the label it and later receivers get
    // must not be the refilled list's freed storage.
    TEST_F(GenericComboBoxTest, AReceiverThatRefillsTheListLeavesTheSentLabelIntact)
    {
        const VqTest::ScopedFreedMemoryPoison poison;
        const VQStd::string label = "Three, a label too long to live inside the string itself";
        // Both triggers end at the long label: the pick selects row 1 directly, and the edit
        // returns 3, the value of that same row.
        const std::vector<std::pair<const char*, std::function<void(Control&)>>> triggers = {
            { "pick", [](Control& control) { control.GetComboBox()->setCurrentIndex(1); } },
            { "edit button", [](Control& control) { control.GetEditButton()->click(); } },
        };
        for (const auto& [name, trigger] : triggers)
        {
            Control control;
            control.SetElements({ { VQ::Crc32(1u), "One" }, { VQ::Crc32(3u), label } });
            control.SetEditButtonCallback([](VQ::Crc32) { return Control::EditOutcome::Success(VQ::Crc32(3u)); });
            std::vector<std::string> received;
            // Qt runs receivers in the order of connection, so this one has replaced the list with
            // "Five" before the next one reads the label.
            QObject::connect(&control, &GenericComboBoxCtrlBase::valueChanged, &control,
                [&control](const VQStd::string&) { control.SetElements({ { VQ::Crc32(5u), "Five" } }); });
            QObject::connect(&control, &GenericComboBoxCtrlBase::valueChanged, &control,
                [&received](const VQStd::string& text) { received.emplace_back(text.c_str()); });
            trigger(control);
            // A single entry also shows that refilling the list during the signal does not send
            // another one.
            EXPECT_EQ(received, (std::vector<std::string>{ label.c_str() })) << name;
        }
    }

    // Refilling the box with the list it shows (a handler passing back what it read from the box) keeps every entry.
    TEST_F(GenericComboBoxTest, TheListSetFromItsOwnEntriesKeepsThem)
    {
        m_control->SetElements({ { VQ::Crc32(1u), "One" }, { VQ::Crc32(2u), "Two" } });
        m_control->SetElements(m_control->GetElements());
        EXPECT_EQ(Rows(), (std::vector<std::string>{ "One", "Two" }));
        // Checked apart from the rows, because the box could go on showing texts that have no
        // entries behind them.
        ASSERT_EQ(m_control->GetElements().size(), 2u);

        std::vector<std::string> received;
        // Connected before setValue, so the single label received also shows that this setValue
        // sent none.
        QObject::connect(m_control.get(), &GenericComboBoxCtrlBase::valueChanged, m_control.get(),
            [&received](const VQStd::string& text) { received.emplace_back(text.c_str()); });
        m_control->setValue(VQ::Crc32(1u));
        QTest::keyClick(m_control->GetComboBox(), Qt::Key_Down);
        EXPECT_EQ(received, (std::vector<std::string>{ "Two" })) << "the user can still pick the second entry";
        EXPECT_EQ(m_control->value(), VQ::Crc32(2u));
    }

    TEST_F(GenericComboBoxTest, TheWarningIconAppearsOnlyForAText)
    {
        m_control->SetWarning("");
        // The label is created on first need, so an empty text on a new control leaves the pointer
        // null.
        EXPECT_EQ(m_control->GetWarningLabel(), nullptr);
        m_control->SetWarning("careful");
        ASSERT_NE(m_control->GetWarningLabel(), nullptr);
        // The control itself is never shown in this test, so the label's own hidden flag is tested
        // and not its visibility.
        EXPECT_FALSE(m_control->GetWarningLabel()->isHidden());
        EXPECT_EQ(m_control->GetWarningLabel()->toolTip(), "careful");
        EXPECT_FALSE(m_control->GetWarningLabel()->pixmap(Qt::ReturnByValue).isNull()) << "the icon is compiled in";
        m_control->SetWarning("");
        // Once created, the label is kept and merely hidden when the text becomes empty.
        EXPECT_TRUE(m_control->GetWarningLabel()->isHidden());
    }
    TEST_F(GenericComboBoxTest, ATypedItemOfAnEditableBoxHasNoValueSoChoosingItSendsNothing)
    {
        Choice object;
        InstanceDataNode* node = Build({ &object });
        OwningEditor editor(m_handler, m_control.get(), node);
        VQ::AttributeData<bool> editable(true);
        // The attribute holds a plain value, so the reader needs no object to read it from.
        PropertyAttributeReader reader(nullptr, &editable);
        m_handler.ConsumeAttribute(m_control.get(), 0x7ee76669, &reader, "Pick");
        ASSERT_TRUE(m_control->GetComboBox()->isEditable());

        ASSERT_TRUE(VqTest::ShowActive(*m_control));
        QLineEdit* edit = m_control->GetComboBox()->lineEdit();
        ASSERT_NE(edit, nullptr);
        edit->setFocus();
        // The box shows "One"; selecting it makes the typed text replace it instead of being added
        // to it.
        edit->selectAll();
        QTest::keyClicks(edit, "Four");
        // Return makes an editable Qt combo box insert the text as a new item, by default at the
        // end. Behind rows 0 to 2 it gets index 3, which has no entry in the control's list and is
        // the index named in the error.
        QTest::keyClick(edit, Qt::Key_Return);

        EXPECT_EQ(m_control->GetComboBox()->count(), 4) << "the box takes the typed item";
        EXPECT_EQ(m_control->GetComboBox()->currentText(), "Four");
        EXPECT_EQ(editor.m_writes, 0) << "an item without an entry is never written";
        EXPECT_EQ(VQ::u32(object.m_pick), 1u);
        EXPECT_EQ(m_trace.Errors(), (std::vector<std::string>{ "VqToolsFramework: Out of range combo box index 3" }));
    }

    TEST_F(GenericComboBoxTest, AScratchValueIsFilledWithoutCallingTheObjectsPostChangeFunction)
    {
        // The scratch value belongs to no object, so the member function of "PostChangeNotify" has none to run on.
        Choice a;
        Build({ &a });
        m_control->setValue(VQ::Crc32(2u));
        // Starts at a value other than the control's, so the change from 1 to 2 proves that the
        // write took place.
        VQ::Crc32 scratch(1u);
        m_handler.WriteGUIValuesIntoTempProperty_Internal(m_control.get(), &scratch, VQ::VqTypeInfo<VQ::Crc32>::Uuid(), &m_app.Serialize());
        EXPECT_EQ(VQ::u32(scratch), 2u);
        // OnPicked records each call, so an empty list shows that filling the scratch value did
        // not run it.
        EXPECT_TRUE(a.m_previous.empty());
    }
} // namespace
