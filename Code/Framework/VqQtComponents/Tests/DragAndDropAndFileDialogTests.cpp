/*
 * Checks the drag and drop indicators by painting them on a black image and reading single pixels,
 * and the save dialog by running it for real with scripted answers. GetSaveFileName blocks until
 * the user is done, so a test registers an answer for the next modal window before the call, and
 * that answer registers the one after it. The steps list records which windows came up and in what
 * order.
 */
#include <VqQtComponents/Components/Style.h>
#include <VqQtComponents/Components/Widgets/DragAndDrop.h>
#include <VqQtComponents/Components/Widgets/FileDialog.h>

#include <Common/TempFolder.h>
#include <Editor/AnswerModal.h>
#include <Editor/EditorTestHost.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPainter>
#include <QPushButton>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

namespace
{
    using VqQtComponents::DragAndDrop;
    using VqQtComponents::FileDialog;

    class DragAndDropTest : public VqTest::EditorTest
    {
    protected:
        // Paints one indicator on an image filled with black, so any other colour at a pixel comes
        // from the indicator. The flag selects the drag or the drop drawing, and both must report
        // that they drew.
        static QImage draw(const QRect& rect, bool drag)
        {
            QImage image(120, 80, QImage::Format_ARGB32);
            image.fill(Qt::black);
            QPainter painter(&image);
            QStyleOption option;
            option.rect = rect;
            const DragAndDrop::Config config = DragAndDrop::defaultConfig();
            EXPECT_TRUE(drag ? DragAndDrop::drawDragIndicator(nullptr, &option, &painter, nullptr, config)
                             : DragAndDrop::drawDropIndicator(nullptr, &option, &painter, nullptr, config));
            return image;
        }
    };

    TEST_F(DragAndDropTest, BetweenRowsALineWithEndCircles)
    {
        // The bottom, 39, lies one above the top, 40, so the height is 39 - 40 + 1 = 0. An empty
        // height stands for a drop between two rows; a rectangle with height stands for a drop
        // onto an item.
        const QImage image = draw(QRect(QPoint(0, 40), QPoint(99, 39)), false);
        // The line runs from x 6 to x 93; the circles sit in (0, 37)-(5, 42) and (93, 37)-(98, 42).
        // Antialiased, a one-pixel line on a pixel edge covers each neighbouring row by half.
        const QColor line = image.pixelColor(50, 40);
        EXPECT_GT(line.blue(), 100);
        // Red below green below blue checks the tint of the line without tying the test to exact
        // antialiased values.
        EXPECT_LT(line.red(), line.green());
        EXPECT_LT(line.green(), line.blue());
        EXPECT_EQ(image.pixelColor(50, 30), QColor(Qt::black));
        EXPECT_GT(image.pixelColor(0, 40).blue(), 100);
        EXPECT_GT(image.pixelColor(98, 40).blue(), 100);
        // This pixel is inside the left circle, which is drawn as a ring and not filled.
        EXPECT_EQ(image.pixelColor(2, 40), QColor(Qt::black));
        // The rectangle ends at x 99, so nothing may be painted here.
        EXPECT_EQ(image.pixelColor(105, 40), QColor(Qt::black));
    }

    TEST_F(DragAndDropTest, OntoAnItemAnOutlineAndTheDragIndicatorFilled)
    {
        // The rectangle covers x 10 to 59 and y 10 to 29: (30, 10) is on its top edge and (30, 20)
        // is well inside.
        const QImage outline = draw(QRect(10, 10, 50, 20), false);
        EXPECT_GT(outline.pixelColor(30, 10).blue(), 100);
        EXPECT_EQ(outline.pixelColor(30, 20), QColor(Qt::black));

        const QImage drag = draw(QRect(10, 10, 50, 20), true);
        // The same inner pixel that the outline left black is filled by the drag indicator.
        EXPECT_EQ(drag.pixelColor(30, 20), QColor("#888888"));
        EXPECT_EQ(drag.pixelColor(5, 5), QColor(Qt::black));

        // The style draws both from its record.
        VqQtComponents::Style style(QStyleFactory::create(QStringLiteral("Fusion")));
        QImage styled(120, 80, QImage::Format_ARGB32);
        styled.fill(Qt::black);
        QPainter painter(&styled);
        QStyleOption option;
        option.rect = QRect(10, 10, 50, 20);
        style.drawDragIndicator(&option, &painter);
        // Again a rectangle of zero height, placed at y 60 so that the line stays clear of the
        // filled box, which ends at y 29.
        option.rect = QRect(QPoint(0, 60), QPoint(99, 59));
        style.drawPrimitive(QStyle::PE_IndicatorItemViewItemDrop, &option, &painter);
        painter.end();
        EXPECT_EQ(styled.pixelColor(30, 20), QColor("#888888"));
        EXPECT_GT(styled.pixelColor(50, 60).blue(), 100);
    }

    class FileDialogTest : public VqTest::EditorTest
    {
    protected:
        // Waits for the window to be up: under load the first pass of its event loop may come before it is.
        static void answerNextModal(std::function<void(QWidget*)> answer)
        {
            VqTest::AnswerNextModal(std::move(answer));
        }
        // Types a full path into the dialog and accepts it. The line edit is found by the name it
        // has in Qt's own dialog, which is why the callers pass DontUseNativeDialog.
        static void chooseFile(QWidget* modal, const QString& path)
        {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            dialog->findChild<QLineEdit*>("fileNameEdit")->setText(path);
            // QFileDialog declares accept as protected, so it is invoked by name through the meta
            // object.
            QMetaObject::invokeMethod(dialog, "accept");
        }
        // Each test gets a fixture of its own and so a fresh folder: a file made in one test
        // cannot clash with a name in another.
        VqTest::TempFolder m_folder{ "vq-filedialog-" };
    };

    TEST_F(FileDialogTest, NamesAndExtensions)
    {
        struct NameCase
        {
            QString name;
            bool valid;
        };
        // A slash and an empty name pass; a space, an accented letter and a line break do not. The
        // names ending in a line break matter because "$" in a regular expression also matches
        // just before a final newline, which would let them through.
        const NameCase names[] = { { "level_01.prefab", true }, { "a-b/c.d", true }, { "", true },
                                   { "my level", false }, { QString::fromUtf8("caf\u00e9"), false },
                                   { "level\n", false }, { "level\r\n", false } };
        for (const NameCase& c : names)
        {
            EXPECT_EQ(FileDialog::IsValidFileName(c.name), c.valid) << c.name.toStdString();
        }

        struct ExtensionCase
        {
            QString filter;
            QString name;
            // The expected return value, which says whether the name was changed.
            bool appended;
            QString result;
        };
        // A bare name takes the extension of the first pattern, so "shot" becomes "shot.png". A
        // name that already fits one of the patterns is kept, whatever its case. Filters without a
        // literal extension to add, such as "*", "*.?" or "Makefile", leave the name alone.
        const ExtensionCase extensions[] = {
            { "Images (*.png *.jpg)", "shot", true, "shot.png" },
            { "Images (*.png *.jpg)", "shot.jpg", false, "shot.jpg" },
            { "", "shot", false, "shot" },
            { "No patterns", "shot", false, "shot" },
            { "Empty ( )", "shot", false, "shot" },
            { "Images (*.png *.jpg)", "shot.PNG", false, "shot.PNG" },
            { "Images (*.png *.jpg)", "shot.Jpg", false, "shot.Jpg" },
            { "Make files (Makefile)", "build", false, "build" },
            { "All files (*)", "notes", false, "notes" },
            { "Any one letter (*.?)", "notes", false, "notes" },
        };
        for (const ExtensionCase& c : extensions)
        {
            // The function edits the name in place, so it works on a copy of the case's name.
            QString name = c.name;
            EXPECT_EQ(FileDialog::ApplyMissingExtension(c.filter, name), c.appended) << c.filter.toStdString();
            EXPECT_EQ(name, c.result);
        }
    }

    TEST_F(FileDialogTest, InvalidNamesAndDeclinedOverwritesAskAgain)
    {
        const QString folder = QString::fromStdString(m_folder.Path().string());
        // An empty file is enough, since its existence is what raises the overwrite question.
        QFile existing(folder + "/taken.png");
        ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
        existing.close();

        QStringList steps;
        // A rejected name, the warning, then a name whose completed form exists, declined, then cancel.
        answerNextModal([&steps, folder](QWidget* modal) {
            steps << "first";
            chooseFile(modal, folder + "/bad name");
            // Registering this after accepting is still in time: accept just ends the dialog's
            // event loop, and the warning cannot come up before this handler has returned. The
            // same holds for each nested answer below.
            answerNextModal([&steps, folder](QWidget* warning) {
                steps << qobject_cast<QMessageBox*>(warning)->windowTitle();
                qobject_cast<QMessageBox*>(warning)->button(QMessageBox::Ok)->click();
                answerNextModal([&steps, folder](QWidget* again) {
                    steps << "second";
                    // The typed name has no extension and no such file exists, so the dialog
                    // accepts it. The clash appears once the name is completed to "taken.png".
                    chooseFile(again, folder + "/taken");
                    answerNextModal([&steps](QWidget* question) {
                        steps << qobject_cast<QMessageBox*>(question)->windowTitle();
                        // Declining must bring the file dialog back rather than end the call.
                        qobject_cast<QMessageBox*>(question)->button(QMessageBox::No)->click();
                        answerNextModal([&steps](QWidget* last) {
                            steps << "third";
                            QMetaObject::invokeMethod(qobject_cast<QFileDialog*>(last), "reject");
                        });
                    });
                });
            });
        });
        QString selected;
        const QString result = FileDialog::GetSaveFileName(nullptr, "Save", folder, "Images (*.png *.jpg)", &selected,
                                                           QFileDialog::DontUseNativeDialog);
        // Cancelling the third dialog ends the loop with an empty path, even though names were
        // entered before.
        EXPECT_TRUE(result.isEmpty());
        EXPECT_EQ(steps, QStringList({ "first", "Invalid filename", "second", "File exists", "third" }));

        // A valid name that is not taken needs a single answer: no warning and no question follow.
        answerNextModal([folder](QWidget* modal) { chooseFile(modal, folder + "/fresh"); });
        EXPECT_EQ(FileDialog::GetSaveFileName_(nullptr, "Save", folder, "Images (*.png *.jpg)", &selected, QFileDialog::DontUseNativeDialog),
                  folder + "/fresh.png");
        EXPECT_EQ(selected, "Images (*.png *.jpg)");
    }

    TEST_F(FileDialogTest, ACompletedNameThatIsAFolderOpensItInsteadOfOverwriting)
    {
        // The dialog itself never returns a folder; the name completed after it closed may name one.
        const QString folder = QString::fromStdString(m_folder.Path().string());
        // The folder bears the completed name, so typing "shot" leads to it after ".png" is added.
        ASSERT_TRUE(QDir(folder).mkdir("shot.png"));
        QStringList steps;
        // Held in a named std::function so that it can register itself again for the next window.
        std::function<void(QWidget*)> answer = [&](QWidget* modal) {
            // No message box is expected. If one came up, its title would land in the steps and
            // fail the comparison, and the click would close it so that the test does not hang.
            if (auto* box = qobject_cast<QMessageBox*>(modal))
            {
                steps << box->windowTitle();
                box->button(QMessageBox::Yes)->click();
                return;
            }
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            // An empty list marks the first window; the second visit goes on to the lines below.
            if (steps.isEmpty())
            {
                steps << "chosen";
                answerNextModal(answer);
                chooseFile(modal, folder + "/shot");
                return;
            }
            // The folder shown by the second dialog tells where it was opened: "shot.png" means
            // inside the existing folder.
            steps << QDir(dialog->directory()).dirName();
            QMetaObject::invokeMethod(dialog, "reject");
        };
        answerNextModal(answer);
        const QString result =
            FileDialog::GetSaveFileName(nullptr, "Save", folder, "Images (*.png *.jpg)", nullptr, QFileDialog::DontUseNativeDialog);
        EXPECT_EQ(steps.join(", ").toStdString(), "chosen, shot.png") << "opened again inside the folder, with no question";
        EXPECT_TRUE(result.isEmpty()) << result.toStdString();
    }

    TEST_F(FileDialogTest, TheWindowMayCloseWhileTheDialogOrItsQuestionIsOpen)
    {
        // The dialogs are made under the caller's window, which may be destroyed while one waits: nothing is
        // chosen then, and no further question is asked under the window that is gone.
        const QString folder = QString::fromStdString(m_folder.Path().string());
        QFile existing(folder + "/taken.png");
        ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
        existing.close();
        // The window is destroyed at each of the two points where the call waits: in the file
        // dialog, then in the overwrite question.
        for (const bool inTheQuestion : { false, true })
        {
            SCOPED_TRACE(inTheQuestion ? "in the overwrite question" : "in the file dialog");
            // The QPointer turns null when a handler deletes the window, so the test can check
            // that without touching a dead object.
            QPointer<QWidget> window = new QWidget;
            window->show();
            int shown = 0;
            answerNextModal([&, folder](QWidget* modal) {
                ++shown;
                if (!inTheQuestion)
                {
                    // This also destroys the dialog, a child of the window, while its own event
                    // loop is still running; the call has to notice that on return.
                    delete window.data();
                    return;
                }
                // The completed name exists, so the overwrite question comes up, and the next
                // handler deletes the window beneath it.
                chooseFile(modal, folder + "/taken");
                answerNextModal([&](QWidget*) {
                    ++shown;
                    delete window.data();
                });
            });
            QString selected;
            EXPECT_TRUE(FileDialog::GetSaveFileName(window, "Save", folder, "Images (*.png *.jpg)", &selected,
                                                    QFileDialog::DontUseNativeDialog).isEmpty());
            EXPECT_TRUE(window.isNull());
            // One window is counted when the file dialog is cut short, and two when the question
            // is; a higher count would mean that something more was asked.
            EXPECT_EQ(shown, inTheQuestion ? 2 : 1);
            // No modal window may be left behind, or it would block input to the rest of the
            // application.
            EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        }
    }
} // namespace
