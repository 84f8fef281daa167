/*
 * Tests the button that a container's action nodes are shown with: its icon and tooltip, its
 * activation and the question it asks before clearing. ButtonNode builds the input, a node with an
 * optional action number and a callback that raises a counter, and the counter tells whether a
 * click got through. The clear question opens only after the click has been handled, so an answer
 * is registered before the click and the test then waits in the event loop. What happens between
 * click and question, such as a reset, a new node or a second click, is what the later tests vary.
 */
#include <VqToolsFramework/UI/DocumentPropertyEditor/ContainerActionButtonHandler.h>

#include <VqFramework/DocumentPropertyEditor/DocumentSchema.h>

#include <Common/RecordingTrace.h>
#include <Editor/AnswerModal.h>
#include <Editor/EditorTestHost.h>

#include <VqCore/DOM/DomValue.h>
#include <VqCore/std/containers.h>

#include <QApplication>
#include <QImage>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace
{
    namespace Nodes = VQ::DocumentPropertyEditor::Nodes;
    using VQ::Dom::Value;
    using VqToolsFramework::ContainerActionButtonHandler;

    using ContainerActionButtonTest = VqTest::EditorTest;

    //! A button node with the action (none when absent) whose activation counts into the given counter.
    Value ButtonNode(std::optional<int> action, int* activations)
    {
        // The callback keeps the raw pointer, so the counter must outlive the node and the button
        // that was given it; the tests declare it before the button.
        Value node = Value::CreateNode(Nodes::ContainerActionButton::Name);
        // Without an action the member is left out altogether instead of being set to a default,
        // which lets a test see what the button does when it is missing.
        if (action)
        {
            node[VQ::Name("Action")] = Value(static_cast<VQ::s64>(*action));
        }
        node[VQ::Name("OnActivate")] = Value::FromOpaqueValue(VQStd::any(VQStd::function<void()>([activations]() { ++*activations; })));
        return node;
    }

    // An icon that failed to load yields an empty or fully transparent image. The loops then find
    // nothing, or do not run at all, and the result is false.
    bool HasOpaquePixel(const QIcon& icon)
    {
        const QImage image = icon.pixmap(16, 16).toImage();
        for (int y = 0; y < image.height(); ++y)
        {
            for (int x = 0; x < image.width(); ++x)
            {
                if (qAlpha(image.pixel(x, y)) > 0)
                {
                    return true;
                }
            }
        }
        return false;
    }

    TEST_F(ContainerActionButtonTest, TheActionChoosesIconAndTooltipAndANodeWithoutOneAdds)
    {
        struct Case
        {
            std::optional<int> action;
            const char* toolTip;
        };
        // The first two cases expect the same tooltip: a missing action is treated like action 1.
        const Case cases[] = {
            {std::nullopt, "Add new child element"}, {1, "Add new child element"},   {2, "Remove this element"},
            {3, "Remove all elements"},             {4, "move this element up"},     {5, "move this element down"},
        };
        int activations = 0;
        for (const Case& c : cases)
        {
            ContainerActionButtonHandler button;
            button.SetValueFromDom(ButtonNode(c.action, &activations));
            EXPECT_EQ(button.toolTip().toStdString(), c.toolTip);
            EXPECT_TRUE(HasOpaquePixel(button.icon())) << c.toolTip << ": the icon is drawn";
        }

        ContainerActionButtonHandler first, second;
        first.SetValueFromDom(ButtonNode(1, &activations));
        second.SetValueFromDom(ButtonNode(1, &activations));
        // Equal cache keys mean that both icons share the same data, which two separate loads
        // would not give.
        EXPECT_EQ(first.icon().cacheKey(), second.icon().cacheKey()) << "each icon is loaded once";
    }

    TEST_F(ContainerActionButtonTest, AnUnknownActionIsReportedAndLeavesTheButtonAsItWas)
    {
        VqTest::RecordingTrace trace;
        int activations = 0;
        ContainerActionButtonHandler button;
        button.SetValueFromDom(ButtonNode(2, &activations));
        // The valid action 2 comes first, so the button has a known tooltip that the rejected 9
        // must leave in place.
        button.SetValueFromDom(ButtonNode(9, &activations));
        EXPECT_EQ(trace.Errors(), std::vector<std::string>{"DPE: ContainerActionButtonHandler::SetValueFromDom passed invalid action!"});
        EXPECT_EQ(button.toolTip().toStdString(), "Remove this element");

        EXPECT_TRUE(button.ResetToDefaults());
        QTest::mouseClick(&button, Qt::LeftButton);
        EXPECT_EQ(activations, 0) << "a reset button holds no node";
        // A reset button can be given a new node, as happens when it is reused, and then activates
        // that node's callback.
        button.SetValueFromDom(ButtonNode(4, &activations));
        QTest::mouseClick(&button, Qt::LeftButton);
        EXPECT_EQ(activations, 1);
        EXPECT_EQ(button.toolTip().toStdString(), "move this element up");
    }

    TEST_F(ContainerActionButtonTest, ClearingAsksFirstAndOnlyYesClears)
    {
        // The same click is made twice with different answers: No leaves the counter at 0 and Yes
        // raises it to 1.
        for (const auto& [answer, expected] : {std::pair{QMessageBox::No, 0}, std::pair{QMessageBox::Yes, 1}})
        {
            int activations = 0;
            ContainerActionButtonHandler button;
            button.SetValueFromDom(ButtonNode(3, &activations));
            std::string title, text;
            // The answer is copied by name in the capture list, since a structured binding cannot
            // be captured by reference before C++20. A failed assertion leaves only the lambda, so
            // the title stays empty and the wait below runs out.
            VqTest::AnswerNextModal([&, answer = answer](QWidget* window) {
                auto* box = qobject_cast<QMessageBox*>(window);
                ASSERT_NE(box, nullptr) << "a question was expected";
                title = box->windowTitle().toStdString();
                text = box->text().toStdString();
                box->button(answer)->click();
            });
            QTest::mouseClick(&button, Qt::LeftButton);
            EXPECT_TRUE(QTest::qWaitFor([&] { return !title.empty(); }, 5000)) << "the question comes once the click is over";
            EXPECT_EQ(title, "Clear container?");
            EXPECT_EQ(text, "Are you sure you want to remove all elements from this container?");
            EXPECT_EQ(activations, expected);
        }
    }

    TEST_F(ContainerActionButtonTest, TheEditorMayCloseWhileTheClearQuestionIsOpen)
    {
        int activations = 0;
        auto panel = std::make_unique<QWidget>();
        // The panel owns the button through the parent link, so it is not deleted by hand. Once
        // the panel has gone, only the guarded pointer may be looked at.
        auto* button = new ContainerActionButtonHandler();
        button->setParent(panel.get());
        button->SetValueFromDom(ButtonNode(3, &activations));
        panel->show();
        QPointer<ContainerActionButtonHandler> watched = button;
        bool asked = false;
        // As an owner closing the panel from inside the question's event loop: the question is the button's child.
        VqTest::AnswerNextModal(
            [&](QWidget*)
            {
                asked = true;
                // Destroys the button and its question while the question's own event loop is
                // still running, so control returns into code whose objects have gone.
                panel.reset();
            });
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return asked; }, 5000));
        EXPECT_TRUE(watched.isNull());
        EXPECT_EQ(activations, 0) << "nobody answered yes";
    }

    TEST_F(ContainerActionButtonTest, AClearQuestionOutlivedByItsNodeClearsNothing)
    {
        // The node is left either by a reset or by a new node with the same action. The second
        // case shows that holding some clearable node is not enough: it has to be the one that was
        // clicked.
        for (const bool reused : { false, true })
        {
            SCOPED_TRACE(reused ? "the button was given another node" : "the button went back to its pool");
            int activations = 0;
            int otherActivations = 0;
            ContainerActionButtonHandler button;
            button.SetValueFromDom(ButtonNode(3, &activations));
            button.show();
            // A question that does show is closed unanswered; the answer polls only while this test waits.
            auto asked = std::make_shared<bool>(false);
            // The flag is shared with the callback, which in the expected case is not called
            // during this pass and must not refer to a local of the loop body.
            VqTest::AnswerNextModal(
                [asked](QWidget* window)
                {
                    *asked = true;
                    window->close();
                },
                20);
            QTest::mouseClick(&button, Qt::LeftButton);
            // Before the question shows, the editor rebuilds and the button leaves the node it was clicked for.
            if (reused)
            {
                button.SetValueFromDom(ButtonNode(3, &otherActivations));
            }
            else
            {
                EXPECT_TRUE(button.ResetToDefaults());
            }
            // Nothing is expected to happen, so there is no condition to wait for; a fixed time
            // gives a wrongly opened question the chance to show and be recorded.
            QTest::qWait(400);
            EXPECT_FALSE(*asked) << "no question for a node the button no longer holds";
            EXPECT_EQ(activations, 0);
            EXPECT_EQ(otherActivations, 0);
        }
    }
} // namespace

namespace
{
    TEST_F(ContainerActionButtonTest, ClicksQueuedBeforeTheQuestionShowsAskOnce)
    {
        // A second click before the question shows (a double click, an impatient user) is the same wish to clear:
        // one question. Once it is answered, the next click asks again.
        int activations = 0;
        ContainerActionButtonHandler button;
        button.SetValueFromDom(ButtonNode(3, &activations));
        button.show();
        int questions = 0;
        // Every question is answered, a second one too, so that it shows in the count instead of waiting for good.
        QMessageBox::StandardButton reply = QMessageBox::No;
        // The handler registers itself again on each call, which is why it is a named
        // std::function that can refer to itself. The reply is captured by reference, so changing
        // it later changes the next answer.
        std::function<void(QWidget*)> answer = [&](QWidget* window)
        {
            ++questions;
            // Registered before the click below, so that a further question already finds its
            // answer waiting.
            VqTest::AnswerNextModal(answer, 20);
            qobject_cast<QMessageBox*>(window)->button(reply)->click();
        };
        VqTest::AnswerNextModal(answer, 20);
        // Both clicks are made before the event loop runs, so the second one arrives while the
        // first question is still pending.
        QTest::mouseClick(&button, Qt::LeftButton);
        QTest::mouseClick(&button, Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return questions > 0; }, 5000));
        // The wait above ends at the first question; this extra time lets a second one appear,
        // which would raise the count to 2.
        QTest::qWait(400);
        EXPECT_EQ(questions, 1);
        EXPECT_EQ(activations, 0) << "the one question was answered no";

        // The answer changes to Yes for the second round: questions go from 1 to 2 and the
        // activations from 0 to 1.
        reply = QMessageBox::Yes;
        VqTest::AnswerNextModal(answer, 20);
        QTest::mouseClick(&button, Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return questions > 1; }, 5000)) << "a click after the answer asks again";
        QTest::qWait(400);
        EXPECT_EQ(questions, 2);
        EXPECT_EQ(activations, 1);
    }
} // namespace
