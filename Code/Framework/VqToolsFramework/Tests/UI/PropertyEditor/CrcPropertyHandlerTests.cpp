/*
 * Drives the checksum property field through real keystrokes, pastes and focus moves, then checks
 * the text shown, the number held and what reaches the edited objects. The fixture puts the field
 * beside a second line edit, so that moving the focus there ends an edit. Tests about writing load
 * a reflected object tree into the field and attach an editor that counts writes and finished
 * edits. The order matters: values are read into the field and the editor is attached before
 * anything is typed.
 */
#include "HandlerTestSupport.h"

#include <VqToolsFramework/UI/PropertyEditor/PropertyCRCCtrl.h>

#include <Common/RecordingTrace.h>
#include <Common/ReflectionApplicationStub.h>
#include <Editor/EditorTestHost.h>
#include <Editor/HostedWidget.h>
#include <Editor/ShowWidget.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
    using namespace VqToolsFramework;

    // The edited object: one real checksum and one plain unsigned number, so that both handlers
    // have a field to read.
    struct Tagged
    {
        VQ_TYPE_INFO(Tagged, "{2B7C4E91-0D3F-4A56-8B21-5C6D7E8F9A01}")
        VQ::Crc32 m_tag;
        unsigned int m_raw = 0;
    };

    class CrcHandlerTest : public VqTest::EditorTest
    {
    protected:
        CrcHandlerTest()
        {
            // The trees find their nodes by these reflected names, so they must match the strings
            // given to Field().
            m_app.Serialize().Class<Tagged>()->Field("tag", &Tagged::m_tag)->Field("raw", &Tagged::m_raw);
            // Created without a parent, so the fixture owns the control until a test releases it.
            m_control.reset(static_cast<PropertyCRCCtrl*>(m_handler.CreateGUI(nullptr)));
            QObject::connect(m_control.get(), &PropertyCRCCtrl::valueChanged, [this](VQ::u32 value) { m_changes.push_back(value); });
            m_other.resize(10, 10);
        }

        // Parenting to m_host does not take the control or m_other from the fixture. Both are
        // declared after m_host, so they are destroyed first and detach themselves; declared
        // before it, they would be deleted twice.
        void Show()
        {
            m_host.resize(200, 40);
            m_control->setParent(&m_host);
            m_other.setParent(&m_host);
            m_other.move(0, 24);
            ASSERT_TRUE(VqTest::ShowActive(m_host));
        }

        //! Types into the field as a person would, starting from a focused field.
        void Type(const char* text)
        {
            // Gaining the focus selects the whole text, so the first key replaces the number shown
            // instead of adding to it. With an empty string the field only gains the focus.
            m_control->GetLineEdit()->setFocus();
            QTest::keyClicks(m_control->GetLineEdit(), text);
        }
        void Leave() { m_other.setFocus(); }

        VqTest::RecordingTrace m_trace;
        VqTest::ReflectionApplicationStub m_app;
        CRC32Handler m_handler;
        QWidget m_host;
        QLineEdit m_other;
        std::unique_ptr<PropertyCRCCtrl> m_control;
        std::vector<VQ::u32> m_changes;
    };

    TEST_F(CrcHandlerTest, TypedHexReachesThePropertyWhenTheFieldIsLeft)
    {
        Tagged object;
        VqTest::ObjectTree tree(m_app.Serialize(), std::vector<Tagged*>{ &object });
        InstanceDataNode* tag = tree.Field("tag");
        // Loading a value must not look like an edit, hence the empty m_changes below.
        m_handler.ReadValuesIntoGUI_Internal(m_control.get(), tag);
        EXPECT_EQ(m_control->GetLineEdit()->text(), "0x00000000");
        EXPECT_TRUE(m_changes.empty());

        Show();
        VqTest::HandlerOwningEditor editor(m_handler, m_control.get(), tag);
        Type("1A");
        // Each key that alters the number is reported: "1" gives 0x1, then "1A" gives 0x1a.
        EXPECT_EQ(m_changes, (std::vector<VQ::u32>{ 0x1, 0x1a }));
        EXPECT_EQ(editor.m_writes, 0) << "nothing is written while typing";
        Leave();
        EXPECT_EQ(m_control->GetLineEdit()->text(), "0x0000001a");
        EXPECT_EQ(VQ::u32(object.m_tag), 0x1au);
        EXPECT_EQ(editor.m_writes, 1);
        EXPECT_EQ(editor.m_finished, 1);
        EXPECT_EQ(m_control->GetLineEdit()->selectedText(), "") << "leaving does not keep a selection";
    }

    TEST_F(CrcHandlerTest, FocusPassingThroughTheFieldWritesNothing)
    {
        // The field shows the first selected object's checksum only: written back as the focus leaves an untouched
        // field, it would become every object's checksum although nobody typed.
        struct Case
        {
            const char* m_what;
            const char* m_typed;
            std::vector<VQ::u32> m_expected;
            int m_writes;
        };
        // The objects start as 0x11 and 0x22. Typing "11" ends on the number already shown, yet it
        // counts as an edit: the second object goes from 0x22 to 0x11, with one write.
        const Case cases[] = {
            { "passed through", "", { 0x11, 0x22 }, 0 },
            { "typed, then left", "3", { 0x3, 0x3 }, 1 },
            { "the shown number typed again", "11", { 0x11, 0x11 }, 1 },
        };
        Show();
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_what);
            std::vector<Tagged> objects(2);
            objects[0].m_tag = VQ::Crc32(VQ::u32(0x11));
            objects[1].m_tag = VQ::Crc32(VQ::u32(0x22));
            VqTest::ObjectTree tree(m_app.Serialize(), std::vector<Tagged*>{ &objects[0], &objects[1] });
            InstanceDataNode* tag = tree.Field("tag");
            ASSERT_NE(tag, nullptr);
            m_handler.ReadValuesIntoGUI_Internal(m_control.get(), tag);
            // Made anew for each case, so its counters start from zero.
            VqTest::HandlerOwningEditor editor(m_handler, m_control.get(), tag);
            Type(c.m_typed);
            Leave();
            EXPECT_EQ((std::vector<VQ::u32>{ VQ::u32(objects[0].m_tag), VQ::u32(objects[1].m_tag) }), c.m_expected);
            EXPECT_EQ(editor.m_writes, c.m_writes);
            EXPECT_EQ(editor.m_finished, 1) << "the edit ends either way";
        }
    }

    TEST_F(CrcHandlerTest, AFieldItsEditorDestroysWhenItIsLeftGoesOnlyAfterTheFocusChange)
    {
        for (const bool deliveredInside : { false, true })
        {
        SCOPED_TRACE(deliveredInside ? "deleted inside the focus change" : "deleted later");
        Tagged object;
        VqTest::ObjectTree tree(m_app.Serialize(), std::vector<Tagged*>{ &object });
        // The first pass gave its control away, so the second needs a new one.
        if (!m_control)
        {
            m_control.reset(static_cast<PropertyCRCCtrl*>(m_handler.CreateGUI(nullptr)));
        }
        Show();
        // From here the fixture no longer owns the control. The QPointer turns null when the
        // widget is deleted, which lets the checks below ask whether it still exists.
        QPointer<PropertyCRCCtrl> control(m_control.release());
        VqTest::HandlerOwningEditor editor(m_handler, control, tree.Field("tag"));
        editor.m_destroyWhenFinished = true;
        editor.m_deletesDeliveredInside = deliveredInside;
        // Type() cannot be used here, as it goes through m_control, which is now empty.
        control->GetLineEdit()->setFocus();
        QTest::keyClicks(control->GetLineEdit(), "1A");
        Leave();
        EXPECT_EQ(VQ::u32(object.m_tag), 0x1au);
        EXPECT_EQ(editor.m_finished, 1);
        EXPECT_EQ(editor.m_heardFromDestroyed, 0);
        EXPECT_TRUE(m_other.hasFocus());
        EXPECT_TRUE(control.isNull() || control->isHidden()) << "the field is gone from sight at once";
        // A delete held for the end of the focus change is made from the event loop.
        QCoreApplication::processEvents();
        // processEvents() alone does not deliver deferred deletes when called outside a running
        // event loop, so they are sent explicitly.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(control.isNull());
        EXPECT_EQ(VqTest::OpenWindowsOf<QLineEdit>(), 0) << "the line of a field deleted during its focus change outlived it";
        }
    }

    TEST_F(CrcHandlerTest, PrefixesCaseAndLengthAreHandledByThePattern)
    {
        Show();
        struct Case
        {
            const char* m_typed;
            VQ::u32 m_stored;
        };
        const Case cases[] = {
            { "0X1F", 0x1f },
            { "1f", 0x1f },
            { "123456789", 0x12345678 }, // a ninth digit cannot be typed
            { "00001a", 0x1a },
        };
        for (const Case& c : cases)
        {
            m_control->GetLineEdit()->setFocus();
            // The selection makes each case replace the text left by the one before.
            m_control->GetLineEdit()->selectAll();
            QTest::keyClicks(m_control->GetLineEdit(), c.m_typed);
            // Checked before the focus leaves: the number follows the typing, while the text is
            // only brought to its full form on leaving.
            EXPECT_EQ(m_control->value(), c.m_stored) << c.m_typed;
            Leave();
            // Eight digits, base 16, padded with zeros: 0x1f is expected as "0x0000001f".
            EXPECT_EQ(m_control->GetLineEdit()->text(), QStringLiteral("0x%1").arg(c.m_stored, 8, 16, QLatin1Char('0'))) << c.m_typed;
        }
    }

    TEST_F(CrcHandlerTest, FocusSelectsAllAndNeitherTheSameNumberNorALonePrefixChangesTheValue)
    {
        m_control->setValue(0x1a);
        Show();
        m_control->GetLineEdit()->setFocus();
        EXPECT_EQ(m_control->GetLineEdit()->selectedText(), "0x0000001a");
        // Pasted rather than typed, because the first "0" typed would already change 0x1a to 0x0
        // and be reported. The paste goes from 0x1a to 0x1a in one step.
        QApplication::clipboard()->setText("00001a");
        QTest::keyClick(m_control->GetLineEdit(), Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(m_control->GetLineEdit()->text(), "00001a");
        EXPECT_TRUE(m_changes.empty()) << "the pasted text is the stored number";

        // After the first paste nothing is selected, so without this "0x" would be added to
        // "00001a".
        m_control->GetLineEdit()->selectAll();
        QApplication::clipboard()->setText("0x");
        QTest::keyClick(m_control->GetLineEdit(), Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(m_control->GetLineEdit()->text(), "0x");
        EXPECT_EQ(m_control->value(), 0x1au) << "a lone prefix keeps the last valid value";
        Leave();
        // Leaving writes out the number kept, replacing the unfinished text.
        EXPECT_EQ(m_control->GetLineEdit()->text(), "0x0000001a");
    }

    TEST_F(CrcHandlerTest, UnsignedFieldsNamingTheHandlerAndChecksumsByDefault)
    {
        U32CRCHandler raw;
        EXPECT_FALSE(raw.IsDefaultHandler());
        EXPECT_TRUE(m_handler.IsDefaultHandler());
        EXPECT_EQ(raw.GetHandlerName(), 0x7C6287FDu);
        EXPECT_EQ(m_handler.GetHandledType(), VQ::VqTypeInfo<VQ::Crc32>::Uuid());
        std::unique_ptr<PropertyCRCCtrl> control(static_cast<PropertyCRCCtrl*>(raw.CreateGUI(nullptr)));
        Tagged object;
        // The top bit is set, so a number treated as signed on its way to the text would show up
        // here.
        object.m_raw = 0xdeadbeef;
        VqTest::ObjectTree tree(m_app.Serialize(), std::vector<Tagged*>{ &object });
        raw.ReadValuesIntoGUI_Internal(control.get(), tree.Field("raw"));
        EXPECT_EQ(control->GetLineEdit()->text(), "0xdeadbeef");
    }
} // namespace
