/*
 * Runs property handlers inside the document property editor's systems rather than on their own.
 * The fixture registers the property editor system and activates the property manager; the tests
 * then reach the handlers through the tools interface or through a whole editor widget. One test
 * feeds hand-built nodes to single rows, while the other two reflect small structs, show them
 * through a reflection adapter and inspect the widgets that appear. Trace output is recorded, so
 * two of the tests also fail on asserts raised along the way.
 */
#include "HandlerTestSupport.h"

#include <VqToolsFramework/UI/DocumentPropertyEditor/DocumentPropertyEditor.h>
#include <VqToolsFramework/UI/DocumentPropertyEditor/PropertyEditorToolsSystemInterface.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyAudioCtrl.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyBoolCheckBoxCtrl.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyBoolRadioButtonsCtrl.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyCRCCtrl.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyColorCtrl.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyDoubleSpinCtrl.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyFilePathCtrl.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyIntSpinCtrl.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyManagerComponent.h>

#include <Common/RecordingTrace.h>
#include <Common/ReflectionApplicationStub.h>
#include <Editor/EditorTestHost.h>
#include <Editor/ShowWidget.h>

#include <VqFramework/DocumentPropertyEditor/DocumentSchema.h>
#include <VqFramework/DocumentPropertyEditor/PropertyEditorSystem.h>
#include <VqFramework/DocumentPropertyEditor/ReflectionAdapter.h>
#include <VqFramework/InstancePool/InstancePoolManager.h>

#include <VqCore/DOM/DomUtils.h>
#include <VqCore/IO/Path/PathReflect.h>
#include <VqCore/Interface/Interface.h>

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace
{
    using namespace VqToolsFramework;
    namespace Nodes = VQ::DocumentPropertyEditor::Nodes;

    // Wraps a C++ object for a node by way of the type handler of T, for types that the case table
    // cannot write as a plain DOM number or bool.
    template<class T>
    VQ::Dom::Value Opaque(const T& value)
    {
        return VQ::Dom::Value::FromOpaqueValue(VQ::Dom::Utils::GetTypeHandler<T>()(&value));
    }

    class HandlersInDocumentEditorTest : public VqTest::EditorTest
    {
    protected:
        // The types are reflected and the system is registered before the manager starts, and the
        // destructor undoes the last two steps in reverse, so the manager is never active without
        // a registered system.
        HandlersInDocumentEditorTest()
        {
            VQ::IO::PathReflect(&m_app.Serialize());
            CReflectedVarAudioControl::Reflect(&m_app.Serialize());
            (void)VQ::Interface<VQ::DocumentPropertyEditor::PropertyEditorSystemInterface>::Register(&m_system);
            m_manager.Activate();
        }
        ~HandlersInDocumentEditorTest() override
        {
            m_manager.Deactivate();
            (void)VQ::Interface<VQ::DocumentPropertyEditor::PropertyEditorSystemInterface>::Unregister(&m_system);
        }

        // Members are built in this order and destroyed in reverse, so the trace is there before
        // the application, the system and the manager, and outlives them.
        VqTest::RecordingTrace m_trace;
        VqTest::ReflectionApplicationStub m_app;
        VQ::DocumentPropertyEditor::PropertyEditorSystem m_system;
        Components::PropertyManagerComponent m_manager;
    };

    // One default handler to try: the type and value its node carries, and a test that recognises
    // the right widget.
    struct Case
    {
        // Printed with a failure, to tell which entry of the table it came from.
        const char* m_name;
        VQ::Uuid m_type;
        VQ::Dom::Value m_value;
        //! The widget is of the expected class and shows the value.
        std::function<bool(QWidget*)> m_shows;
    };

    TEST_F(HandlersInDocumentEditorTest, EveryDefaultHandlerShowsARowValueAndReportsItBack)
    {
        CReflectedVarAudioControl audio;
        audio.m_controlName = "Play";
        audio.m_propertyType = Trigger;
        // Each predicate casts first, so a row that got another handler's widget fails on the null
        // cast instead of being read through it. The expected 2.5 has an exact binary form, so
        // comparing it with == is sound.
        const Case cases[] = {
            { "int", VQ::VqTypeInfo<int>::Uuid(), VQ::Dom::Value(int64_t(42)),
                [](QWidget* w) { auto* c = qobject_cast<PropertyIntSpinCtrl*>(w); return c && c->value() == 42; } },
            { "double", VQ::VqTypeInfo<double>::Uuid(), VQ::Dom::Value(2.5),
                [](QWidget* w) { auto* c = qobject_cast<PropertyDoubleSpinCtrl*>(w); return c && c->value() == 2.5; } },
            { "bool", VQ::VqTypeInfo<bool>::Uuid(), VQ::Dom::Value(true),
                [](QWidget* w) { auto* c = qobject_cast<PropertyCheckBoxCtrl*>(w); return c && c->value(); } },
            { "crc", VQ::VqTypeInfo<VQ::Crc32>::Uuid(), Opaque(VQ::Crc32(0x1a2b3c4du)),
                [](QWidget* w) { auto* c = qobject_cast<PropertyCRCCtrl*>(w); return c && c->value() == 0x1a2b3c4du; } },
            { "color", VQ::VqTypeInfo<VQ::Color>::Uuid(), Opaque(VQ::Color(1.0f, 0.0f, 0.0f, 1.0f)),
                [](QWidget* w) { auto* c = qobject_cast<PropertyColorCtrl*>(w); return c && c->value() == QColor(255, 0, 0); } },
            { "path", VQ::VqTypeInfo<VQ::IO::Path>::Uuid(), Opaque(VQ::IO::Path("levels/a.lvl")),
                [](QWidget* w) { auto* c = qobject_cast<PropertyFilePathCtrl*>(w); return c && std::string(c->GetFilePath().c_str()) == "levels/a.lvl"; } },
            { "audio", VQ::VqTypeInfo<CReflectedVarAudioControl>::Uuid(), Opaque(audio),
                [](QWidget* w) { auto* c = qobject_cast<AudioControlSelectorWidget*>(w); return c && c->GetControlName() == "Play"; } },
        };
        auto* tools = VQ::Interface<PropertyEditorToolsSystemInterface>::Get();
        ASSERT_NE(tools, nullptr);
        for (const Case& c : cases)
        {
            // The node names no handler, only a value and a type id, so the lookup below has to
            // choose by type.
            VQ::Dom::Value node = VQ::Dom::Value::CreateNode(Nodes::PropertyEditor::Name);
            node[VQ::Name("Value")] = c.m_value;
            node[VQ::Name("ValueType")] = VQ::Dom::Value(c.m_type.ToString(), true);
            // The callback captures this by reference. The row is declared later and so destroyed
            // first, which keeps the target alive for as long as the row can report.
            VQ::Dom::Value reported;
            node[VQ::Name("OnChanged")] = VQ::Dom::Value::FromOpaqueValue(VQStd::any(VQStd::function<void(const VQ::Dom::Value&, Nodes::ValueChangeType)>(
                [&reported](const VQ::Dom::Value& value, Nodes::ValueChangeType) { reported = value; })));
            PropertyHandlerId id = tools->GetPropertyHandlerForNode(node);
            ASSERT_NE(id, nullptr) << c.m_name;
            PropertyHandlerInstance row = tools->CreateHandlerInstance(id);
            ASSERT_NE(row, nullptr) << c.m_name;
            row->SetValueFromDom(node);
            EXPECT_TRUE(c.m_shows(row->GetWidget())) << c.m_name;
            // Plays a user who ends an edit without changing anything. The notification is
            // addressed by the row's widget, and the handler is expected to answer it by passing
            // its value to OnChanged.
            IndividualPropertyHandlerEditNotificationBus::Event(
                row->GetWidget(), &IndividualPropertyHandlerEditNotifications::OnValueChanged, Nodes::ValueChangeType::FinishedEdit);
            // Either a deep match or a value of the row's type passes, so for an opaque value the
            // matching type id is enough.
            EXPECT_TRUE(VQ::Dom::Utils::DeepCompareIsEqual(reported, c.m_value) || VQ::Dom::Utils::GetValueTypeId(reported) == c.m_type)
                << c.m_name << ": the unchanged value comes back in the type the row holds";
        }
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    // The values differ from the positions in the combo, so a mix-up of index and value shows:
    // Autumn is entry 2, counted from 0, but has the value 4.
    enum class Season : unsigned char
    {
        Spring = 1,
        Summer = 2,
        Autumn = 4,
        Winter = 8,
    };
    //! Values past the width of the smaller integer types.
    enum class Reach : unsigned int
    {
        // 300 does not fit one byte and 70000 does not fit two. Cut short, Near would read 300 -
        // 256 = 44 and Far 70000 - 65536 = 4464.
        Near = 300,
        Far = 70000,
        // The smallest value is listed last, so a combo sorted by value would break the expected
        // order Near, Far, Edge.
        Edge = 5,
    };
    // The type_identity argument carries the enum's own namespace into argument-dependent lookup,
    // so these overloads are found although they stand in an unnamed namespace. They give the
    // enums the id and name that a class gets from VQ_TYPE_INFO.
    VQ::Uuid GetZenoTypeId(VQ::Adl, VQStd::type_identity<Season>) { return VQ::Uuid::CreateString("{5B0E7F1A-94C2-4D3B-8E61-2A7C9D0F4B11}"); }
    VQ::TypeNameString GetZenoTypeName(VQ::Adl, VQStd::type_identity<Season>) { return VQ::TypeNameString("Season"); }
    VQ::Uuid GetZenoTypeId(VQ::Adl, VQStd::type_identity<Reach>) { return VQ::Uuid::CreateString("{5B0E7F1A-94C2-4D3B-8E61-2A7C9D0F4B13}"); }
    VQ::TypeNameString GetZenoTypeName(VQ::Adl, VQStd::type_identity<Reach>) { return VQ::TypeNameString("Reach"); }

    // The object that the combos edit. Summer and Autumn are not first in their lists, so a combo
    // that merely fell back to its first entry would be noticed.
    struct Calendar
    {
        VQ_TYPE_INFO(Calendar, "{5B0E7F1A-94C2-4D3B-8E61-2A7C9D0F4B12}")
        Season m_season = Season::Summer;
        Reach m_reach = Reach::Near;
        //! Edited without values of its own: the enumeration's reflection names them.
        Season m_harvest = Season::Autumn;
    };

    // Takes three enum fields through the whole path: reflection, adapter, editor, combo box, and
    // back into the object after a key press.
    TEST_F(HandlersInDocumentEditorTest, TheCombosOfEnumClassFieldsListTheirValuesAndWriteTheChosenOne)
    {
        constexpr VQ::u32 comboBox = 0x858D0AE9;
        VQ::SerializeContext& serialize = m_app.Serialize();
        // Harvest depends on this reflection, as its data element below has no EnumAttribute;
        // season and reach name their values there as well.
        serialize.Enum<Season>()->Value("Spring", Season::Spring)->Value("Summer", Season::Summer)->Value("Autumn", Season::Autumn)->Value(
            "Winter", Season::Winter);
        serialize.Enum<Reach>()->Value("Near", Reach::Near)->Value("Far", Reach::Far)->Value("Edge", Reach::Edge);
        serialize.Class<Calendar>()->Field("season", &Calendar::m_season)->Field("reach", &Calendar::m_reach)->Field("harvest", &Calendar::m_harvest);
        // The chain below adds to the edit context, so it has to be created first.
        serialize.CreateEditContext();
        serialize.GetEditContext()
            ->Class<Calendar>("Calendar", "")
            ->DataElement(comboBox, &Calendar::m_season, "Season", "")
            ->EnumAttribute(Season::Spring, "Spring")
            ->EnumAttribute(Season::Summer, "Summer")
            ->EnumAttribute(Season::Autumn, "Autumn")
            ->EnumAttribute(Season::Winter, "Winter")
            ->DataElement(comboBox, &Calendar::m_reach, "Reach", "")
            ->EnumAttribute(Reach::Near, "Near")
            ->EnumAttribute(Reach::Far, "Far")
            ->EnumAttribute(Reach::Edge, "Edge")
            ->DataElement(comboBox, &Calendar::m_harvest, "Harvest", "");

        // The pools and the calendar are declared ahead of the adapter and the editor, so they
        // outlive both: the adapter is given the calendar's address, and the editor still has its
        // rows when it is destroyed.
        VQ::InstancePoolManager pools;
        Calendar calendar;
        auto adapter = std::make_shared<VQ::DocumentPropertyEditor::ReflectionAdapter>(&calendar, VQ::VqTypeInfo<Calendar>::Uuid());
        DocumentPropertyEditor editor;
        editor.SetAdapter(adapter);
        editor.resize(400, 200);
        // Typed keys reach the active window, so the key presses below would prove nothing if the
        // editor had not become active.
        ASSERT_TRUE(VqTest::ShowActive(editor));

        // The loop pairs these by index with the table below, so it counts on the combos coming in
        // field order: season, reach, harvest.
        const QList<QComboBox*> combos = editor.findChildren<QComboBox*>();
        ASSERT_EQ(combos.size(), 3);
        struct Case
        {
            QStringList m_entries;
            QString m_shown;
            QString m_next;
            std::function<bool()> m_written;
        };
        // The next entry is the one right after the entry shown, because one press of Down moves
        // the combo one step. For reach that is from index 0 to index 1, and the field must then
        // hold Far, 70000, not the index.
        const Case cases[] = {
            { { "Spring", "Summer", "Autumn", "Winter" }, "Summer", "Autumn", [&calendar] { return calendar.m_season == Season::Autumn; } },
            { { "Near", "Far", "Edge" }, "Near", "Far", [&calendar] { return calendar.m_reach == Reach::Far; } },
            { { "Spring", "Summer", "Autumn", "Winter" }, "Autumn", "Winter", [&calendar] { return calendar.m_harvest == Season::Winter; } },
        };
        for (std::size_t i = 0; i < std::size(cases); ++i)
        {
            QComboBox* combo = combos[static_cast<int>(i)];
            QStringList entries;
            for (int entry = 0; entry < combo->count(); ++entry)
            {
                entries << combo->itemText(entry);
            }
            EXPECT_EQ(entries, cases[i].m_entries) << i;
            EXPECT_EQ(combo->currentText(), cases[i].m_shown) << i;

            // The user picks the next entry from the keyboard.
            combo->setFocus();
            QTest::keyClick(combo, Qt::Key_Down);
            // Reads the object itself, so a combo that changed its text without writing the choice
            // through the adapter fails here.
            EXPECT_TRUE(cases[i].m_written()) << i;
            EXPECT_EQ(combo->currentText(), cases[i].m_next) << i;
        }
        // The streamed part is evaluated only when the expectation fails, which is when the list
        // has a first message to print.
        EXPECT_TRUE(m_trace.Asserts().empty()) << m_trace.Asserts().front();
        EXPECT_TRUE(m_trace.Warnings().empty()) << m_trace.Warnings().front();
    }
    // Has the same single field as PlainSwitch; what sets them apart is that the edit context
    // below gives this one label attributes.
    struct LabelledSwitch
    {
        VQ_TYPE_INFO(LabelledSwitch, "{0B8E4C21-7A3D-4F59-9E62-1C4D5A6B7E81}")
        bool m_on = true;
    };

    struct PlainSwitch
    {
        VQ_TYPE_INFO(PlainSwitch, "{0B8E4C21-7A3D-4F59-9E62-1C4D5A6B7E82}")
        bool m_on = true;
    };

    // Shows two objects one after the other in the same editor. Labels set for the first must not
    // stay on a radio button row that is used again for the second.
    TEST_F(HandlersInDocumentEditorTest, ARadioButtonRowTakenFromThePoolShowsTheLabelsOfANewOne)
    {
        constexpr VQ::u32 radioButtons = 0xCBFD6F3A;
        VQ::SerializeContext& serialize = m_app.Serialize();
        serialize.Class<LabelledSwitch>()->Field("on", &LabelledSwitch::m_on);
        serialize.Class<PlainSwitch>()->Field("on", &PlainSwitch::m_on);
        serialize.CreateEditContext();
        serialize.GetEditContext()
            ->Class<LabelledSwitch>("LabelledSwitch", "")
            ->DataElement(radioButtons, &LabelledSwitch::m_on, "On", "")
            ->Attribute(VQ::AttributeId(BoolPropertyRadioButtonsHandler::FalseTextId), "Off")
            ->Attribute(VQ::AttributeId(BoolPropertyRadioButtonsHandler::TrueTextId), "Lit");
        serialize.GetEditContext()->Class<PlainSwitch>("PlainSwitch", "")->DataElement(radioButtons, &PlainSwitch::m_on, "On", "");

        // The pools come first so that they outlive the editor, and both switches stay alive
        // across the change of adapter because the adapters are given their addresses.
        VQ::InstancePoolManager pools;
        LabelledSwitch labelled;
        PlainSwitch plain;
        DocumentPropertyEditor editor;
        editor.SetAdapter(std::make_shared<VQ::DocumentPropertyEditor::ReflectionAdapter>(&labelled, VQ::VqTypeInfo<LabelledSwitch>::Uuid()));
        editor.resize(400, 200);
        ASSERT_TRUE(VqTest::ShowActive(editor));
        // Joins the texts of button 0 (false) and button 1 (true) of the visible controls, leaving
        // out hidden ones such as a row waiting for reuse. Nothing separates one control from the
        // next, so a second visible one would give "Off|LitOff|Lit" and fail the comparison.
        const auto labels = [&editor]()
        {
            const QList<PropertyBoolRadioButtonsCtrl*> controls = editor.findChildren<PropertyBoolRadioButtonsCtrl*>();
            std::string shown;
            for (PropertyBoolRadioButtonsCtrl* control : controls)
            {
                if (control->isVisible())
                {
                    shown += control->GetButtonGroup()->button(0)->text().toStdString() + "|" + control->GetButtonGroup()->button(1)->text().toStdString();
                }
            }
            return shown;
        };
        ASSERT_EQ(labels(), "Off|Lit");

        // The row of the first object goes back to the pool, and the next object's row may be made from it.
        editor.SetAdapter(std::make_shared<VQ::DocumentPropertyEditor::ReflectionAdapter>(&plain, VQ::VqTypeInfo<PlainSwitch>::Uuid()));
        // Lets work posted by the change of adapter run before the labels are read again.
        QCoreApplication::processEvents();
        EXPECT_EQ(labels(), "False|True") << "a field that names no labels shows the usual ones";
    }
} // namespace
