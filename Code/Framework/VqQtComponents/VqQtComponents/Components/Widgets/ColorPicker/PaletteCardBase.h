#pragma once
// A collapsible card showing one palette: a card header with an expander and a
// title over a palette view of the palette's swatches. Selecting exactly one
// swatch makes it the colour controller's colour. The palette is shared with
// the colour picker; edits go through the picker's undo stack.

#include <VqQtComponents/Components/Widgets/ColorPicker/Palette.h>

#include <QMargins>
#include <QSharedPointer>
#include <QWidget>

class QHBoxLayout;
class QUndoStack;

namespace VqQtComponents
{
    class CardHeader;
    class PaletteView;

    namespace Internal
    {
        class ColorController;
    } // namespace Internal

    class PaletteCardBase : public QWidget
    {
        Q_OBJECT
        Q_PROPERTY(QSharedPointer<VqQtComponents::Palette> palette READ palette)
    public:
        PaletteCardBase(QSharedPointer<Palette> palette, Internal::ColorController* controller, QUndoStack* undoStack,
                        QWidget* parent = nullptr);

        QSharedPointer<Palette> palette() const;
        //! The margins around the swatches (not the card's own); (16, 0, 0, 0) at first.
        void setContentsMargins(const QMargins& margins);
        void setSwatchSize(const QSize& size);
        void setGammaEnabled(bool enabled);
        void setGamma(double gamma);
        bool tryAdd(const VQ::Color& color);
        bool contains(const VQ::Color& color) const;

    Q_SIGNALS:
        void contextMenuRequested(const QPoint& position);

    protected:
        QSharedPointer<Palette> m_palette;
        Internal::ColorController* m_controller;
        CardHeader* m_header;
        PaletteView* m_view;
        QHBoxLayout* m_contentLayout;
    };
} // namespace VqQtComponents

Q_DECLARE_METATYPE(QSharedPointer<VqQtComponents::Palette>)
