/*
 * Tests the search filter widget by typing, clicking and answering its dialogs as a person would.
 * A typed line becomes a chip, and a change to the chips or the operator sends one signal with the
 * enabled criteria, newest first, and the operator. Tests record those signals and compare them
 * with the chips and buttons. Warnings, file dialogs and menus block the call that opens them, so
 * the answer has to be set up before the action. The later tests load damaged, oversized or deeply
 * nested filter files and interrupt saves, and check that the previous state is kept.
 */
#include <VqToolsFramework/UI/SearchWidget/SearchCriteriaButton.h>
#include <VqToolsFramework/UI/SearchWidget/SearchCriteriaWidget.h>

#include <Editor/AnswerModal.h>
#include <Editor/EditorTestHost.h>
#include <Editor/ShowWidget.h>
#include <Editor/WaitForEvents.h>
#include <Settings/SettingsTempFolder.h>
#include <Tests/Support/BoundedFileSize.h>

#include <VqFramework/IO/LocalFileIO.h>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <sys/stat.h>

namespace
{
    using VqToolsFramework::FilterOperatorType;
    using VqToolsFramework::SearchCriteriaButton;
    using VqToolsFramework::SearchCriteriaWidget;

    // One signal as it was received. Copies are kept, so later changes in the widget do not alter
    // what was recorded.
    struct Emission
    {
        QStringList m_criteria;
        FilterOperatorType m_operator;
    };

    // Appends each later signal of the widget to the list. The list is captured by reference, so
    // it must still exist whenever the widget emits.
    void Record(SearchCriteriaWidget& widget, std::vector<Emission>& emissions)
    {
        QObject::connect(&widget, &SearchCriteriaWidget::SearchCriteriaChanged,
            [&emissions](QStringList& criteria, FilterOperatorType filterOperator) { emissions.push_back({ criteria, filterOperator }); });
    }

    //! Picks the file in a file dialog and presses its Open or Save button.
    void ChooseFile(QFileDialog* dialog, const std::string& path)
    {
        dialog->selectFile(QString::fromStdString(path));
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        ASSERT_NE(buttons, nullptr);
        for (QAbstractButton* button : buttons->buttons())
        {
            // The button is found by its role instead of its caption, so the same code presses
            // Open in a load dialog and Save in a save dialog.
            if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole)
            {
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
        }
        ADD_FAILURE() << "the dialog has no accept button";
    }

    class SearchCriteriaWidgetTest : public VqTest::EditorTest
    {
    protected:
        void SetUp() override
        {
            // The user folder is redirected into the temporary folder, so a directory that a save
            // creates there stays within the test.
            m_fileIO.SetAlias("@user@", m_temp.Path("user").c_str());
            VQ::IO::FileIOBase::SetInstance(&m_fileIO);
            Record(m_widget, m_emissions);
            m_widget.resize(400, 80);
            // Focus and visibility are part of what the tests check, and both need the widget
            // shown in an active window.
            ASSERT_TRUE(VqTest::ShowActive(m_widget));
        }
        // The global instance points at a member of this fixture, so it is reset before that
        // member is destroyed.
        void TearDown() override { VQ::IO::FileIOBase::SetInstance(nullptr); }

        QLineEdit* Text() { return m_widget.findChild<QLineEdit*>("filterText"); }
        QPushButton* Button(const char* name) { return m_widget.findChild<QPushButton*>(name); }
        QComboBox* Operator() { return m_widget.findChild<QComboBox*>("operatorComboBox"); }

        //! Types the line and waits for its chip to appear: a chip joins the shown widget hidden and appears once its
        //! layout has run, and until then it is drawn and clicked only by a test, never by a person.
        void Type(const QString& line)
        {
            // The click gives the line edit the focus, the keys fill it and Return turns the line
            // into a chip. If the line is refused, the warning box opens and is answered inside
            // that last key press.
            QTest::mouseClick(Text(), Qt::LeftButton);
            QTest::keyClicks(Text(), line);
            QTest::keyClick(Text(), Qt::Key_Return);
            const auto allShown = [this]
            {
                const std::vector<SearchCriteriaButton*> chips = Chips();
                return std::all_of(chips.begin(), chips.end(), [](const SearchCriteriaButton* chip) { return chip->isVisible(); });
            };
            EXPECT_TRUE(VqTest::WaitForEvents(allShown)) << "a chip never appeared after typing " << line.left(40).toStdString();
        }

        //! The chips newest first, as the widget visits them.
        std::vector<SearchCriteriaButton*> Chips() const
        {
            std::vector<SearchCriteriaButton*> chips;
            m_widget.ForEachCriteria([&chips](SearchCriteriaButton* chip) { chips.push_back(chip); });
            return chips;
        }

        QStringList Criteria() const
        {
            QStringList criteria;
            for (SearchCriteriaButton* chip : Chips())
            {
                criteria.append(chip->Criteria());
            }
            return criteria;
        }

        // Reads in binary, so the comparison covers the exact bytes of the file, line ends
        // included. A file that cannot be opened gives an empty string.
        std::string Read(const std::string& path) const
        {
            std::ifstream file(path, std::ios::binary);
            std::stringstream text;
            text << file.rdbuf();
            return text.str();
        }

        //! Answers the next warning box with OK, keeping its title and text.
        void ExpectWarning(QString& shown)
        {
            // Call this before the step that raises the warning, because that step does not return
            // until the box is closed. The string must live until then. It ends up as title, colon
            // and text, and stays empty if no box appears.
            VqTest::AnswerNextModal(
                [&shown](QWidget* modal)
                {
                    auto* box = qobject_cast<QMessageBox*>(modal);
                    ASSERT_NE(box, nullptr);
                    shown = box->windowTitle() + ": " + box->text();
                    QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
                });
        }

        void LoadThroughTheDialog(const std::string& path)
        {
            VqTest::AnswerNextModal(
                [path](QWidget* modal)
                {
                    auto* dialog = qobject_cast<QFileDialog*>(modal);
                    ASSERT_NE(dialog, nullptr);
                    EXPECT_EQ(dialog->windowTitle(), "Load Filter");
                    ChooseFile(dialog, path);
                });
            QTest::mouseClick(Button("loadButton"), Qt::LeftButton);
        }

        // Declared first and so destroyed last: the folder outlasts the file access and the widget
        // that use it.
        VqTest::SettingsTempFolder m_temp;
        VQ::IO::LocalFileIO m_fileIO;
        SearchCriteriaWidget m_widget;
        std::vector<Emission> m_emissions;
    };

    //! Pixels close to the orange that a chip's tag is drawn in while it is enabled.
    int OrangePixels(QWidget* widget)
    {
        const QImage image = widget->grab().toImage();
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
        {
            for (int x = 0; x < image.width(); ++x)
            {
                const QColor colour = image.pixelColor(x, y);
                // The orange #D9822E is red 217, green 130, blue 46 and falls inside these limits;
                // the grey #666666, 102 in each channel, fails on red. The limits are loose
                // because the edges of drawn letters blend with the background. The comparison
                // adds 1 or 0.
                count += colour.red() > 160 && colour.green() > 90 && colour.green() < 150 && colour.blue() < 90;
            }
        }
        return count;
    }

    TEST_F(SearchCriteriaWidgetTest, TypedLinesBecomeCriteriaWithTheDefaultAndCompletedTags)
    {
        struct Case
        {
            const char* m_typed;
            QStringList m_acceptedTags;
            const char* m_defaultTag;
            const char* m_criterion; //!< null: nothing is added
            const char* m_textLeft;
        };
        // With accepted tags, "ty" is completed to "type", and a bare "x" without a default tag
        // takes the first accepted one. With no accepted tags, a tag is taken as typed and
        // lower-cased. "name:" has no text to search for, so nothing is added and the line stays
        // for the user to complete.
        const Case cases[] = {
            { "Name : Door", {}, "", "name: Door", "" },
            { "a:b:c", {}, "", "a: b:c", "" },
            { "door", {}, "name", "name: door", "" },
            { "door", {}, "", "door", "" },
            { "ty: x", { "name", "type" }, "name", "type: x", "" },
            { "x", { "name", "type" }, "", "name: x", "" },
            { "name:", {}, "", nullptr, "name:" },
        };
        for (const Case& c : cases)
        {
            // Each case gets its own widget, so tags, default and chips of one case do not affect
            // the next.
            SearchCriteriaWidget widget;
            std::vector<QStringList> emitted;
            QObject::connect(&widget, &SearchCriteriaWidget::SearchCriteriaChanged,
                [&emitted](QStringList& criteria, FilterOperatorType) { emitted.push_back(criteria); });
            QStringList tags = c.m_acceptedTags;
            widget.SetAcceptedTags(tags, c.m_defaultTag);
            widget.show();
            auto* text = widget.findChild<QLineEdit*>("filterText");
            QTest::keyClicks(text, c.m_typed);
            QTest::keyClick(text, Qt::Key_Return);
            EXPECT_EQ(text->text(), c.m_textLeft) << c.m_typed;
            // A refused line must leave no trace: no chip and no signal.
            if (c.m_criterion == nullptr)
            {
                EXPECT_FALSE(widget.HasCriteria()) << c.m_typed;
                EXPECT_TRUE(emitted.empty()) << c.m_typed;
                continue;
            }
            // Checked with an assertion that ends the test, because the next line reads the first
            // element.
            ASSERT_EQ(emitted.size(), 1u) << c.m_typed;
            EXPECT_EQ(emitted[0], QStringList{ c.m_criterion }) << c.m_typed;
            EXPECT_TRUE(widget.findChild<QPushButton*>("clearButton")->isVisible());
            EXPECT_TRUE(widget.findChild<QPushButton*>("saveButton")->isEnabled());
        }
    }

    TEST_F(SearchCriteriaWidgetTest, AChipShowsTheTypedTagLowerCasedInOrange)
    {
        Type("Name : Door");
        ASSERT_EQ(Chips().size(), 1u);
        EXPECT_EQ(Chips()[0]->LabelText(), "<font color=#D9822E>name:</font> Door");
        // Checks the painted result, not just the markup above. The threshold is low because the
        // number of pixels depends on how the font is drawn.
        EXPECT_GT(OrangePixels(Chips()[0]), 5);
    }

    TEST_F(SearchCriteriaWidgetTest, AnUnacceptedTagIsRefusedWithTheListOfTagsAndTheDefaultMarked)
    {
        struct Case
        {
            const char* m_defaultTag;
            const char* m_message;
        };
        const Case cases[] = {
            { "name", "Invalid Search Filter Type: This search field accepts the following search tags:\nname (default)\ntype" },
            { "type", "Invalid Search Filter Type: This search field accepts the following search tags:\nname\ntype (default)" },
        };
        // Both cases use the fixture's widget. This works because a refused line adds no chip and
        // sends no signal, so the second case starts as clean as the first.
        for (const Case& c : cases)
        {
            QStringList tags{ "name", "type" };
            m_widget.SetAcceptedTags(tags, c.m_defaultTag);
            QString shown;
            ExpectWarning(shown);
            Type("Ty: x"); // the prefix match is case-sensitive
            EXPECT_EQ(shown, c.m_message);
            // A line with an unaccepted tag is cleared after the warning, unlike a tag without
            // text, which stays in the box.
            EXPECT_EQ(Text()->text(), "");
            // The offscreen platform does not hand activation back after a box or menu closes.
            QApplication::setActiveWindow(&m_widget);
            EXPECT_TRUE(m_widget.filterTextHasFocus());
            EXPECT_FALSE(m_widget.HasCriteria());
            EXPECT_TRUE(m_emissions.empty());
        }
    }

    TEST_F(SearchCriteriaWidgetTest, ClickingChipsAndTheMasterToggleSwitchesCriteria)
    {
        Type("a");
        Type("b");
        ASSERT_EQ(m_emissions.back().m_criteria, (QStringList{ "b", "a" }));
        QPushButton* master = Button("filterToggleButton");
        std::vector<SearchCriteriaButton*> chips = Chips();

        // Emptied so that the counts below number the clicks. Each click must send exactly one
        // signal, including a click on the master toggle that switches two chips at once.
        m_emissions.clear();
        // The first chip is the newest, "b", so switching it off leaves "a". One chip is still
        // enabled, and the master toggle stays checked.
        QTest::mouseClick(chips[0], Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        ASSERT_EQ(m_emissions.size(), 1u);
        EXPECT_EQ(m_emissions[0].m_criteria, QStringList{ "a" });
        EXPECT_TRUE(master->isChecked());

        // The last enabled chip switched off unchecks the master toggle and switches off nothing else.
        QTest::mouseClick(chips[1], Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        ASSERT_EQ(m_emissions.size(), 2u);
        EXPECT_TRUE(m_emissions[1].m_criteria.isEmpty());
        EXPECT_FALSE(master->isChecked());

        // No chip is enabled at this point, so the master toggle switches both on; the next click
        // on it switches both off again.
        QTest::mouseClick(master, Qt::LeftButton);
        ASSERT_EQ(m_emissions.size(), 3u);
        EXPECT_EQ(m_emissions[2].m_criteria, (QStringList{ "b", "a" }));

        QTest::mouseClick(master, Qt::LeftButton);
        ASSERT_EQ(m_emissions.size(), 4u);
        EXPECT_TRUE(m_emissions[3].m_criteria.isEmpty());
        EXPECT_FALSE(chips[0]->IsFilterEnabled());
        EXPECT_FALSE(chips[1]->IsFilterEnabled());

        // With everything off, enabling "a" by itself checks the master toggle again, but this
        // must not bring "b" back with it.
        QTest::mouseClick(chips[1], Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        ASSERT_EQ(m_emissions.size(), 5u);
        EXPECT_EQ(m_emissions[4].m_criteria, QStringList{ "a" });
        EXPECT_TRUE(master->isChecked());
        EXPECT_FALSE(chips[0]->IsFilterEnabled());
    }

    TEST_F(SearchCriteriaWidgetTest, ADisabledTaggedChipLosesItsOrange)
    {
        Type("name: door");
        SearchCriteriaButton* chip = Chips()[0];
        ASSERT_GT(OrangePixels(chip), 5);
        QTest::mouseClick(chip, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        // Zero, not merely fewer: the grey that replaces the orange lies outside the limits
        // counted.
        EXPECT_EQ(OrangePixels(chip), 0);
    }

    TEST_F(SearchCriteriaWidgetTest, CloseAndClearRemoveChipsAndHideTheControls)
    {
        Type("a");
        Type("b");
        Type("c");
        m_emissions.clear();
        // The chips are c, b, a from newest to oldest, so index 1 closes "b" and leaves "c" and
        // "a".
        QTest::mouseClick(Chips()[1]->findChild<QPushButton*>("closeButton"), Qt::LeftButton);
        ASSERT_EQ(m_emissions.size(), 1u);
        EXPECT_EQ(m_emissions[0].m_criteria, (QStringList{ "c", "a" }));

        // Left without Return on purpose. Leaving the entry box normally finishes a line, but a
        // click on the clear button must drop it: one signal with no criteria follows, not an
        // extra one for "half typed".
        QTest::keyClicks(Text(), "half typed");
        QTest::mouseClick(Button("clearButton"), Qt::LeftButton);
        ASSERT_EQ(m_emissions.size(), 2u);
        EXPECT_TRUE(m_emissions[1].m_criteria.isEmpty());
        EXPECT_FALSE(m_widget.HasCriteria());
        EXPECT_EQ(Text()->text(), "");
        EXPECT_FALSE(Button("clearButton")->isVisible());
        EXPECT_FALSE(Button("filterToggleButton")->isVisible());
        EXPECT_FALSE(Operator()->isVisible());
        EXPECT_FALSE(Button("saveButton")->isEnabled());
        // A removed chip may still be waiting for its deferred deletion, which no event loop has
        // delivered here. Sending those events by hand lets the next line check that no chip
        // object remains.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(m_widget.findChildren<SearchCriteriaButton*>().isEmpty());
    }

    TEST_F(SearchCriteriaWidgetTest, TheTagMenuDropsUnderTheTextRowAndSetsTheDefaultTag)
    {
        QStringList tags{ "name", "type" };
        // The default tag is empty, so the first accepted tag, "name", takes its place, as the
        // placeholder text below shows.
        m_widget.SetAcceptedTags(tags, "");
        // Moves the focus away first. Otherwise the check at the end could not show that choosing
        // from the menu brings it back to the text box.
        Button("loadButton")->setFocus();
        ASSERT_FALSE(m_widget.filterTextHasFocus());
        EXPECT_EQ(Text()->placeholderText(), "Add a search filter (default search is 'name')...");
        QPoint shownAt;
        int shownWidth = 0;
        QStringList entries;
        // The popup handler copies position, width and entries into locals, so the comparisons can
        // run after the menu has closed.
        VqTest::AnswerNextPopup(
            [&](QWidget* popup)
            {
                auto* menu = qobject_cast<QMenu*>(popup);
                ASSERT_NE(menu, nullptr);
                shownAt = menu->pos();
                shownWidth = menu->width();
                for (QAction* action : menu->actions())
                {
                    entries.append(action->text() + (action->isChecked() ? " [x]" : ""));
                }
                // No entry is highlighted at first: the first Down reaches "name", the second
                // "type", and Return chooses it.
                QTest::keyClick(menu, Qt::Key_Down);
                QTest::keyClick(menu, Qt::Key_Down);
                QTest::keyClick(menu, Qt::Key_Return);
            });
        QTest::mouseClick(Button("tagMenuButton"), Qt::LeftButton);
        // The mark " [x]" would be added for a checked action, so these texts also say that
        // neither entry is shown as checked.
        EXPECT_EQ(entries, (QStringList{ "Create filters by \"name\"", "Create filters by \"type\"" }));
        // The menu's top left corner sits at the bottom left corner of the text box, and its width
        // covers the box together with the menu button.
        EXPECT_EQ(shownAt, Text()->mapToGlobal(QPoint(0, Text()->height())));
        EXPECT_EQ(shownWidth, Text()->width() + Button("tagMenuButton")->width());
        EXPECT_EQ(Text()->placeholderText(), "Add a search filter (default search is 'type')...");
        // The offscreen platform does not hand activation back after a box or menu closes.
        QApplication::setActiveWindow(&m_widget);
        EXPECT_TRUE(m_widget.filterTextHasFocus());

        QTest::keyClicks(Text(), "door");
        QTest::keyClick(Text(), Qt::Key_Return);
        ASSERT_FALSE(m_emissions.empty());
        // The menu choice changes more than the placeholder: a line typed without a tag now gets
        // "type".
        EXPECT_EQ(m_emissions.back().m_criteria, QStringList{ "type: door" });
    }

    TEST_F(SearchCriteriaWidgetTest, TheWidgetMayCloseWhileItsSaveOrLoadDialogIsOpen)
    {
        // The panel holding the filter closes while the user is in the file dialog (the host closes it);
        // a file then chosen is neither written nor read.
        const std::string path = m_temp.Path("gone.sff");
        for (const char* button : { "saveButton", "loadButton" })
        {
            SCOPED_TRACE(button);
            // Created on the heap, because the dialog handler deletes it in mid-call. The QPointer
            // turns null at that moment.
            QPointer<SearchCriteriaWidget> widget = new SearchCriteriaWidget;
            widget->show();
            // Adds a criterion first, since the save button is enabled only when there is
            // something to save.
            QTest::keyClicks(widget->findChild<QLineEdit*>("filterText"), "A");
            QTest::keyClick(widget->findChild<QLineEdit*>("filterText"), Qt::Key_Return);
            bool opened = false;
            VqTest::AnswerNextModal(
                [&](QWidget* modal)
                {
                    opened = true;
                    // A dialog that belongs to the widget is deleted along with it. The QPointer
                    // shows whether it is still there to be answered.
                    QPointer<QFileDialog> dialog = qobject_cast<QFileDialog*>(modal);
                    // Runs while the button's click is still waiting for the dialog, so the code
                    // after the dialog resumes with its widget gone.
                    delete widget.data();
                    if (dialog)
                    {
                        ChooseFile(dialog, path);
                    }
                });
            QTest::mouseClick(widget->findChild<QPushButton*>(button), Qt::LeftButton);
            // Without this check the test could pass although no dialog was ever opened.
            EXPECT_TRUE(opened);
            EXPECT_TRUE(widget.isNull());
            EXPECT_FALSE(std::filesystem::exists(path));
        }
    }

    TEST_F(SearchCriteriaWidgetTest, TheWidgetMayCloseWhileAWarningIsOpen)
    {
        // Each warning waits in a box of its own under the widget; the host closing the widget meanwhile
        // takes the box along, and the call that showed it touches nothing of the widget afterwards.
        const std::string foreign = m_temp.Path("foreign.sff");
        // Well-formed XML with the wrong root element, which leads to the warning about an invalid
        // file.
        std::ofstream(foreign, std::ios::binary) << "<Filter><Criteria>x</Criteria></Filter>";
        const std::string unaccepted = m_temp.Path("unaccepted.sff");
        // The root is right, but "kind" is not among the tags accepted below, so this file leads
        // to the other loading warning.
        std::ofstream(unaccepted, std::ios::binary) << "<SearchFilter><Criteria>kind: a</Criteria></SearchFilter>";
        // Each case holds one way to make the widget warn. The function gets a live widget and
        // returns after that widget has been deleted.
        struct Case
        {
            const char* m_name;
            std::function<void(SearchCriteriaWidget&)> m_warn;
        };
        const Case cases[] = {
            { "an unaccepted typed tag", [](SearchCriteriaWidget& widget) {
                 QTest::keyClicks(widget.findChild<QLineEdit*>("filterText"), "kind: x");
                 QTest::keyClick(widget.findChild<QLineEdit*>("filterText"), Qt::Key_Return);
             } },
            { "a file that is no filter", [&foreign](SearchCriteriaWidget& widget) { widget.LoadFilter(foreign.c_str()); } },
            { "a filter with unaccepted tags", [&unaccepted](SearchCriteriaWidget& widget) { widget.LoadFilter(unaccepted.c_str()); } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            QPointer<SearchCriteriaWidget> widget = new SearchCriteriaWidget;
            QStringList tags{ "name", "type" };
            widget->SetAcceptedTags(tags, "name");
            widget->show();
            bool warned = false;
            VqTest::AnswerNextModal(
                [&](QWidget* modal)
                {
                    // Records that the modal was a message box before the widget, and the box with
                    // it, is deleted.
                    warned = qobject_cast<QMessageBox*>(modal) != nullptr;
                    delete widget.data();
                });
            c.m_warn(*widget);
            // Gives events that are still queued a chance to run, so late work aimed at the
            // deleted widget would show up within this case.
            QApplication::processEvents();
            EXPECT_TRUE(warned);
            EXPECT_TRUE(widget.isNull());
            EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        }
    }

    TEST_F(SearchCriteriaWidgetTest, SavingAndLoadingThroughTheDialogsKeepsOperatorAndCriteria)
    {
        Type("A");
        Type("B");
        Type("name: C & <D>");
        EXPECT_EQ(m_emissions.back().m_criteria, (QStringList{ "name: C & <D>", "B", "A" }));
        // Up moves the operator box to its first entry, which is And. The change sends a signal of
        // its own, carrying the same chips.
        QTest::keyClick(Operator(), Qt::Key_Up);
        ASSERT_EQ(m_emissions.back().m_operator, FilterOperatorType::And);

        const std::string path = m_temp.Path("saved.sff");
        VqTest::AnswerNextModal(
            [&path](QWidget* modal)
            {
                auto* dialog = qobject_cast<QFileDialog*>(modal);
                ASSERT_NE(dialog, nullptr);
                EXPECT_EQ(dialog->windowTitle(), "Save Filter");
                EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
                ChooseFile(dialog, path);
            });
        QTest::mouseClick(Button("saveButton"), Qt::LeftButton);
        // The filter is saved elsewhere, yet the save also creates a "filters" folder in the user
        // folder.
        EXPECT_TRUE(std::filesystem::is_directory(m_temp.Path("user/filters")));
        // Compared byte for byte: one tab of indentation, the operator in lower case, the newest
        // criterion first, and the characters &, < and > written as entities.
        EXPECT_EQ(Read(path),
            "<SearchFilter>\n\t<Operator>and</Operator>\n\t<Criteria>name: C &amp; &lt;D&gt;</Criteria>\n"
            "\t<Criteria>B</Criteria>\n\t<Criteria>A</Criteria>\n</SearchFilter>\n");

        // A second, untouched widget, so the operator and criteria it reports can come only from
        // the file.
        SearchCriteriaWidget loaded;
        std::vector<Emission> emissions;
        Record(loaded, emissions);
        loaded.show();
        VqTest::AnswerNextModal(
            [&path](QWidget* modal)
            {
                auto* dialog = qobject_cast<QFileDialog*>(modal);
                ASSERT_NE(dialog, nullptr);
                ChooseFile(dialog, path);
            });
        QTest::mouseClick(loaded.findChild<QPushButton*>("loadButton"), Qt::LeftButton);
        // Loading three chips and an operator is announced once, not once per chip.
        ASSERT_EQ(emissions.size(), 1u);
        // The file lists the last chip first; loading puts the chips back in the order they were saved from.
        EXPECT_EQ(emissions[0].m_criteria, (QStringList{ "name: C & <D>", "B", "A" }));
        EXPECT_EQ(emissions[0].m_operator, FilterOperatorType::And);
        EXPECT_EQ(loaded.findChild<QComboBox*>("operatorComboBox")->currentIndex(), 0);
        EXPECT_TRUE(loaded.findChild<QPushButton*>("clearButton")->isVisible());
    }

    TEST_F(SearchCriteriaWidgetTest, LoadingAFileReplacesTheCriteriaOrWarns)
    {
        struct Case
        {
            const char* m_name;
            const char* m_text; //!< null: no file at all
            QStringList m_acceptedTags;
            int m_emissions;
            QStringList m_criteria; //!< the chips afterwards, newest first, which is the order of the file
            FilterOperatorType m_operator;
            const char* m_warning;
        };
        // What a widget shows when a file is refused: the chip it had before the load.
        const QStringList before{ "old" };
        // Element names match in any case, and a root that merely begins with the expected name is
        // accepted. An unknown or absent operator becomes Or. A filter without criteria counts as
        // valid and empties the widget. With accepted tags set, "Name: b" is dropped because tags
        // are compared with case, and "c" because it has no tag. Malformed, empty and missing
        // files change nothing and raise no warning.
        const Case cases[] = {
            { "upper-case operator", "<SearchFilter><Operator>AND</Operator><Criteria>x</Criteria></SearchFilter>", {}, 1, { "x" },
              FilterOperatorType::And, "" },
            { "unknown operator", "<searchfilter><OPERATOR>xor</OPERATOR><criteria>x</criteria></searchfilter>", {}, 1, { "x" },
              FilterOperatorType::Or, "" },
            { "longer root name", "<searchfilterX><Operator>and</Operator></searchfilterX>", {}, 1, {}, FilterOperatorType::And, "" },
            { "operator only", "<SearchFilter><Operator>and</Operator></SearchFilter>", {}, 1, {}, FilterOperatorType::And, "" },
            { "foreign root", "<Filter><Criteria>x</Criteria></Filter>", {}, 0, before, FilterOperatorType::Or,
              "Invalid Search Filter File: The filter you have tried to load is invalid.\nIt does not start with a <SearchFilter> tag." },
            { "unaccepted tags", "<SearchFilter><Criteria>name: a</Criteria><Criteria>Name: b</Criteria><Criteria>c</Criteria><Criteria>type: d</Criteria></SearchFilter>",
              { "name", "type" }, 1, { "name: a", "type: d" }, FilterOperatorType::Or,
              "Incompatible Search Criteria: The filter you have loaded contains tags\nthat are not supported by this window.\nThey have been ignored." },
            { "malformed", "<SearchFilter><Criteria>x</SearchFilter>", {}, 0, before, FilterOperatorType::Or, "" },
            { "empty", "", {}, 0, before, FilterOperatorType::Or, "" },
            { "missing", nullptr, {}, 0, before, FilterOperatorType::Or, "" },
        };
        for (const Case& c : cases)
        {
            SearchCriteriaWidget widget;
            QStringList tags = c.m_acceptedTags;
            widget.SetAcceptedTags(tags, "");
            // Gives each load something to replace, so a refused file can be told from one that
            // loads as empty.
            widget.AddSearchCriteria("old", "");
            // Recording starts after the old chip is added, so its own signal is not counted.
            std::vector<Emission> emissions;
            Record(widget, emissions);
            const std::string path = m_temp.Path(std::string(c.m_name) + ".sff");
            // A null text means that the file is never created, which is different from the empty
            // file of the case above it.
            if (c.m_text != nullptr)
            {
                std::ofstream(path, std::ios::binary) << c.m_text;
            }
            QString shown;
            // An answer is prepared only where a box is expected, so that it is not left waiting
            // for a modal that never opens.
            if (*c.m_warning != '\0')
            {
                ExpectWarning(shown);
            }
            widget.LoadFilter(path.c_str());
            EXPECT_EQ(shown, c.m_warning) << c.m_name;
            ASSERT_EQ(static_cast<int>(emissions.size()), c.m_emissions) << c.m_name;
            QStringList chips;
            widget.ForEachCriteria([&chips](SearchCriteriaButton* chip) { chips.append(chip->Criteria()); });
            EXPECT_EQ(chips, c.m_criteria) << c.m_name;
            // Guards the reads of the first signal, as refused files send none. The save button
            // follows the chips: after a filter without criteria it is disabled.
            if (c.m_emissions == 1)
            {
                EXPECT_EQ(emissions[0].m_criteria, c.m_criteria) << c.m_name;
                EXPECT_EQ(emissions[0].m_operator, c.m_operator) << c.m_name;
                EXPECT_EQ(widget.findChild<QPushButton*>("saveButton")->isEnabled(), !c.m_criteria.isEmpty()) << c.m_name;
            }
        }
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
    TEST_F(SearchCriteriaWidgetTest, AFilterPathThatIsNoSmallRegularFileChangesNothing)
    {
        // Each entry creates something at the path that must not simply be opened and read. A
        // folder has no text, and opening a pipe for reading can block for as long as nobody
        // writes to it.
        const std::pair<const char*, std::function<void(const std::string&)>> cases[] = {
            { "folder", [](const std::string& path) { std::filesystem::create_directory(path); } },
            { "fifo", [](const std::string& path) { ASSERT_EQ(0, ::mkfifo(path.c_str(), 0600)); } },
            // Sparse: no disk is spent, but a buffer of the file's length cannot be had.
            { "huge", [](const std::string& path) {
                 std::ofstream(path, std::ios::binary) << "<SearchFilter><Criteria>x</Criteria></SearchFilter>";
                 // Extends the file to 2 to the power of 42 bytes, 4 TiB. It starts with a
                 // well-formed filter, so a reader that looked just at the beginning would accept
                 // it.
                 std::filesystem::resize_file(path, std::uintmax_t(1) << 42);
             } },
        };
        for (const auto& [name, make] : cases)
        {
            SearchCriteriaWidget widget;
            widget.AddSearchCriteria("old", "");
            std::vector<Emission> emissions;
            Record(widget, emissions);
            const std::string path = m_temp.Path(std::string(name) + ".sff");
            make(path);
            widget.LoadFilter(path.c_str());
            // No signal and an unchanged chip together show that the load was dropped as a whole,
            // and the check after the loop shows that no box was left open.
            EXPECT_TRUE(emissions.empty()) << name;
            QStringList chips;
            widget.ForEachCriteria([&chips](SearchCriteriaButton* chip) { chips.append(chip->Criteria()); });
            EXPECT_EQ(chips, QStringList{ "old" }) << name;
        }
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }

    TEST_F(SearchCriteriaWidgetTest, AFilterNestedTooDeepIsUnreadableWhateverHidesItsClosingTags)
    {
        // Text the parser passes over (a processing instruction, character data, a declaration) may hold what
        // looks like closing tags; it closes no element, so the nesting below it still counts.
        const char* const fillers[] = { "<?x </a>?>", "<![CDATA[</a>]]>", "<!DOCTYPE x [<!ENTITY y \"</a>\">]>" };
        for (const char* filler : fillers)
        {
            std::string text = "<SearchFilter><Operator>and</Operator>";
            // Opens half a million elements and closes none of them. Counting "<a>" and "</a>" in
            // the raw text gives plus one and minus one per level, so such a count would stay near
            // zero while the real depth grows to 500000, enough to exhaust the stack of a parser
            // that recurses per level.
            for (int depth = 0; depth < 500000; ++depth)
            {
                text += "<a>";
                text += filler;
            }
            text += "</SearchFilter>";
            const std::string path = m_temp.Path("deep.sff");
            // The three rounds share one file name, so the previous text is cut off before the new
            // one is written.
            std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
            SearchCriteriaWidget widget;
            widget.AddSearchCriteria("old", "");
            std::vector<Emission> emissions;
            Record(widget, emissions);
            widget.LoadFilter(path.c_str());
            EXPECT_TRUE(emissions.empty()) << filler;
            QStringList chips;
            widget.ForEachCriteria([&chips](SearchCriteriaButton* chip) { chips.append(chip->Criteria()); });
            EXPECT_EQ(chips, QStringList{ "old" }) << filler;
        }
    }

    TEST_F(SearchCriteriaWidgetTest, AnUnwritablePathWritesNothingAndKeepsTheCriteria)
    {
        Type("a");
        // Neither parent folder exists, and saving is not expected to create them.
        const std::string path = m_temp.Path("missing/folder/x.sff");
        m_widget.SaveFilter(path.c_str());
        EXPECT_FALSE(std::filesystem::exists(path));
        EXPECT_EQ(Criteria(), QStringList{ "a" });
    }

    // A save over a filter the user kept, refused part-way (a full disk, a size limit), keeps that filter whole.
    TEST_F(SearchCriteriaWidgetTest, ASaveCutShortKeepsTheFilterSavedBefore)
    {
        const std::string path = m_temp.Path("kept/x.sff");
        std::filesystem::create_directories(m_temp.Path("kept"));
        const std::string saved = "Filter text that the user kept before";
        std::ofstream(path, std::ios::binary) << saved;
        // A long criterion, so that there is plenty to write when the size bound cuts the save
        // short.
        Type(QString(300, QLatin1Char('a')));
        const std::optional<bool> ran = VqTest::RunWithFileSizeBound(4,
            [&]
            {
                m_widget.SaveFilter(path.c_str());
                return true;
            });
        // Any other result means that the save did not run to its end under the bound, and the
        // checks below would then prove nothing.
        ASSERT_EQ(ran, std::optional<bool>(true));
        std::ifstream onDisk(path, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(onDisk), {}), saved);
        // Counts the entries of the folder. A temporary file left over from the broken save would
        // make it 2.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_temp.Path("kept")), std::filesystem::directory_iterator()), 1)
            << "nothing is left beside the filter";
    }

    TEST_F(SearchCriteriaWidgetTest, LeavingTheEntryBoxFinishesTheCriterionAndSelectingItSelectsItsText)
    {
        QTest::mouseClick(Text(), Qt::LeftButton);
        QTest::keyClicks(Text(), "half");
        // Moving the focus to another control ends the line just as Return does, so "half" becomes
        // a criterion.
        Button("loadButton")->setFocus();
        EXPECT_EQ(Criteria(), QStringList{ "half" });
        ASSERT_FALSE(m_widget.filterTextHasFocus());
        // Set from code while the focus is elsewhere, so both the focus and the selection checked
        // below must come from SelectTextEntryBox.
        Text()->setText("more");
        m_widget.SelectTextEntryBox();
        EXPECT_TRUE(m_widget.filterTextHasFocus());
        EXPECT_EQ(Text()->selectedText(), "more");
    }
    TEST_F(SearchCriteriaWidgetTest, DestroyingTheWidgetWithAnUnfinishedLineAddsAndEmitsNothing)
    {
        // Lives outside the inner block, so the counter is still there when the widget's
        // destructor runs and could emit.
        int emitted = 0;
        {
            SearchCriteriaWidget widget;
            QObject::connect(&widget, &SearchCriteriaWidget::SearchCriteriaChanged, [&emitted](QStringList&, FilterOperatorType) { ++emitted; });
            ASSERT_TRUE(VqTest::ShowActive(widget));
            // The entry box needs the focus here. A focused box loses it on destruction, and
            // losing the focus is what normally finishes a line; that must not happen while the
            // widget is being torn down.
            widget.SelectTextEntryBox();
            QTest::keyClicks(widget.findChild<QLineEdit*>("filterText"), "unfinished");
        }
        EXPECT_EQ(emitted, 0);
    }
} // namespace
