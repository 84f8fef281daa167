#pragma once
// One palette shown to Qt's item views as a flat list, one row per colour, with
// every user change routed through an undo stack.
//
// Each change has two forms: the undoable one only pushes a command on the
// stack (the push runs it at once), the direct one changes the palette and tells
// the views; the commands call the direct form. The model neither owns the
// palette nor the stack, and a command holds a plain pointer to its model, so
// the model must outlive every command on the stack that refers to it.
//
// Drag and drop: items travel as a palette under PaletteMimeType. A drop never
// brings a colour the palette already holds; between swatches it inserts the
// dropped colours, onto a swatch it replaces that swatch with the one dropped
// colour. Inserts are never refused here: duplicate checks are the callers' job.
// GUI thread only.

#include <VqQtComponents/Components/Widgets/ColorPicker/Palette.h>

#include <QAbstractListModel>
#include <QPointer>
#include <QUndoCommand>

class QUndoStack;

namespace VqQtComponents
{
    class PaletteModel : public QAbstractListModel
    {
        Q_OBJECT
    public:
        //! The role whose value is the VQ::Color itself.
        static constexpr int ColorRole = Qt::UserRole + 1;

        PaletteModel(Palette* palette, QUndoStack* undoStack, QObject* parent = nullptr);

        int rowCount(const QModelIndex& parent = QModelIndex()) const override;
        //! Display: "#aarrggbb" of the clamped colour; decoration: that QColor; ColorRole: the colour.
        QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
        QStringList mimeTypes() const override;
        QMimeData* mimeData(const QModelIndexList& indexes) const override;
        bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                             const QModelIndex& parent) const override;
        bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                          const QModelIndex& parent) override;
        Qt::DropActions supportedDropActions() const override;
        //! The undoable removal; false outside the rows.
        bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;
        Qt::ItemFlags flags(const QModelIndex& index) const override;

        //! Nothing for a row outside 0 to rowCount().
        void insertColors(int row, const VQ::Color* first, const VQ::Color* last, bool direct = false);
        //! False when the rows do not all exist.
        bool removeColors(int row, int count, bool direct = false);
        //! False, with nothing pushed, for a row the palette does not have or when it holds a colour close to the new one.
        bool setColor(int row, const VQ::Color& color, bool direct = false);
        //! The undoable insert of the colour after the last row; no duplicate test.
        bool appendColor(const VQ::Color& color);
        //! Whether any colour of the other palette is not close to one of this model's.
        bool hasNewColors(const Palette& other) const;

    private:
        Palette* m_palette;
        QUndoStack* m_undoStack;
    };

    //! The colour role of each index, in list order.
    QVector<VQ::Color> colorsFromIndexes(const QModelIndexList& indexes);

    namespace UndoRedo
    {
        class PaletteModelInsertionCommand : public QUndoCommand
        {
        public:
            PaletteModelInsertionCommand(PaletteModel* model, int row, const QVector<VQ::Color>& colors);
            void undo() override;
            void redo() override;

        private:
            QPointer<PaletteModel> m_model;
            int m_row;
            QVector<VQ::Color> m_colors;
        };

        class PaletteModelRemovalCommand : public QUndoCommand
        {
        public:
            //! Keeps the colours of the rows, to bring them back on undo.
            PaletteModelRemovalCommand(PaletteModel* model, int row, int count);
            void undo() override;
            void redo() override;

        private:
            QPointer<PaletteModel> m_model;
            int m_row;
            QVector<VQ::Color> m_colors;
        };

        class PaletteModelSetColorCommand : public QUndoCommand
        {
        public:
            PaletteModelSetColorCommand(PaletteModel* model, int row, const VQ::Color& newColor);
            void undo() override;
            void redo() override;

        private:
            QPointer<PaletteModel> m_model;
            int m_row;
            VQ::Color m_oldColor;
            VQ::Color m_newColor;
        };
    } // namespace UndoRedo
} // namespace VqQtComponents
