/*
 * Fills the view made ready by the base constructor with default colours and forwards its
 * selection signal as the card's own, so listeners can connect to the card without reaching for
 * the view inside.
 */
#include <VqQtComponents/Components/Widgets/ColorPicker/QuickPaletteCard.h>

#include <VqQtComponents/Components/Widgets/CardHeader.h>
#include <VqQtComponents/Components/Widgets/ColorPicker/PaletteView.h>

namespace VqQtComponents
{
    QuickPaletteCard::QuickPaletteCard(
        QSharedPointer<Palette> palette, Internal::ColorController* controller, QUndoStack* undoStack, QWidget* parent)
        : PaletteCardBase(std::move(palette), controller, undoStack, parent)
    {
        m_view->addDefaultRGBColors();
        m_header->setTitle(QStringLiteral("Quick Palette"));
        connect(m_view, &PaletteView::selectedColorsChanged, this, &QuickPaletteCard::selectedColorsChanged);
    }
} // namespace VqQtComponents
