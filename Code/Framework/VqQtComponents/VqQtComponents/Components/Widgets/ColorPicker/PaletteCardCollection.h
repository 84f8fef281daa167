#pragma once
// The column of palette cards of the colour picker. It gives cards unique
// titles, passes swatch size and gamma to all of them, and forwards their save
// and remove requests as requests about a card. Cards are owned by shared
// pointers (this list and the picker's undo commands); the collection is their
// widget parent only while they are in its list, so a removed card lives on.

#include <QMargins>
#include <QSet>
#include <QSharedPointer>
#include <QSize>
#include <QVector>
#include <QWidget>

class QUndoStack;
class QVBoxLayout;

namespace VqQtComponents
{
    class Palette;
    class PaletteCard;

    namespace Internal
    {
        class ColorController;
    } // namespace Internal

    class PaletteCardCollection : public QWidget
    {
        Q_OBJECT
    public:
        PaletteCardCollection(Internal::ColorController* controller, QUndoStack* undoStack, QWidget* parent = nullptr);
        ~PaletteCardCollection() override;

        //! A card titled uniquely after the title, with the collection's settings; not added.
        QSharedPointer<PaletteCard> makeCard(QSharedPointer<Palette> palette, const QString& title);
        //! Appends the card, also when it is listed already.
        void addCard(QSharedPointer<PaletteCard> card);
        void removeCard(QSharedPointer<PaletteCard> card);
        bool containsCard(QSharedPointer<PaletteCard> card) const;
        int count() const;
        bool isEmpty() const;
        //! The card at a valid index.
        QSharedPointer<PaletteCard> paletteCard(int index) const;
        int indexOf(QSharedPointer<PaletteCard> card) const;
        void moveUp(QSharedPointer<PaletteCard> card);
        void moveDown(QSharedPointer<PaletteCard> card);
        bool canMoveUp(QSharedPointer<PaletteCard> card) const;
        bool canMoveDown(QSharedPointer<PaletteCard> card) const;
        //! The name when no card has it as its title; else its stem without trailing digits
        //! followed by the first free number from 1.
        QString uniquePaletteName(const QString& name) const;
        void setSwatchSize(const QSize& size);
        //! For the cards listed now; later cards keep their default margins.
        void setCardContentMargins(const QMargins& margins);

    Q_SIGNALS:
        void removePaletteClicked(QSharedPointer<VqQtComponents::PaletteCard> card);
        void savePaletteClicked(QSharedPointer<VqQtComponents::PaletteCard> card);
        void savePaletteAsClicked(QSharedPointer<VqQtComponents::PaletteCard> card);
        void paletteCountChanged();

    public Q_SLOTS:
        void setGammaEnabled(bool enabled);
        void setGamma(double gamma);

    private:
        bool hasTitle(const QString& title) const;
        void move(QSharedPointer<PaletteCard> card, int offset);

        Internal::ColorController* m_controller;
        QUndoStack* m_undoStack;
        QVBoxLayout* m_layout;
        QVector<QSharedPointer<PaletteCard>> m_cards;
        QSize m_swatchSize = QSize(16, 16);
        bool m_gammaEnabled = false;
        double m_gamma = 1.0;
        const int m_cardMaximumWidth = 276;
        QSet<PaletteCard*> m_connectedCards;
    };
} // namespace VqQtComponents
