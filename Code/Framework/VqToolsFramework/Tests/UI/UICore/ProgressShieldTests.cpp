#include <VqToolsFramework/UI/UICore/ProgressShield.h>

#include "Common/RecordingTrace.h"
#include <Editor/EditorTestHost.h>

#include <VqCore/Component/TickBus.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QTest>

#include <array>
#include <iterator>
#include <vector>

namespace
{
    using VqToolsFramework::ProgressShield;

    class ProgressShieldTest : public VqTest::EditorTest
    {
    protected:
        ProgressShieldTest()
        {
            m_parent.setGeometry(10, 10, 400, 300);
            m_parent.show();
        }
        ProgressShield* Shown() const
        {
            ProgressShield* shield = m_parent.findChild<ProgressShield*>();
            return shield && shield->isVisible() ? shield : nullptr;
        }
        QWidget m_parent;
    };

    TEST_F(ProgressShieldTest, WorkDoneAtOnceShowsNoShieldWhateverTheDelay)
    {
        for (int delay : {0, 1000})
        {
            int calls = 0;
            ProgressShield::LegacyShowAndWait(&m_parent, "Pushing", [&](int&, int&) { return ++calls > 0; }, delay);
            EXPECT_EQ(calls, 1);
            EXPECT_EQ(m_parent.findChild<ProgressShield*>(), nullptr);
        }
    }

    TEST_F(ProgressShieldTest, AWaitShowsABusyBarThenTheProgressTheWorkReportsAndTakesTheShieldAway)
    {
        struct Seen
        {
            bool shown;
            int maximum;
            int value;
            QString text;
        };
        std::vector<Seen> seen;
        bool tickRan = false;
        int calls = 0;
        ProgressShield::LegacyShowAndWait(
            &m_parent, "Pushing slice",
            [&](int& current, int& max)
            {
                ++calls;
                if (ProgressShield* shield = Shown())
                {
                    seen.push_back({true, shield->ProgressBar()->maximum(), shield->ProgressBar()->value(), shield->Label()->text()});
                    if (seen.size() == 1)
                    {
                        VQ::TickBus::QueueFunction([&] { tickRan = true; });
                    }
                    current = 3;
                    max = 8;
                    return seen.size() == 3;
                }
                QTest::qWait(2); // lets the first pass take a millisecond
                return false;
            },
            0);
        ASSERT_EQ(seen.size(), 3u);
        EXPECT_EQ(seen[0].maximum, 0) << "busy until the work reports a maximum";
        EXPECT_EQ(seen[1].maximum, 8);
        EXPECT_EQ(seen[1].value, 3);
        EXPECT_EQ(seen[1].text, "Pushing slice");
        EXPECT_TRUE(tickRan) << "queued tick functions run during the wait";
        EXPECT_EQ(m_parent.findChild<ProgressShield*>(), nullptr);
    }

    TEST_F(ProgressShieldTest, ANegativeMaximumShowsABusyBarAndALaterReportItsTrueProportion)
    {
        struct Report
        {
            int current;
            int max;
        };
        const Report reports[] = { { 2, -5 }, { 3, 8 } };
        std::vector<std::array<int, 3>> seen; // the bar's minimum, maximum and value at each poll
        ProgressShield::LegacyShowAndWait(
            &m_parent, "Checking out",
            [&](int& current, int& max)
            {
                ProgressShield* shield = Shown();
                if (!shield)
                {
                    QTest::qWait(2);
                    return false;
                }
                const QProgressBar* bar = shield->ProgressBar();
                seen.push_back({ bar->minimum(), bar->maximum(), bar->value() });
                if (seen.size() > std::size(reports))
                {
                    return true;
                }
                current = reports[seen.size() - 1].current;
                max = reports[seen.size() - 1].max;
                return false;
            },
            0);
        ASSERT_EQ(seen.size(), 3u);
        EXPECT_EQ(seen[1][0], 0) << "a negative maximum is an unknown total: busy";
        EXPECT_EQ(seen[1][1], 0);
        EXPECT_EQ(seen[2], (std::array<int, 3>{ 0, 8, 3 })) << "3 of 8 shown as 3 of 8";
    }

    TEST_F(ProgressShieldTest, AParentDestroyedDuringTheWaitTakesTheShieldWithItAndTheWaitGoesOn)
    {
        // The work waited on may close and delete the dialog, as a queued request callback can: once while
        // the shield is up, and once before it is.
        for (const bool whileShown : { true, false })
        {
            QPointer<QWidget> dialog = new QWidget(&m_parent);
            dialog->setGeometry(0, 0, 200, 100);
            dialog->show();
            int callsAfter = -1;
            ProgressShield::LegacyShowAndWait(
                dialog, "Pushing",
                [&](int&, int&)
                {
                    if (callsAfter >= 0)
                    {
                        return ++callsAfter == 3;
                    }
                    if (!whileShown || dialog->findChild<ProgressShield*>())
                    {
                        delete dialog.data();
                        callsAfter = 0;
                    }
                    return false;
                },
                whileShown ? 0 : 100);
            EXPECT_EQ(callsAfter, 3) << whileShown;
            EXPECT_EQ(m_parent.findChild<ProgressShield*>(), nullptr) << whileShown;
        }
    }

    TEST_F(ProgressShieldTest, TheShieldCoversItsParentThroughResizesAndLetsTheMouseThrough)
    {
        ProgressShield shield(&m_parent);
        shield.show();
        EXPECT_EQ(shield.geometry(), m_parent.geometry());
        EXPECT_EQ(shield.Label()->text(), "Loading...");
        EXPECT_EQ(shield.ProgressBar()->maximum(), 0);
        m_parent.resize(520, 380);
        EXPECT_EQ(shield.geometry(), m_parent.geometry());
        EXPECT_TRUE(shield.testAttribute(Qt::WA_TransparentForMouseEvents));

        shield.setProgress(1, 4, "Checking out");
        const QImage image = shield.grab().toImage();
        const QColor corner = image.pixelColor(2, 2);
        const QColor centre = image.pixelColor(image.width() / 2, image.height() / 2 - shield.ProgressBar()->height());
        EXPECT_GT(centre.lightness(), corner.lightness()) << "a light panel over the darkened widget";
    }

    // Dialogs shield a widget inside them: the shield is a window of its own and must lie where that widget is on
    // the screen, not where it sits in its dialog.
    TEST_F(ProgressShieldTest, AShieldOverAWidgetInsideAWindowLiesOverThatWidget)
    {
        QWidget panel(&m_parent);
        panel.setGeometry(30, 40, 200, 100);
        panel.show();
        ProgressShield shield(&panel);
        shield.show();
        const auto onScreen = [&panel] { return QRect(panel.mapToGlobal(QPoint(0, 0)), panel.size()); };
        ASSERT_NE(onScreen(), panel.geometry()) << "the widget's place in its window is not its place on the screen";
        EXPECT_EQ(shield.geometry(), onScreen());
        panel.resize(260, 120);
        EXPECT_EQ(shield.geometry(), onScreen());

        // Moved, on its own or with its window, the widget is elsewhere on the screen and the shield goes with it.
        panel.move(50, 60);
        EXPECT_EQ(shield.geometry(), onScreen()) << "the widget moved in its window";
        m_parent.move(200, 150);
        QCoreApplication::processEvents();
        EXPECT_EQ(shield.geometry(), onScreen()) << "the window moved";
    }

    TEST_F(ProgressShieldTest, AShieldWithoutParentIsTold)
    {
        VqTest::RecordingTrace trace;
        ProgressShield orphan(nullptr);
        EXPECT_TRUE(trace.Saw("There must be a parent."));
        orphan.setProgress(1, 2, "nothing to show it on");
        EXPECT_EQ(orphan.Label(), nullptr);
    }
} // namespace
