/*
 * Checks a search chip by itself: how typed text is split into tag and text, what the chip
 * displays, and which signals its clicks send. A left click released on the chip flips its enabled
 * state and announces an update, while the close button just asks for removal and passes the chip
 * along, leaving the rest to the receiver. Signal spies are attached before the mouse events,
 * since they record only what is emitted after that.
 */
#include <VqToolsFramework/UI/SearchWidget/SearchCriteriaButton.h>

#include <Editor/EditorTestHost.h>
#include <Editor/HostileNames.h>

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace
{
    using VqToolsFramework::SearchCriteriaButton;

    class SearchCriteriaButtonTest : public VqTest::EditorTest
    {
    };

    TEST_F(SearchCriteriaButtonTest, TypedTextSplitsAtTheFirstColon)
    {
        struct Case
        {
            const char* m_input;
            const char* m_tag;
            const char* m_text;
            bool m_tagNull;
        };
        // Splitting trims both halves. Text without a colon gives a null tag, while ":x" gives one
        // that is empty but not null, so a caller can tell "no tag typed" from "empty tag typed".
        const Case cases[] = {
            { "Name : Door", "Name", "Door", false },
            { "a:b:c", "a", "b:c", false },
            { "  door  ", "", "door", true },
            { "name:", "name", "", false },
            { ":x", "", "x", false },
        };
        for (const Case& c : cases)
        {
            QString tag, text;
            SearchCriteriaButton::SplitTagAndText(c.m_input, tag, text);
            EXPECT_EQ(tag, c.m_tag) << c.m_input;
            // A null QString compares equal to an empty one, so the comparison above cannot tell
            // them apart and nullness is checked separately.
            EXPECT_EQ(tag.isNull(), c.m_tagNull) << c.m_input;
            EXPECT_EQ(text, c.m_text) << c.m_input;
        }
    }

    TEST_F(SearchCriteriaButtonTest, AChipShowsItsCriterionAndAClickTogglesItGrey)
    {
        SearchCriteriaButton chip("Name", "Door");
        chip.show();
        // The tag is lower-cased, the text keeps its case.
        EXPECT_EQ(chip.Criteria(), "name: Door");
        EXPECT_EQ(chip.LabelText(), "<font color=#D9822E>name:</font> Door");
        EXPECT_EQ(chip.toolTip(), "Filter by name for \"Door\"");
        QSignalSpy update(&chip, &SearchCriteriaButton::RequestUpdate);
        QTest::mouseClick(&chip, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        EXPECT_FALSE(chip.IsFilterEnabled());
        EXPECT_EQ(update.count(), 1);
        // A disabled chip has one grey font around everything, so the tag loses its own colour.
        EXPECT_EQ(chip.LabelText(), "<font color=#666666>name: Door</font>");
        EXPECT_TRUE(chip.styleSheet().endsWith("border: 1px solid #666666; background-color: #404040;")) << chip.styleSheet().toStdString();

        SearchCriteriaButton plain("", "door");
        EXPECT_EQ(plain.Criteria(), "door");
        plain.SetFilterEnabled(false);
        EXPECT_EQ(plain.LabelText(), "<font color=#666666>door</font>");
    }

    TEST_F(SearchCriteriaButtonTest, APressDraggedOffTheChipBeforeTheReleaseTogglesNothing)
    {
        SearchCriteriaButton chip("Name", "Door");
        chip.show();
        QSignalSpy update(&chip, &SearchCriteriaButton::RequestUpdate);
        // The release goes to the chip that was pressed wherever the pointer is: one away from it is a click taken back.
        QTest::mousePress(&chip, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        QTest::mouseRelease(&chip, Qt::LeftButton, Qt::NoModifier, QPoint(chip.width() + 40, 10));
        EXPECT_TRUE(chip.IsFilterEnabled());
        EXPECT_EQ(update.count(), 0);

        QTest::mousePress(&chip, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        // The last pixel inside the chip in both directions, the counterpart to the release 40
        // pixels beyond its right edge.
        QTest::mouseRelease(&chip, Qt::LeftButton, Qt::NoModifier, QPoint(chip.width() - 1, chip.height() - 1));
        EXPECT_FALSE(chip.IsFilterEnabled()) << "a release at the chip's edge is still on it";
        EXPECT_EQ(update.count(), 1);
    }

    TEST_F(SearchCriteriaButtonTest, AChipShowsTypedTagsAndTextsAsTheyAre)
    {
        for (const char* hostile : VqTest::HostileNames)
        {
            const QString text = QString::fromUtf8(hostile);
            SCOPED_TRACE(hostile);
            for (const QString& tag : { QString(), QStringLiteral("a<b") })
            {
                SearchCriteriaButton chip(tag, text);
                auto* label = chip.findChild<QLabel*>();
                ASSERT_TRUE(label);
                const QString shown = tag.isEmpty() ? text : tag.toLower() + ": " + text;
                // Compares what the label displays, not its markup: a tag such as "a<b" must
                // appear literally instead of being taken as the start of an element.
                EXPECT_EQ(VqTest::LabelShows(*label).toStdString(), shown.toStdString());
                chip.SetFilterEnabled(false);
                EXPECT_EQ(VqTest::LabelShows(*label).toStdString(), shown.toStdString()) << "greyed";
                const QString tip = "Filter by " + tag.toLower() + " for \"" + text + "\"";
                // Qt decides by the content whether a tooltip is rich text. If it would be, the
                // displayed text is compared, otherwise the plain string.
                const QString shownTip = Qt::mightBeRichText(chip.toolTip()) ? VqTest::ShownText(chip.toolTip()) : chip.toolTip();
                // No-break spaces look like ordinary ones to the reader, so they are treated as
                // equal here.
                EXPECT_EQ(QString(shownTip).replace(QChar::Nbsp, QLatin1Char(' ')).toStdString(), tip.toStdString());
            }
        }
    }

    TEST_F(SearchCriteriaButtonTest, TheCloseButtonAsksForRemovalWithoutToggling)
    {
        SearchCriteriaButton chip("type", "mesh");
        chip.show();
        QSignalSpy close(&chip, &SearchCriteriaButton::CloseRequested);
        QTest::mouseClick(chip.findChild<QPushButton*>("closeButton"), Qt::LeftButton);
        ASSERT_EQ(close.count(), 1);
        // The signal carries the chip itself, which tells a receiver holding several chips which
        // one to remove.
        EXPECT_EQ(close.at(0).at(0).value<SearchCriteriaButton*>(), &chip);
        EXPECT_TRUE(chip.IsFilterEnabled());
    }
} // namespace
