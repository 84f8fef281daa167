#pragma once
// The card of a palette kept in a file: the one the owner names (where the palette
// was imported from or last saved), else "<title>.pal" in the current folder. After
// every edit (and its undo or redo) the card compares its palette with the file
// and shows "*" after its title while they differ or the file cannot be read.
// Save, save-as and remove are requests the colour picker's menu emits for it.

#include <VqQtComponents/Components/Widgets/ColorPicker/PaletteCardBase.h>

namespace VqQtComponents
{
    class PaletteCard : public PaletteCardBase
    {
        Q_OBJECT
        Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
        Q_PROPERTY(bool modified READ modified WRITE setModified NOTIFY modifiedChanged)
    public:
        PaletteCard(QSharedPointer<Palette> palette, Internal::ColorController* controller, QUndoStack* undoStack,
                    QWidget* parent = nullptr);

        QString title() const;
        void setTitle(const QString& title);
        bool modified() const;
        void setModified(bool modified);
        bool isExpanded() const;
        void setExpanded(bool expanded);
        //! The file the palette is kept in; empty for one that has none yet.
        QString fileName() const;
        void setFileName(const QString& fileName);

    Q_SIGNALS:
        void titleChanged(const QString& title);
        void modifiedChanged(bool modified);
        void removeClicked();
        void saveClicked();
        void saveAsClicked();

    private Q_SLOTS:
        virtual void handleModelChanged();

    private:
        void refreshHeaderTitle();

        QString m_title;
        QString m_fileName;
        bool m_modified = false;
    };
} // namespace VqQtComponents
