/*
 * Checks two filter widgets: a drop-down of check boxes, one per asset type group, and a strip
 * that names the filter in force. The selector tests share a fixture that registers type groups
 * and builds an entry tree with one product; they tick boxes and match that product against the
 * selector's filter. The strip tests need no tree: they give a string filter to a strip in a shown
 * window, change the filter and read the label and buttons. Changes reach listeners through the
 * filter's update signal, so there are also cases for setting a filter repeatedly and for a
 * listener that deletes the selector.
 */
#include "EntryTreeTestWorld.h"
#include "AssetBrowser/NamedAssetType.h"

#include <VqToolsFramework/AssetBrowser/Search/FilterByWidget.h>
#include <VqToolsFramework/AssetBrowser/Search/SearchAssetTypeSelectorWidget.h>
#include <VqToolsFramework/AssetBrowser/Search/SearchParametersWidget.h>

#include <Editor/EditorTestHost.h>
#include <Editor/HostileNames.h>

#include <VqQtComponents/Components/Widgets/ExtendedLabel.h>

#include <VqCore/Asset/AssetTypeInfoBus.h>

#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace
{
    using namespace VqToolsFramework::AssetBrowser;

    using GroupedType = VqTest::NamedAssetType;

    //! Clicks the box on its indicator, as a person ticks it.
    void Tick(QCheckBox* box)
    {
        // The point is in the box's own coordinates, so the box needs its final height first; the
        // callers pop up the menu before they tick.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    }

    // Keeps the order of the boxes, so comparing the result checks the sorting as well as the set
    // of groups.
    QStringList BoxTexts(const SearchAssetTypeSelectorWidget& selector)
    {
        QStringList texts;
        for (QCheckBox* box : selector.GetGroupBoxes())
        {
            texts.append(box->text());
        }
        return texts;
    }

    // Four groups are registered and one product of the Zebra type exists before a test body runs,
    // so a selector built there already finds them. Members are destroyed in reverse order, so the
    // entry tree goes before the groups and the id it was built from.
    class SearchStripTest : public VqTest::EditorTest
    {
    protected:
        SearchStripTest()
        {
            // Built from parent to child: file 10 lies in scan folder 1, the source is tied to
            // file 10, and the product hangs under the source's id. It is the only product, hence
            // child 0.
            m_world.ScanFolder(1, "/p/assets");
            m_world.File(10, 1, "a.png");
            m_world.Source(10, 1, m_guid);
            m_world.Product(m_guid, 1, "pc/a.png.img", m_zebra.m_type);
            m_product = SourceAssetBrowserEntry::GetSourceByUuid(m_guid)->GetChild(0);
        }
        const VQ::Uuid m_guid = VQ::Uuid::CreateRandom();
        GroupedType m_zebra{ "Zebra" };
        GroupedType m_other{ "Other" };
        GroupedType m_hidden{ "Hidden" };
        GroupedType m_anim{ "animation" };
        VqTest::EntryTreeWorld m_world;
        // Points into the entry tree and is not owned here.
        const AssetBrowserEntry* m_product = nullptr;
    };

    TEST_F(SearchStripTest, GroupsAreListedSortedWithOtherLastAndHiddenLeftOut)
    {
        SearchAssetTypeSelectorWidget selector;
        // The order ignores case: a plain character comparison would put "Zebra" before
        // "animation", as capitals sort before small letters.
        EXPECT_EQ(BoxTexts(selector), (QStringList{ "animation", "Zebra", "Other" }));
        EXPECT_EQ(selector.GetFilter()->GetTag(), "AssetTypes");
    }

    TEST_F(SearchStripTest, GroupsThatDifferOnlyInCaseShareOneBox)
    {
        // Each box already lists every type of its group whatever the case, so a second one would be a copy.
        GroupedType upper{ "ANIMATION" };
        // With the fixture's groups there are now three spellings of animation and two of other,
        // seven registered groups in all, which must come down to three boxes.
        GroupedType mixed{ "Animation" };
        GroupedType lowerOther{ "other" };
        SearchAssetTypeSelectorWidget selector;
        const QStringList texts = BoxTexts(selector);
        ASSERT_EQ(texts.size(), 3) << texts.join(',').toStdString();
        // Any of the three spellings may label the shared box, so only this comparison ignores
        // case.
        EXPECT_EQ(texts[0].compare("animation", Qt::CaseInsensitive), 0);
        EXPECT_EQ(texts.mid(1), (QStringList{ "Zebra", "Other" }));
    }

    TEST_F(SearchStripTest, TickingBoxesBuildsTheOrFilterAndResetClearsIt)
    {
        SearchAssetTypeSelectorWidget selector;
        selector.show();
        QMenu* menu = selector.GetButton()->menu();
        ASSERT_TRUE(menu);
        // The boxes live in the menu and can take a real mouse click only once it is open.
        menu->popup(QPoint(0, 0));
        // In the sorted list animation is 0, Zebra 1 and Other 2.
        QCheckBox* zebra = selector.GetGroupBoxes()[1];
        QCheckBox* other = selector.GetGroupBoxes()[2];
        Tick(zebra);
        Tick(other);
        EXPECT_EQ(selector.GetFilter()->GetSubFilters().size(), 2);
        // Sub-filters are alternatives: the product passes through Zebra although Other rejects
        // it.
        EXPECT_TRUE(selector.GetFilter()->Match(m_product));
        EXPECT_TRUE(selector.GetFilterByWidget()->GetClearButton()->isVisible());
        Tick(zebra);
        EXPECT_FALSE(selector.GetFilter()->Match(m_product)) << "Other alone: the product has a group";

        // The spy starts after the ticks, so it counts only what the reset announces.
        QSignalSpy updated(selector.GetFilter().data(), &AssetBrowserEntryFilter::updatedSignal);
        emit selector.GetFilterByWidget()->GetClearButton()->clicked();
        EXPECT_FALSE(other->isChecked());
        EXPECT_TRUE(selector.GetFilter()->GetSubFilters().isEmpty());
        // With no box ticked the filter lets everything through rather than nothing.
        EXPECT_TRUE(selector.GetFilter()->Match(m_product));
        EXPECT_FALSE(selector.GetFilterByWidget()->GetClearButton()->isVisible());
        EXPECT_GE(updated.count(), 1);
        menu->hide();
    }

    TEST(SearchParametersWidget, ShowsTheFilterNameAndHidesWithoutOne)
    {
        VqTest::EditorApplication();
        QWidget window;
        auto* strip = new SearchParametersWidget(&window);
        window.show();
        // The window is already shown, so a child that is not visible has hidden itself; in an
        // unshown window this check would prove nothing.
        EXPECT_FALSE(strip->isVisible());
        auto filter = QSharedPointer<StringFilter>::create();
        strip->SetFilter(filter);
        filter->SetFilterString("wood");
        EXPECT_TRUE(strip->isVisible());
        EXPECT_EQ(strip->GetLabel()->text(), "<b>Filtered by:</b> wood");
        EXPECT_TRUE(strip->GetClearButton()->isVisible());
        strip->SetAllowClear(false);
        // The ban on clearing has to outlast the refresh that a new filter text causes.
        filter->SetFilterString("oak");
        EXPECT_FALSE(strip->GetClearButton()->isVisible());
        filter->SetFilterString("");
        EXPECT_FALSE(strip->isVisible());

        QSignalSpy cleared(strip, &SearchParametersWidget::ClearAllSignal);
        // Emitting the signal directly works although the strip and its button are hidden by now.
        emit strip->GetClearButton()->clicked();
        EXPECT_EQ(cleared.count(), 1);
    }

    TEST(SearchParametersWidget, SettingAFilterAgainKeepsOneRefreshPerChangeAndDropsTheOldFilter)
    {
        //! Counts how often the strip reads the name to refresh itself.
        class CountingFilter : public StringFilter
        {
        public:
            // Mutable because the name is read through a const method.
            mutable int m_reads = 0;

        protected:
            QString GetNameInternal() const override
            {
                ++m_reads;
                return StringFilter::GetNameInternal();
            }
        };
        VqTest::EditorApplication();
        QWidget window;
        auto* strip = new SearchParametersWidget(&window);
        window.show();
        auto earlier = QSharedPointer<CountingFilter>::create();
        auto filter = QSharedPointer<CountingFilter>::create();
        strip->SetFilter(earlier);
        // If each call added another connection, the single change below would refresh the strip
        // three times.
        for (int again = 0; again < 3; ++again)
        {
            strip->SetFilter(filter);
        }
        filter->SetFilterString("wood");
        // The counter is not reset after the SetFilter calls, so the expected 1 covers those calls
        // too.
        EXPECT_EQ(filter->m_reads, 1) << "one change refreshes the strip once, however often the filter was set";
        earlier->SetFilterString("oak");
        EXPECT_EQ(filter->m_reads, 1) << "a filter the strip no longer shows does not refresh it";
        EXPECT_EQ(earlier->m_reads, 0);
        EXPECT_EQ(strip->GetLabel()->text(), "<b>Filtered by:</b> wood");
    }

    TEST(SearchParametersWidget, ShowsATypedFilterNameAsItIsTyped)
    {
        VqTest::EditorApplication();
        QWidget window;
        auto* strip = new SearchParametersWidget(&window);
        window.show();
        auto filter = QSharedPointer<StringFilter>::create();
        strip->SetFilter(filter);
        for (const char* hostile : VqTest::HostileNames)
        {
            SCOPED_TRACE(hostile);
            filter->SetFilterString(QString::fromUtf8(hostile));
            // The label text carries its own bold tags, so a name with markup in it must be
            // escaped to appear literally. The comparison is with the text as displayed, where
            // those tags are gone.
            EXPECT_EQ(VqTest::LabelShows(*strip->GetLabel()).toStdString(), "Filtered by: " + std::string(hostile));
        }
    }

    // A listener of the filter may close the panel that holds the selector, and the selector with it, while the
    // change that woke it is still on the stack: the change ends without touching the selector again.
    TEST_F(SearchStripTest, AListenerThatClosesTheSelectorEndsTheChangeCleanly)
    {
        struct Case
        {
            const char* name;
            bool tickedBefore;
            void (*change)(SearchAssetTypeSelectorWidget& selector);
            int subFiltersAfter;
        };
        const Case cases[] = {
            { "tick", false, [](SearchAssetTypeSelectorWidget& selector) { Tick(selector.GetGroupBoxes()[1]); }, 1 },
            { "untick", true, [](SearchAssetTypeSelectorWidget& selector) { Tick(selector.GetGroupBoxes()[1]); }, 0 },
            { "reset", true, [](SearchAssetTypeSelectorWidget& selector) { emit selector.GetFilterByWidget()->GetClearButton()->clicked(); }, 0 },
        };
        for (const Case& c : cases)
        {
            // Allocated on the heap because the listener deletes it; the QPointer turns null when
            // that happens.
            QPointer<SearchAssetTypeSelectorWidget> selector = new SearchAssetTypeSelectorWidget();
            selector->show();
            selector->GetButton()->menu()->popup(QPoint(0, 0));
            if (c.tickedBefore)
            {
                // Done before the listener is connected, so this preparing click does not close
                // the selector.
                selector->GetGroupBoxes()[1]->click();
            }
            // This share keeps the filter alive after the selector is gone, so its final state can
            // still be read.
            const QSharedPointer<CompositeFilter> filter = selector->GetFilter();
            // Should a second update arrive, the QPointer is already null and the delete does
            // nothing.
            QObject::connect(filter.data(), &AssetBrowserEntryFilter::updatedSignal, [&selector] { delete selector.data(); });
            c.change(*selector);
            EXPECT_TRUE(selector.isNull()) << c.name;
            EXPECT_EQ(filter->GetSubFilters().size(), c.subFiltersAfter) << c.name;
            // Holds for each case: after the tick Zebra accepts the product, and after the other
            // two the filter is empty.
            EXPECT_TRUE(filter->Match(m_product)) << c.name;
        }
    }

} // namespace
