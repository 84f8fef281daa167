/*
 * Tracks whether a palette still matches its saved file and marks a difference in the card's
 * header. Row insertions, removals and data changes in the view's model lead to
 * handleModelChanged, which reads the file again and hands the result to setModified. That updates
 * the header and emits modifiedChanged only when the state flips, so an edit that restores the
 * saved colours also clears the mark.
 */
#include <VqQtComponents/Components/Widgets/ColorPicker/PaletteCard.h>

#include <VqQtComponents/Components/Widgets/CardHeader.h>
#include <VqQtComponents/Components/Widgets/ColorPicker/PaletteView.h>

#include <QAbstractItemModel>

namespace VqQtComponents
{
    namespace
    {
        // Exact and order-sensitive, unlike the 0.001 closeness of Palette: red 0.5 against 0.5005
        // counts as a change. This works against a file because the palette writer picks digits
        // that read back as the same float. A NaN component never equals itself, so such a palette
        // always differs.
        bool sameColors(const QVector<VQ::Color>& a, const QVector<VQ::Color>& b)
        {
            if (a.size() != b.size())
            {
                return false;
            }
            for (int i = 0; i < a.size(); ++i)
            {
                if (a[i].GetR() != b[i].GetR() || a[i].GetG() != b[i].GetG() || a[i].GetB() != b[i].GetB() ||
                    a[i].GetA() != b[i].GetA())
                {
                    return false;
                }
            }
            return true;
        }
    } // namespace

    PaletteCard::PaletteCard(
        QSharedPointer<Palette> palette, Internal::ColorController* controller, QUndoStack* undoStack, QWidget* parent)
        : PaletteCardBase(std::move(palette), controller, undoStack, parent)
    {
        QAbstractItemModel* model = m_view->model();
        // The slot takes no arguments, which lets three signals with different parameters share
        // it.
        connect(model, &QAbstractItemModel::rowsInserted, this, &PaletteCard::handleModelChanged);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &PaletteCard::handleModelChanged);
        connect(model, &QAbstractItemModel::dataChanged, this, &PaletteCard::handleModelChanged);
        setFocusPolicy(Qt::NoFocus);
    }

    QString PaletteCard::title() const
    {
        return m_title;
    }

    void PaletteCard::setTitle(const QString& title)
    {
        if (title == m_title)
        {
            return;
        }
        m_title = title;
        refreshHeaderTitle();
        Q_EMIT titleChanged(title);
    }

    bool PaletteCard::modified() const
    {
        return m_modified;
    }

    void PaletteCard::setModified(bool modified)
    {
        // Each model change ends up here, so without this test every further edit would restyle
        // the header and announce again.
        if (modified == m_modified)
        {
            return;
        }
        m_modified = modified;
        refreshHeaderTitle();
        // Setting the same sheet again has the style polish the header anew. Before the announcement,
        // whose listener may delete the card.
        m_header->setStyleSheet(m_header->styleSheet());
        Q_EMIT modifiedChanged(modified);
    }

    bool PaletteCard::isExpanded() const
    {
        return m_header->isExpanded();
    }

    void PaletteCard::setExpanded(bool expanded)
    {
        m_header->setExpanded(expanded);
    }

    QString PaletteCard::fileName() const
    {
        return m_fileName;
    }

    void PaletteCard::setFileName(const QString& fileName)
    {
        m_fileName = fileName;
    }

    void PaletteCard::refreshHeaderTitle()
    {
        // The asterisk goes to the header alone: "Warm" is shown as "Warm*", while title() and the
        // file name derived from m_title stay plain.
        m_header->setTitle(m_modified ? m_title + QLatin1Char('*') : m_title);
    }

    void PaletteCard::handleModelChanged()
    {
        // The palette's own file: a file of its title in the current folder may be another palette's, or none,
        // when the palette came from or was saved to a folder of the user's choosing.
        Palette saved;
        // Loads into a local palette, leaving the edited one alone. With no file name set, the
        // title "Warm" gives "Warm.pal". A file that is absent or cannot be parsed counts as a
        // difference, so a palette never saved shows as modified after its first change.
        if (!saved.load(m_fileName.isEmpty() ? QStringLiteral("%1.pal").arg(m_title) : m_fileName))
        {
            setModified(true);
            return;
        }
        setModified(!sameColors(saved.colors(), m_palette->colors()));
    }
} // namespace VqQtComponents
