/*
 * Tests the combo box handlers for enumerations, mainly the one over unsigned char, and a
 * standalone control that holds 64-bit values. Most tests feed attributes to the handler, which
 * fills the entries of the control it created, and then compare those entries and the recorded
 * warnings. The picking tests also read a reflected object into the control, press a key on the
 * combo box and check what is written back. Entries are filled before a value is read, so that the
 * value has an entry to select. The shared fixture reflects the types first and creates the
 * control last.
 */
#include "HandlerTestSupport.h"

#include <VqToolsFramework/UI/PropertyEditor/PropertyEnumComboBoxCtrl.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyManagerComponent.h>

#include <Common/PoisonFreedMemory.h>
#include <Common/RecordingTrace.h>
#include <Common/ReflectionApplicationStub.h>
#include <Editor/EditorTestHost.h>
#include <Editor/HostedWidget.h>
#include <Editor/ShowWidget.h>

#include <VqFramework/DocumentPropertyEditor/PropertyEditorSystem.h>

#include <VqCore/Interface/Interface.h>

#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
    using namespace VqToolsFramework;
    using VqTest::ValueAttribute;
    using Entries = VQStd::vector<VQStd::pair<unsigned char, VQStd::string>>;
    // Serves both as the name under which a handler is resolved and as the element id when a field
    // is reflected for editing. The three ids below it select how an attribute is consumed: one
    // entry, a whole list, or the type id of an enumeration.
    constexpr VQ::u32 ComboBoxId = 0x858D0AE9;
    constexpr VQ::u32 EnumValueId = 0xE4F32EED;
    constexpr VQ::u32 EnumValuesId = 0xC551A2E0;
    constexpr VQ::u32 EnumTypeId = 0xB177E1B5;

    // The underlying type decides which handler serves an enumeration. This one sits on unsigned
    // char and is accepted by the u8 handler, while Size sits on int and is refused by it.
    enum class Shade : unsigned char
    {
        Light = 1,
        Dark = 2,
    };
    enum class Size : int
    {
        Small,
    };
    // These overloads are found by argument-dependent lookup through type_identity, so they must
    // stay in the same namespace as the enumerations. The ids must differ from each other, because
    // handlers are chosen by type id alone.
    VQ::Uuid GetZenoTypeId(VQ::Adl, VQStd::type_identity<Shade>) { return VQ::Uuid::CreateString("{7A3E1C55-2B4D-4E6F-8A90-1B2C3D4E5F01}"); }
    VQ::TypeNameString GetZenoTypeName(VQ::Adl, VQStd::type_identity<Shade>) { return VQ::TypeNameString("Shade"); }
    VQ::Uuid GetZenoTypeId(VQ::Adl, VQStd::type_identity<Size>) { return VQ::Uuid::CreateString("{7A3E1C55-2B4D-4E6F-8A90-1B2C3D4E5F02}"); }
    VQ::TypeNameString GetZenoTypeName(VQ::Adl, VQStd::type_identity<Size>) { return VQ::TypeNameString("Size"); }

    // Holds one plain byte and two typed enumerations. The picking tests edit the plain byte, and
    // the reflection test uses the typed m_tone. m_shade starts at 1, which is the value of the
    // "Light" entry, so a fresh object shows that entry.
    struct Paint
    {
        VQ_TYPE_INFO(Paint, "{7A3E1C55-2B4D-4E6F-8A90-1B2C3D4E5F03}")
        unsigned char m_shade = 1;
        Shade m_tone = Shade::Light;
        Size m_size = Size::Small;
    };

    VQ::Edit::EnumConstant<unsigned char> Constant(unsigned char value, const char* description)
    {
        VQ::Edit::EnumConstant<unsigned char> constant;
        constant.m_storedValue = value;
        constant.m_description = description;
        return constant;
    }

    // Members are destroyed in reverse order, so the control goes before the handler that made it,
    // and both go before the reflection data. The trace is built first and therefore already
    // exists while the others are constructed.
    class EnumHandlerTest : public VqTest::EditorTest
    {
    protected:
        EnumHandlerTest()
        {
            m_app.Serialize().Enum<Shade>()->Value("Light", Shade::Light)->Value("Dark", Shade::Dark);
            m_app.Serialize().Enum<Size>()->Value("Small", Size::Small);
            m_app.Serialize().Class<Paint>()->Field("shade", &Paint::m_shade)->Field("tone", &Paint::m_tone)->Field("size", &Paint::m_size);
            // The edit context has to exist before a test asks for it through GetEditContext. No
            // enumeration is described in it here, which the test for missing edit data relies on.
            m_app.Serialize().CreateEditContext();
            // Created without a parent, so the unique_ptr is its only owner. A test that gives the
            // control a parent has to release it from here.
            m_control.reset(static_cast<GenericComboBoxCtrl<unsigned char>*>(m_handler.CreateGUI(nullptr)));
        }

        Entries Shown() const { return m_control->GetElements(); }

        VqTest::RecordingTrace m_trace;
        VqTest::ReflectionApplicationStub m_app;
        u8EnumPropertyComboBoxHandler m_handler;
        std::unique_ptr<GenericComboBoxCtrl<unsigned char>> m_control;
    };

    // Asks the u8 handler directly which types it takes, then lets an active property manager
    // resolve handlers by name and type: Shade gives the u8 handler, Size the default one, and
    // plain long long the s64 one, so a bare integer type is served as well as an enumeration.
    TEST_F(EnumHandlerTest, EachIntegerHandlerServesTheEnumerationsOverIt)
    {
        EXPECT_TRUE(m_handler.HandlesType(VQ::VqTypeInfo<Shade>::Uuid()));
        // Registered before the manager is activated and unregistered only after the inner scope
        // has destroyed the manager, so the interface is present for the manager's whole life.
        VQ::DocumentPropertyEditor::PropertyEditorSystem system;
        (void)VQ::Interface<VQ::DocumentPropertyEditor::PropertyEditorSystemInterface>::Register(&system);
        {
            Components::PropertyManagerComponent manager;
            manager.Activate();
            auto resolve = [](const VQ::Uuid& type)
            {
                // Stays null when no handler answers the broadcast. The dynamic_cast then gives
                // null too, and the expectation fails instead of reading an unset pointer.
                PropertyHandlerBase* found = nullptr;
                PropertyTypeRegistrationMessageBus::BroadcastResult(found, &PropertyTypeRegistrationMessages::ResolvePropertyHandler, ComboBoxId, type);
                return found;
            };
            EXPECT_NE(dynamic_cast<u8EnumPropertyComboBoxHandler*>(resolve(VQ::VqTypeInfo<Shade>::Uuid())), nullptr);
            EXPECT_NE(dynamic_cast<defaultEnumPropertyComboBoxHandler*>(resolve(VQ::VqTypeInfo<Size>::Uuid())), nullptr);
            EXPECT_NE(dynamic_cast<s64EnumPropertyComboBoxHandler*>(resolve(VQ::VqTypeInfo<long long>::Uuid())), nullptr);
            manager.Deactivate();
        }
        (void)VQ::Interface<VQ::DocumentPropertyEditor::PropertyEditorSystemInterface>::Unregister(&system);
        EXPECT_FALSE(m_handler.HandlesType(VQ::VqTypeInfo<Size>::Uuid()));
        EXPECT_FALSE(m_handler.IsDefaultHandler());
    }

    // The constant and the two pair forms all describe value 1 with the text "Light", so three
    // reads leave one entry. The parent attribute then adds value 2, giving two entries in the
    // order they arrived.
    TEST_F(EnumHandlerTest, EveryFormOfOneValueAddsTheSameEntryOnce)
    {
        int changes = 0;
        QObject::connect(m_control.get(), &GenericComboBoxCtrlBase::valueChanged, [&changes](const VQStd::string&) { ++changes; });
        m_handler.ConsumeAttribute(m_control.get(), EnumValueId, ValueAttribute<VQ::Edit::EnumConstant<unsigned char>>(Constant(1, "Light")).Reader(), "Shade");
        m_handler.ConsumeAttribute(
            m_control.get(), EnumValueId, ValueAttribute<VQStd::pair<unsigned char, VQStd::string>>({ 1, "Light" }).Reader(), "Shade");
        m_handler.ConsumeAttribute(
            m_control.get(), EnumValueId, ValueAttribute<VQStd::pair<unsigned char, const char*>>({ 1, "Light" }).Reader(), "Shade");
        // Parent attributes fill the list as the field's own do.
        m_handler.ConsumeParentAttribute(
            m_control.get(), EnumValueId, ValueAttribute<VQStd::pair<unsigned char, const char*>>({ 2, "Dark" }).Reader(), "Shade");
        EXPECT_EQ(Shown(), (Entries{ { 1, "Light" }, { 2, "Dark" } }));
        EXPECT_EQ(changes, 0) << "filling the list is no edit";
        // A bare int carries no description and can't become an entry. The same failure is
        // provoked twice but only one warning is expected, so a repeated message isn't reported
        // again.
        m_handler.ConsumeAttribute(m_control.get(), EnumValueId, ValueAttribute<int>(3).Reader(), "Shade");
        m_handler.ConsumeAttribute(m_control.get(), EnumValueId, ValueAttribute<int>(3).Reader(), "Shade");
        // Asserted rather than expected, because the next check indexes the first warning and must
        // not run on an empty list.
        ASSERT_EQ(m_trace.Warnings().size(), 1u);
        EXPECT_EQ(m_trace.Warnings()[0],
            "VqToolsFramework: Failed to read 'EnumValue' attribute from property 'Shade' into enum combo box. Expected pair<IntegerType, char*> or "
            "pair<IntegerType, VQStd::string>, where IntegerType is int or u32 ");
    }

    TEST_F(EnumHandlerTest, TheValuesAnEnumClassFieldIsReflectedWithFillTheList)
    {
        // EnumAttribute gives each value as a constant typed by the enumeration and as its generic pair.
        m_app.Serialize().GetEditContext()->Class<Paint>("Paint", "")
            ->DataElement(ComboBoxId, &Paint::m_tone, "Tone", "")
            ->EnumAttribute(Shade::Light, "Light")
            ->EnumAttribute(Shade::Dark, "Dark");
        const VQ::Edit::ElementData& tone =
            m_app.Serialize().FindClassData(VQ::VqTypeInfo<Paint>::Uuid())->m_editData->m_elements.front();
        // Two EnumAttribute calls with two attributes each make four. Both forms of a value must
        // be readable and must collapse into one entry, so the four attributes end up as two
        // entries.
        ASSERT_EQ(tone.m_attributes.size(), 4u);
        for (const auto& [id, attribute] : tone.m_attributes)
        {
            PropertyAttributeReader reader(nullptr, attribute);
            m_handler.ConsumeAttribute(m_control.get(), VQ::u32(id), &reader, "Tone");
        }
        EXPECT_EQ(Shown(), (Entries{ { 1, "Light" }, { 2, "Dark" } }));
        // The streamed message is evaluated only when the check fails, which means that front() is
        // never called on an empty list.
        EXPECT_TRUE(m_trace.Warnings().empty()) << m_trace.Warnings().front();
    }

    // Covers the three outcomes of a list attribute. A readable list drops what was there, so { 9,
    // "Old" } disappears. A list with the same pair twice shows it once. An unreadable one leaves
    // no entries and one warning, and comparing the full warning list also proves that the
    // readable lists raised none.
    TEST_F(EnumHandlerTest, AListReplacesTheEntriesAndAnUnreadableListEmptiesThem)
    {
        m_handler.ConsumeAttribute(
            m_control.get(), EnumValueId, ValueAttribute<VQStd::pair<unsigned char, const char*>>({ 9, "Old" }).Reader(), "Shade");
        m_handler.ConsumeAttribute(m_control.get(), EnumValuesId,
            ValueAttribute<VQStd::vector<VQ::Edit::EnumConstant<unsigned char>>>({ Constant(1, "Light"), Constant(2, "Dark") }).Reader(), "Shade");
        EXPECT_EQ(Shown(), (Entries{ { 1, "Light" }, { 2, "Dark" } }));
        m_handler.ConsumeAttribute(m_control.get(), EnumValuesId,
            ValueAttribute<VQStd::vector<VQStd::pair<unsigned char, const char*>>>({ { 4, "Four" }, { 4, "Four" } }).Reader(), "Shade");
        EXPECT_EQ(Shown(), (Entries{ { 4, "Four" } }));
        m_handler.ConsumeAttribute(m_control.get(), EnumValuesId, ValueAttribute<float>(1.0f).Reader(), "Shade");
        EXPECT_TRUE(Shown().empty());
        EXPECT_EQ(m_trace.Warnings(), (std::vector<std::string>{ "VqToolsFramework: Failed to read 'EnumValue' attribute from property 'Shade' into enum combo box" }));
    }

    // Shade is reflected for serialization by the fixture but has no entry in the edit context.
    // Its type id must then neither clear the existing entry nor raise a warning.
    TEST_F(EnumHandlerTest, AnEnumerationWithoutEditDataChangesNothing)
    {
        m_handler.ConsumeAttribute(
            m_control.get(), EnumValueId, ValueAttribute<VQStd::pair<unsigned char, const char*>>({ 1, "Light" }).Reader(), "Shade");
        m_handler.ConsumeAttribute(m_control.get(), EnumTypeId, ValueAttribute<VQ::Uuid>(VQ::VqTypeInfo<Shade>::Uuid()).Reader(), "Shade");
        EXPECT_EQ(Shown(), (Entries{ { 1, "Light" } }));
        EXPECT_TRUE(m_trace.Warnings().empty());
    }

    TEST_F(EnumHandlerTest, PickingAnEntryWritesItsValueIntoEverySelectedObject)
    {
        m_handler.ConsumeAttribute(m_control.get(), EnumValuesId,
            ValueAttribute<Entries>({ { 1, "Light" }, { 2, "Dark" } }).Reader(), "Shade");
        // Declared before the tree, which holds pointers to both objects, so that they outlive it.
        // Both start with value 1, and the control can show "Light" for the pair.
        Paint first;
        Paint second;
        VqTest::ObjectTree tree(m_app.Serialize(), std::vector<Paint*>{ &first, &second });
        InstanceDataNode* shade = tree.Field("shade");
        m_handler.ReadValuesIntoGUI_Internal(m_control.get(), shade);
        EXPECT_EQ(m_control->GetComboBox()->currentText(), "Light");

        m_control->resize(200, 24);
        // The key press needs a visible, active window and a focused combo box, so showing comes
        // before setFocus and before the key.
        ASSERT_TRUE(VqTest::ShowActive(*m_control));
        VqTest::HandlerOwningEditor editor(m_handler, m_control.get(), shade);
        m_control->GetComboBox()->setFocus();
        // Moves from "Light" to "Dark", the next entry. Its value 2 must reach both objects, and
        // the edit must be reported as finished exactly once.
        QTest::keyClick(m_control->GetComboBox(), Qt::Key_Down);
        EXPECT_EQ(first.m_shade, 2);
        EXPECT_EQ(second.m_shade, 2);
        EXPECT_EQ(editor.m_finished, 1);
    }

    TEST_F(EnumHandlerTest, AControlItsEditorDestroysWhenAKeyPicksAnEntryGoesOnlyAfterTheKeyIsHandled)
    {
        // Declared first and so destroyed last: it covers the whole life of the control, including
        // its deletion.
        const VqTest::ScopedFreedMemoryPoison poison;
        m_handler.ConsumeAttribute(m_control.get(), EnumValuesId,
            ValueAttribute<Entries>({ { 1, "Light" }, { 2, "Dark" } }).Reader(), "Shade");
        Paint paint;
        VqTest::ObjectTree tree(m_app.Serialize(), std::vector<Paint*>{ &paint });
        InstanceDataNode* shade = tree.Field("shade");
        m_handler.ReadValuesIntoGUI_Internal(m_control.get(), shade);
        QWidget host;
        host.resize(200, 24);
        m_control->setParent(&host);
        ASSERT_TRUE(VqTest::ShowActive(host));
        // Ownership passes to the host, which is now the Qt parent, so the fixture must let go or
        // the control would be deleted twice. The QPointer becomes null when the control is
        // destroyed, which lets the final check look at it without touching freed memory.
        QPointer<QWidget> control(m_control.release());
        VqTest::HandlerOwningEditor editor(m_handler, control, shade);
        editor.m_destroyWhenFinished = true;
        QComboBox* combo = static_cast<GenericComboBoxCtrl<unsigned char>*>(control.data())->GetComboBox();
        combo->setFocus();
        // The combo box goes on with the key after it has told of the new entry.
        QTest::keyClick(combo, Qt::Key_Down);
        EXPECT_EQ(paint.m_shade, 2);
        VqTest::ExpectGivenUpOnceTheInputIsHandled(editor, control);
    }

    // Runs four combinations: the editor destroys the control either as the value is written or as
    // the edit ends, and the deletion is delivered either during the key press or later. Each pass
    // builds its own handler, host and control, since the previous control is gone by then.
    TEST_F(EnumHandlerTest, AControlItsEditorDestroysAsAKeyPicksAnEntryGoesOnlyAfterTheKeyIsHandled)
    {
        const VqTest::ScopedFreedMemoryPoison poison;
        for (const bool whenWritten : { true, false })
        for (const bool deliveredInside : { false, true })
        {
            SCOPED_TRACE(whenWritten ? "destroyed as the entry is written" : "destroyed as the edit ends");
            SCOPED_TRACE(deliveredInside ? "deleted inside the key press" : "deleted later");
            u8EnumPropertyComboBoxHandler handler;
            QWidget host;
            host.resize(200, 24);
            QPointer<QWidget> control(handler.CreateGUI(&host));
            handler.ConsumeAttribute(static_cast<GenericComboBoxCtrl<unsigned char>*>(control.data()), EnumValuesId,
                ValueAttribute<Entries>({ { 1, "Light" }, { 2, "Dark" } }).Reader(), "Shade");
            Paint paint;
            VqTest::ObjectTree tree(m_app.Serialize(), std::vector<Paint*>{ &paint });
            InstanceDataNode* shade = tree.Field("shade");
            handler.ReadValuesIntoGUI_Internal(control, shade);
            ASSERT_TRUE(VqTest::ShowActive(host));
            VqTest::HandlerOwningEditor editor(handler, control, shade);
            // Exactly one of the two flags is set in a pass, so a failure points to one moment of
            // destruction.
            editor.m_destroyWhenWritten = whenWritten;
            editor.m_destroyWhenFinished = !whenWritten;
            editor.m_deletesDeliveredInside = deliveredInside;
            QComboBox* combo = static_cast<GenericComboBoxCtrl<unsigned char>*>(control.data())->GetComboBox();
            combo->setFocus();
            // The combo box goes on with the key after it has told of the new entry.
            QTest::keyClick(combo, Qt::Key_Down);
            EXPECT_EQ(paint.m_shade, 2);
            // The value must arrive once even though the control is given up during that same key
            // press; neither a lost nor a repeated write is accepted.
            EXPECT_EQ(editor.m_writes, 1);
            VqTest::ExpectGoneOnceTheInputIsHandled(editor, control);
            EXPECT_EQ(VqTest::OpenWindowsOf<QComboBox>(), 0) << "the combo box of a control deleted during its key press outlived it";
        }
    }

    // Programmatic changes must stay silent here, and an unknown value must leave the selection
    // alone. Of the three pairs the repeated { 5, "Five" } is dropped, which leaves two entries
    // with 5 at index 0 and 6 at index 1.
    TEST_F(EnumHandlerTest, TheStandaloneControlKeepsItsIndexForMissingValues)
    {
        PropertyEnumComboBoxCtrl control;
        std::vector<VQ::s64> changes;
        QObject::connect(&control, &PropertyEnumComboBoxCtrl::valueChanged, [&changes](VQ::s64 value) { changes.push_back(value); });
        VQStd::vector<VQStd::pair<VQ::s64, VQStd::string>> values{ { 5, "Five" }, { 6, "Six" }, { 5, "Five" } };
        control.setEnumValues(values);
        EXPECT_EQ(control.GetComboBox()->count(), 2);
        control.setValue(6);
        EXPECT_EQ(control.value(), 6);
        control.setValue(0);
        EXPECT_TRUE(m_trace.Warnings().empty()) << "0 is the unset value and is not reported";
        control.setValue(7);
        EXPECT_EQ(m_trace.Warnings(), (std::vector<std::string>{ "VqToolsFramework: No index in property enum for value 7" }));
        // Still 6 after both 0 and 7 were set, so neither missing value moved the index, whether
        // it was reported or not.
        EXPECT_EQ(control.value(), 6);
        EXPECT_TRUE(changes.empty());
        // Selecting through the combo box itself counts as a change. The index has to move for the
        // signal to come, and it does, because the control still stands on 6 at index 1.
        control.GetComboBox()->setCurrentIndex(0);
        EXPECT_EQ(changes, (std::vector<VQ::s64>{ 5 }));
    }
} // namespace
