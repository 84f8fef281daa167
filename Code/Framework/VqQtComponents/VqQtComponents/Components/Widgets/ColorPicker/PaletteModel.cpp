/*
 * Presents a palette to Qt's item views and turns user edits into undo commands. In their undoable
 * form insertColors, removeColors and setColor check their arguments and push a command; the push
 * runs redo at once, which calls the same method back in its direct form to change the palette and
 * notify the views. Undo calls the direct form that reverses the change. Drops and removeRows go
 * through the undoable forms and so land on the stack as well. Commands address swatches by row
 * number, so those numbers hold only while changes are undone and redone in stack order.
 */
#include <VqQtComponents/Components/Widgets/ColorPicker/PaletteModel.h>

#include <QMimeData>
#include <QUndoStack>

#include <algorithm>

namespace VqQtComponents
{
    namespace
    {
        // An index without a colour under the role yields an empty variant, which becomes
        // transparent black here.
        VQ::Color colorOf(const QVariant& value)
        {
            return value.canConvert<VQ::Color>() ? value.value<VQ::Color>() : VQ::Color(0.0f, 0.0f, 0.0f, 0.0f);
        }

        void registerColorType()
        {
            // A function-local static is initialised once, so the type is registered by the first
            // model and not again by later ones.
            static const int id = qRegisterMetaType<VQ::Color>("VQ::Color");
            (void)id;
        }
    } // namespace

    // Both pointers are kept without ownership, so the palette and the stack must stay alive for
    // as long as the model is used.
    PaletteModel::PaletteModel(Palette* palette, QUndoStack* undoStack, QObject* parent)
        : QAbstractListModel(parent)
        , m_palette(palette)
        , m_undoStack(undoStack)
    {
        registerColorType();
    }

    int PaletteModel::rowCount(const QModelIndex& parent) const
    {
        // In a flat list a valid parent is a swatch, and swatches have no children.
        return parent.isValid() ? 0 : m_palette->colors().size();
    }

    QVariant PaletteModel::data(const QModelIndex& index, int role) const
    {
        if (!index.isValid() || index.row() >= m_palette->colors().size())
        {
            return {};
        }
        const VQ::Color& color = m_palette->colors()[index.row()];
        switch (role)
        {
        case Qt::DisplayRole:
            return toQColor(color).name(QColor::HexArgb);
        case Qt::DecorationRole:
            return toQColor(color);
        case ColorRole:
            return QVariant::fromValue(color);
        default:
            return {};
        }
    }

    QStringList PaletteModel::mimeTypes() const
    {
        return { QString::fromLatin1(PaletteMimeType) };
    }

    QMimeData* PaletteModel::mimeData(const QModelIndexList& indexes) const
    {
        // The caller takes ownership of the returned object, as Qt expects of mimeData.
        auto* mimeData = new QMimeData;
        Palette(colorsFromIndexes(indexes)).save(mimeData);
        return mimeData;
    }

    bool PaletteModel::canDropMimeData(
        const QMimeData* data, Qt::DropAction, int row, int column, const QModelIndex& parent) const
    {
        if (column > 0 || !data->hasFormat(QString::fromLatin1(PaletteMimeType)))
        {
            return false;
        }
        Palette dropped;
        if (!dropped.load(data) || dropped.colors().isEmpty())
        {
            return false;
        }
        // One colour that is already held refuses the whole drop, not just that colour.
        if (m_palette->containsAnyColor(dropped.colors()))
        {
            return false;
        }
        if (!parent.isValid())
        {
            // Without a parent, a row of -1 means the empty area rather than a gap between
            // swatches, so there is no place to insert at.
            return row != -1;
        }
        // Onto a swatch: its colour is replaced, which takes exactly one colour.
        return dropped.colors().size() == 1;
    }

    // Inserted colours are not tested for duplicates here; that is done by canDropMimeData, which
    // has to be asked first. Replacing a swatch goes through setColor, which makes its own test.
    bool PaletteModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int, const QModelIndex& parent)
    {
        if (action == Qt::IgnoreAction)
        {
            return true;
        }
        Palette dropped;
        dropped.load(data);
        const QVector<VQ::Color>& colors = dropped.colors();
        if (colors.isEmpty())
        {
            return true;
        }
        // Qt's own views hand over -1 for a drop onto the empty area, and any view may pass an item of another
        // model: a row the palette does not have is refused here, or it would be written outside the list.
        if (parent.isValid())
        {
            if (parent.model() != this || parent.row() >= rowCount())
            {
                return false;
            }
            setColor(parent.row(), colors.front());
        }
        else
        {
            // A row equal to rowCount() is valid and appends after the last swatch.
            if (row < 0 || row > rowCount())
            {
                return false;
            }
            insertColors(row, colors.cbegin(), colors.cend());
        }
        return true;
    }

    Qt::DropActions PaletteModel::supportedDropActions() const
    {
        return Qt::CopyAction | Qt::MoveAction;
    }

    bool PaletteModel::removeRows(int row, int count, const QModelIndex& parent)
    {
        if (row < 0 || parent.isValid())
        {
            return false;
        }
        // Not row + count, which goes past the largest int for a count near it.
        if (count > rowCount() - row)
        {
            return false;
        }
        return removeColors(row, count);
    }

    Qt::ItemFlags PaletteModel::flags(const QModelIndex& index) const
    {
        if (!index.isValid())
        {
            // The invalid index stands for the list itself; without this flag views would not
            // offer drops between swatches.
            return Qt::ItemIsDropEnabled;
        }
        return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren | Qt::ItemIsDragEnabled |
            Qt::ItemIsDropEnabled;
    }

    // The range is half open: last points one past the final colour. An empty range or a bad row
    // pushes nothing, so no empty step appears in the undo history.
    void PaletteModel::insertColors(int row, const VQ::Color* first, const VQ::Color* last, bool direct)
    {
        const int count = static_cast<int>(last - first);
        if (count <= 0 || row < 0 || row > rowCount())
        {
            return;
        }
        if (!direct)
        {
            // The colours are copied into the command, so the caller's range need not outlive this
            // call.
            m_undoStack->push(new UndoRedo::PaletteModelInsertionCommand(this, row, QVector<VQ::Color>(first, last)));
            return;
        }
        // Qt wants the last new row inclusive: 3 colours at row 2 are announced as rows 2 to 4.
        // The announcement must come before the palette changes and must match the number of rows
        // it gains.
        beginInsertRows(QModelIndex(), row, row + count - 1);
        m_palette->insertColorsIgnoringDuplicates(row, first, last);
        endInsertRows();
    }

    bool PaletteModel::removeColors(int row, int count, bool direct)
    {
        // Both forms pass this check, so the row numbers announced to the views below exist.
        if (count < 1 || row < 0 || row >= rowCount() || count > rowCount() - row)
        {
            return false;
        }
        if (!direct)
        {
            m_undoStack->push(new UndoRedo::PaletteModelRemovalCommand(this, row, count));
            return true;
        }
        beginRemoveRows(QModelIndex(), row, row + count - 1);
        m_palette->tryRemoveColors(row, count);
        endRemoveRows();
        return true;
    }

    bool PaletteModel::setColor(int row, const VQ::Color& color, bool direct)
    {
        // The test covers the row's own colour too, so setting a swatch to the colour it already
        // has is refused and leaves no undo step.
        if (row < 0 || row >= rowCount() || m_palette->containsColor(color))
        {
            return false;
        }
        if (!direct)
        {
            m_undoStack->push(new UndoRedo::PaletteModelSetColorCommand(this, row, color));
            return true;
        }
        m_palette->trySetColor(row, color);
        const QModelIndex changed = index(row);
        // The three roles named are those data() answers, as each is derived from the colour.
        Q_EMIT dataChanged(changed, changed, { Qt::DisplayRole, Qt::DecorationRole, ColorRole });
        return true;
    }

    bool PaletteModel::appendColor(const VQ::Color& color)
    {
        // The single colour is passed as a range of one. The command copies it before the palette
        // grows, so the reference may even point into the palette.
        insertColors(rowCount(), &color, &color + 1);
        return true;
    }

    bool PaletteModel::hasNewColors(const Palette& other) const
    {
        const QVector<VQ::Color>& colors = other.colors();
        // An empty other palette gives false.
        return std::any_of(colors.cbegin(), colors.cend(), [this](const VQ::Color& color) {
            return !m_palette->containsColor(color);
        });
    }

    // The result follows the order of the list, which need not be row order when it comes from a
    // selection.
    QVector<VQ::Color> colorsFromIndexes(const QModelIndexList& indexes)
    {
        QVector<VQ::Color> colors;
        colors.reserve(indexes.size());
        for (const QModelIndex& index : indexes)
        {
            colors.append(colorOf(index.data(PaletteModel::ColorRole)));
        }
        return colors;
    }

    namespace UndoRedo
    {
        namespace
        {
            // The stack is the picker's and outlives a palette view, and with it the model: a command of a model
            // that is gone has nothing left to change, and is dropped from the stack instead of run.
            bool ModelIsThere(QUndoCommand& command, const QPointer<PaletteModel>& model)
            {
                if (!model)
                {
                    command.setObsolete(true);
                    return false;
                }
                return true;
            }
        } // namespace

        PaletteModelInsertionCommand::PaletteModelInsertionCommand(PaletteModel* model, int row, const QVector<VQ::Color>& colors)
            : m_model(model)
            , m_row(row)
            , m_colors(colors)
        {
        }

        void PaletteModelInsertionCommand::undo()
        {
            if (ModelIsThere(*this, m_model))
            {
                // Removes as many rows as were inserted: 2 colours put in at row 3 are taken out
                // as rows 3 and 4. Later changes must already be undone, or other swatches would
                // sit there.
                m_model->removeColors(m_row, m_colors.size(), true);
            }
        }

        void PaletteModelInsertionCommand::redo()
        {
            if (ModelIsThere(*this, m_model))
            {
                m_model->insertColors(m_row, m_colors.cbegin(), m_colors.cend(), true);
            }
        }

        // The colours are read here because the push that follows runs redo, and after that the
        // rows are gone. The caller must have checked the range, as removeColors does.
        PaletteModelRemovalCommand::PaletteModelRemovalCommand(PaletteModel* model, int row, int count)
            : m_model(model)
            , m_row(row)
        {
            QModelIndexList indexes;
            for (int i = 0; i < count; ++i)
            {
                indexes.append(model->index(row + i));
            }
            m_colors = colorsFromIndexes(indexes);
        }

        void PaletteModelRemovalCommand::undo()
        {
            if (ModelIsThere(*this, m_model))
            {
                // Puts the kept colours back in their old order, starting at the row where the
                // first of them was.
                m_model->insertColors(m_row, m_colors.cbegin(), m_colors.cend(), true);
            }
        }

        void PaletteModelRemovalCommand::redo()
        {
            if (ModelIsThere(*this, m_model))
            {
                // One colour was kept per removed row, so the size of the list serves as the
                // count.
                m_model->removeColors(m_row, m_colors.size(), true);
            }
        }

        // The old colour is read during construction, before the push runs redo and overwrites it.
        PaletteModelSetColorCommand::PaletteModelSetColorCommand(PaletteModel* model, int row, const VQ::Color& newColor)
            : m_model(model)
            , m_row(row)
            , m_oldColor(colorOf(model->index(row).data(PaletteModel::ColorRole)))
            , m_newColor(newColor)
        {
        }

        void PaletteModelSetColorCommand::undo()
        {
            if (ModelIsThere(*this, m_model))
            {
                m_model->setColor(m_row, m_oldColor, true);
            }
        }

        void PaletteModelSetColorCommand::redo()
        {
            if (ModelIsThere(*this, m_model))
            {
                m_model->setColor(m_row, m_newColor, true);
            }
        }
    } // namespace UndoRedo
} // namespace VqQtComponents
