#pragma once
// The fixed "Quick Palette" card, filled with the default colours.

#include <VqQtComponents/Components/Widgets/ColorPicker/PaletteCardBase.h>

namespace VqQtComponents
{
    class QuickPaletteCard : public PaletteCardBase
    {
        Q_OBJECT
    public:
        QuickPaletteCard(QSharedPointer<Palette> palette, Internal::ColorController* controller, QUndoStack* undoStack,
                         QWidget* parent = nullptr);

    Q_SIGNALS:
        void selectedColorsChanged(const QVector<VQ::Color>& selectedColors);
    };
} // namespace VqQtComponents
