#pragma once
// The editor's import dialog (files and options) and the small modal
// progress dialog shown while the imports run.

#include <QDialog>
#include <QSettings>
#include <QString>

class QLabel;
class QLineEdit;

namespace Mujoco
{
    class MjcfImportDialog : public QDialog
    {
        Q_OBJECT
    public:
        //! The settings key of the folder the file picker starts in.
        static constexpr const char* DirectorySettingKey = "Mujoco/MjcfDir";

        explicit MjcfImportDialog(QWidget* parent = nullptr);

        QString files;
        bool smooth_mesh = false;
        int smooth_ratio = 3;
        bool split_usd = false;
        bool generate_global_config = false;
        bool generate_lod = false;
        QSettings settings;

    public slots:
        //! Lets the user pick MJCF files; a cancelled picker empties the line.
        void PickFiles();

    private:
        QLineEdit* m_filesEdit = nullptr;
    };

    class ModalDialog : public QDialog
    {
        Q_OBJECT
    public:
        ModalDialog();
        void SetText(const QString& text);

    private:
        QLabel* m_label = nullptr;
    };
} // namespace Mujoco
