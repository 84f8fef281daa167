/*
 * Runs the style manager against the real application object: installing and removing the style
 * stack, registering search paths, and giving sheets to widgets that then follow the files. The
 * fixture saves the application's font and palette, and its destructor puts back a neutral Fusion
 * setup. A test writes its sheets into a temporary folder, calls install(), which maps that folder
 * to the "managed" prefix, and then attaches sheets by prefixed name. The later tests count style
 * changes on labels to see how a refresh walks the tracked widgets while their reactions add or
 * destroy widgets, or destroy the manager itself.
 */
#include <VqQtComponents/Components/Style.h>
#include <VqQtComponents/Components/Docking/TitleBar.h>
#include <VqQtComponents/Components/Widgets/WindowDecorationWrapper.h>
#include <VqQtComponents/Components/StyleManager.h>

#include <Common/RecordingTrace.h>
#include <Common/TempFolder.h>
#include <Editor/EditorTestHost.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QImage>
#include <QLabel>
#include <QPalette>
#include <QSignalSpy>
#include <QTest>
#include <QStyleFactory>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>

namespace
{
    using VqQtComponents::Style;
    using VqQtComponents::StyleManager;

    // Each test installs a manager and leaves the application as it found it.
    class StyleManagerTest : public VqTest::EditorTest
    {
    protected:
        // Font and palette are copied before a manager exists, so they hold the application's own
        // values. The folder path can be read here because temp is declared before disk and so is
        // already constructed.
        StyleManagerTest()
            : font(QApplication::font())
            , palette(QApplication::palette())
            , disk(QString::fromStdString(temp.Path().string()))
        {
        }
        // The manager goes first, while the application is still intact; a fresh Fusion style then
        // replaces whatever its removal left. The empty lists at the end remove both prefixes, so
        // the next test does not find this one's folder.
        ~StyleManagerTest() override
        {
            manager.reset();
            qApp->setStyleSheet(QString());
            QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
            QApplication::setFont(font);
            // The manager's style gives the application its own palette, which a style change keeps.
            QApplication::setPalette(palette);
            QDir::setSearchPaths(QStringLiteral("managed"), {});
            QDir::setSearchPaths(QStringLiteral("VqQtComponentWidgets"), {});
        }

        // With the default empty root no engine folders are registered. A test that installs twice
        // must reset the manager in between, because the assignment builds the new manager before
        // it destroys the old one.
        void install(const char* root = "")
        {
            manager = std::make_unique<StyleManager>(nullptr);
            manager->initialize(qApp, VQ::IO::PathView(root));
            StyleManager::addSearchPaths(QStringLiteral("managed"), disk, QStringLiteral(":/StyleTests"), VQ::IO::PathView());
        }
        void write(const QString& name, const QByteArray& text)
        {
            // The file is closed and flushed when it goes out of scope, so the whole text is on
            // disk once this returns. A failed ASSERT_TRUE leaves just this helper; the calling
            // test runs on with a recorded failure.
            QFile file(disk + QLatin1Char('/') + name);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(text);
        }

        QFont font;
        QPalette palette;
        VqTest::TempFolder temp;
        QString disk;
        std::unique_ptr<StyleManager> manager;
    };

    TEST_F(StyleManagerTest, InitializeInstallsTheStyleStack)
    {
        install();
        auto* style = qobject_cast<Style*>(QApplication::style());
        ASSERT_NE(style, nullptr);
        // The manager is the parent, so destroying it destroys the style as well.
        EXPECT_EQ(style->parent(), manager.get());
        ASSERT_NE(VqQtComponents::TitleBarOverdrawHandler::getInstance(), nullptr);
        EXPECT_EQ(VqQtComponents::TitleBarOverdrawHandler::getInstance()->parent(), manager.get());
        {
            // Every plain window shown from now on gets the library's frame.
            auto* dialog = new QDialog();
            dialog->show();
            EXPECT_NE(qobject_cast<VqQtComponents::WindowDecorationWrapper*>(dialog->parentWidget()), nullptr);
            // window() is the outermost ancestor, here the frame, so deleting it takes the dialog
            // along; deleting the dialog alone would not name the frame for deletion.
            delete dialog->window();
        }
        ASSERT_NE(StyleManager::baseStyle(nullptr), nullptr);
        EXPECT_EQ(StyleManager::baseStyle(nullptr)->objectName().toLower(), QStringLiteral("fusion"));
        EXPECT_EQ(QApplication::font().pixelSize(), 12);
        EXPECT_EQ(QApplication::font().family(), QStringLiteral("Open Sans"));
        // Without an engine root nothing is registered: the widgets run on their defaults.
        EXPECT_TRUE(QDir::searchPaths(QStringLiteral("VqQtComponentWidgets")).isEmpty());
        EXPECT_FALSE(manager->getColorByName(QStringLiteral("Anything")).isValid());

        // aboutToQuit is a private signal that outside code cannot emit, so it is invoked by name.
        // The manager must answer by giving the application a plain Fusion style, although the
        // manager object itself is still alive.
        QMetaObject::invokeMethod(qApp, "aboutToQuit");
        EXPECT_EQ(qobject_cast<Style*>(QApplication::style()), nullptr);
        EXPECT_EQ(QApplication::style()->objectName().toLower(), QStringLiteral("fusion"));
    }

    // Each face is read from the resources and loaded from its bytes, so a resource that exists
    // but holds no usable font fails as surely as a missing one.
    TEST_F(StyleManagerTest, TheTenOpenSansFacesShipInsideTheLibrary)
    {
        install();
        const char* const faces[] = { "Bold",    "BoldItalic",  "ExtraBold", "ExtraBoldItalic", "Italic",
                                      "Light",   "LightItalic", "Regular",   "Semibold",        "SemiboldItalic" };
        for (const char* face : faces)
        {
            const QString path = QStringLiteral(":/VqQtFonts/Fonts/Open_Sans/OpenSans-%1.ttf").arg(QLatin1String(face));
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << face;
            const int id = QFontDatabase::addApplicationFontFromData(file.readAll());
            // Qt returns -1 when it cannot load the data.
            ASSERT_GE(id, 0) << face << " is not a font Qt can load";
            EXPECT_TRUE(QFontDatabase::applicationFontFamilies(id).contains(QStringLiteral("Open Sans"))) << face;
            // Unregisters this extra copy, so that the font database does not gain one for each
            // face.
            QFontDatabase::removeApplicationFont(id);
        }
    }

    TEST_F(StyleManagerTest, ChineseInterfaceTextsDrawTheirGlyphs)
    {
        // Without a face that has the glyphs, every character is drawn as the same empty box, and
        // two different texts of one length look alike.
        install();
        // The fixed size gives the images equal dimensions, so comparing them compares the drawn
        // text. The label need not be shown, since grab() renders it off screen.
        const auto draw = [](const QString& text)
        {
            QLabel label(text);
            label.setFixedSize(120, 40);
            label.setAlignment(Qt::AlignCenter);
            return label.grab().toImage().convertToFormat(QImage::Format_RGB32);
        };
        const QImage restore = draw(QString::fromUtf8("恢复"));
        const QImage close = draw(QString::fromUtf8("关闭"));
        EXPECT_NE(restore, close);
        for (const QImage* image : { &restore, &close })
        {
            // The text is centred, so the corner pixel is taken as background and a pixel that
            // differs from it counts as ink.
            const QRgb background = image->pixel(0, 0);
            int ink = 0;
            for (int y = 0; y < image->height(); ++y)
            {
                for (int x = 0; x < image->width(); ++x)
                {
                    ink += image->pixel(x, y) != background ? 1 : 0;
                }
            }
            // The two images would also differ if one of them were blank; the ink count rules that
            // out.
            EXPECT_GT(ink, 20);
        }
    }

    TEST_F(StyleManagerTest, AnEngineRootRegistersTheConfigurationAndImageFolders)
    {
        const std::string root = temp.Path().string();
        install(root.c_str());
        const QDir rootDir(disk);
        // Compared as a whole list because order matters: Qt tries search paths in turn, so a file
        // in the engine folder wins over the resource of the same name. For the two prefixes below
        // it is enough that the folder is among the paths.
        EXPECT_EQ(QDir::searchPaths(QStringLiteral("VqQtComponentWidgets")),
                  QStringList({ rootDir.absoluteFilePath("Code/Framework/VqQtComponents/VqQtComponents/Components/Widgets"),
                                QStringLiteral(":VqQtComponents/Widgets") }));
        EXPECT_TRUE(QDir::searchPaths(QStringLiteral("STYLESHEETIMAGES")).contains(rootDir.filePath("Assets/Editor/Styles/StyleSheetImages")));
        EXPECT_TRUE(QDir::searchPaths(QStringLiteral("EDITOR")).contains(rootDir.filePath("Assets/Editor")));
    }

    TEST_F(StyleManagerTest, WidgetsGetTheirSheetsAndFollowChangesOnDisk)
    {
        // Disk sheets are trusted only when present as the prefix is registered.
        write(QStringLiteral("two.qss"), "QLabel { color: red; }");
        write(QStringLiteral("three.qss"), "");
        install();
        QLabel label;
        // The name is given without its extension and still finds two.qss; a full name such as
        // "managed:one.qss" works too, as the next test shows.
        EXPECT_TRUE(StyleManager::setStyleSheet(&label, QStringLiteral("managed:two")));
        // The applied text ends in a line break that the file does not have, so expectations must
        // include it.
        EXPECT_EQ(label.styleSheet(), QStringLiteral("QLabel { color: red; }\n"));

        // An empty sheet leaves the widget as it was.
        EXPECT_FALSE(StyleManager::setStyleSheet(&label, QStringLiteral("managed:three")));
        EXPECT_EQ(label.styleSheet(), QStringLiteral("QLabel { color: red; }\n"));

        // What the widget shows follows the file.
        label.setText(QStringLiteral("text"));
        label.resize(60, 20);
        write(QStringLiteral("two.qss"), "QLabel { background: rgb(0, 0, 255); }");
        // The change arrives through the event loop, which qWait() keeps running. The loop ends as
        // soon as the new text is there and gives up after 50 waits of 100 ms, about five seconds.
        for (int i = 0; i < 50 && !label.styleSheet().contains(QStringLiteral("background")); ++i)
        {
            QTest::qWait(100);
        }
        EXPECT_EQ(label.styleSheet(), QStringLiteral("QLabel { background: rgb(0, 0, 255); }\n"));
        // The string alone would not show that the sheet took effect, so a painted pixel is
        // checked as well.
        EXPECT_EQ(label.grab().toImage().pixelColor(2, 2), QColor(0, 0, 255));
    }

    TEST_F(StyleManagerTest, DestroyedWidgetsAreNoLongerTracked)
    {
        write(QStringLiteral("two.qss"), "QLabel { color: red; }");
        write(QStringLiteral("one.qss"), "QLabel { color: blue; }");
        install();
        auto label = std::make_unique<QLabel>();
        EXPECT_TRUE(StyleManager::setStyleSheet(label.get(), QStringLiteral("managed:two")));
        // A second sheet for the same widget replaces the first instead of adding to it.
        EXPECT_TRUE(StyleManager::setStyleSheet(label.get(), QStringLiteral("managed:one.qss")));
        EXPECT_EQ(label->styleSheet(), QStringLiteral("QLabel { color: blue; }\n"));
        label.reset();
        manager->refresh(); // would touch the destroyed label if it were still tracked
        QLabel other;
        EXPECT_TRUE(StyleManager::setStyleSheet(&other, QStringLiteral("managed:one")));
    }

    // A label that counts the style changes it sees and, while armed, lets a callback run inside
    // the first one, as a widget that builds its content when its look changes would.
    class ReactingLabel : public QLabel
    {
    public:
        int m_styleChanges = 0;
        std::function<void()> m_onStyleChange;

    protected:
        void changeEvent(QEvent* event) override
        {
            if (event->type() == QEvent::StyleChange)
            {
                ++m_styleChanges;
                // The callback is moved out of the member before it runs. A style change that it
                // causes on this label then finds nothing to call, and the function object stays
                // alive in the local variable until it returns.
                if (auto callback = std::exchange(m_onStyleChange, {}))
                {
                    // The base class still handles the event on this label afterwards, so a
                    // callback may destroy other labels but not this one.
                    callback();
                }
            }
            QLabel::changeEvent(event);
        }
    };

    TEST_F(StyleManagerTest, ARefreshReachesEveryTrackedWidgetOnceWhenOneOfThemRegistersMore)
    {
        write(QStringLiteral("two.qss"), "QLabel { color: red; }");
        install();
        std::vector<std::unique_ptr<ReactingLabel>> tracked;
        for (int i = 0; i < 12; ++i)
        {
            tracked.push_back(std::make_unique<ReactingLabel>());
            // Only a polished widget hears of a new sheet.
            tracked.back()->ensurePolished();
            ASSERT_TRUE(StyleManager::setStyleSheet(tracked.back().get(), QStringLiteral("managed:two")));
        }
        // Reads and zeroes the counters together, so each call reports the changes since the
        // previous one.
        auto counts = [&tracked] {
            std::vector<int> result;
            for (const auto& label : tracked)
            {
                result.push_back(std::exchange(label->m_styleChanges, 0));
            }
            return result;
        };
        // Throws away the changes caused by registering the sheets, so that the next count covers
        // the refresh alone.
        counts();
        manager->refresh();
        // One refresh may send a widget more than one style change, so the later rounds are
        // compared with this measured baseline and not with 1.
        const std::vector<int> once = counts();
        ASSERT_GT(once.front(), 0);

        // Each of them in turn registers widgets of its own while the refresh walks the tracked set,
        // enough that the set must grow; then one that has been left behind is destroyed.
        for (std::size_t reacting = 0; reacting < tracked.size(); ++reacting)
        {
            std::vector<std::unique_ptr<QLabel>> added;
            // Capturing the local vector by reference works because the callback is used up during
            // the refresh below; if it were not reached, the size assertion would end the test.
            tracked[reacting]->m_onStyleChange = [&added] {
                for (int i = 0; i < 300; ++i)
                {
                    added.push_back(std::make_unique<QLabel>());
                    StyleManager::setStyleSheet(added.back().get(), QStringLiteral("managed:two"));
                }
                // Of the 300 new labels the first 150 are destroyed while the walk is still under
                // way, so a size of 150 afterwards means that the callback ran to its end. The
                // rest go when the round ends, leaving the twelve original labels.
                added.erase(added.begin(), added.begin() + 150);
            };
            manager->refresh();
            ASSERT_EQ(added.size(), 150u) << "the refresh did not reach widget " << reacting;
            EXPECT_EQ(counts(), once) << "the walk skipped or repeated a widget while widget " << reacting << " registered others";
        }
    }

    // A widget reacting to its new look may refresh again, destroy the other tracked widgets or
    // close the editor's style with the manager, from inside the refresh that reaches it.
    TEST_F(StyleManagerTest, ARefreshSurvivesWhatAWidgetDoesFromItsStyleChange)
    {
        write(QStringLiteral("two.qss"), "QLabel { color: red; }");
        std::vector<std::unique_ptr<ReactingLabel>> labels;
        struct Case
        {
            const char* m_name;
            std::function<void(ReactingLabel* reacting)> m_react;
        };
        const Case cases[] = {
            { "refresh again", [this](ReactingLabel*) { manager->refresh(); } },
            { "destroy the others",
                [&labels](ReactingLabel* reacting)
                {
                    for (auto& label : labels)
                    {
                        if (label.get() != reacting)
                        {
                            // Resetting leaves a null entry and keeps the vector's size, so this
                            // loop stays valid; the check after the refresh skips such entries.
                            label.reset();
                        }
                    }
                } },
            { "destroy the manager", [this](ReactingLabel*) { manager.reset(); } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            install();
            for (int i = 0; i < 6; ++i)
            {
                labels.push_back(std::make_unique<ReactingLabel>());
                labels.back()->ensurePolished();
                ASSERT_TRUE(StyleManager::setStyleSheet(labels.back().get(), QStringLiteral("managed:two")));
            }
            // Whichever widget the walk reaches first reacts, once.
            auto armed = std::make_shared<bool>(true);
            // Callbacks are set after registration, since attaching a sheet is itself a style
            // change and would use them up.
            for (auto& label : labels)
            {
                ReactingLabel* self = label.get();
                // All labels share one flag, which the first caller clears. This also keeps the
                // "refresh again" case from recursing without end: labels reached by the inner
                // refresh find the flag false and do nothing.
                self->m_onStyleChange = [&c, self, armed] {
                    if (std::exchange(*armed, false))
                    {
                        c.m_react(self);
                    }
                };
            }
            manager->refresh();
            EXPECT_FALSE(*armed) << "no widget heard of the refresh";
            for (const auto& label : labels)
            {
                if (label)
                {
                    EXPECT_EQ(label->styleSheet(), QStringLiteral("QLabel { color: red; }\n"));
                }
            }
            // The last case has destroyed the manager, so there is nothing to refresh then.
            if (manager)
            {
                manager->refresh(); // would touch a destroyed widget if it were still tracked
            }
            // Clears labels, manager and application sheet, so the next case installs a new
            // manager with no widgets left over.
            labels.clear();
            manager.reset();
            qApp->setStyleSheet(QString());
        }
    }

    TEST_F(StyleManagerTest, QueriesBeforeInitializeWarn)
    {
        VqTest::RecordingTrace trace;
        QLabel label;
        StyleManager::repolishStyleSheet(&label);
        EXPECT_EQ(StyleManager::styleSheetStyle(&label), nullptr);
        // There are two warnings for two calls, and both name styleSheetStyle, because
        // repolishStyleSheet ends up there as well.
        EXPECT_EQ(trace.Warnings(), std::vector<std::string>(2, "StyleManager: StyleManager::styleSheetStyle called before instance was created"));
    }

    TEST_F(StyleManagerTest, ABaseSheetIsWrappedByQtsStyleSheetStyle)
    {
        install();
        QLabel label;
        // Neither the label nor the application has a sheet yet, so there is no sheet style to
        // return. Setting one on the application makes Qt wrap its style.
        EXPECT_EQ(StyleManager::styleSheetStyle(&label), nullptr);
        qApp->setStyleSheet(QStringLiteral("QLabel { color: red; }"));
        QStyle* sheetStyle = StyleManager::styleSheetStyle(&label);
        ASSERT_NE(sheetStyle, nullptr);
        // QStyleSheetStyle is private to Qt, so it is recognised by class name and not by a cast.
        EXPECT_TRUE(sheetStyle->inherits("QStyleSheetStyle"));
        // Destroying the manager must not leave the application drawing with a deleted style.
        manager.reset();
        EXPECT_EQ(qobject_cast<Style*>(QApplication::style()), nullptr);
        label.resize(40, 20);
        // Grabbing makes the label paint through the application's current style, which would
        // touch the deleted one if it were still in use.
        EXPECT_FALSE(label.grab().isNull());
    }
} // namespace
