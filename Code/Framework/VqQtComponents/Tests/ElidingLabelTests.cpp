#include <VqQtComponents/Components/Widgets/ElidingLabel.h>

#include <Common/TempFolder.h>
#include <Editor/EditorTestHost.h>
#include <Editor/EventWatch.h>
#include <Editor/ShowWidget.h>
#include <Editor/HostileNames.h>
#include <Editor/WaitForEvents.h>
#include <Support/ReadBesideFifo.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

namespace
{
    using VqQtComponents::ElidingLabel;

    class ElidingLabelTest : public VqTest::EditorTest
    {
    protected:
        // Waits out the throttle so the next change elides at once.
        void settle() { QTest::qWait(450); }
        // Resizes reach a label only while it is shown.
        static void show(ElidingLabel& label)
        {
            EXPECT_TRUE(VqTest::ShowExposed(label));
        }
    };

    TEST_F(ElidingLabelTest, APlainTextLabelShowsANameAsItIsWholeOrElided)
    {
        for (const char* hostile : VqTest::HostileNames)
        {
            const QString name = QString::fromUtf8(hostile) + " with a tail that will not fit";
            SCOPED_TRACE(hostile);
            ElidingLabel label;
            label.setTextFormat(Qt::PlainText);
            label.setText(name);
            show(label);
            label.resize(800, 20);
            settle();
            label.resize(801, 20);
            EXPECT_EQ(VqTest::LabelShows(label).toStdString(), name.toStdString());

            label.resize(120, 20);
            settle();
            label.resize(121, 20);
            const QString shown = VqTest::LabelShows(label);
            ASSERT_TRUE(shown.endsWith(QStringLiteral("\u2026")) || shown.endsWith(QStringLiteral("..."))) << shown.toStdString();
            const QString kept = shown.left(shown.size() - (shown.endsWith(QStringLiteral("...")) ? 3 : 1));
            EXPECT_TRUE(name.startsWith(kept)) << shown.toStdString();
            EXPECT_EQ(VqTest::ShownText(label.toolTip()).toStdString(), name.toStdString()) << "the tool tip names it whole";
        }
    }

    TEST_F(ElidingLabelTest, TextAndToolTipFollowTheWidth)
    {
        struct Case
        {
            int width;
            const char* description;
            bool elided;
            const char* toolTip;
        };
        const QString text = QStringLiteral("A rather long entity name");
        const Case cases[] = {
            { 40, "", true, "A rather long entity name" },
            { 40, "Entity", true, "A rather long entity name\nEntity" },
            { 40, "Use <b>this</b> one", true, "A rather long entity name\nUse this one" }, // help text of the editor's own
            { 600, "", false, "" },
            { 600, "Entity", false, "Entity" },
        };
        for (const Case& c : cases)
        {
            ElidingLabel label(text);
            show(label);
            label.setDescription(QString::fromLatin1(c.description));
            label.resize(c.width, 20);
            settle();
            label.resize(c.width + 1, 20); // an elision after the description was set
            EXPECT_EQ(label.text(), text);
            EXPECT_EQ(label.elidedText() != text, c.elided) << c.width;
            if (c.elided)
            {
                EXPECT_TRUE(label.elidedText().endsWith(QStringLiteral("…")) || label.elidedText().endsWith(QStringLiteral("...")))
                    << label.elidedText().toStdString();
                EXPECT_LE(label.fontMetrics().horizontalAdvance(label.elidedText()), c.width + 1);
            }
            EXPECT_EQ(VqTest::ToolTipShows(label.toolTip()).toStdString(), c.toolTip) << c.width << " " << c.description;
        }
    }

    TEST_F(ElidingLabelTest, ADescriptionChangedWhileShownIsTheToolTipAtOnce)
    {
        // A pooled row label keeps its name for the next property of that name, which brings its own
        // description: nothing elides again, and the old property's description must not linger.
        struct Case
        {
            int width;
            const char* before;
            const char* after;
            const char* toolTip;
        };
        const QString text = QStringLiteral("A rather long entity name");
        const Case cases[] = {
            { 40, "Old", "New", "A rather long entity name\nNew" },
            { 40, "Old", "", "A rather long entity name" },
            { 600, "Old", "New", "New" },
            { 600, "Old", "", "" },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.after);
            ElidingLabel label(text);
            show(label);
            label.setDescription(QString::fromLatin1(c.before));
            label.resize(c.width, 20);
            settle();
            label.resize(c.width + 1, 20);
            ASSERT_TRUE(label.toolTip().contains("Old"));
            label.setDescription(QString::fromLatin1(c.after));
            EXPECT_EQ(VqTest::ToolTipShows(label.toolTip()).toStdString(), c.toolTip) << c.width;
        }
    }

    TEST_F(ElidingLabelTest, AShownLabelIsCutAgainInANewElideMode)
    {
        // Eliding on the left keeps the end of a path, the part that names the file.
        const QString text = QStringLiteral("Levels/Warehouse/Robots/arm_with_gripper.xml");
        ElidingLabel label(text);
        label.resize(120, 20);
        show(label);
        settle();
        label.resize(121, 20);
        ASSERT_TRUE(label.elidedText().endsWith(QStringLiteral("…")) || label.elidedText().endsWith(QStringLiteral("...")))
            << label.elidedText().toStdString();
        label.setElideMode(Qt::ElideLeft);
        EXPECT_TRUE(VqTest::WaitForEvents([&label] { return label.elidedText().endsWith(QStringLiteral(".xml")); }, std::chrono::seconds(2)))
            << label.elidedText().toStdString();
        EXPECT_LE(label.fontMetrics().horizontalAdvance(label.elidedText()), 121);
    }

    TEST_F(ElidingLabelTest, ARestyledFontElidesTheTextAgain)
    {
        struct Case
        {
            const char* before;
            const char* after;
            bool elided;
        };
        const Case cases[] = {
            { "font-size: 10px", "font-size: 30px", true },
            { "font-size: 30px", "font-size: 10px", false },
        };
        const QString text = QStringLiteral("A rather long entity name");
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.after);
            ElidingLabel label(text);
            label.setStyleSheet(QString::fromLatin1("font-size: 10px"));
            show(label);
            label.resize(label.fontMetrics().horizontalAdvance(text) + 8, 20);
            label.setStyleSheet(QString::fromLatin1(c.before));
            settle();
            label.resize(label.width() + 1, 20);
            ASSERT_EQ(label.elidedText() != text, !c.elided) << "the width fits the small font only";
            settle();
            // A style class or the style sheet of a panel changes the font of a label it does not resize.
            label.setStyleSheet(QString::fromLatin1(c.after));
            const auto fitted = [&label, &text] { return label.fontMetrics().elidedText(text, Qt::ElideRight, label.width()); };
            EXPECT_TRUE(QTest::qWaitFor([&] { return label.elidedText() == fitted(); }, 1000))
                << label.elidedText().toStdString() << " | " << fitted().toStdString() << " | " << label.width();
            EXPECT_EQ(label.elidedText() != text, c.elided);
            EXPECT_EQ(VqTest::ToolTipShows(label.toolTip()), c.elided ? text : QString());
        }
    }

    TEST_F(ElidingLabelTest, AFontTheFirstPolishGivesLeavesOneThrottleThatEnds)
    {
        // An application font for the class reaches the label at its first polish, inside its first elision,
        // and asks for an elision of its own there.
        const char* const className = ElidingLabel::staticMetaObject.className();
        QFont classFont = QApplication::font();
        classFont.setPixelSize(31);
        QApplication::setFont(classFont, className);
        int ticks = 0;
        {
            ElidingLabel label(QStringLiteral("A rather long entity name"));
            VqTest::OnEvent countTicks(QEvent::Timer, [&ticks] { ++ticks; });
            label.installEventFilter(&countTicks);
            EXPECT_EQ(label.font().pixelSize(), 31) << "the class font reached the label";
            settle();
            ticks = 0;
            QTest::qWait(650);
            label.removeEventFilter(&countTicks);
        }
        QApplication::setFont(QApplication::font(), className);
        EXPECT_EQ(ticks, 0) << "no throttle timer goes on ticking once the label is idle";
    }

    TEST_F(ElidingLabelTest, ABurstOfResizesElidesAtOnceAndOnceMoreLater)
    {
        ElidingLabel label(QStringLiteral("A rather long entity name"));
        show(label);
        settle();
        label.resize(50, 20);
        const QString first = label.elidedText();
        EXPECT_NE(first, label.text()) << "the first request elides at once";
        for (int width = 51; width < 61; ++width)
        {
            label.resize(width, 20);
        }
        EXPECT_EQ(label.elidedText(), first) << "the following ones wait for the timer";
        EXPECT_TRUE(QTest::qWaitFor([&label, &first] { return label.elidedText() != first; }, 1000)) << "a trailing elision follows";
        EXPECT_EQ(label.elidedText(), label.fontMetrics().elidedText(label.text(), Qt::ElideRight, 60));
    }

    TEST_F(ElidingLabelTest, RichTextIsCutAtItsEnd)
    {
        ElidingLabel label;
        label.setTextFormat(Qt::RichText);
        label.setText(QStringLiteral("<b>Bold entity name that is long</b>"));
        show(label);
        label.resize(70, 20);
        settle();
        label.resize(71, 20);
        EXPECT_TRUE(label.elidedText().contains(QStringLiteral("...")));
        EXPECT_TRUE(label.elidedText().contains(QStringLiteral("Bold")));
        EXPECT_FALSE(label.elidedText().contains(QStringLiteral("long")));

        label.setElideMode(Qt::ElideLeft);
        settle();
        label.resize(70, 20);
        EXPECT_TRUE(label.elidedText().contains(QStringLiteral("Bold")));
        EXPECT_FALSE(label.elidedText().contains(QStringLiteral("...")));
    }

    TEST_F(ElidingLabelTest, ALongRichTextElidesWithoutFreezing)
    {
        // Eight thousand characters in a narrow label: cutting one character at a time laid the whole
        // text out again for each of them and took half a minute.
        QElapsedTimer timer;
        timer.start();
        ElidingLabel label;
        label.setTextFormat(Qt::RichText);
        label.setText(QStringLiteral("<b>Start") + QString(8000, QChar('w')) + QStringLiteral("</b>"));
        show(label);
        label.resize(80, 20);
        settle();
        EXPECT_LT(timer.elapsed(), 5000);
        EXPECT_TRUE(label.elidedText().contains(QStringLiteral("Start")));
        EXPECT_TRUE(label.elidedText().contains(QStringLiteral("...")));
        EXPECT_FALSE(label.elidedText().contains(QString(100, QChar('w'))));
    }

    TEST_F(ElidingLabelTest, FilterMatchesIgnoreCaseAndAreHighlighted)
    {
        ElidingLabel label(QStringLiteral("Main CAMERA"));
        EXPECT_TRUE(label.TextMatchesFilter());
        label.setFilter(QStringLiteral("camera"));
        EXPECT_TRUE(label.TextMatchesFilter());
        label.setFilter(QStringLiteral("light"));
        EXPECT_FALSE(label.TextMatchesFilter());
        label.setFilter(QStringLiteral("(")); // an invalid pattern matches nothing
        EXPECT_FALSE(label.TextMatchesFilter());

        label.setStyleSheet(QStringLiteral("QLabel { background: white; color: white; }"));
        label.resize(300, 20);
        label.setFilter(QStringLiteral("camera"));
        const QImage image = label.grab().toImage();
        const int start = label.fontMetrics().horizontalAdvance(QStringLiteral("Main "));
        EXPECT_EQ(image.pixelColor(start + 3, 10), QColor(QStringLiteral("#707070")));
        EXPECT_EQ(image.pixelColor(2, 10), QColor(Qt::white)) << "no highlight before the match";
    }

    // Each match was measured from the start of the text, the ones past the label's edge too: a paint cost
    // the square of the text's length, 2.7 s for ten thousand letters and a one-letter filter, 11 s for twenty.
    TEST_F(ElidingLabelTest, ALongTextWithManyMatchesPaintsQuickly)
    {
        ElidingLabel label(QString(20000, QLatin1Char('a')));
        label.setStyleSheet(QStringLiteral("QLabel { background: white; color: white; }"));
        label.resize(200, 20);
        label.setFilter(QStringLiteral("A"));
        QElapsedTimer clock;
        clock.start();
        const QImage image = label.grab().toImage();
        EXPECT_LT(clock.elapsed(), 1000);
        const int lastColumn = label.contentsRect().right() - 1;
        EXPECT_EQ(image.pixelColor(lastColumn, 10), QColor(QStringLiteral("#707070"))) << "matches up to the edge are highlighted";
    }

    TEST_F(ElidingLabelTest, AShownLabelRepaintsItsHighlightWhenTheFilterChanges)
    {
        // The property editor hands every label the filter as the user types it: each new filter is painted
        // on the label already on screen, the highlight of the one before taken away.
        ElidingLabel label(QStringLiteral("Main CAMERA"));
        label.resize(300, 20);
        show(label);
        int paints = 0;
        VqTest::OnEvent countPaints(QEvent::Paint, [&paints] { ++paints; });
        label.installEventFilter(&countPaints);
        for (const char* filter : { "camera", "main", "" })
        {
            SCOPED_TRACE(filter);
            ASSERT_FALSE(VqTest::WaitForEvents([&paints] { return paints > 0; }, std::chrono::milliseconds(100)))
                << "nothing was left to paint";
            label.setFilter(QString::fromLatin1(filter));
            EXPECT_TRUE(VqTest::WaitForEvents([&paints] { return paints > 0; }, std::chrono::seconds(2)));
            paints = 0;
        }
    }

    TEST_F(ElidingLabelTest, AFilterIsFoundAsTypedNotReadAsAPattern)
    {
        ElidingLabel label(QStringLiteral("Shader c++ axb (2)"));
        const std::pair<const char*, bool> cases[] = {
            { "c++", true }, { "a.b", false }, { "axb", true }, { "(2)", true }, { "x|zzz", false }, { "[ab]", false }, { "SHADER", true },
        };
        for (const auto& [filter, matches] : cases)
        {
            label.setFilter(QString::fromUtf8(filter));
            EXPECT_EQ(label.TextMatchesFilter(), matches) << filter;
        }
    }

    TEST_F(ElidingLabelTest, ARichNameIsFilteredByWhatItShowsNotItsMarkup)
    {
        ElidingLabel label;
        label.setTextFormat(Qt::RichText);
        label.setText(QStringLiteral("<b>Tom &amp; Jerry</b>"));
        const std::pair<const char*, bool> cases[] = {
            { "b", false }, { "amp", false }, { "&", true }, { "tom & j", true }, { "JERRY", true },
        };
        for (const auto& [filter, matches] : cases)
        {
            label.setFilter(QString::fromUtf8(filter));
            EXPECT_EQ(label.TextMatchesFilter(), matches) << filter;
        }

        // The highlight sits under the letters the user reads, from the left edge for the first word.
        label.setStyleSheet(QStringLiteral("QLabel { background: white; color: white; }"));
        label.resize(300, 20);
        label.setFilter(QStringLiteral("tom"));
        const QImage image = label.grab().toImage();
        EXPECT_EQ(image.pixelColor(2, 10), QColor(QStringLiteral("#707070")));
    }

    TEST_F(ElidingLabelTest, ANameThatReadsAsMarkupShowsItsOwnCharacters)
    {
        // Names come from data (entity names, map keys, file names). Read as mark-up, an image naming a
        // FIFO made the label open it, and the GUI thread waited for a writer that never came.
        VqTest::TempFolder folder;
        const std::filesystem::path fifo = folder.Path() / "pipe.png";
        const QString image = QStringLiteral("<img src=\"%1\">").arg(QString::fromStdString(fifo.string()));
        struct Case
        {
            QString name;
            const char* filter;
            QString before; // what the label shows before the filter's first match
        };
        const Case cases[] = {
            { image + QStringLiteral(" Camera"), "camera", image + QStringLiteral(" ") },
            { QStringLiteral("<b>x</b> light"), "<b>x", QString() },
            { QStringLiteral("<b>x</b> light"), "x</b>", QStringLiteral("<b>") },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name.toStdString());
            // Each case stands beside a FIFO of its own, the image's in the first: the label must not wait on it.
            std::filesystem::remove(fifo);
            VqTest::ReadBesideFifoOnThisThread(fifo,
                [&]
                {
                    ElidingLabel label(c.name);
                    EXPECT_EQ(label.textFormat(), Qt::PlainText);
                    label.setStyleSheet(QStringLiteral("QLabel { background: white; color: white; }"));
                    label.resize(label.fontMetrics().horizontalAdvance(c.name) + 40, 20);
                    show(label);
                    EXPECT_EQ(VqTest::LabelShows(label).toStdString(), c.name.toStdString());

                    // The filter finds the characters shown, and the highlight lies under them (the top row of
                    // pixels: the highlight fills the label's height, the white letters do not).
                    label.setFilter(QString::fromLatin1(c.filter));
                    EXPECT_TRUE(label.TextMatchesFilter());
                    const QImage shown = label.grab().toImage();
                    const int x = label.fontMetrics().horizontalAdvance(c.before) + 2;
                    EXPECT_EQ(shown.pixelColor(x, 1), QColor(QStringLiteral("#707070"))) << "at " << x;
                    if (x > 4)
                    {
                        EXPECT_EQ(shown.pixelColor(x - 4, 1), QColor(Qt::white)) << "before the match";
                    }

                    // Cut short, the label keeps the characters, and its tool tip names the whole name.
                    label.resize(60, 20);
                    EXPECT_TRUE(QTest::qWaitFor([&label] { return label.elidedText() != label.text(); }, 1000));
                    const QString elided = VqTest::LabelShows(label);
                    EXPECT_TRUE(elided.endsWith(QStringLiteral("...")) || elided.endsWith(QStringLiteral("\u2026"))) << elided.toStdString();
                    EXPECT_TRUE(c.name.startsWith(elided.left(elided.size() - (elided.endsWith(QStringLiteral("...")) ? 3 : 1))))
                        << elided.toStdString();
                    EXPECT_EQ(VqTest::ToolTipShows(label.toolTip()).toStdString(), c.name.toStdString());
                    label.grab();
                    return 0;
                });
        }
    }

    TEST_F(ElidingLabelTest, AFormatSetAfterTheTextTakesEffectAtOnce)
    {
        const QString text = QStringLiteral("<b>x</b> light");
        const std::pair<Qt::TextFormat, const char*> cases[] = { { Qt::RichText, "x light" }, { Qt::PlainText, "<b>x</b> light" } };
        for (const auto& [format, shows] : cases)
        {
            SCOPED_TRACE(shows);
            ElidingLabel label;
            label.setTextFormat(format == Qt::RichText ? Qt::PlainText : Qt::RichText);
            label.setText(text);
            label.resize(300, 20);
            show(label);
            settle();
            label.setTextFormat(format);
            EXPECT_EQ(label.textFormat(), format);
            EXPECT_EQ(VqTest::LabelShows(label).toStdString(), shows);
            ElidingLabel fresh;
            fresh.setTextFormat(format);
            fresh.setText(text);
            EXPECT_EQ(label.sizeHint(), fresh.sizeHint()) << "measured as a label given the format first";
        }
    }

    TEST_F(ElidingLabelTest, LayoutsMayShrinkTheLabelToNothing)
    {
        ElidingLabel label(QStringLiteral("Some name"));
        EXPECT_LE(label.minimumSizeHint().width(), 0);
        EXPECT_GT(label.sizeHint().width(), label.fontMetrics().horizontalAdvance(QStringLiteral("Some")));
    }
} // namespace
