/*
 * Exercises the handler of a growing multi-line text field with real focus, key presses and
 * layout. The fixture puts the field and a plain line edit into one window, so that moving the
 * focus between them ends an edit. Values travel from the objects through a node into the field,
 * and typed text goes back when a listener on the message bus answers the field's write request.
 * Several tests destroy the field from inside such an answer, or re-read it in the middle of an
 * edit, to pin down what must survive.
 */
#include "HandlerTestSupport.h"

#include <VqToolsFramework/UI/PropertyEditor/InstanceDataHierarchy.h>
#include <VqToolsFramework/UI/PropertyEditor/MultiLineTextEditHandler.h>

#include <Common/PoisonFreedMemory.h>
#include <Common/RecordingTrace.h>
#include <Common/ReflectionApplicationStub.h>
#include <Editor/EditorTestHost.h>
#include <Editor/HostedWidget.h>
#include <Editor/ShowWidget.h>

#include <VqCore/Serialization/EditContext.h>

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
    using namespace VqToolsFramework;

    // Both members are plain strings; they differ in the attributes the fixture gives them, a
    // usable set for m_text and a read-only one with an unreadable placeholder for m_locked.
    struct Notes
    {
        VQ_TYPE_INFO(Notes, "{BF5D81A6-7092-43B4-8FD6-5B6C7D8E9F01}")
        VQStd::string m_text;
        VQStd::string m_locked;
    };

    // Plays the property editor's part on the bus for as long as it lives. It keeps a reference to
    // the handler and a bare pointer to the node, so both must outlast it.
    class Recorder : public PropertyEditorGUIMessagesBus::Handler
    {
    public:
        Recorder(PropertyHandlerBase& handler, InstanceDataNode* node)
            : m_handler(handler)
            , m_node(node)
        {
            BusConnect();
        }
        ~Recorder() override { BusDisconnect(); }
        // Writes back at once, inside the request, so the objects already hold the new text when
        // the key press returns and a test can compare them without waiting.
        void RequestWrite(QWidget* editorGUI) override
        {
            ++m_writes;
            m_handler.WriteGUIValuesIntoProperty_Internal(editorGUI, m_node);
        }
        void OnEditingFinished(QWidget*) override { ++m_finished; }
        PropertyHandlerBase& m_handler;
        InstanceDataNode* m_node;
        int m_writes = 0;
        int m_finished = 0;
    };

    class MultiLineTextEditHandlerTest : public VqTest::EditorTest
    {
    protected:
        MultiLineTextEditHandlerTest()
        {
            m_app.Serialize().Class<Notes>()->Field("text", &Notes::m_text)->Field("locked", &Notes::m_locked);
            // The placeholder of m_locked is the number 12, not text, which is what provokes the
            // warning in the attribute test.
            m_app.Serialize().CreateEditContext()->Class<Notes>("Notes", "")
                ->DataElement(0xf5d93777, &Notes::m_text, "Text", "")
                ->Attribute(VQ::AttributeId(0xa23ec278), "Write here")
                ->DataElement(0xf5d93777, &Notes::m_locked, "Locked", "")
                ->Attribute(VQ::AttributeId(0x3c5ecbf8), true)
                ->Attribute(VQ::AttributeId(0xa23ec278), 12);
            m_window = std::make_unique<QWidget>();
            auto* layout = new QVBoxLayout(m_window.get());
            // The window is the parent and owns the field, hence the bare pointer. As m_window is
            // declared after m_handler it is destroyed first, so the field goes while its handler
            // still exists.
            m_edit = static_cast<GrowTextEdit*>(m_handler.CreateGUI(m_window.get()));
            layout->addWidget(m_edit);
            m_other = new QLineEdit(m_window.get());
            layout->addWidget(m_other);
            layout->addStretch();
            // The window is exactly as large as its content asks, as a property row is.
            layout->setSizeConstraint(QLayout::SetFixedSize);
        }

        // Adds the objects as roots, rebuilds the tree and loads the field from m_text, or from
        // m_locked when first is false. Roots from earlier calls stay in m_hierarchy, so an empty
        // list shows another member of the objects already there. The returned node belongs to
        // m_hierarchy.
        InstanceDataNode* Build(std::vector<Notes*> objects, bool first = true)
        {
            for (Notes* object : objects)
            {
                m_hierarchy.AddRootInstance(object, VQ::VqTypeInfo<Notes>::Uuid());
            }
            m_hierarchy.Build(&m_app.Serialize(), 0);
            InstanceDataNode* node = first ? &m_hierarchy.GetChildren().front() : &m_hierarchy.GetChildren().back();
            m_handler.ConsumeAttributes_Internal(m_edit, node);
            m_handler.ReadValuesIntoGUI_Internal(m_edit, node);
            return node;
        }

        void Show()
        {
            m_window->resize(300, 500);
            // A fatal assertion needs a function returning void, and on failure it leaves only
            // Show: the calling test carries on.
            ASSERT_TRUE(VqTest::ShowActive(*m_window));
        }

        VqTest::RecordingTrace m_trace;
        VqTest::ReflectionApplicationStub m_app;
        MultiLineTextEditHandler m_handler;
        std::unique_ptr<QWidget> m_window;
        GrowTextEdit* m_edit = nullptr;
        QLineEdit* m_other = nullptr;
        InstanceDataHierarchy m_hierarchy;
    };

    TEST_F(MultiLineTextEditHandlerTest, TheEditGrowsWithItsTextUpToAFixedHeightThenScrolls)
    {
        EXPECT_EQ(m_handler.GetHandlerName(), VQ::u32(VQ::Crc32("MultiLineEdit")));
        EXPECT_FALSE(m_handler.IsDefaultHandler());
        Show();
        // An empty document asks for less than the floor; the style's scroll-area minimum may lift it a little.
        EXPECT_LT(m_edit->sizeHint().height(), 54);
        // The height stays between 54 and 180 whatever the text asks for: an empty field is lifted
        // to the lower bound, and the forty lines below are cut off at the upper one.
        EXPECT_GE(m_edit->height(), 54);
        EXPECT_LT(m_edit->height(), 180);
        std::string lines;
        for (int i = 0; i < 40; ++i)
        {
            lines += "line " + std::to_string(i) + "\n";
        }
        m_edit->SetText(lines.c_str());
        // The layout reacts to a changed size hint through a posted event, so the height is
        // current only after the events have run.
        QApplication::processEvents();
        EXPECT_EQ(m_edit->sizeHint().height(), 180);
        EXPECT_EQ(m_edit->height(), 180);
        EXPECT_TRUE(m_edit->verticalScrollBar()->isVisible());
    }

    TEST_F(MultiLineTextEditHandlerTest, TypingWritesEachChangeAndLeavingReportsTheEndOnce)
    {
        Notes first;
        Notes second;
        first.m_text = "first";
        second.m_text = "second";
        InstanceDataNode* node = Build({ &first, &second });
        EXPECT_EQ(m_edit->GetText(), "second") << "the last selected object's text stays shown";
        Show();
        // Connected after Build, so the counters start with the typing and not with the loading of
        // the field.
        Recorder recorder(m_handler, node);
        m_edit->setFocus();
        QTest::keyClicks(m_edit, "ab");
        EXPECT_EQ(recorder.m_writes, 2);
        // One write reaches both selected objects, so the first loses its own text and takes over
        // the one derived from "second".
        EXPECT_EQ(first.m_text, m_edit->GetText());
        EXPECT_EQ(second.m_text, m_edit->GetText());
        m_other->setFocus();
        QApplication::processEvents();
        EXPECT_EQ(recorder.m_finished, 1);
        // Focus comes and goes without a key press, so the count must stay at the 1 from the edit
        // before.
        m_edit->setFocus();
        m_other->setFocus();
        QApplication::processEvents();
        EXPECT_EQ(recorder.m_finished, 1) << "leaving without typing reports nothing";
    }

    // The editor may rebuild its rows when an edit ends, deleting the field that reported it: leaving
    // the field then ends without touching it.
    TEST_F(MultiLineTextEditHandlerTest, TheFieldMayBeDeletedByTheReportOfItsEnd)
    {
        VqTest::ScopedFreedMemoryPoison poison;
        Show();
        // Turns null when the field is deleted, whereas m_edit would be left dangling; after the
        // focus change the test may ask only this pointer.
        const QPointer<GrowTextEdit> edit(m_edit);
        VqTest::HandlerOwningEditor editor(m_handler, m_edit, nullptr);
        editor.m_destroyWhenFinished = true;
        m_edit->setFocus();
        QTest::keyClicks(m_edit, "ab");
        m_other->setFocus();
        QApplication::processEvents();
        EXPECT_EQ(editor.m_finished, 1);
        EXPECT_EQ(editor.m_heardFromDestroyed, 0);
        EXPECT_TRUE(edit.isNull());
        // Deleting the field in the middle of a focus change must not disturb where the focus was
        // going.
        EXPECT_TRUE(m_other->hasFocus());
    }

    // Every keystroke writes, and the editor may answer a write, or the end of an edit, by rebuilding its rows, in
    // the event loop of a question the edited object asks even: the field is still inside its key press or its loss
    // of focus then, and must outlive it.
    TEST_F(MultiLineTextEditHandlerTest, AFieldItsEditorDestroysDuringItsInputGoesOnlyAfterTheInputIsHandled)
    {
        const VqTest::ScopedFreedMemoryPoison poison;
        // One way of using the field, with the moment its editor destroys it: at the write if
        // m_destroyWhenWritten is set, otherwise at the end of the edit.
        struct Input
        {
            const char* m_name;
            bool m_destroyWhenWritten;
            std::function<void(GrowTextEdit& edit, QLineEdit& elsewhere)> m_input;
        };
        // The second input types as well, because leaving an untouched field reports no end and
        // nothing would destroy it.
        const Input inputs[] = {
            { "a typed character", true, [](GrowTextEdit& edit, QLineEdit&) { QTest::keyClick(&edit, Qt::Key_A); } },
            { "leaving the field after typing", false,
              [](GrowTextEdit& edit, QLineEdit& elsewhere)
              {
                  QTest::keyClick(&edit, Qt::Key_A);
                  elsewhere.setFocus();
              } },
        };
        // Two inputs times two ways of delivering the deletion make four runs, each with its own
        // window and field, since a run uses its field up.
        for (const Input& input : inputs)
        for (const bool deliveredInside : { false, true })
        {
            SCOPED_TRACE(input.m_name);
            SCOPED_TRACE(deliveredInside ? "deleted inside the input" : "deleted later");
            Notes notes;
            VqTest::ObjectTree tree(m_app.Serialize(), std::vector<Notes*>{ &notes });
            InstanceDataNode* text = tree.Field("text");
            QWidget host;
            auto* layout = new QVBoxLayout(&host);
            // Guarded, because the field is expected to vanish while the host window still stands.
            QPointer<QWidget> control(m_handler.CreateGUI(&host));
            layout->addWidget(control);
            auto* elsewhere = new QLineEdit(&host);
            layout->addWidget(elsewhere);
            m_handler.ReadValuesIntoGUI_Internal(control, text);
            host.resize(300, 200);
            ASSERT_TRUE(VqTest::ShowActive(host));
            VqTest::HandlerOwningEditor editor(m_handler, control, text);
            editor.m_destroyWhenWritten = input.m_destroyWhenWritten;
            editor.m_destroyWhenFinished = !input.m_destroyWhenWritten;
            editor.m_deletesDeliveredInside = deliveredInside;
            control->setFocus();
            input.m_input(*static_cast<GrowTextEdit*>(control.data()), *elsewhere);
            // The single key press went into an empty text, and its write must have reached the
            // object even when that same write destroyed the field.
            EXPECT_EQ(notes.m_text, "a");
            VqTest::ExpectGoneOnceTheInputIsHandled(editor, control);
            EXPECT_EQ(VqTest::OpenWindowsOf<GrowTextEdit>(), 0) << "no field outlived its input";
        }
    }

    TEST_F(MultiLineTextEditHandlerTest, ReReadingKeepsTheCursorWhereItWas)
    {
        Notes object;
        object.m_text = "0123456789";
        InstanceDataNode* node = Build({ &object });
        QTextCursor cursor = m_edit->textCursor();
        cursor.setPosition(5);
        m_edit->setTextCursor(cursor);
        // Same length but different content, so the field has to replace its text and put the
        // cursor back at 5.
        object.m_text = "abcdefghij";
        m_handler.ReadValuesIntoGUI_Internal(m_edit, node);
        EXPECT_EQ(m_edit->textCursor().position(), 5);
        // Only three characters remain, so position 5 no longer exists and the cursor stops at the
        // end, 3.
        object.m_text = "abc";
        m_handler.ReadValuesIntoGUI_Internal(m_edit, node);
        EXPECT_EQ(m_edit->textCursor().position(), 3);
    }

    // A character outside the basic plane takes two units of the text and one step of the cursor, a
    // combining mark one unit and no step of its own: the cursor goes back to the unit it was at, or
    // what the user types next lands further on.
    TEST_F(MultiLineTextEditHandlerTest, ReReadingKeepsTheCursorBetweenCharactersOfSeveralUnits)
    {
        struct Case
        {
            const char* text;
            int position;
            const char* typed;
        };
        // In both cases two characters of two units each precede "ab", so position 4 lies just
        // before the "a". Moving four cursor steps instead would pass both characters, the "a" and
        // the "b", and end at 6. The literals are split because a hex escape takes in every hex
        // digit after it, and "a", "b" and "e" are such digits.
        const Case cases[] = {
            { "\xF0\x9F\x98\x80\xF0\x9F\x98\x80" "ab", 4, "\xF0\x9F\x98\x80\xF0\x9F\x98\x80" "xab" },
            { "e\xCC\x81" "e\xCC\x81" "ab", 4, "e\xCC\x81" "e\xCC\x81" "xab" },
        };
        Notes object;
        InstanceDataNode* node = Build({ &object });
        Show();
        m_edit->setFocus();
        for (const Case& c : cases)
        {
            object.m_text = c.text;
            m_handler.ReadValuesIntoGUI_Internal(m_edit, node);
            QTextCursor cursor = m_edit->textCursor();
            cursor.setPosition(c.position);
            m_edit->setTextCursor(cursor);
            m_handler.ReadValuesIntoGUI_Internal(m_edit, node);
            EXPECT_EQ(m_edit->textCursor().position(), c.position) << c.text;
            // The typed letter shows where input really lands, which the position alone would not.
            // No Recorder is connected, so it is not written back to the object.
            QTest::keyClicks(m_edit, "x");
            EXPECT_EQ(m_edit->GetText(), VQStd::string(c.typed));
        }
    }

    // The editor re-reads every row after a write that asks for a refresh, the field being typed into among
    // them: a value that did not change leaves the user's selection, scroll position and undo steps alone.
    TEST_F(MultiLineTextEditHandlerTest, ReReadingAnUnchangedTextKeepsSelectionScrollAndUndo)
    {
        Notes object;
        for (int i = 0; i < 40; ++i)
        {
            object.m_text += "line " + std::to_string(i) + "\n";
        }
        const VQStd::string untyped = object.m_text;
        InstanceDataNode* node = Build({ &object });
        Show();
        // Keeps the object in step with the typing. Without it the object would still hold the
        // untyped text, and the re-read would rightly replace what the field shows.
        Recorder recorder(m_handler, node);
        m_edit->setFocus();
        m_edit->moveCursor(QTextCursor::End);
        QTest::keyClicks(m_edit, "tail");
        ASSERT_EQ(object.m_text, m_edit->GetText());
        QTextCursor selection = m_edit->textCursor();
        // The cursor stands behind "tail", so two steps left with the anchor kept select "il".
        selection.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor, 2);
        m_edit->setTextCursor(selection);
        const int scroll = m_edit->verticalScrollBar()->value();
        // With a scroll position of 0 the later comparison would hold even if the re-read had
        // jumped to the top.
        ASSERT_GT(scroll, 0);

        m_handler.ReadValuesIntoGUI_Internal(m_edit, node);
        EXPECT_EQ(m_edit->textCursor().selectedText().toStdString(), "il");
        EXPECT_EQ(m_edit->verticalScrollBar()->value(), scroll);
        // Setting the whole text of a QTextEdit clears its undo history, so undo can bring back
        // the untyped text only if the re-read left the document alone.
        QTest::keyClick(m_edit, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(m_edit->GetText(), untyped) << "the typing is undone";
    }

    // A text property may hold any bytes, a zero among them: what the field shows and writes back is all of it.
    TEST_F(MultiLineTextEditHandlerTest, ATextWithAZeroCharacterComesBackWhole)
    {
        Notes object;
        // The length is given, 6 + 1 + 5 = 12, because construction from the bare literal would
        // stop at the zero and keep "before".
        object.m_text = VQStd::string("before\0after", 12);
        InstanceDataNode* node = Build({ &object });
        m_handler.WriteGUIValuesIntoProperty_Internal(m_edit, node);
        EXPECT_EQ(object.m_text.size(), 12u);
        EXPECT_EQ(std::string(object.m_text.c_str(), object.m_text.size()), std::string("before\0after", 12));
    }

    TEST_F(MultiLineTextEditHandlerTest, AttributesSetTheFieldAndABadOneWarnsOnce)
    {
        Notes object;
        Build({ &object });
        EXPECT_EQ(m_edit->placeholderText(), "Write here");
        EXPECT_FALSE(m_edit->isReadOnly());

        // Adds no object: the one from the first Build is still a root, and its last member,
        // m_locked, is now loaded into the same field.
        Build({}, false);
        EXPECT_TRUE(m_edit->isReadOnly());
        // Build has already consumed these attributes once, so this second pass would double the
        // warning if it were not held back.
        m_handler.ConsumeAttributes_Internal(m_edit, &m_hierarchy.GetChildren().back());
        int warnings = 0;
        for (const std::string& warning : m_trace.Warnings())
        {
            // Matches by part of the message, so other warnings recorded during the test do not
            // disturb the count.
            warnings += warning.find("Failed to read 'PlaceholderText' attribute from property 'Locked'") != std::string::npos ? 1 : 0;
        }
        EXPECT_EQ(warnings, 1);

        // Watches from here on, as loading the field above may change its text. A reset must stay
        // silent, since a reported change would look like typing by the user.
        QSignalSpy changed(m_edit, &QTextEdit::textChanged);
        EXPECT_TRUE(m_handler.ResetGUIToDefaults_Internal(m_edit));
        EXPECT_EQ(changed.count(), 0);
        EXPECT_TRUE(m_edit->GetText().empty());
        EXPECT_TRUE(m_edit->placeholderText().isEmpty());
        // The locked member had made the field read-only; the reset has to lift that too, or the
        // next property shown in it could not be edited.
        EXPECT_FALSE(m_edit->isReadOnly());
    }
} // namespace
