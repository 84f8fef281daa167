/*
 * Checks palette cards, the column widget that holds them and the quick palette card by driving
 * real widgets. The fixture's controller and undo stack are shared by the cards: an edit through a
 * card's model lands on the stack, and a selection in its view reaches the controller. Making a
 * card and listing it are two steps, and counts, order and title clashes depend on listed cards
 * alone. Some tests deal with lifetime, since a listed card has both shared owners and a Qt
 * parent.
 */
#include <VqQtComponents/Components/Widgets/CardHeader.h>
#include <VqQtComponents/Components/Widgets/ColorPicker/ColorController.h>
#include <VqQtComponents/Components/Widgets/ColorPicker/PaletteCard.h>
#include <VqQtComponents/Components/Widgets/ColorPicker/PaletteCardCollection.h>
#include <VqQtComponents/Components/Widgets/ColorPicker/PaletteModel.h>
#include <VqQtComponents/Components/Widgets/ColorPicker/PaletteView.h>
#include <VqQtComponents/Components/Widgets/ColorPicker/QuickPaletteCard.h>

#include <Common/TempFolder.h>
#include <Editor/EditorTestHost.h>

#include "PaletteColors.h"

#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QAbstractButton>
#include <QToolButton>
#include <QUndoStack>

#include <gtest/gtest.h>

namespace
{
    using VqQtComponents::Palette;
    using VqQtComponents::PaletteCard;
    using VqQtComponents::PaletteCardCollection;

    using PaletteColors::Blue;
    using PaletteColors::Green;
    using PaletteColors::Red;

    class PaletteCardTest : public VqTest::EditorTest
    {
    protected:
        // Builds a new palette on each call, so cards made with the defaults do not edit each
        // other's colours. Blue is left out of the defaults, which lets tests set it as a new
        // colour.
        QSharedPointer<Palette> palette(const QVector<VQ::Color>& colors = { Red, Green })
        {
            return QSharedPointer<Palette>::create(colors);
        }
        static QString headerTitle(const VqQtComponents::PaletteCardBase& card)
        {
            return card.findChild<VqQtComponents::CardHeader*>()->title();
        }
        static VqQtComponents::PaletteView* viewOf(const VqQtComponents::PaletteCardBase& card)
        {
            return card.findChild<VqQtComponents::PaletteView*>();
        }

        // The collection takes the addresses of the controller and the stack, so both are declared
        // before it: members are destroyed in reverse order, and the collection goes first.
        VqQtComponents::Internal::ColorController controller;
        QUndoStack stack;
        PaletteCardCollection collection{ &controller, &stack };
    };

    // A free title is kept as asked. For a taken one, trailing digits are dropped and the lowest
    // free number from 1 up is appended.
    TEST_F(PaletteCardTest, NewCardsGetUniqueTitles)
    {
        auto first = collection.makeCard(palette(), "Palette");
        EXPECT_EQ(first->title(), "Palette");
        collection.addCard(first);
        auto second = collection.makeCard(palette(), "Palette");
        EXPECT_EQ(second->title(), "Palette1");
        collection.addCard(second);
        // This card is not added, so "Palette2" stays free and can be handed out again below.
        EXPECT_EQ(collection.makeCard(palette(), "Palette")->title(), "Palette2");
        EXPECT_EQ(collection.uniquePaletteName("Other"), "Other");

        auto three = collection.makeCard(palette(), "Palette3");
        collection.addCard(three);
        auto year = collection.makeCard(palette(), "2024");
        collection.addCard(year);
        // "Palette3" is cut to "Palette", and as "Palette1" is listed, 2 is the first free number.
        // "2024" is all digits, which leaves just the number.
        EXPECT_EQ(collection.uniquePaletteName("Palette3"), "Palette2");
        EXPECT_EQ(collection.uniquePaletteName("2024"), "1");
        // Titles come from file names: their "%" markers are text.
        for (const auto& [title, next] : { std::pair{ "50%2off", "50%2off1" }, std::pair{ "a%1b", "a%1b1" }, std::pair{ "Level%4", "Level%1" },
                 // A digit outside the basic plane (mathematical double-struck two) is a trailing digit too.
                 std::pair{ "Palette\xF0\x9D\x9F\x9A", "Palette2" } })
        {
            // Listing the card first makes the title taken, so the next call has to number it.
            // "a%1b" has no trailing digit to drop and gives "a%1b1"; used as a QString::arg()
            // pattern, it would have lost its marker to the number.
            collection.addCard(collection.makeCard(palette(), title));
            EXPECT_EQ(collection.uniquePaletteName(title).toStdString(), next);
        }
        EXPECT_EQ(first->maximumWidth(), 276);
    }

    TEST_F(PaletteCardTest, EditsMarkTheCardUntilItMatchesItsFile)
    {
        VqTest::TempFolder folder("vqcards-");
        const QString previous = QDir::currentPath();
        // The palette is saved under a relative name, so the working directory moves to the
        // temporary folder. It is a setting of the whole process, hence the restore at the end.
        ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(folder.Path().string())));

        auto card = collection.makeCard(palette(), "Mine");
        QSignalSpy modified(card.data(), &PaletteCard::modifiedChanged);
        auto* model = qobject_cast<VqQtComponents::PaletteModel*>(viewOf(*card)->model());
        ASSERT_TRUE(model->setColor(0, Blue));
        EXPECT_TRUE(card->modified()); // there is no file yet
        EXPECT_EQ(headerTitle(*card), "Mine*");
        ASSERT_EQ(modified.count(), 1);

        ASSERT_TRUE(card->palette()->save(QStringLiteral("Mine.pal")));
        card->setModified(false); // what the picker does after saving
        EXPECT_EQ(headerTitle(*card), "Mine");
        // Undo turns row 0 from blue back to red while the saved file holds blue, so going back
        // past the save counts as a change too.
        stack.undo();
        EXPECT_TRUE(card->modified());
        stack.redo();
        EXPECT_FALSE(card->modified()); // back to what the file holds

        QDir::setCurrent(previous);
    }

    // Whoever follows the card's state may drop the card, or what holds it, once it is marked.
    TEST_F(PaletteCardTest, AModifiedListenerMayDeleteTheCardOrItsParent)
    {
        for (const bool deleteParent : { false, true })
        {
            SCOPED_TRACE(deleteParent ? "parent" : "card");
            QPointer<QWidget> parent = new QWidget;
            QPointer<PaletteCard> card = new PaletteCard(palette(), &controller, &stack, parent);
            parent->show();
            int heard = 0;
            QObject::connect(card, &PaletteCard::modifiedChanged,
                             [&]
                             {
                                 ++heard;
                                 // This runs inside setModified(), which therefore must not use
                                 // the card after emitting. Deleting the parent destroys the card
                                 // as its child.
                                 delete (deleteParent ? parent.data() : static_cast<QWidget*>(card.data()));
                             });
            card->setModified(true);
            EXPECT_EQ(heard, 1);
            EXPECT_TRUE(card.isNull());
            EXPECT_EQ(parent.isNull(), deleteParent);
            delete parent;
        }
    }

    TEST_F(PaletteCardTest, OneSelectedSwatchBecomesTheCurrentColour)
    {
        auto card = collection.makeCard(palette({ Red, Green, Blue }), "Pick");
        card->resize(200, 60);
        card->show();
        VqQtComponents::PaletteView* view = viewOf(*card);
        view->selectionModel()->select(view->model()->index(1, 0), QItemSelectionModel::ClearAndSelect);
        EXPECT_EQ(controller.color().GetG(), 1.0f);
        // Select adds row 2 to the selection instead of replacing row 1. Taking over blue would
        // raise the blue channel to 1, so 0 shows that the controller kept green.
        view->selectionModel()->select(view->model()->index(2, 0), QItemSelectionModel::Select);
        EXPECT_EQ(controller.color().GetB(), 0.0f); // two selected: unchanged
    }

    TEST_F(PaletteCardTest, CollapsingHidesTheSwatches)
    {
        auto card = collection.makeCard(palette(), "Fold");
        collection.addCard(card);
        // isVisible() is true only if the ancestors are shown too, so the collection has to be
        // shown before the swatches can count as visible.
        collection.show();
        EXPECT_TRUE(viewOf(*card)->isVisible());
        auto* expander = card->findChild<QAbstractButton*>("Expander");
        ASSERT_NE(expander, nullptr);
        QTest::mouseClick(expander, Qt::LeftButton);
        EXPECT_FALSE(card->isExpanded());
        EXPECT_FALSE(viewOf(*card)->isVisible());
        card->setExpanded(true);
        EXPECT_TRUE(viewOf(*card)->isVisible());
    }

    TEST_F(PaletteCardTest, RequestsAreForwardedOncePerCard)
    {
        auto card = collection.makeCard(palette(), "Twice");
        QSignalSpy count(&collection, &PaletteCardCollection::paletteCountChanged);
        QSignalSpy remove(&collection, &PaletteCardCollection::removePaletteClicked);
        collection.addCard(card);
        // Listing a card twice gives two entries, but its signals must be connected once, or a
        // single click would ask for removal twice.
        collection.addCard(card);
        EXPECT_EQ(collection.count(), 2);
        Q_EMIT card->removeClicked();
        ASSERT_EQ(remove.count(), 1);
        EXPECT_EQ(remove.at(0).at(0).value<QSharedPointer<PaletteCard>>(), card);

        auto stranger = collection.makeCard(palette(), "Stranger");
        collection.removeCard(stranger);
        EXPECT_EQ(collection.count(), 2);
        // The count moved just twice, from 0 to 1 to 2, yet three signals are expected. One goes
        // out without a change, so a listener should read count() and not tally signals.
        EXPECT_EQ(count.count(), 3);

        collection.removeCard(card);
        collection.removeCard(card);
        EXPECT_TRUE(collection.isEmpty());
        EXPECT_EQ(card->parent(), nullptr); // lives on its shared pointers alone
    }

    TEST_F(PaletteCardTest, ACardAddedTwiceStaysShownUntilItsLastEntryGoes)
    {
        auto card = collection.makeCard(palette(), "Twice");
        collection.addCard(card);
        collection.addCard(card);
        collection.removeCard(card);
        ASSERT_EQ(collection.count(), 1);
        // Still listed, so still in the column: not a parentless window of its own.
        EXPECT_EQ(card->parentWidget(), &collection);
        // QLayout::indexOf() gives -1 for a widget the layout does not hold, so a value from 0 up
        // means the card is still laid out.
        EXPECT_GE(collection.layout()->indexOf(card.data()), 0);
        collection.removeCard(card);
        EXPECT_EQ(card->parent(), nullptr);
        EXPECT_LT(collection.layout()->indexOf(card.data()), 0);
    }

    TEST_F(PaletteCardTest, CardsMoveWithinTheColumn)
    {
        auto a = collection.makeCard(palette(), "A");
        auto b = collection.makeCard(palette(), "B");
        auto outside = collection.makeCard(palette(), "C");
        collection.addCard(a);
        collection.addCard(b);
        EXPECT_FALSE(collection.canMoveUp(a));
        EXPECT_FALSE(collection.canMoveDown(b));
        // An unlisted card has no position, so both queries answer false; moveUp() below ignores
        // it in the same way and does not list it.
        EXPECT_FALSE(collection.canMoveUp(outside));
        EXPECT_FALSE(collection.canMoveDown(outside));
        collection.moveDown(a);
        EXPECT_EQ(collection.indexOf(a), 1);
        EXPECT_EQ(collection.paletteCard(0), b);
        collection.moveUp(a);
        EXPECT_EQ(collection.indexOf(a), 0);
        collection.moveUp(outside);
        EXPECT_EQ(collection.indexOf(outside), -1);
    }

    TEST_F(PaletteCardTest, SettingsReachEveryCard)
    {
        auto card = collection.makeCard(palette(), "Set");
        collection.addCard(card);
        collection.setSwatchSize(QSize(24, 24));
        EXPECT_EQ(viewOf(*card)->itemGeometry(0).size(), QSize(24, 24));
        collection.setGammaEnabled(true);
        collection.setGamma(2.2);
        EXPECT_TRUE(viewOf(*card)->isGammaEnabled());
        EXPECT_DOUBLE_EQ(viewOf(*card)->gamma(), 2.2);
        // The view gets 1.5 behind the collection's back. As the collection already holds 2.2,
        // setting 2.2 again passes nothing on, so repeating a value does not bring a view back in
        // line.
        viewOf(*card)->setGamma(1.5);
        collection.setGamma(2.2); // unchanged for the collection: the cards are not touched
        EXPECT_DOUBLE_EQ(viewOf(*card)->gamma(), 1.5);
    }

    TEST_F(PaletteCardTest, QuickPaletteHoldsTheDefaultColours)
    {
        // The palette starts empty and the card's constructor fills it. The test keeps the shared
        // pointer and so sees the same palette as the card.
        auto shared = palette({});
        VqQtComponents::QuickPaletteCard quick(shared, &controller, &stack);
        EXPECT_EQ(shared->colors().size(), 11);
        EXPECT_EQ(headerTitle(quick), "Quick Palette");
        QSignalSpy selected(&quick, &VqQtComponents::QuickPaletteCard::selectedColorsChanged);
        VqQtComponents::PaletteView* view = viewOf(quick);
        view->selectionModel()->select(view->model()->index(0, 0), QItemSelectionModel::Select);
        EXPECT_EQ(selected.count(), 1);
        EXPECT_TRUE(quick.contains(shared->colors()[3]));
    }
} // namespace
namespace
{
    // The picker's handler takes the card out, and the request's own reference is then the last one: the card
    // goes while its signal is still being sent.
    TEST_F(PaletteCardTest, ARemoveRequestMayReleaseTheLastReferenceToItsCard)
    {
        auto card = collection.makeCard(palette(), "Gone");
        collection.addCard(card);
        QPointer<PaletteCard> watched = card.data();
        QObject::connect(&collection, &PaletteCardCollection::removePaletteClicked, &collection,
            [this](const QSharedPointer<PaletteCard>& requested) { collection.removeCard(requested); });
        // With the local reference gone, the collection's entry keeps the card alive. Once the
        // handler has removed that, the card must be destroyed by the time the emit returns, as no
        // event loop runs before the check.
        card.reset();
        Q_EMIT watched->removeClicked();
        EXPECT_TRUE(watched.isNull());
        EXPECT_EQ(collection.count(), 0);
    }
} // namespace
