/*
 * Builds a grid of two rows and three columns, with one box per anchor, and slots each new widget
 * into the box whose alignment it asks for. The constructor fills a map from alignment to box, and
 * adding a widget looks the alignment up there, so it must equal one of the six recorded values
 * exactly. Every box starts with a single stretch, and the insert position is chosen relative to
 * it.
 */
#include <VqToolsFramework/ViewportUi/ViewportUiDisplayLayout.h>

#include <VqCore/Console/ConsoleDataWrapper.h>
#include <VqCore/Console/IConsole.h>

VQ_CVAR(int, ViewportUiDisplayLayoutSpacing, 5, nullptr, VQ::ConsoleFunctorFlags::Null,
    "The spacing between elements attached to the Viewport UI Display Layout");

namespace VqToolsFramework::ViewportUi::Internal
{
    namespace
    {
        constexpr int Margin = 5;
    } // namespace

    ViewportUiDisplayLayout::ViewportUiDisplayLayout(QWidget* parent)
        : QGridLayout(parent)
    {
        setContentsMargins(Margin, Margin, Margin, Margin);
        // Read once, at construction: a later change of the console variable reaches only layouts
        // built after it.
        setSpacing(ViewportUiDisplayLayoutSpacing);
        CreateSubLayout(new QVBoxLayout(), 0, 0, Qt::AlignTop | Qt::AlignLeft);
        CreateSubLayout(new QVBoxLayout(), 1, 0, Qt::AlignBottom | Qt::AlignLeft);
        CreateSubLayout(new QVBoxLayout(), 0, 1, Qt::AlignTop);
        CreateSubLayout(new QHBoxLayout(), 1, 1, Qt::AlignBottom);
        CreateSubLayout(new QVBoxLayout(), 0, 2, Qt::AlignTop | Qt::AlignRight);
        CreateSubLayout(new QHBoxLayout(), 1, 2, Qt::AlignBottom | Qt::AlignRight);
    }

    std::pair<Qt::Alignment, QBoxLayout*> ViewportUiDisplayLayout::CreateSubLayout(
        QBoxLayout* layout, int row, int column, Qt::Alignment alignment)
    {
        layout->setAlignment(alignment);
        // Must go in before any widget: AddAnchoredWidget relies on the stretch being the last
        // item of a top box and the first of a bottom one.
        layout->addStretch(1);
        addLayout(layout, row, column, 1, 1, alignment);
        m_internalLayouts[static_cast<int>(alignment)] = layout;
        return { alignment, layout };
    }

    void ViewportUiDisplayLayout::AddAnchoredWidget(QPointer<QWidget> widget, Qt::Alignment alignment)
    {
        const auto found = m_internalLayouts.find(static_cast<int>(alignment));
        if (widget.isNull() || found == m_internalLayouts.end())
        {
            return;
        }
        QBoxLayout* box = found->second;
        const int count = box->count();
        const bool vertical = box->direction() == QBoxLayout::TopToBottom || box->direction() == QBoxLayout::BottomToTop;
        int index = 0;
        switch (static_cast<int>(alignment))
        {
        case Qt::AlignTop | Qt::AlignLeft:
        case Qt::AlignTop:
            // Inserts just before the stretch. With the stretch alone, count is 1 and the index 0;
            // for the next widget they are 2 and 1, which gives first, second, stretch.
            index = count - 1;
            break;
        case Qt::AlignTop | Qt::AlignRight:
            index = vertical ? count - 1 : count;
            break;
        case Qt::AlignBottom:
        case Qt::AlignBottom | Qt::AlignRight:
            // Appends behind the stretch, which stays at index 0 and pushes the widgets to the far
            // end of the box.
            index = count;
            break;
        case Qt::AlignBottom | Qt::AlignLeft:
            index = vertical ? count : count - 1;
            break;
        default:
            break;
        }
        box->insertWidget(index, widget.data());
    }
} // namespace VqToolsFramework::ViewportUi::Internal
