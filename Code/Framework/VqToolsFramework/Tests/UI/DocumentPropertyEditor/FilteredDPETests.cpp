#include "DPETestFixture.h"

#include <VqQtComponents/Components/Widgets/ElidingLabel.h>

#include <VqToolsFramework/UI/DocumentPropertyEditor/DPERowWidget.h>
#include <VqToolsFramework/UI/DocumentPropertyEditor/FilteredDPE.h>
#include <VqToolsFramework/UI/DocumentPropertyEditor/ValueStringFilter.h>

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <string>
#include <vector>

namespace
{
    using namespace VqTest::DpeView;
    using VQ::DocumentPropertyEditor::ValueStringFilter;
    using VqToolsFramework::DPERowWidget;

    using ValueStringFilterTest = DpeViewTest;

    //! The labels of the rows the filter shows, in order (the first label of each top-level row).
    std::vector<std::string> ShownRows(const ValueStringFilter& filter)
    {
        std::vector<std::string> names;
        const Value contents = filter.GetContents();
        for (const Value& row : contents.GetArray())
        {
            const auto text = row.ArrayAt(0)[VQ::Name("Value")].GetString();
            names.emplace_back(text.data(), text.size());
        }
        return names;
    }

    struct Filtered
    {
        explicit Filtered(Value document)
            : m_source(std::make_shared<VQ::DocumentPropertyEditor::BasicAdapter>(std::move(document)))
            , m_filter(std::make_shared<ValueStringFilter>())
        {
            m_filter->SetSourceAdapter(m_source);
        }
        std::shared_ptr<VQ::DocumentPropertyEditor::BasicAdapter> m_source;
        std::shared_ptr<ValueStringFilter> m_filter;
    };

    TEST_F(ValueStringFilterTest, RowsMatchOnTheLowerCasedTextsOfTheirOwnValues)
    {
        Filtered filtered(Document({
            Row({ Label("Position"), Editor(Value(0.1)) }),
            Row({ Label("Mass"), Editor(Value(static_cast<VQ::s64>(-42))), Editor(Value(true)) }),
            Row({ Label("Pair"), Editor(Str("a")), Editor(Str("b")) }),
            Row({ Label("Outer"), Row({ Label("InnerOnly") }) }),
            Row({ Label("Tip"), Editor(Str("x"), { { "Description", Str("Hidden Hint") } }) }),
        }));
        struct Case
        {
            const char* filter;
            std::vector<std::string> shown;
        };
        const Case cases[] = {
            { "pos", { "Position" } },
            { "0.1", { "Position" } },
            { "0.100000", { "Position" } },
            { "-42 true", { "Mass" } },
            { "pair a b", { "Pair" } },
            { "ab", {} },
            { "hidden hint", { "Tip" } },
            { "INNERONLY", { "Outer" } }, // the nested row matches on its own and brings its row along
        };
        for (const Case& testCase : cases)
        {
            SCOPED_TRACE(testCase.filter);
            filtered.m_filter->SetFilterString(testCase.filter);
            EXPECT_EQ(ShownRows(*filtered.m_filter), testCase.shown);
        }

        filtered.m_filter->SetFilterString("outer");
        const Value outer = filtered.m_filter->GetContents().ArrayAt(0);
        EXPECT_EQ(outer.ArraySize(), 2u) << "an ancestor's match shows its descendants";

        filtered.m_filter->SetFilterString("");
        EXPECT_FALSE(filtered.m_filter->FilterIsActive());
        EXPECT_EQ(ShownRows(*filtered.m_filter).size(), 5u) << "cleared: every row again";
    }

    TEST_F(ValueStringFilterTest, DescriptionsCountOnlyWhileTheyAreIncluded)
    {
        Filtered filtered(Document({ Row({ Label("Tip"), Editor(Str("x"), { { "Description", Str("hint") } }) }) }));
        filtered.m_filter->SetIncludeDescriptions(false);
        filtered.m_filter->SetFilterString("hint");
        EXPECT_TRUE(ShownRows(*filtered.m_filter).empty());
    }

    TEST_F(ValueStringFilterTest, TheFilterChangeIsAnnouncedOnTheNextTurnAndOnlyForANewText)
    {
        Filtered filtered(Document({ Row({ Label("a") }) }));
        std::vector<std::string> announced;
        VQ::DocumentPropertyEditor::DocumentAdapter::FilterEvent::Handler listener(
            [&announced](const VQStd::string& text) { announced.emplace_back(text.data(), text.size()); });
        filtered.m_filter->ConnectFilterHandler(listener);

        filtered.m_filter->SetFilterString("abc");
        EXPECT_TRUE(announced.empty()) << "deferred";
        QApplication::processEvents();
        filtered.m_filter->SetFilterString("ABC");
        QApplication::processEvents();
        EXPECT_EQ(announced, std::vector<std::string>{ "abc" }) << "the same text after lower-casing changes nothing";

        filtered.m_filter->SetFilterString("gone");
        filtered.m_filter.reset();
        QApplication::processEvents();
        EXPECT_EQ(announced.size(), 1u) << "a filter destroyed before the turn announces nothing";
    }

    TEST_F(ValueStringFilterTest, TypingInTheSearchBoxNarrowsTheEditor)
    {
        auto* widget = new VqToolsFramework::FilteredDPE();
        QPointer<VqToolsFramework::FilteredDPE> alive = widget;
        EXPECT_EQ(widget->objectName(), QStringLiteral("FilteredDPE"));
        EXPECT_EQ(widget->GetSearchBox()->placeholderText(), QString::fromUtf8("搜索..."));
        widget->SetAdapter(std::make_shared<VQ::DocumentPropertyEditor::BasicAdapter>(
            Document({ Row({ Label("Position"), Editor(Str("here")) }), Row({ Label("Mass"), Editor(Str("heavy")) }) })));
        widget->show();

        auto visibleRows = [widget]()
        {
            QStringList names;
            QVBoxLayout* list = widget->GetDPE()->GetVerticalLayout();
            for (int index = 0; index < list->count(); ++index)
            {
                if (auto* row = qobject_cast<DPERowWidget*>(list->itemAt(index)->widget()))
                {
                    names.append(qobject_cast<VqQtComponents::ElidingLabel*>(row->GetDomOrderedChildren()[0])->text());
                }
            }
            return names;
        };
        EXPECT_EQ(visibleRows(), (QStringList{ "Position", "Mass" }));

        QTest::keyClicks(widget->GetSearchBox(), "HEAV");
        EXPECT_EQ(visibleRows(), (QStringList{ "Mass" }));
        widget->GetSearchBox()->clear();
        EXPECT_EQ(visibleRows(), (QStringList{ "Position", "Mass" }));

        widget->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(alive.isNull()) << "deleted when closed";
    }
} // namespace
