/*
 * Drives the colour picker's palette cards through whole sessions: importing, creating, editing,
 * saving and closing palettes, undoing those steps, and bringing the open cards back from
 * QSettings in a later picker. The tests build a real ColorPicker on the settings group
 * "PaletteTests", which the fixture clears around each test, and keep their palette files in
 * temporary folders. A modal dialog blocks the call that opens it, so its answer has to be queued
 * before that call. Tests that span sessions end a picker with done() and then build another one
 * on the same group and configuration.
 */
#include <VqQtComponents/Components/Widgets/ColorPicker.h>
#include <VqQtComponents/Components/Widgets/ColorPicker/Palette.h>
#include <VqQtComponents/Components/Widgets/ColorPicker/ColorPreview.h>
#include <VqQtComponents/Components/Widgets/ColorPicker/PaletteCard.h>
#include <VqQtComponents/Components/Widgets/ColorPicker/PaletteCardCollection.h>

#include <Common/TempFolder.h>
#include <Editor/AnswerModal.h>
#include <Editor/EditorTestHost.h>
#include <Editor/HostileNames.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QUndoStack>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{
    using VqQtComponents::ColorPicker;
    using VqQtComponents::Palette;
    using VqQtComponents::PaletteCard;

    // GoogleTest makes a new fixture object for each test, so the temporary folder is not shared
    // between them; QSettings outlives the object and has to be cleared by hand.
    class ColorPickerPaletteTest : public VqTest::EditorTest
    {
    protected:
        // Clearing before the test as well as after it drops what a run that stopped before
        // TearDown left behind. Removing a group's name removes the keys below it too.
        void SetUp() override { QSettings().remove("PaletteTests"); }
        void TearDown() override { QSettings().remove("PaletteTests"); }

        // Saves the colours as a palette file below the test's folder and returns the full path.
        // The relative name may contain subfolders, such as "lib/deeper/b.pal".
        QString writePalette(const QString& relative, const QVector<VQ::Color>& colors)
        {
            const QString path = QString::fromStdString(m_folder.Path().string()) + "/" + relative;
            QDir().mkpath(QFileInfo(path).absolutePath());
            // This is EXPECT because the function returns a value, and a fatal ASSERT compiles
            // only in functions returning void.
            EXPECT_TRUE(Palette(colors).save(path));
            return path;
        }

        // Titles come in card order, so comparing the list with an expected one checks positions
        // as well as names.
        static QStringList titles(ColorPicker& picker)
        {
            QStringList result;
            VqQtComponents::PaletteCardCollection* cards = picker.paletteCardCollection();
            for (int i = 0; i < cards->count(); ++i)
            {
                result << cards->paletteCard(i)->title();
            }
            return result;
        }

        // Matches the action's whole text and returns null when there is no such entry. Some
        // labels change with the picker's state, so the text passed must be the one currently
        // displayed.
        static QAction* menuAction(ColorPicker& picker, const QString& text)
        {
            for (QAction* action : picker.settingsMenu()->actions())
            {
                if (action->text() == text)
                {
                    return action;
                }
            }
            return nullptr;
        }

        // Answers the next modal window with the function, from the event loop it runs.
        // Waits for the window to be up: under load the first pass of its event loop may come before it is.
        static void answerNextModal(std::function<void(QWidget*)> answer)
        {
            VqTest::AnswerNextModal(std::move(answer));
        }

        static void clickMessageBoxButton(QWidget* modal, QMessageBox::StandardButton button)
        {
            // The cast gives null for a null window as well as for one of another class. A failed
            // ASSERT here leaves this helper, not the test that called it.
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            box->button(button)->click();
        }

        const VQ::Color red{ 1.0f, 0.0f, 0.0f, 1.0f };
        const VQ::Color blue{ 0.0f, 0.0f, 1.0f, 1.0f };
        VqTest::TempFolder m_folder{ "vq-palettes-" };
    };

    TEST_F(ColorPickerPaletteTest, ImportedPalettesAreTitledAfterTheirFileAndUndoable)
    {
        // The two dots are deliberate input: the title expected below is "warm", the part before
        // the first dot, not "warm.tones".
        const QString warm = writePalette("warm.tones.pal", { red, blue });
        ColorPicker picker(ColorPicker::ConfigurationRGBA, "PaletteTests");
        QUndoStack* stack = picker.undoStack();
        // Steps are counted from here, so the check does not depend on the stack being empty in a
        // new picker.
        const int start = stack->count();
        picker.importPalettesFromFolder(QFileInfo(warm).absolutePath());
        // Importing the same folder again adds a second card for the same file. Its title must
        // differ from the first while still starting with "warm", and each import must be one undo
        // step.
        picker.importPalettesFromFolder(QFileInfo(warm).absolutePath());
        const QStringList imported = titles(picker);
        ASSERT_EQ(imported.size(), 2);
        EXPECT_EQ(imported[0], "warm");
        EXPECT_NE(imported[1], "warm");
        EXPECT_TRUE(imported[1].startsWith("warm"));
        EXPECT_EQ(stack->count(), start + 2);
        // The picker is never shown, so isVisible() would be false here; isVisibleTo() tells
        // whether the cards would appear if it were.
        EXPECT_TRUE(picker.paletteCardCollection()->isVisibleTo(&picker));

        stack->undo();
        EXPECT_EQ(titles(picker), QStringList({ "warm" }));
        stack->redo();
        ASSERT_EQ(picker.paletteCardCollection()->count(), 2);
        // The card put back by redo holds the same colours as its file, so it must not count as
        // changed.
        EXPECT_FALSE(picker.paletteCardCollection()->paletteCard(1)->modified());

        // A null folder name must leave the two cards as they are.
        picker.importPalettesFromFolder(QString());
        EXPECT_EQ(picker.paletteCardCollection()->count(), 2);
    }

    TEST_F(ColorPickerPaletteTest, ThePreviewMenuNamesEachPaletteAsItsFileIsNamed)
    {
        std::vector<std::string> expected;
        for (const char* name : VqTest::HostileNames)
        {
            writePalette(QString::fromUtf8(name) + ".pal", { red });
            expected.push_back("Add to " + std::string(name) + " palette");
        }
        ColorPicker picker(ColorPicker::ConfigurationRGBA, "PaletteTests");
        picker.importPalettesFromFolder(QString::fromStdString(m_folder.Path().string()));
        // Checked before the menu is opened, so that a file that failed to import is told apart
        // from a menu entry with the wrong text.
        ASSERT_EQ(titles(picker).size(), static_cast<int>(std::size(VqTest::HostileNames))) << titles(picker).join(" | ").toStdString();
        auto* preview = picker.findChild<VqQtComponents::ColorPreview*>();
        ASSERT_NE(preview, nullptr);

        // A right click on the preview opens its menu; each palette's entry reads as the menu shows it.
        std::vector<std::string> shown;
        // Queued before the click is sent, because the list is compared right after sendEvent()
        // returns and must have been filled by then.
        VqTest::AnswerNextPopup(
            [&shown](QWidget* popup)
            {
                for (QAction* action : popup->actions())
                {
                    // The Quick palette's entry has the same prefix but comes from no file, so it
                    // is left out of the comparison.
                    if (action->text().startsWith("Add to ") && action->text() != "Add to Quick palette")
                    {
                        // In an action's text a single ampersand marks a mnemonic and is not
                        // displayed, so the comparison uses the displayed form; a name containing
                        // "&" would otherwise differ from its file's name.
                        shown.push_back(VqTest::MnemonicShows(action->text()).toStdString());
                    }
                }
                popup->close();
            });
        QApplication::processEvents(); // let windows of earlier tests finish going, so none closes the menu as it opens
        QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(2, 2), preview->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(preview, &click);
        // Both lists are sorted because the order in which a folder's files are imported is not
        // what is being checked.
        std::sort(shown.begin(), shown.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(shown, expected);
    }

    TEST_F(ColorPickerPaletteTest, FolderImportWalksSubfoldersAndSkipsBrokenFiles)
    {
        writePalette("lib/a.pal", { red });
        writePalette("lib/deeper/b.pal", { blue });
        const QString broken = QString::fromStdString(m_folder.Path().string()) + "/lib/broken.pal";
        QFile file(broken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a palette");
        // Closing flushes the bytes, so the import below reads the bad content and not an empty
        // file.
        file.close();
        ColorPicker picker(ColorPicker::ConfigurationRGBA, "PaletteTests");
        picker.importPalettesFromFolder(QString::fromStdString(m_folder.Path().string()) + "/lib");
        QStringList found = titles(picker);
        // Sorted because the test makes no demand on the order in which the folder and its
        // subfolder are visited.
        found.sort();
        EXPECT_EQ(found, QStringList({ "a", "b" }));
        for (int i = 0; i < 2; ++i)
        {
            EXPECT_TRUE(picker.paletteCardCollection()->paletteCard(i)->isExpanded());
        }
    }

    TEST_F(ColorPickerPaletteTest, NewPalettesStartUntitledAndClosingIsUndoable)
    {
        ColorPicker picker(ColorPicker::ConfigurationRGBA, "PaletteTests");
        menuAction(picker, "New color palette")->trigger();
        menuAction(picker, "New color palette")->trigger();
        const QStringList created = titles(picker);
        ASSERT_EQ(created.size(), 2);
        EXPECT_TRUE(created[0].startsWith("Untitled"));
        EXPECT_NE(created[0], created[1]);
        // The shared pointer keeps the card alive after it leaves the collection, so the same
        // object can be named in the request below.
        QSharedPointer<PaletteCard> first = picker.paletteCardCollection()->paletteCard(0);
        EXPECT_FALSE(first->modified());

        // Unmodified: closes without a question.
        picker.removePaletteCardRequested(first);
        EXPECT_EQ(titles(picker), QStringList({ created[1] }));
        picker.undoStack()->undo();
        // Undoing the close puts the card back at the end, not at its old position: closing the
        // first of two and undoing gives second, first.
        EXPECT_EQ(titles(picker), QStringList({ created[1], created[0] }));
        picker.undoStack()->redo();
        EXPECT_EQ(titles(picker), QStringList({ created[1] }));

        // Modified: asks, and No keeps it.
        QSharedPointer<PaletteCard> second = picker.paletteCardCollection()->paletteCard(0);
        ASSERT_TRUE(second->tryAdd(red));
        EXPECT_TRUE(second->modified());
        // The answer is for the question raised by the next call, which does not return until the
        // box is closed.
        answerNextModal([](QWidget* modal) { clickMessageBoxButton(modal, QMessageBox::No); });
        picker.removePaletteCardRequested(second);
        EXPECT_EQ(picker.paletteCardCollection()->count(), 1);
    }

    TEST_F(ColorPickerPaletteTest, SavingAnUnsavedPaletteAsksForAFileAndRetitlesTheCard)
    {
        ColorPicker picker(ColorPicker::ConfigurationRGBA, "PaletteTests");
        menuAction(picker, "New color palette")->trigger();
        QSharedPointer<PaletteCard> card = picker.paletteCardCollection()->paletteCard(0);
        ASSERT_TRUE(card->tryAdd(blue));
        const QString target = QString::fromStdString(m_folder.Path().string()) + "/cool.pal";
        answerNextModal([target](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->windowTitle(), "Save Palette As");
            // The field is found by the object name it has in Qt's own file dialog, so this needs
            // that dialog and not the platform's native one. A full path typed here overrides the
            // folder the dialog started in.
            dialog->findChild<QLineEdit*>("fileNameEdit")->setText(target);
            // accept() is protected in QFileDialog, so it is called by name through the
            // meta-object system.
            QMetaObject::invokeMethod(dialog, "accept");
        });
        // Emitting the card's signal stands in for a click on its save control. The call returns
        // after the dialog has been answered, so the title can be checked at once.
        Q_EMIT card->saveClicked();
        EXPECT_EQ(card->title(), "cool");
        EXPECT_FALSE(card->modified());
        // A fresh palette loaded from disk shows that the file itself was written, not just that
        // the card's state changed.
        Palette saved;
        ASSERT_TRUE(saved.load(target));
        EXPECT_EQ(saved.colors().size(), 1);
    }

    // A card is modified while its palette differs from the file it came from or was saved to: the one in the
    // folder it was imported from or saved in, whatever the process's current folder holds under the same name.
    TEST_F(ColorPickerPaletteTest, ACardComparesItsPaletteWithItsOwnFile)
    {
        const QString warm = writePalette("library/warm.pal", { red, blue });
        VqTest::TempFolder elsewhere("vq-palettes-cwd-");
        const QString previous = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(elsewhere.Path().string())));
        // The card will hold red and blue while this file holds blue alone. If the card looked up
        // the bare name "warm.pal" in the current folder, it would count as modified right after
        // the import.
        ASSERT_TRUE(Palette(QVector<VQ::Color>{ blue }).save(QStringLiteral("warm.pal"))); // a namesake, not the card's file

        ColorPicker picker(ColorPicker::ConfigurationRGBA, "PaletteTests");
        picker.importPalettesFromFolder(QFileInfo(warm).absolutePath());
        ASSERT_EQ(picker.paletteCardCollection()->count(), 1);
        QSharedPointer<PaletteCard> card = picker.paletteCardCollection()->paletteCard(0);
        ASSERT_FALSE(card->modified());
        // Green is in neither file, so adding it makes the palette differ from its own file; the
        // undo below returns it to red and blue.
        ASSERT_TRUE(card->tryAdd(VQ::Color(0.0f, 1.0f, 0.0f, 1.0f)));
        EXPECT_TRUE(card->modified());
        picker.undoStack()->undo();
        EXPECT_FALSE(card->modified()) << "the palette is what its file holds again";

        // A new palette, once saved in another folder, follows the file it was saved to.
        menuAction(picker, "New color palette")->trigger();
        // The new palette is added after the imported one, hence index 1.
        QSharedPointer<PaletteCard> fresh = picker.paletteCardCollection()->paletteCard(1);
        ASSERT_TRUE(fresh->tryAdd(blue));
        const QString cool = QString::fromStdString(m_folder.Path().string()) + "/cool.pal";
        answerNextModal([cool](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            dialog->findChild<QLineEdit*>("fileNameEdit")->setText(cool);
            QMetaObject::invokeMethod(dialog, "accept");
        });
        Q_EMIT fresh->saveClicked();
        ASSERT_EQ(fresh->title(), "cool");
        ASSERT_FALSE(fresh->modified());
        ASSERT_TRUE(fresh->tryAdd(red));
        EXPECT_TRUE(fresh->modified());
        // Takes red out again, leaving blue alone, which is what cool.pal was saved with.
        picker.undoStack()->undo();
        EXPECT_FALSE(fresh->modified()) << "back to what the saved file holds";

        // The current folder belongs to the whole process, so it is put back for the tests that
        // follow.
        QDir::setCurrent(previous);
    }

    TEST_F(ColorPickerPaletteTest, APaletteClosedWhileItsSaveDialogIsOpenIsLeftAlone)
    {
        // The file dialog runs its own event loop, in which the shared undo stack may take the card away again.
        ColorPicker picker(ColorPicker::ConfigurationRGBA, "PaletteTests");
        menuAction(picker, "New color palette")->trigger();
        QSharedPointer<PaletteCard> card = picker.paletteCardCollection()->paletteCard(0);
        ASSERT_TRUE(card->tryAdd(blue));
        const QString target = QString::fromStdString(m_folder.Path().string()) + "/gone.pal";
        answerNextModal([&picker, target](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            // Steps are undone from the latest back, the added colour before the card's creation,
            // until no card is left; canUndo() ends the loop if the stack runs out first.
            while (picker.paletteCardCollection()->count() > 0 && picker.undoStack()->canUndo())
            {
                picker.undoStack()->undo();
            }
            dialog->findChild<QLineEdit*>("fileNameEdit")->setText(target);
            QMetaObject::invokeMethod(dialog, "accept");
        });
        // The local shared pointer keeps the card readable afterwards, although the collection has
        // let go of it by the time this returns.
        Q_EMIT card->saveClicked();
        // The chosen file is written, as asked; the card, gone from the picker, keeps its title and its state.
        EXPECT_EQ(picker.paletteCardCollection()->count(), 0);
        EXPECT_TRUE(QFileInfo::exists(target));
        EXPECT_EQ(card->title(), "Untitled");
        EXPECT_TRUE(card->modified());
    }

    TEST_F(ColorPickerPaletteTest, ClosingWithUnsavedPalettesAsksOnceAndCancelKeepsTheDialog)
    {
        ColorPicker picker(ColorPicker::ConfigurationRGBA, "PaletteTests");
        menuAction(picker, "New color palette")->trigger();
        menuAction(picker, "New color palette")->trigger();
        picker.paletteCardCollection()->paletteCard(0)->tryAdd(red);
        picker.paletteCardCollection()->paletteCard(1)->tryAdd(blue);
        picker.show();
        int questions = 0;
        // Two palettes have changes, yet the count must be 1 afterwards: the question covers them
        // together. Cancel must leave the picker open even though done() was called.
        answerNextModal([&questions](QWidget* modal) {
            ++questions;
            clickMessageBoxButton(modal, QMessageBox::Cancel);
        });
        picker.done(QDialog::Accepted);
        // Gives anything still queued a chance to run before the number of questions is checked.
        QApplication::processEvents();
        EXPECT_EQ(questions, 1);
        EXPECT_TRUE(picker.isVisible());

        // An answer serves one modal window, so the second attempt to close needs its own.
        answerNextModal([&questions](QWidget* modal) {
            ++questions;
            clickMessageBoxButton(modal, QMessageBox::No);
        });
        picker.done(QDialog::Accepted);
        EXPECT_EQ(questions, 2);
        EXPECT_FALSE(picker.isVisible());
        EXPECT_EQ(picker.result(), QDialog::Accepted);
    }

    TEST_F(ColorPickerPaletteTest, StateIsRememberedPerConfiguration)
    {
        const QString warm = writePalette("warm.pal", { red });
        // Both files lie in the same folder, so the single folder import below opens them both.
        const QString gone = writePalette("gone.pal", { blue });
        {
            ColorPicker picker(ColorPicker::ConfigurationRGBA, "PaletteTests");
            EXPECT_TRUE(menuAction(picker, "Small swatches")->isChecked());
            EXPECT_TRUE(menuAction(picker, "Show hex value")->isChecked());
            picker.importPalettesFromFolder(QFileInfo(warm).absolutePath());
            menuAction(picker, "Medium swatches")->setChecked(true);
            menuAction(picker, "Show hex value")->setChecked(false);
            // Triggering the entry flips its label, which is why the next session looks for "Show
            // Quick Palette" to tell that the hidden state was remembered.
            menuAction(picker, "Hide Quick Palette")->trigger();
            picker.done(QDialog::Accepted);
        }
        QSettings settings;
        EXPECT_TRUE(settings.childGroups().contains("PaletteTests"));
        // The stored size is 1 for the medium swatches; the RGB configuration's key must stay
        // absent, since this session ran as RGBA.
        EXPECT_EQ(settings.value("PaletteTests/ConfigurationRGBA/SwatchSize").toInt(), 1);
        EXPECT_FALSE(settings.contains("PaletteTests/ConfigurationRGB/SwatchSize"));
        // The file disappears between the sessions while the settings still list it, so the next
        // picker has one library it cannot load.
        ASSERT_TRUE(QFile::remove(gone));

        int warnings = 0;
        // Queued before the picker is made because the warning waits in the event loop from then
        // on.
        answerNextModal([&warnings, gone](QWidget* modal) {
            ++warnings;
            EXPECT_TRUE(static_cast<QMessageBox*>(modal)->text().contains(QDir::toNativeSeparators(gone)));
            clickMessageBoxButton(modal, QMessageBox::Ok);
        });
        ColorPicker again(ColorPicker::ConfigurationRGBA, "PaletteTests");
        // The warning comes from the event loop once the picker is made.
        QApplication::processEvents();
        EXPECT_EQ(warnings, 1);
        EXPECT_TRUE(menuAction(again, "Medium swatches")->isChecked());
        EXPECT_FALSE(menuAction(again, "Show hex value")->isChecked());
        EXPECT_NE(menuAction(again, "Show Quick Palette"), nullptr);
        EXPECT_EQ(titles(again), QStringList({ "warm" }));
        again.done(QDialog::Rejected);
        // The first session closed with two libraries, so a size of 1 shows that the list was
        // rewritten without the missing file.
        EXPECT_EQ(QSettings().value("PaletteTests/ConfigurationRGBA/ColorLibraries/size").toInt(), 1);

        // Another configuration has its own group: nothing is read.
        ColorPicker other(ColorPicker::ConfigurationRGB, "PaletteTests");
        EXPECT_TRUE(menuAction(other, "Small swatches")->isChecked());
        EXPECT_TRUE(menuAction(other, "Show hex value")->isChecked());
        EXPECT_TRUE(titles(other).isEmpty());
    }

    // The remembered libraries are the cards open when the picker last closed: a palette closed since, or a
    // position now held by a palette without a file, brings no earlier library back.
    TEST_F(ColorPickerPaletteTest, ClosedPalettesAreNotRememberedFromAnEarlierSession)
    {
        const QString warm = writePalette("warm.pal", { red });
        const QString cool = writePalette("cool.pal", { blue });
        // Returns the titles a new picker starts with, which are the remembered libraries.
        const auto reopened = [this] {
            ColorPicker picker(ColorPicker::ConfigurationRGBA, "PaletteTests");
            return titles(picker);
        };
        {
            ColorPicker picker(ColorPicker::ConfigurationRGBA, "PaletteTests");
            picker.importPalettesFromFolder(QFileInfo(warm).absolutePath());
            ASSERT_EQ(picker.paletteCardCollection()->count(), 2);
            picker.done(QDialog::Accepted);
        }
        {
            ColorPicker picker(ColorPicker::ConfigurationRGBA, "PaletteTests");
            ASSERT_EQ(titles(picker).size(), 2);
            QSharedPointer<PaletteCard> first = picker.paletteCardCollection()->paletteCard(0);
            // Read from the card instead of assumed, because either file may have been imported
            // first.
            const QString kept = picker.paletteCardCollection()->paletteCard(1)->title();
            picker.removePaletteCardRequested(first);
            menuAction(picker, "New color palette")->trigger();
            QSharedPointer<PaletteCard> untitled = picker.paletteCardCollection()->paletteCard(1);
            // The cards were the kept one, then the untitled one. Moving the untitled one up puts
            // a palette without a file at position 0, where the earlier session stored a library;
            // an entry left over from then would bring the closed palette back.
            picker.paletteCardCollection()->moveUp(untitled);
            ASSERT_EQ(picker.paletteCardCollection()->paletteCard(0), untitled);
            picker.done(QDialog::Accepted);
            EXPECT_EQ(reopened(), QStringList({ kept }));
        }
        {
            ColorPicker picker(ColorPicker::ConfigurationRGBA, "PaletteTests");
            // Closing the last card leaves nothing to store, and the earlier list must still be
            // replaced by an empty one.
            picker.removePaletteCardRequested(picker.paletteCardCollection()->paletteCard(0));
            picker.done(QDialog::Accepted);
        }
        EXPECT_EQ(reopened(), QStringList());
    }

    // The settings file is outside text: the size it claims for the remembered libraries is not a count of entries
    // to walk, and an index without an entry names no library that could be missing.
    TEST_F(ColorPickerPaletteTest, RememberedLibrariesAreThoseTheSettingsHoldWhateverSizeTheyClaim)
    {
        const QString warm = writePalette("warm.pal", { red });
        {
            QSettings settings;
            settings.setValue("PaletteTests/ConfigurationRGBA/RgbValues", true);
            // The claimed size is a million while a single entry exists, at index 3. Indexes 1 and
            // 2 have no name, and must be passed over without a warning about missing files.
            settings.setValue("PaletteTests/ConfigurationRGBA/ColorLibraries/size", 1000000);
            settings.setValue("PaletteTests/ConfigurationRGBA/ColorLibraries/3/Name", warm);
            settings.setValue("PaletteTests/ConfigurationRGBA/ColorLibraries/3/Expanded", true);
        }
        // Declared outside the lambda so that the picker outlives the check for a modal window and
        // its titles can be read afterwards.
        std::unique_ptr<ColorPicker> picker;
        EXPECT_FALSE(VqTest::OpensModal([&picker] { picker = std::make_unique<ColorPicker>(ColorPicker::ConfigurationRGBA, "PaletteTests"); }))
            << "no library is missing";
        ASSERT_NE(picker, nullptr);
        EXPECT_EQ(titles(*picker), QStringList({ "warm" }));
    }
    // The window holding the picker may close while one of the picker's questions or file dialogs waits
    // (the editor closing, a panel torn down): the box goes with the picker, and the picker's call
    // returns without touching it.
    TEST_F(ColorPickerPaletteTest, ThePickersWindowMayCloseWhileAQuestionOrFileDialogIsOpen)
    {
        // Pairs a label for the failure trace with an action that makes the picker open a modal
        // window.
        struct Case
        {
            const char* what;
            std::function<void(ColorPicker&)> ask;
        };
        const VQ::Color colour = red;
        const std::vector<Case> cases = {
            { "closing a palette with changes", [colour](ColorPicker& picker) {
                 // This local reference keeps the card alive while the picker that owns the
                 // collection is destroyed inside the call below.
                 QSharedPointer<PaletteCard> card = picker.paletteCardCollection()->paletteCard(0);
                 ASSERT_TRUE(card->tryAdd(colour));
                 picker.removePaletteCardRequested(card);
             } },
            { "closing the picker with unsaved palettes", [colour](ColorPicker& picker) {
                 ASSERT_TRUE(picker.paletteCardCollection()->paletteCard(0)->tryAdd(colour));
                 picker.done(QDialog::Accepted);
             } },
            { "importing a palette", [](ColorPicker& picker) { picker.importPalette(); } },
            { "saving an unsaved palette", [colour](ColorPicker& picker) {
                 QSharedPointer<PaletteCard> card = picker.paletteCardCollection()->paletteCard(0);
                 ASSERT_TRUE(card->tryAdd(colour));
                 Q_EMIT card->saveClicked();
             } },
        };
        for (const Case& each : cases)
        {
            SCOPED_TRACE(each.what);
            // Allocated on the heap because the queued answer deletes it. The picker is its child
            // and is destroyed with it.
            auto* window = new QWidget;
            // QPointer turns null when the picker is destroyed, which is how the test sees that it
            // has gone.
            const QPointer<ColorPicker> picker = new ColorPicker(ColorPicker::ConfigurationRGBA, "PaletteTests", window);
            // Three of the four cases use the card at index 0, so one has to exist beforehand.
            menuAction(*picker, "New color palette")->trigger();
            bool asked = false;
            answerNextModal([&asked, window](QWidget*) {
                asked = true;
                // Runs inside the modal window's event loop, while the picker's own function is
                // still on the call stack and has yet to return.
                delete window;
            });
            each.ask(*picker);
            QApplication::processEvents();
            EXPECT_TRUE(asked);
            EXPECT_TRUE(picker.isNull());
            // The dialog must be gone too; one left behind would keep blocking input to the other
            // windows.
            EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        }
    }

    // Missing libraries are told of as the picker is made; the window it is made under may close while that waits.
    TEST_F(ColorPickerPaletteTest, ThePickersWindowMayCloseWhileItTellsOfMissingLibraries)
    {
        {
            QSettings settings;
            settings.setValue("PaletteTests/ConfigurationRGBA/RgbValues", true);
            settings.setValue("PaletteTests/ConfigurationRGBA/ColorLibraries/size", 1);
            // No palette is ever saved at this path, so the picker finds one remembered library
            // missing.
            settings.setValue("PaletteTests/ConfigurationRGBA/ColorLibraries/1/Name", m_folder.Path().string().c_str() + QString("/gone.pal"));
        }
        auto* window = new QWidget;
        QString title;
        answerNextModal([&title, window](QWidget* modal) {
            // Read before the window is deleted, because the message box goes with it.
            title = modal->windowTitle();
            delete window;
        });
        // The constructor returns before the warning appears; it is raised by the event processing
        // below, and by then the QPointer is already watching the picker.
        const QPointer<ColorPicker> picker = new ColorPicker(ColorPicker::ConfigurationRGBA, "PaletteTests", window);
        QApplication::processEvents();
        EXPECT_EQ(title, "Failed to load color libraries");
        EXPECT_TRUE(picker.isNull()) << "the picker went with its window";
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
} // namespace
