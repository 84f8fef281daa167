/*
 * Follows the requests by which a container adapter asks its view for a new key or for the class
 * of a new element. The AskingTest fixture puts bound messages into the root of the shown document
 * along with callbacks that write the answers to a list of strings. Invoking a message opens a
 * modal dialog and returns only when the dialog has ended, so the code that answers it must be
 * registered first. The tests compare the list after accepting, cancelling, closing the dialog or
 * destroying the editor under it, and the last ones exercise the key dialog on its own.
 */
#include "DPETestFixture.h"

#include <VqToolsFramework/UI/DocumentPropertyEditor/KeyQueryDPE.h>

#include <VqCore/Serialization/EditContext.h>

#include <Common/PoisonFreedMemory.h>
#include <Common/ReflectionApplicationStub.h>
#include <Editor/AnswerModal.h>

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

namespace
{
    using namespace VqTest::DpeView;
    using VqToolsFramework::DocumentPropertyEditor;
    using VqToolsFramework::KeyQueryDPE;
    using Path = VQ::Dom::Path;
    namespace DPE = VQ::DocumentPropertyEditor;
    using ClassList = VQStd::shared_ptr<VQStd::vector<const VQ::Serialize::ClassData*>>;

    using ContainerRequestTest = DpeViewTest;

    // Clicks the standard button as a user would. A dialog without a button box fails the test,
    // but the assertion leaves only this helper.
    void PressButton(QWidget* dialog, QDialogButtonBox::StandardButton which)
    {
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        ASSERT_NE(buttons, nullptr);
        QTest::mouseClick(buttons->button(which), Qt::LeftButton);
    }

    std::string Text(const Path& path)
    {
        const VQStd::string text = path.ToString();
        return std::string(text.data(), text.size());
    }

    // The signature is deduced from the lambda, so the parameter types written there become part
    // of the type stored in the opaque value.
    template<class F>
    Value Callback(F function)
    {
        return Value::FromOpaqueValue(VQStd::any(VQStd::function(function)));
    }

    //! An adapter whose root asks the view through bound messages and records the answers.
    class AskingTest : public ContainerRequestTest
    {
    protected:
        // The callbacks capture the fixture, so the document must not be used after the test
        // object has gone. Without the add callback the other two answers are still in place.
        std::unique_ptr<DocumentPropertyEditor> ShowAsking(bool withAddKey = true)
        {
            auto editor = Show(Document({ Row({ Label("map") }) }));
            Value root = m_adapter->GetContents();
            for (const char* message : { "QueryKey", "QuerySubclass" })
            {
                // Binds the message name to this adapter, so that invoking the member on the root
                // sends the request by way of the adapter.
                DPE::BoundAdapterMessage bound;
                bound.m_adapter = m_adapter.get();
                bound.m_messageName = VQ::Name(std::string_view(message));
                root[VQ::Name(std::string_view(message))] = bound.MarshalToDom();
            }
            if (withAddKey)
            {
                // The word "key" is added only if both the pointer and the adapter behind it are
                // set, so the log also shows whether the key came along.
                root[VQ::Name("AddContainerKey")] = Callback(
                    [this](DPE::DocumentAdapterPtr* key, VQ::Dom::Path path) { m_answers.push_back("add " + Text(path) + (key && *key ? " key" : "")); });
            }
            root[VQ::Name("RejectContainerKey")] = Callback([this](VQ::Dom::Path path) { m_answers.push_back("reject " + Text(path)); });
            // Logs the serialized class name, not the name shown in the dialog; a null class would
            // appear as "none".
            root[VQ::Name("AddContainerSubclass")] = Callback([this](const VQ::Serialize::ClassData* chosen, VQ::Dom::Path path)
                { m_answers.push_back(std::string("class ") + (chosen ? chosen->m_name : "none") + " " + Text(path)); });
            // The root was changed as a local value, so it has to be set again for the adapter to
            // hold the new members.
            m_adapter->SetContents(root);
            return editor;
        }

        // Blocks until the key dialog has ended. The path { 0, 3 } comes back in the answers as
        // "/0/3", which shows that it is carried through unchanged.
        void AskForKey()
        {
            DPE::DocumentAdapterPtr keyAdapter = std::make_shared<DPE::BasicAdapter>(Document({ Row({ Label("Key"), Editor(Str("k")) }) }));
            auto outcome = DPE::Nodes::Adapter::QueryKey.InvokeOnDomNode(m_adapter->GetContents(), &keyAdapter, Path({ 0, 3 }));
            EXPECT_TRUE(outcome.has_value()) << (outcome.has_value() ? "" : outcome.error().c_str());
        }

        // The outcome is dropped; the tests judge by the answers and the dialogs alone.
        void AskForClass(ClassList classes)
        {
            (void)DPE::Nodes::Adapter::QuerySubclass.InvokeOnDomNode(m_adapter->GetContents(), &classes, Path({ 0 }));
        }

        // Typed pointers travel in messages under their type's name, which the serialize context reads back.
        VqTest::ReflectionApplicationStub m_application;
        // One string for each callback that ran, in order. A request that ended without an answer
        // leaves no entry.
        std::vector<std::string> m_answers;
    };

    TEST_F(AskingTest, AnAcceptedKeyDialogAddsTheKeyAndACancelledOneRejectsIt)
    {
        auto editor = ShowAsking();
        VqTest::AnswerNextModal(
            [](QWidget* dialog)
            {
                auto* keyDialog = qobject_cast<KeyQueryDPE*>(dialog);
                ASSERT_NE(keyDialog, nullptr);
                EXPECT_EQ(keyDialog->windowTitle(), QStringLiteral("Enter key"));
                // Row 0 of the key document holds a label and then an editor, so the path { 0, 1 }
                // is the key's editor.
                ASSERT_NE(keyDialog->dpe->GetWidgetAtPath(Path({ 0, 1 })), nullptr) << "the key adapter's rows are shown";
                PressButton(dialog, QDialogButtonBox::Ok);
            });
        AskForKey();
        VqTest::AnswerNextModal([](QWidget* dialog) { PressButton(dialog, QDialogButtonBox::Cancel); });
        AskForKey();
        // Closing the window counts as a cancel, so the second and third requests both leave
        // "reject /0/3".
        VqTest::AnswerNextModal([](QWidget* dialog) { dialog->close(); });
        AskForKey();
        EXPECT_EQ(m_answers, (std::vector<std::string>{ "add /0/3 key", "reject /0/3", "reject /0/3" }));
    }

    TEST_F(AskingTest, WithoutAnAddKeyCallbackAnAcceptedKeyHasNoEffect)
    {
        // The reject callback is still there, so the empty list also shows that an accepted key
        // without a receiver is not turned into a rejection.
        auto editor = ShowAsking(false);
        VqTest::AnswerNextModal([](QWidget* dialog) { PressButton(dialog, QDialogButtonBox::Ok); });
        AskForKey();
        EXPECT_TRUE(m_answers.empty());
    }

    TEST_F(AskingTest, TheChosenSubclassIsAddedByItsDisplayName)
    {
        // Three candidates: one with no edit data, one whose edit data gives another name, and one
        // that repeats the first name. The list holds plain pointers to these locals, which
        // outlive the requests.
        VQ::Serialize::ClassData plain;
        plain.m_name = "Plain";
        VQ::Edit::ClassData edit;
        edit.m_name = "Shown Name";
        VQ::Serialize::ClassData edited;
        edited.m_name = "Edited";
        edited.m_editData = &edit;
        VQ::Serialize::ClassData twin;
        twin.m_name = "Plain";
        auto classes = std::make_shared<VQStd::vector<const VQ::Serialize::ClassData*>>(
            VQStd::vector<const VQ::Serialize::ClassData*>{ &plain, &edited, &twin });

        auto editor = ShowAsking();
        VqTest::AnswerNextModal(
            [](QWidget* dialog)
            {
                auto* input = qobject_cast<QInputDialog*>(dialog);
                ASSERT_NE(input, nullptr);
                EXPECT_EQ(input->windowTitle(), QStringLiteral("Class to create"));
                EXPECT_EQ(input->comboBoxItems(), (QStringList{ "Plain", "Shown Name", "Plain" }));
                EXPECT_EQ(input->textValue(), QStringLiteral("Plain")) << "the first is preselected";
                auto* combo = input->findChild<QComboBox*>();
                ASSERT_NE(combo, nullptr);
                // Index 1 is shown as "Shown Name" but logged as "Edited", so the choice has to be
                // traced from the display name back to its class.
                combo->setCurrentIndex(1);
                PressButton(dialog, QDialogButtonBox::Ok);
            });
        AskForClass(classes);
        // Accepted without touching the list, so the preselected first entry is the answer.
        VqTest::AnswerNextModal([](QWidget* dialog) { PressButton(dialog, QDialogButtonBox::Ok); });
        AskForClass(classes);
        VqTest::AnswerNextModal([](QWidget* dialog) { PressButton(dialog, QDialogButtonBox::Cancel); });
        AskForClass(classes);
        EXPECT_EQ(m_answers, (std::vector<std::string>{ "class Edited /0", "class Plain /0" })) << "the first of equal names; cancel answers nothing";
    }

    // The dialogs run a nested event loop, in which the editor may be closed: the key still reaches the adapter, which
    // holds the reserved element, and a class dialog that went with its editor answers nothing.
    TEST_F(AskingTest, AnEditorClosedWhileItsDialogIsOpenEndsTheRequestCleanly)
    {
        // Declared before the editor and therefore destroyed after it, so it still covers the
        // editor's own destruction at the end of the test.
        const VqTest::ScopedFreedMemoryPoison poison;
        auto editor = ShowAsking();
        VqTest::AnswerNextModal(
            [&editor](QWidget* dialog)
            {
                // The dialog is used after its editor has gone, so it must not be owned by the
                // editor; the button press then delivers the key as usual.
                editor.reset();
                PressButton(dialog, QDialogButtonBox::Ok);
            });
        AskForKey();
        EXPECT_EQ(m_answers, (std::vector<std::string>{ "add /0/3 key" }));

        VQ::Serialize::ClassData plain;
        plain.m_name = "Plain";
        auto classes = std::make_shared<VQStd::vector<const VQ::Serialize::ClassData*>>(VQStd::vector<const VQ::Serialize::ClassData*>{ &plain });
        // The editor was destroyed in the first part, so a new one is shown and its document is
        // given the callbacks again.
        editor = ShowAsking();
        QPointer<QWidget> asked;
        VqTest::AnswerNextModal(
            [&editor, &asked](QWidget* dialog)
            {
                asked = dialog;
                // Here the dialog itself goes with the editor, so nothing is pressed, and the
                // guarded pointer tells afterwards that it was destroyed.
                editor.reset();
            });
        AskForClass(classes);
        EXPECT_TRUE(asked.isNull()) << "the dialog went with its editor";
        // The one entry is the key from the first part; a class answer would have made it two.
        EXPECT_EQ(m_answers.size(), 1u) << "and answered nothing";

        editor = ShowAsking();
        VqTest::AnswerNextModal(
            [&editor, &asked](QWidget* box)
            {
                asked = box;
                editor.reset();
            });
        // An empty list leads to the warning box instead of the class dialog, and it too must go
        // when the editor does.
        AskForClass(std::make_shared<VQStd::vector<const VQ::Serialize::ClassData*>>());
        EXPECT_TRUE(asked.isNull()) << "the warning went with its editor";
    }

    TEST_F(AskingTest, NoCandidateClassesOnlyWarns)
    {
        auto editor = ShowAsking();
        // Keeps the count of answered dialogs. Without it the test would pass even if no box had
        // opened, since all the checks of the box sit in the lambda.
        const VqTest::AnswerCount warned = VqTest::AnswerNextModal(
            [](QWidget* dialog)
            {
                auto* box = qobject_cast<QMessageBox*>(dialog);
                ASSERT_NE(box, nullptr);
                EXPECT_EQ(box->windowTitle(), QStringLiteral("Add derived class"));
                EXPECT_EQ(box->text(), QStringLiteral("No suitable derived classes found!"));
                EXPECT_EQ(box->icon(), QMessageBox::Warning);
                box->button(QMessageBox::Ok)->click();
            });
        AskForClass(std::make_shared<VQStd::vector<const VQ::Serialize::ClassData*>>());
        // The warning's checks run only inside its answer.
        EXPECT_EQ(*warned, 1) << "no warning was shown";
        EXPECT_TRUE(m_answers.empty());
    }

    TEST_F(AskingTest, OtherMessagesAreIgnored)
    {
        auto editor = ShowAsking();
        DPE::AdapterMessage message;
        message.m_messageName = VQ::Name("SomethingElse");
        message.m_messageParameters = Value(VQ::Dom::Type::Array);
        // Preset to 7 so that a handler which wrote a result for an unknown message would be
        // noticed.
        Value result(static_cast<VQ::s64>(7));
        // Handed straight to the view, since the document's root has no member for this message.
        editor->HandleDomMessage(message, result);
        EXPECT_EQ(result.GetInt64(), 7);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_TRUE(m_answers.empty());
    }

    TEST_F(ContainerRequestTest, TheKeyDialogIsBuiltFromItsForm)
    {
        // Never run or shown: the names, the size, the buttons and the first row must already be
        // there after construction.
        KeyQueryDPE dialog(std::make_shared<DPE::BasicAdapter>(Document({ Row({ Label("Key") }) })));
        EXPECT_EQ(dialog.objectName(), QStringLiteral("KeyQueryDPE"));
        EXPECT_EQ(dialog.size(), QSize(418, 147));
        EXPECT_EQ(dialog.dpe->objectName(), QStringLiteral("dpe"));
        EXPECT_EQ(dialog.buttonBox->standardButtons(), QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        EXPECT_NE(dialog.dpe->GetRootRow(), nullptr);
    }
} // namespace

namespace
{
    TEST_F(ContainerRequestTest, TheKeyDialogRunsModallyToOneResultHoweverItEnds)
    {
        const VqTest::ScopedFreedMemoryPoison poison;
        struct Case
        {
            const char* m_what;
            bool m_withAdapter;
            // Takes the guarded pointer by reference, so that a step can see whether the dialog is
            // still there and one of them can delete it.
            std::function<void(QPointer<KeyQueryDPE>&)> m_end;
            int m_result;
        };
        const Case cases[] = {
            { "the close control", true, [](QPointer<KeyQueryDPE>& d) { d->close(); }, QDialog::Rejected },
            { "Cancel", true, [](QPointer<KeyQueryDPE>& d) { PressButton(d, QDialogButtonBox::Cancel); }, QDialog::Rejected },
            { "OK pressed twice", true,
                [](QPointer<KeyQueryDPE>& d)
                {
                    PressButton(d, QDialogButtonBox::Ok);
                    // The first press may already have ended the dialog. If it is still there, a
                    // second accept must not change the result.
                    if (d)
                    {
                        d->accept();
                    }
                },
                QDialog::Accepted },
            { "OK without an adapter", false, [](QPointer<KeyQueryDPE>& d) { PressButton(d, QDialogButtonBox::Ok); }, QDialog::Accepted },
            { "the dialog destroyed while it runs", true, [](QPointer<KeyQueryDPE>& d) { delete d.data(); }, QDialog::Rejected },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_what);
            // Allocated on the heap because one case deletes the dialog while it runs; the guarded
            // pointer turns null when that happens.
            QPointer<KeyQueryDPE> dialog = new KeyQueryDPE(
                c.m_withAdapter ? std::make_shared<DPE::BasicAdapter>(Document({ Row({ Label("Key") }) })) : DPE::DocumentAdapterPtr());
            // Fires only once an event loop runs, which is the one inside exec(). The captured
            // references stay valid, as exec() does not return before the dialog has ended.
            QTimer::singleShot(0, [&dialog, &c] { c.m_end(dialog); });
            // For the dialog destroyed while it runs, exec() still has to return, and it gives
            // Rejected.
            EXPECT_EQ(dialog->exec(), c.m_result);
            // Deletes null, which has no effect, in the case that destroyed the dialog itself.
            delete dialog.data();
            // Carries out deletions that were posted for later, so that nothing from this case is
            // left for the next one.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
} // namespace

namespace
{
    namespace DPE = VQ::DocumentPropertyEditor;

    TEST_F(ContainerRequestTest, AKeyAdapterThatOutlivesItsDialogOrChangesUnderItStaysSafe)
    {
        // The caller keeps the key's adapter after the dialog went; it may also reset or replace the rows while the
        // dialog is up.
        const VqTest::ScopedFreedMemoryPoison poison;
        auto adapter = std::make_shared<DPE::BasicAdapter>(Document({ Row({ Label("Key") }) }));
        auto* dialog = new KeyQueryDPE(adapter);
        ASSERT_NE(dialog->dpe->GetRootRow(), nullptr);
        // Goes from one row to two while the dialog is alive, and the hard reset makes its view
        // build the rows anew.
        adapter->SetContents(Document({ Row({ Label("Key") }), Row({ Label("Second") }) }));
        adapter->NotifyResetDocument(DPE::DocumentResetType::HardReset);
        QCoreApplication::processEvents();
        EXPECT_NE(dialog->dpe->GetRootRow(), nullptr);
        delete dialog;
        // The dialog has gone, so these notifications must find no listener left from it; both
        // kinds of reset are sent.
        adapter->SetContents(Document({ Row({ Label("Third") }) }));
        adapter->NotifyResetDocument(DPE::DocumentResetType::HardReset);
        adapter->NotifyResetDocument(DPE::DocumentResetType::SoftReset);
        QCoreApplication::processEvents();
        // The one remaining reference is the local above; a higher count would mean that something
        // created for the dialog still held the adapter.
        EXPECT_EQ(adapter.use_count(), 1) << "the dialog let go of the adapter";
    }
} // namespace
