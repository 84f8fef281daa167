/*
 * Builds the widgets of a palette card and wires them to the colour controller. The constructor
 * stacks the header over a row that holds the palette view. From then on a selection goes from the
 * view to the controller, the expander shows or hides the view, and menu requests from both come
 * out as one signal. The other methods hand settings and colours to the view, or margins to the
 * row.
 */
#include <VqQtComponents/Components/Widgets/ColorPicker/PaletteCardBase.h>

#include <VqQtComponents/Components/Widgets/CardHeader.h>
#include <VqQtComponents/Components/Widgets/ColorPicker/ColorController.h>
#include <VqQtComponents/Components/Widgets/ColorPicker/PaletteView.h>

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace VqQtComponents
{
    // The view is built from m_palette, since the parameter has been moved from by then; this
    // relies on m_palette being declared before m_view.
    PaletteCardBase::PaletteCardBase(
        QSharedPointer<Palette> palette, Internal::ColorController* controller, QUndoStack* undoStack, QWidget* parent)
        : QWidget(parent)
        , m_palette(std::move(palette))
        , m_controller(controller)
        , m_header(new CardHeader(this))
        , m_view(new PaletteView(m_palette.data(), controller, undoStack, this))
        , m_contentLayout(new QHBoxLayout)
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_header);
        // The row was made without a parent; adding it here gives it to the outer layout.
        layout->addLayout(m_contentLayout);
        m_contentLayout->setContentsMargins(16, 0, 0, 0);
        m_contentLayout->addWidget(m_view);
        m_header->setExpandable(true);

        connect(m_view, &PaletteView::selectedColorsChanged, this, [this](const QVector<VQ::Color>& colors) {
            // An empty or multiple selection leaves the controller's colour as it was.
            if (colors.size() == 1)
            {
                m_controller->setColor(colors.front());
            }
        });
        connect(m_header, &CardHeader::expanderChanged, m_view, &QWidget::setVisible);
        connect(m_header, &CardHeader::contextMenuRequested, this, &PaletteCardBase::contextMenuRequested);
        connect(m_view, &PaletteView::unselectedContextMenuRequested, this, &PaletteCardBase::contextMenuRequested);
    }

    QSharedPointer<Palette> PaletteCardBase::palette() const
    {
        return m_palette;
    }

    // Hides QWidget's non-virtual function of this name, so a call through a QWidget pointer sets
    // the card's own margins instead.
    void PaletteCardBase::setContentsMargins(const QMargins& margins)
    {
        m_contentLayout->setContentsMargins(margins);
    }

    void PaletteCardBase::setSwatchSize(const QSize& size)
    {
        m_view->setItemSize(size);
    }

    void PaletteCardBase::setGammaEnabled(bool enabled)
    {
        m_view->setGammaEnabled(enabled);
    }

    void PaletteCardBase::setGamma(double gamma)
    {
        m_view->setGamma(gamma);
    }

    bool PaletteCardBase::tryAdd(const VQ::Color& color)
    {
        m_view->tryAddColor(color);
        return true;
    }

    bool PaletteCardBase::contains(const VQ::Color& color) const
    {
        return m_view->contains(color);
    }
} // namespace VqQtComponents
