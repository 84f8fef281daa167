/*
 * Shows real windows while an AutoCustomWindowDecorations object is alive and checks from outside
 * whether each one moved into a WindowDecorationWrapper. The decorations and their mode must be in
 * place before a window is shown, because the showing is what triggers the wrapping. One shared
 * helper shows a window and inspects its parent, and another deletes the topmost window, so
 * wrapped and bare windows are cleaned up by the same call. The last test goes without the
 * decorations object and checks what a wrapper announces when it is constructed.
 */
#include <VqQtComponents/Components/Application/AutoCustomWindowDecorations.h>
#include <VqQtComponents/Components/Docking/TitleBar.h>
#include <VqQtComponents/Components/StyledDialog.h>
#include <VqQtComponents/Components/Widgets/WindowDecorationWrapper.h>

#include <Editor/EditorTestHost.h>

#include <QCoreApplication>
#include <QDialog>
#include <QInputDialog>
#include <QMessageBox>

#include <functional>

#include <gtest/gtest.h>

namespace
{
    using VqQtComponents::AutoCustomWindowDecorations;
    using VqQtComponents::WindowDecorationWrapper;

    class AutoCustomWindowDecorationsTest : public VqTest::EditorTest
    {
    protected:
        //! Shows the window and answers the wrapper it now lives in, or null.
        static WindowDecorationWrapper* showAndFindWrapper(QWidget* window)
        {
            window->show();
            // Runs what the show has queued before the parent is read.
            QCoreApplication::processEvents();
            auto* wrapper = qobject_cast<WindowDecorationWrapper*>(window->parentWidget());
            // A wrapper as parent is not enough, it must also name this window as its guest. A
            // window without a parent gives null through the cast.
            return wrapper && wrapper->guest() == window ? wrapper : nullptr;
        }
        //! The wrapper owns its guest; otherwise the window goes alone.
        static void discard(QWidget* window) { delete window->window(); }
    };

    TEST_F(AutoCustomWindowDecorationsTest, TheModeAndTheKindOfWindowDecideWhatIsWrapped)
    {
        struct Case
        {
            const char* name;
            int mode;
            // A factory, not a window, so that each window is built after the decorations of its
            // own case exist.
            std::function<QWidget*()> make;
            bool wrapped;
        };
        const auto dialogWith = [](Qt::WindowFlags flags) { return [flags] { return static_cast<QWidget*>(new QDialog(nullptr, flags)); }; };
        const auto messageBox = [] { return static_cast<QWidget*>(new QMessageBox(QMessageBox::Information, "Title", "Text")); };
        // Mode 1 takes the message box and the input dialog but leaves a plain dialog alone, mode
        // 2 takes the plain dialog too. The refused kinds further down run in mode 2, so that the
        // flag or property is what refuses them and not the mode.
        const Case cases[] = {
            { "message box, mode 1", 1, messageBox, true },
            { "input dialog, mode 1", 1, [] { return static_cast<QWidget*>(new QInputDialog()); }, true },
            { "plain dialog, mode 1", 1, dialogWith({}), false },
            { "plain dialog, mode 2", 2, dialogWith({}), true },
            { "message box, mode 0", 0, messageBox, false },
            { "frameless dialog", 2, dialogWith(Qt::FramelessWindowHint), false },
            { "tool window", 2, dialogWith(Qt::Tool), false },
            { "pop-up", 2, [] { return new QWidget(nullptr, Qt::Popup); }, false },
            { "child widget", 2, [] { return new QWidget(); }, true },
            { "marked undecorated", 2,
              [] {
                  auto* dialog = new QDialog();
                  dialog->setProperty("HasNoWindowDecorations", true);
                  return static_cast<QWidget*>(dialog);
              },
              false },
        };
        for (const Case& c : cases)
        {
            AutoCustomWindowDecorations decorations;
            decorations.setMode(c.mode);
            QWidget* window = c.make();
            EXPECT_EQ(showAndFindWrapper(window) != nullptr, c.wrapped) << c.name;
            discard(window);
        }
    }

    TEST_F(AutoCustomWindowDecorationsTest, AWrappedWindowKeepsItsSizeAndIsNotWrappedTwice)
    {
        AutoCustomWindowDecorations decorations;
        decorations.setMode(2);
        auto* dialog = new QDialog();
        dialog->resize(310, 190);
        WindowDecorationWrapper* wrapper = showAndFindWrapper(dialog);
        ASSERT_NE(wrapper, nullptr);
        // The size belongs to the guest itself: a frame cut out of it would leave less than 310 x
        // 190.
        EXPECT_EQ(dialog->size(), QSize(310, 190));
        EXPECT_TRUE(wrapper->isVisible());
        ASSERT_NE(wrapper->titleBar(), nullptr);

        // Hiding first makes the next show a real one, with the wrapper already around the dialog.
        // The same pointer must come back.
        dialog->hide();
        EXPECT_EQ(showAndFindWrapper(dialog), wrapper) << "shown again, it stays in its wrapper";
        discard(dialog);

        auto* styled = new VqQtComponents::StyledDialog();
        // The dialog has its wrapper before it is shown, and mode 2 is still in force when it is.
        auto* own = qobject_cast<WindowDecorationWrapper*>(styled->parentWidget());
        ASSERT_NE(own, nullptr);
        EXPECT_EQ(showAndFindWrapper(styled), own) << "a styled dialog brings its own wrapper";
        discard(styled);
    }

    TEST_F(AutoCustomWindowDecorationsTest, NewWrappersRegisterWithTheOverdrawHandler)
    {
        // Nothing installs this handler by hand: constructing it is enough for a wrapper to find
        // it, so it has to exist before the wrapper does.
        struct RecordingHandler : VqQtComponents::TitleBarOverdrawHandler
        {
            void registerTitleBarWidget(QWidget* widget) override { registered.append(widget); }
            QList<QWidget*> registered;
        } handler;
        // Declared after the handler and therefore destroyed before it.
        WindowDecorationWrapper wrapper(WindowDecorationWrapper::OptionAutoAttach);
        EXPECT_EQ(handler.registered, QList<QWidget*>{ &wrapper });
    }
} // namespace
