#include <VqQtComponents/Components/Style.h>
#include <VqQtComponents/Components/StyleConfigLoading.h>
#include <VqQtComponents/Components/StyleData.h>

#include <Common/TempFolder.h>
#include <Editor/EditorTestHost.h>
#include <Support/ReadBesideFifo.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSaveFile>
#include <QSignalSpy>
#include <QStyleFactory>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <utility>

namespace
{
    using VqQtComponents::Style;
    using VqQtComponents::ToolButton;

    QString folder(const VqTest::TempFolder& temp, const char* name)
    {
        const QString path = QString::fromStdString((temp.Path() / name).string());
        QDir().mkpath(path);
        return path;
    }

    void write(const QString& path, const QByteArray& text)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }

    // Saved as most editors save: a new file renamed over the old one.
    void replace(const QString& path, const QByteArray& text)
    {
        QSaveFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        ASSERT_TRUE(file.commit());
    }

    // The configuration files resolve under two folders, as under the engine's widget folder
    // and the library's resources; the prefix is gone again after each test.
    class StyleConfigTest : public VqTest::EditorTest
    {
    protected:
        StyleConfigTest()
            : disk(folder(temp, "disk"))
            , resources(folder(temp, "resources"))
        {
            QDir::setSearchPaths(QStringLiteral("VqQtComponentWidgets"), { disk, resources });
        }
        ~StyleConfigTest() override { QDir::setSearchPaths(QStringLiteral("VqQtComponentWidgets"), {}); }

        std::unique_ptr<Style> makeStyle() { return std::make_unique<Style>(QStyleFactory::create(QStringLiteral("Fusion"))); }

        VqTest::TempFolder temp;
        QString disk;
        QString resources;
    };

    TEST_F(StyleConfigTest, WithoutFilesEveryRecordIsItsDefault)
    {
        QDir::setSearchPaths(QStringLiteral("VqQtComponentWidgets"), {});
        const auto style = makeStyle();
        const ToolButton::Config defaults = ToolButton::defaultConfig();
        EXPECT_EQ(style->data().toolButton.buttonIconSize, defaults.buttonIconSize);
        EXPECT_EQ(style->data().toolButton.menuIndicatorIcon, defaults.menuIndicatorIcon);
        EXPECT_EQ(style->data().spinBox.labelSize, 16);
        EXPECT_EQ(style->data().text.hyperlinkColor, QColor(QStringLiteral("#94D2FF")));
        EXPECT_TRUE(style->data().configWatcher.files().isEmpty());
    }

    TEST_F(StyleConfigTest, TheDiskFolderWinsOverTheResourceFolder)
    {
        struct Case
        {
            bool onDisk;
            bool inResources;
            int expected;
        };
        const Case cases[] = { { false, true, 30 }, { true, true, 40 }, { true, false, 40 }, { false, false, 16 } };
        for (const Case& c : cases)
        {
            QFile::remove(disk + "/ToolButtonConfig.ini");
            QFile::remove(resources + "/ToolButtonConfig.ini");
            if (c.onDisk)
            {
                write(disk + "/ToolButtonConfig.ini", "ButtonIconSize=40\n");
            }
            if (c.inResources)
            {
                write(resources + "/ToolButtonConfig.ini", "ButtonIconSize=30\nDefaultButtonMargin=7\n");
            }
            const auto style = makeStyle();
            EXPECT_EQ(style->data().toolButton.buttonIconSize, c.expected) << c.onDisk << c.inResources;
            // Keys the file lacks keep their defaults.
            EXPECT_EQ(style->data().toolButton.defaultButtonMargin, c.inResources && !c.onDisk ? 7 : 1);
        }
    }

    TEST_F(StyleConfigTest, AChangedFileIsReadAgainAndOnlyItsRecordChanges)
    {
        write(disk + "/ToolButtonConfig.ini", "ButtonIconSize=20\n");
        write(disk + "/ColorPicker/PaletteViewConfig.ini", "[DropIndicator]\nwidth=3\n");
        const auto style = makeStyle();
        EXPECT_EQ(style->data().paletteView.dropIndicatorWidth, 3);
        EXPECT_EQ(style->data().configWatcher.files().size(), 2);

        QSignalSpy reloaded(style.get(), &Style::settingsReloaded);
        write(disk + "/ColorPicker/PaletteViewConfig.ini", "[DropIndicator]\nwidth=12\n");
        // Saving may come as more than one notification (truncation, then the new text).
        for (int i = 0; i < 50 && style->data().paletteView.dropIndicatorWidth != 12; ++i)
        {
            reloaded.wait(100);
        }
        EXPECT_GE(reloaded.count(), 1);
        EXPECT_EQ(style->data().paletteView.dropIndicatorWidth, 12);
        EXPECT_EQ(style->data().toolButton.buttonIconSize, 20);
    }

    TEST_F(StyleConfigTest, NotificationsAreMatchedByExactPath)
    {
        write(disk + "/ToolButtonConfig.ini", "ButtonIconSize=20\n");
        const auto style = makeStyle();
        QSignalSpy reloaded(style.get(), &Style::settingsReloaded);
        auto& watcher = const_cast<QFileSystemWatcher&>(style->data().configWatcher);

        const QString file = QFileInfo(disk + "/ToolButtonConfig.ini").canonicalFilePath();
        EXPECT_EQ(watcher.files(), QStringList{ file });

        // The reload is announced from the event loop, once the watcher has delivered its notification.
        const auto deliver = [&] { QCoreApplication::sendPostedEvents(style.get(), QEvent::MetaCall); };

        // Another file of the same watcher, and the same file under another spelling.
        Q_EMIT watcher.fileChanged(disk + "/Other.ini", {});
        Q_EMIT watcher.fileChanged(QStringLiteral("VqQtComponentWidgets:ToolButtonConfig.ini"), {});
        deliver();
        EXPECT_EQ(reloaded.count(), 0);

        // An unchanged file still counts as a reload.
        Q_EMIT watcher.fileChanged(file, {});
        EXPECT_EQ(reloaded.count(), 0);
        deliver();
        EXPECT_EQ(reloaded.count(), 1);
        EXPECT_EQ(style->data().toolButton.buttonIconSize, 20);

        // A file removed meanwhile reads as empty settings: the defaults.
        QFile::remove(disk + "/ToolButtonConfig.ini");
        Q_EMIT watcher.fileChanged(file, {});
        deliver();
        EXPECT_EQ(reloaded.count(), 2);
        EXPECT_EQ(style->data().toolButton.buttonIconSize, ToolButton::defaultConfig().buttonIconSize);
    }

    // Anything can stand under a configuration file's name in the engine's folder: a FIFO there would hold the
    // style's load until some writer came. It counts as no file.
    TEST_F(StyleConfigTest, AConfigurationFileThatIsAFifoGivesTheDefaultsUnwatched)
    {
        const QString path = QStringLiteral("VqQtComponentWidgets:ToolButtonConfig.ini");
        const std::filesystem::path fifo = (temp.Path() / "disk" / "ToolButtonConfig.ini");
        const auto [size, watched] = VqTest::ReadBesideFifo(fifo, [&] {
            QFileSystemWatcher watcher;
            QObject context;
            ToolButton::Config config = ToolButton::defaultConfig();
            config.buttonIconSize = 99;
            VqQtComponents::loadAndWatchConfig<ToolButton>(&watcher, &config, path, &context, [] {});
            return std::make_pair(config.buttonIconSize, watcher.files().size() + watcher.directories().size());
        });
        EXPECT_EQ(size, ToolButton::defaultConfig().buttonIconSize);
        EXPECT_EQ(watched, 0);
    }

    TEST_F(StyleConfigTest, ValuesOfTheWrongTypeGiveTheTypesEmptyValue)
    {
        write(disk + "/ToolButtonConfig.ini", "ButtonIconSize=big\nCheckedStateBackgroundColor=notacolour\n");
        const auto style = makeStyle();
        EXPECT_EQ(style->data().toolButton.buttonIconSize, 0);
        EXPECT_FALSE(style->data().toolButton.checkedStateBackgroundColor.isValid());
    }

    TEST_F(StyleConfigTest, EveryEditIsReadAgainHoweverTheFileIsSaved)
    {
        using Save = void (*)(const QString&, const QByteArray&);
        const Save saves[] = { &write, &replace };
        for (const Save save : saves)
        {
            write(disk + "/ColorPicker/PaletteViewConfig.ini", "[DropIndicator]\nwidth=3\n");
            const auto style = makeStyle();
            const QString file = QFileInfo(disk + "/ColorPicker/PaletteViewConfig.ini").canonicalFilePath();
            QSignalSpy reloaded(style.get(), &Style::settingsReloaded);
            // Each text of another length: the settings reader may keep a file of the same size
            // and time stamp from its cache, and saves in one test follow within milliseconds.
            for (const int width : { 12, 7, 120 })
            {
                save(disk + "/ColorPicker/PaletteViewConfig.ini",
                     QByteArray("[DropIndicator]\nwidth=") + QByteArray::number(width) + "\n");
                for (int i = 0; i < 50 && style->data().paletteView.dropIndicatorWidth != width; ++i)
                {
                    reloaded.wait(100);
                }
                EXPECT_EQ(style->data().paletteView.dropIndicatorWidth, width) << (save == &replace);
                EXPECT_EQ(style->data().configWatcher.files(), QStringList{ file }) << (save == &replace);
            }
        }
    }
    // Whoever hears of a reload may replace the style, destroying it and its watcher while the watcher is still
    // delivering what it read from the system, here the changes of two files at once.
    TEST_F(StyleConfigTest, AReloadListenerMayDestroyTheStyle)
    {
        write(disk + "/ToolButtonConfig.ini", "ButtonIconSize=20\n");
        write(disk + "/ColorPicker/PaletteViewConfig.ini", "[DropIndicator]\nwidth=3\n");
        Style* style = makeStyle().release();
        const QPointer<Style> alive(style);
        int reloads = 0;
        QObject::connect(style, &Style::settingsReloaded, [style, &reloads] {
            ++reloads;
            delete style;
        });
        write(disk + "/ToolButtonConfig.ini", "ButtonIconSize=21\n");
        write(disk + "/ColorPicker/PaletteViewConfig.ini", "[DropIndicator]\nwidth=4\n");
        EXPECT_TRUE(QTest::qWaitFor([&] { return alive.isNull(); }, 5000));
        EXPECT_EQ(reloads, 1);
    }
} // namespace
