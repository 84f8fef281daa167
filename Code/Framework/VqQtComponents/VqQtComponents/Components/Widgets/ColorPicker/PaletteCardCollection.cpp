/*
 * Keeps a list of shared card pointers and shows those cards in a vertical layout. makeCard builds
 * a card with the current settings, addCard lists it and connects its requests, and removeCard
 * takes an entry out again while the card may live on in other shared pointers. Connections last
 * as long as the card, not as long as its listing, so a card can come and go without being
 * connected twice. Swatch size and gamma are stored for cards made later as well as passed to the
 * listed ones.
 */
#include <VqQtComponents/Components/Widgets/ColorPicker/PaletteCardCollection.h>

#include <VqQtComponents/Components/Widgets/ColorPicker/PaletteCard.h>

#include <QVBoxLayout>

namespace VqQtComponents
{
    PaletteCardCollection::PaletteCardCollection(Internal::ColorController* controller, QUndoStack* undoStack, QWidget* parent)
        : QWidget(parent)
        , m_controller(controller)
        , m_undoStack(undoStack)
        , m_layout(new QVBoxLayout(this))
    {
        // The requests carry their card; queued and spied connections need its type by name.
        qRegisterMetaType<QSharedPointer<PaletteCard>>();
        m_layout->setContentsMargins(0, 0, 0, 0);
    }

    PaletteCardCollection::~PaletteCardCollection()
    {
        // The shared pointers own the cards, also those made here and never added: the widget
        // tree must not delete them under the pointers.
        for (const QSharedPointer<PaletteCard>& card : m_cards)
        {
            m_layout->removeWidget(card.data());
        }
        // findChildren returns a list of its own, so taking children away during the loop does not
        // disturb it.
        for (PaletteCard* card : findChildren<PaletteCard*>(QString(), Qt::FindDirectChildrenOnly))
        {
            card->setParent(nullptr);
        }
        // Released here, while the record of connected cards that their destruction updates
        // still exists.
        m_cards.clear();
    }

    // The title is compared with the cards listed at this moment, so a card has to be added before
    // the next one is made for the two titles to be kept apart.
    QSharedPointer<PaletteCard> PaletteCardCollection::makeCard(QSharedPointer<Palette> palette, const QString& title)
    {
        QSharedPointer<PaletteCard> card(new PaletteCard(std::move(palette), m_controller, m_undoStack, this));
        card->setTitle(uniquePaletteName(title));
        card->setSwatchSize(m_swatchSize);
        card->setGammaEnabled(m_gammaEnabled);
        card->setGamma(m_gamma);
        card->setMaximumWidth(m_cardMaximumWidth);
        return card;
    }

    void PaletteCardCollection::addCard(QSharedPointer<PaletteCard> card)
    {
        PaletteCard* pointer = card.data();
        // A card that was removed and comes back still has its connections; connecting again would
        // emit its requests twice.
        if (!m_connectedCards.contains(pointer))
        {
            // Each handler keeps a weak reference: a strong one would keep the card alive
            // through its own connections.
            const QWeakPointer<PaletteCard> weak = card;
            connect(pointer, &PaletteCard::removeClicked, this, [this, weak] {
                if (auto strong = weak.toStrongRef())
                {
                    Q_EMIT removePaletteClicked(strong);
                }
            });
            connect(pointer, &PaletteCard::saveClicked, this, [this, weak] {
                if (auto strong = weak.toStrongRef())
                {
                    Q_EMIT savePaletteClicked(strong);
                }
            });
            connect(pointer, &PaletteCard::saveAsClicked, this, [this, weak] {
                if (auto strong = weak.toStrongRef())
                {
                    Q_EMIT savePaletteAsClicked(strong);
                }
            });
            // The pointer serves as a key here and is not dereferenced, as the card is already
            // being destroyed. Dropping it lets a later card at the same address be connected.
            connect(pointer, &QObject::destroyed, this, [this, pointer] { m_connectedCards.remove(pointer); });
            m_connectedCards.insert(pointer);
        }
        // The layout also makes the collection the card's parent again, which removeCard had
        // undone.
        m_layout->addWidget(pointer);
        m_cards.append(card);
        Q_EMIT paletteCountChanged();
    }

    void PaletteCardCollection::removeCard(QSharedPointer<PaletteCard> card)
    {
        const int index = m_cards.indexOf(card);
        if (index >= 0)
        {
            // Takes out the first entry of the card. The parameter is a shared pointer of its own,
            // so the card survives this line even if the list held the last other reference.
            m_cards.remove(index);
            // A card added twice is one widget: while an entry of it is left, it stays in the column.
            if (!m_cards.contains(card))
            {
                m_layout->removeWidget(card.data());
                // Without a parent the card is no longer deleted with the collection; its shared
                // pointers alone decide how long it lives.
                card->setParent(nullptr);
            }
        }
        Q_EMIT paletteCountChanged();
    }

    bool PaletteCardCollection::containsCard(QSharedPointer<PaletteCard> card) const
    {
        return m_cards.contains(card);
    }

    int PaletteCardCollection::count() const
    {
        return m_cards.size();
    }

    bool PaletteCardCollection::isEmpty() const
    {
        return m_cards.isEmpty();
    }

    // The index must be from 0 to count() - 1; an index of -1 from indexOf must be caught before
    // the call.
    QSharedPointer<PaletteCard> PaletteCardCollection::paletteCard(int index) const
    {
        return m_cards.at(index);
    }

    int PaletteCardCollection::indexOf(QSharedPointer<PaletteCard> card) const
    {
        return m_cards.indexOf(card);
    }

    // A card that is not listed has index -1 and the top card 0, so both give false.
    bool PaletteCardCollection::canMoveUp(QSharedPointer<PaletteCard> card) const
    {
        return m_cards.indexOf(card) >= 1;
    }

    bool PaletteCardCollection::canMoveDown(QSharedPointer<PaletteCard> card) const
    {
        const int index = m_cards.indexOf(card);
        // With 3 cards, index 1 gives 2 < 3 and can move, while index 2 gives 3 < 3 and cannot.
        // The first test keeps out an unlisted card, whose -1 would pass the second.
        return index >= 0 && index + 1 < m_cards.size();
    }

    void PaletteCardCollection::moveUp(QSharedPointer<PaletteCard> card)
    {
        if (canMoveUp(card))
        {
            move(card, -1);
        }
    }

    void PaletteCardCollection::moveDown(QSharedPointer<PaletteCard> card)
    {
        if (canMoveDown(card))
        {
            move(card, 1);
        }
    }

    // Does no range check: moveUp and moveDown call it after canMoveUp or canMoveDown has
    // confirmed that the target exists.
    void PaletteCardCollection::move(QSharedPointer<PaletteCard> card, int offset)
    {
        const int from = m_cards.indexOf(card);
        const int to = from + offset;
        m_cards.move(from, to);
        // Read before the removal, after which the layout no longer knows the card. With A, B, C
        // and B moved by 1, B is at 1, removal leaves A, C, and inserting at 2 gives A, C, B.
        const int layoutIndex = m_layout->indexOf(card.data());
        m_layout->removeWidget(card.data());
        m_layout->insertWidget(layoutIndex + offset, card.data());
    }

    bool PaletteCardCollection::hasTitle(const QString& title) const
    {
        return std::any_of(m_cards.cbegin(), m_cards.cend(), [&title](const QSharedPointer<PaletteCard>& card) {
            return card->title() == title;
        });
    }

    // If "Red12" is taken, the stem is "Red" and "Red1", "Red2" and so on are tried, so the old
    // number is not continued. A taken name made of digits alone, such as "42", leaves an empty
    // stem and starts at "1".
    QString PaletteCardCollection::uniquePaletteName(const QString& name) const
    {
        if (!hasTitle(name))
        {
            return name;
        }
        QString stem = name;
        while (!stem.isEmpty())
        {
            // Digits beyond the basic plane come as a surrogate pair: both halves go together.
            const qsizetype size = stem.size();
            const bool pair = size >= 2 && stem.at(size - 1).isLowSurrogate() && stem.at(size - 2).isHighSurrogate();
            const uint last = pair ? QChar::surrogateToUcs4(stem.at(size - 2), stem.at(size - 1)) : stem.at(size - 1).unicode();
            // QChar::isDigit accepts decimal digits of other scripts too, not just 0 to 9.
            if (!QChar::isDigit(last))
            {
                break;
            }
            stem.chop(pair ? 2 : 1);
        }
        // Ends because the titles are finite: with n cards, at least one of the first n + 1
        // candidates is free.
        for (int number = 1;; ++number)
        {
            // Joined, not filled in: a second arg would read a "%2" in the title as its marker.
            const QString candidate = stem + QString::number(number);
            if (!hasTitle(candidate))
            {
                return candidate;
            }
        }
    }

    void PaletteCardCollection::setSwatchSize(const QSize& size)
    {
        if (size == m_swatchSize)
        {
            return;
        }
        // Stored before the cards are told, so that makeCard gives the same size to later cards.
        m_swatchSize = size;
        for (const QSharedPointer<PaletteCard>& card : m_cards)
        {
            card->setSwatchSize(size);
        }
    }

    void PaletteCardCollection::setCardContentMargins(const QMargins& margins)
    {
        for (const QSharedPointer<PaletteCard>& card : m_cards)
        {
            card->setContentsMargins(margins);
        }
    }

    void PaletteCardCollection::setGammaEnabled(bool enabled)
    {
        if (enabled == m_gammaEnabled)
        {
            return;
        }
        m_gammaEnabled = enabled;
        for (const QSharedPointer<PaletteCard>& card : m_cards)
        {
            card->setGammaEnabled(enabled);
        }
    }

    void PaletteCardCollection::setGamma(double gamma)
    {
        // The comparison is relative, so a value that differs by rounding alone does not refresh
        // the cards.
        if (qFuzzyCompare(gamma, m_gamma))
        {
            return;
        }
        m_gamma = gamma;
        for (const QSharedPointer<PaletteCard>& card : m_cards)
        {
            card->setGamma(gamma);
        }
    }
} // namespace VqQtComponents
