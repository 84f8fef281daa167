/*
 * Checks the desktop helpers mostly without starting a program or a desktop: the command for
 * opening a path is compared as data, tool tips are rewritten on a bare widget, and cursors and
 * pixmaps are read from small ini files in a temporary folder. The setting readers write through a
 * reference, so a setting that cannot be used shows as a target that kept its earlier value. The
 * tests therefore fill the target with something recognisable before each read.
 */
#include <VqQtComponents/Components/Application/DesktopUtilities.h>
#include <VqQtComponents/Components/ConfigReaders.h>
#include <VqQtComponents/Components/Style.h>

#include <Common/TempFolder.h>
#include <Editor/EditorTestHost.h>
#include <Support/ReadBesideFifo.h>

#include <QCursor>
#include <QDir>
#include <QImage>
#include <QWidget>

#include <filesystem>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

namespace
{
    using namespace VqQtComponents;

    class DesktopUtilitiesTest : public VqTest::EditorTest
    {
    };

    TEST_F(DesktopUtilitiesTest, PathsOpenTheirFolderOrSelectTheFile)
    {
        struct Case
        {
            QString path;
            bool isFolder;
            // Matters for files: with it the file is selected in the browser, without it the
            // parent folder is opened. A folder goes to xdg-open even when this is true.
            bool fileBrowser;
            QString program;
            // Compared as a list, so a path with spaces that was split into several arguments
            // would fail.
            QStringList arguments;
        };
        // A name that a shell would expand stays one argument of its own.
        const Case cases[] = {
            { "/data/models", true, true, "/usr/bin/xdg-open", { "/data/models" } },
            { "/data/models/arm $(rm -rf ~).xml", false, true, "/usr/bin/nautilus", { "--select", "/data/models/arm $(rm -rf ~).xml" } },
            { "/data/models/arm.xml", false, false, "/usr/bin/xdg-open", { "/data/models" } },
            // A relative name that starts with a dash reaches the program as a path, never as one of its options.
            { "--version", true, true, "/usr/bin/xdg-open", { QDir::current().absoluteFilePath("--version") } },
            { "-n.xml", false, true, "/usr/bin/nautilus", { "--select", QDir::current().absoluteFilePath("-n.xml") } },
        };
        for (const Case& c : cases)
        {
            const Internal::DesktopCommand command = Internal::DesktopCommandForPath(c.path, c.isFolder, c.fileBrowser);
            EXPECT_EQ(command.program, c.program) << c.path.toStdString();
            EXPECT_EQ(command.arguments, c.arguments) << c.path.toStdString();
        }
        EXPECT_EQ(fileBrowserActionName(), "Open in file browser");
    }

    TEST_F(DesktopUtilitiesTest, PlainToolTipsBecomeRichText)
    {
        struct Case
        {
            QString toolTip;
            QString expected;
        };
        // The empty bold pair in front makes Qt take the text as rich, and the line break then has
        // to become a tag. A text that already has tags is left as it is, and an empty one must
        // stay empty, since Qt shows no tool tip for it.
        const Case cases[] = {
            { "First line\nSecond line", "<b></b>First line<br/>Second line" },
            { "<b>Bold</b> already", "<b>Bold</b> already" },
            { "", "" },
        };
        for (const Case& c : cases)
        {
            QWidget widget;
            widget.setToolTip(c.toolTip);
            Internal::MakeToolTipRichText(&widget);
            EXPECT_EQ(widget.toolTip(), c.expected);
        }
    }

    TEST_F(DesktopUtilitiesTest, CursorSettingKeepsTheCursorWhenTheImageDoesNotLoad)
    {
        VqTest::TempFolder folder;
        const QString image = QString::fromStdString((folder.Path() / "cursor.png").string());
        QImage pixels(8, 6, QImage::Format_ARGB32);
        pixels.fill(Qt::red);
        ASSERT_TRUE(pixels.save(image));
        const std::string ini = (folder.Path() / "Config.ini").string();
        // The unnamed stream is closed at the end of this statement, so the text is on disk before
        // QSettings reads it.
        std::ofstream(ini) << "Good=" << image.toStdString() << "\nBad=/nowhere/cursor.png\n";
        QSettings settings(QString::fromStdString(ini), QSettings::IniFormat);

        // A shape that differs from the default arrow, so a cursor that was reset would be
        // noticed. One key names a file that does not exist, the other is not in the ini at all.
        QCursor cursor(Qt::CrossCursor);
        Internal::ReadCursorSetting(settings, "Bad", cursor);
        Internal::ReadCursorSetting(settings, "Missing", cursor);
        EXPECT_EQ(cursor.shape(), Qt::CrossCursor);
        Internal::ReadCursorSetting(settings, "Good", cursor);
        EXPECT_EQ(cursor.shape(), Qt::BitmapCursor);
        EXPECT_EQ(cursor.pixmap().size(), QSize(8, 6));
        // The hot spot is the middle of the image: 8 / 2 = 4 and 6 / 2 = 3.
        EXPECT_EQ(cursor.hotSpot(), QPoint(4, 3));
    }

    // An image path in a configuration file may name anything: a FIFO there would hold the style's
    // load, and every reload of the file, until some writer came.
    TEST_F(DesktopUtilitiesTest, ImageSettingsReadNothingButFiles)
    {
        VqTest::TempFolder folder;
        const std::string ini = (folder.Path() / "Config.ini").string();
        // The name ends like an image on purpose, so the extension gives no hint that this is not
        // a file.
        const std::filesystem::path fifo = folder.Path() / "image.png";
        std::ofstream(ini) << "Image=" << fifo.string() << "\nFolder=" << folder.Path().string() << "\n";
        QSettings settings(QString::fromStdString(ini), QSettings::IniFormat);
        QPixmap kept(3, 2);
        kept.fill(Qt::blue);

        struct Case
        {
            const char* reader;
            std::function<bool()> read; // true when the reader kept what it had
        };
        // A copy of a pixmap shares its cache key and a newly loaded one gets another, so equal
        // keys show that the reader left its target alone. The cached pixmap has no earlier value
        // to keep, so there a null result counts as the refusal.
        const Case cases[] = {
            { "pixmap setting", [&] { QPixmap pixmap = kept; readConfigValue(settings, QStringLiteral("Image"), pixmap); return pixmap.cacheKey() == kept.cacheKey(); } },
            { "cursor setting", [&] { QCursor cursor(Qt::CrossCursor); Internal::ReadCursorSetting(settings, QStringLiteral("Image"), cursor); return cursor.shape() == Qt::CrossCursor; } },
            { "folder as pixmap setting", [&] { QPixmap pixmap = kept; readConfigValue(settings, QStringLiteral("Folder"), pixmap); return pixmap.cacheKey() == kept.cacheKey(); } },
            { "cached pixmap", [&] { return Style::cachedPixmap(QString::fromStdString(fifo.string())).isNull(); } },
        };
        for (const Case& c : cases)
        {
            // Clears what the case before may have left at this path. Removing a path that does
            // not exist is no error, so the first case passes through here too.
            std::filesystem::remove(fifo);
            EXPECT_TRUE(VqTest::ReadBesideFifo(fifo, c.read)) << c.reader;
        }
    }

    TEST_F(DesktopUtilitiesTest, ThisPlatformWantsNoMinimizeButton)
    {
        EXPECT_FALSE(PlatformWantsMinimizeButton());
    }
} // namespace
