#include <VqToolsFramework/API/EditorRequestBus.h>
#include <VqToolsFramework/UI/Slice/SliceOverridesNotificationWindowManager.h>

#include <Editor/EditorTestHost.h>
#include <Editor/HostileNames.h>

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace
{
    using namespace VqToolsFramework;
    using Window = SliceOverridesNotificationWindow;

    //! The editor host, as far as notices need it: its main window.
    class MainWindowHost : public EditorRequestBus::Handler
    {
    public:
        explicit MainWindowHost(QWidget* window)
            : m_window(window)
        {
            BusConnect();
        }
        ~MainWindowHost() override { BusDisconnect(); }
        void AddViewPane(const char*, const char*, const ViewPaneSettings&, const WidgetCreationFunc&) override {}
        void OpenLuaEditor(const char*) override {}
        VQStd::string GetDefaultEntityIcon() override { return {}; }
        VQStd::string GetComponentIconPath(const VQ::Uuid&, VQ::Crc32, VQ::Component*) override { return {}; }
        QWidget* GetMainWindow() override { return m_window; }

    private:
        QWidget* m_window;
    };

    class SliceOverridesNotificationWindowTest : public VqTest::EditorTest
    {
    protected:
        void SetUp() override
        {
            m_mainWindow = std::make_unique<QWidget>();
            m_mainWindow->setGeometry(100, 50, 800, 600);
            m_mainWindow->show();
            m_host = std::make_unique<MainWindowHost>(m_mainWindow.get());
        }
        void TearDown() override
        {
            m_host.reset();
            m_mainWindow.reset();
        }

        static int BackgroundAlpha(Window& window)
        {
            return window.grab().toImage().pixelColor(3, window.height() / 2).alpha();
        }

        //! Waits past the fade-out; the window deletes itself later in the event loop.
        static void WaitForFade(QPointer<Window> window)
        {
            for (int i = 0; i < 100 && window; ++i)
            {
                QTest::qWait(20);
            }
        }

        std::unique_ptr<QWidget> m_mainWindow;
        std::unique_ptr<MainWindowHost> m_host;
    };

    TEST_F(SliceOverridesNotificationWindowTest, ANoticeShowsItsMessageAndIconOnARoundedTranslucentBox)
    {
        for (const Window::EType type : { Window::Failure, Window::Success })
        {
            Window window(nullptr, type, "Saved 3 overrides");
            window.show();
            EXPECT_EQ(window.objectName(), "NotificationWindow");
            EXPECT_EQ(window.width(), 300);
            EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
            EXPECT_TRUE(window.windowFlags() & Qt::WindowDoesNotAcceptFocus);
            EXPECT_TRUE(window.testAttribute(Qt::WA_ShowWithoutActivating));
            auto* label = window.findChild<QLabel*>("label");
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->text(), "Saved 3 overrides");
            EXPECT_TRUE(label->wordWrap());
            auto* button = window.findChild<QToolButton*>("toolButton");
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->iconSize(), QSize(22, 22));
            auto* timer = window.findChild<QTimer*>();
            ASSERT_NE(timer, nullptr);
            EXPECT_TRUE(timer->isActive());
            EXPECT_TRUE(timer->isSingleShot());
            EXPECT_EQ(timer->interval(), 5000);

            const QImage image = window.grab().toImage();
            EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0) << "the corner lies outside the rounded box";
            const QColor inside = image.pixelColor(3, window.height() / 2);
            EXPECT_NEAR(inside.alpha(), 230, 2);
            EXPECT_LT(inside.red() + inside.green() + inside.blue(), 30);
            const QColor onButton = image.pixelColor(button->geometry().topLeft() + QPoint(2, 2));
            EXPECT_EQ(onButton.rgba(), inside.rgba()) << "the icon button draws no frame or background of its own";
        }
    }

    TEST_F(SliceOverridesNotificationWindowTest, ANoticeShowsItsMessageAsItIs)
    {
        for (const char* hostile : VqTest::HostileNames)
        {
            SCOPED_TRACE(hostile);
            const QString message = QString("Saved overrides to slices/%1.slice").arg(QString::fromUtf8(hostile));
            Window window(nullptr, Window::Success, message);
            auto* label = window.findChild<QLabel*>("label");
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(VqTest::LabelShows(*label).toStdString(), message.toStdString());
        }
    }

    TEST_F(SliceOverridesNotificationWindowTest, OnlyALeftClickBeforeTheFadeStartsIt)
    {
        auto* window = new Window(nullptr, Window::Success, "Saved");
        QPointer<Window> alive(window);
        window->show();
        auto* label = window->findChild<QLabel*>("label");
        QTest::mouseClick(window, Qt::RightButton, {}, QPoint(150, 5));
        EXPECT_EQ(label->graphicsEffect(), nullptr);
        EXPECT_TRUE(window->findChild<QTimer*>()->isActive());

        QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(150, 5));
        QGraphicsEffect* fading = label->graphicsEffect();
        ASSERT_NE(fading, nullptr);
        EXPECT_FALSE(window->findChild<QTimer*>()->isActive());
        QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(150, 5));
        EXPECT_EQ(label->graphicsEffect(), fading) << "a click during the fade starts nothing more";
        WaitForFade(alive);
        EXPECT_TRUE(alive.isNull());
    }

    TEST_F(SliceOverridesNotificationWindowTest, TheBackgroundFadesWithTheLabelAndTheWindowGoes)
    {
        auto* window = new Window(nullptr, Window::Failure, "Could not save");
        QPointer<Window> alive(window);
        window->show();
        EXPECT_NEAR(BackgroundAlpha(*window), 230, 2);
        int removals = 0;
        qreal labelOpacity = -1;
        int alphaAtEnd = -1;
        bool hiddenAtEnd = false;
        QObject::connect(window, &Window::RemoveNotificationWindow, [&](Window* removed)
            {
                if (removals++ == 0)
                {
                    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(removed->findChild<QLabel*>("label")->graphicsEffect());
                    labelOpacity = effect ? effect->opacity() : -1;
                    alphaAtEnd = BackgroundAlpha(*removed);
                    hiddenAtEnd = removed->isHidden();
                }
            });
        QTest::mouseClick(window->findChild<QToolButton*>("toolButton"), Qt::LeftButton);
        QTest::qWait(250);
        ASSERT_FALSE(alive.isNull());
        const int halfway = BackgroundAlpha(*window);
        EXPECT_GT(halfway, 40);
        EXPECT_LT(halfway, 200);
        WaitForFade(alive);
        EXPECT_TRUE(alive.isNull());
        EXPECT_EQ(removals, 2) << "once at the end of the fade, once when destroyed";
        EXPECT_DOUBLE_EQ(labelOpacity, 0.0);
        EXPECT_EQ(alphaAtEnd, 0);
        EXPECT_TRUE(hiddenAtEnd);
    }

    TEST_F(SliceOverridesNotificationWindowTest, NoticesStackUpFromTheMainWindowsCornerAndCloseTheGap)
    {
        SliceOverridesNotificationWindowManager manager;
        manager.CreateNotificationWindow(Window::Success, "first");
        manager.CreateNotificationWindow(Window::Failure, "second");
        manager.CreateNotificationWindow(Window::Success, "third");
        const auto& windows = manager.GetNotificationWindows();
        ASSERT_EQ(windows.size(), 3u);
        QPointer<Window> oldest(windows[0]), middle(windows[1]), newest(windows[2]);
        EXPECT_EQ(oldest->parentWidget(), m_mainWindow.get());

        const QRect main = m_mainWindow->geometry();
        EXPECT_EQ(oldest->frameGeometry().right(), main.right() - 6);
        EXPECT_EQ(oldest->frameGeometry().bottom(), main.bottom() - 6);
        EXPECT_EQ(oldest->frameGeometry().top() - middle->frameGeometry().bottom(), 3) << "2 pixels between notices";
        EXPECT_EQ(middle->frameGeometry().top() - newest->frameGeometry().bottom(), 3);
        EXPECT_EQ(newest->x(), oldest->x());

        const QPoint oldestAt = oldest->pos();
        const QPoint newestAt = newest->pos();
        const int middleHeight = middle->height();
        QTest::mouseClick(middle, Qt::LeftButton, {}, QPoint(150, 5));
        WaitForFade(middle);
        EXPECT_TRUE(middle.isNull());
        ASSERT_EQ(windows.size(), 2u);
        EXPECT_EQ(oldest->pos(), oldestAt);
        EXPECT_EQ(newest->pos(), newestAt + QPoint(0, middleHeight + 2));
    }

    TEST_F(SliceOverridesNotificationWindowTest, ANoticeDestroyedBeforeItsFadeLeavesTheStack)
    {
        SliceOverridesNotificationWindowManager manager;
        manager.CreateNotificationWindow(Window::Success, "first");
        manager.CreateNotificationWindow(Window::Success, "second");
        QPointer<Window> newest(manager.GetNotificationWindows()[1]);
        const QPoint newestAt = newest->pos();
        const int oldestHeight = manager.GetNotificationWindows()[0]->height();
        delete manager.GetNotificationWindows()[0];
        ASSERT_EQ(manager.GetNotificationWindows().size(), 1u);
        EXPECT_EQ(newest->pos(), newestAt + QPoint(0, oldestHeight + 2));

        m_host.reset();
        m_mainWindow.reset(); // takes the remaining notice with it
        EXPECT_TRUE(newest.isNull());
        EXPECT_TRUE(manager.GetNotificationWindows().empty());
    }

    TEST_F(SliceOverridesNotificationWindowTest, WithoutAMainWindowNoticesGoToTheScreensCorner)
    {
        m_host.reset();
        SliceOverridesNotificationWindowManager manager;
        manager.CreateNotificationWindow(Window::Success, "alone");
        ASSERT_EQ(manager.GetNotificationWindows().size(), 1u);
        std::unique_ptr<Window> window(manager.GetNotificationWindows()[0]);
        EXPECT_EQ(window->parentWidget(), nullptr);
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        EXPECT_EQ(window->frameGeometry().right(), screen.right() - 6);
        EXPECT_EQ(window->frameGeometry().bottom(), screen.bottom() - 6);
        window.reset();
        EXPECT_TRUE(manager.GetNotificationWindows().empty());
    }
} // namespace
