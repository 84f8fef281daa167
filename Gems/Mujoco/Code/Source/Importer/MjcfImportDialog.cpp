#include <Importer/MjcfImportDialog.h>

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace Mujoco
{
    namespace
    {
        //! A check box that keeps one option of the dialog in step with its state.
        QCheckBox* optionBox(QDialog* dialog, const QString& text, bool& option)
        {
            auto* box = new QCheckBox(text, dialog);
            QObject::connect(box, &QCheckBox::stateChanged, dialog, [&option](int state) { option = state == Qt::Checked; });
            return box;
        }
    } // namespace

    MjcfImportDialog::MjcfImportDialog(QWidget* parent)
        : QDialog(parent)
        , settings("ZENO", "Morva Studio", this)
    {
        setWindowTitle("导入Mujoco");
        setSizeGripEnabled(true);
        auto* layout = new QVBoxLayout(this);
        layout->setSizeConstraint(QLayout::SetNoConstraint);

        auto* fileRow = new QHBoxLayout();
        fileRow->addWidget(new QLabel("Mujoco XML", this));
        m_filesEdit = new QLineEdit(this);
        m_filesEdit->setMinimumWidth(300);
        m_filesEdit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        connect(m_filesEdit, &QLineEdit::textChanged, this, [this](const QString& text) { files = text; });
        fileRow->addWidget(m_filesEdit);
        auto* browse = new QToolButton(this);
        browse->setText("...");
        // Once the click is over: the dialog may go while the files are chosen, and the button with it.
        connect(browse, &QToolButton::clicked, this, &MjcfImportDialog::PickFiles, Qt::QueuedConnection);
        fileRow->addWidget(browse);
        layout->addLayout(fileRow);

        QCheckBox* split = optionBox(this, "分离Mesh", split_usd);
        split->setToolTip("每个Mesh以独立的文件存在");
        layout->addWidget(split);
        layout->addWidget(optionBox(this, "生成MjGlobalConfig", generate_global_config));
        QCheckBox* lod = optionBox(this, "为Mesh生成LOD", generate_lod);
        lod->setToolTip("为Mesh生成LOD");
        layout->addWidget(lod);

        layout->addStretch();
        auto* import = new QPushButton("导入", this);
        connect(import, &QPushButton::clicked, this, &QDialog::accept);
        layout->addWidget(import, 1, Qt::AlignHCenter);
        layout->addSpacing(10);
    }

    void MjcfImportDialog::PickFiles()
    {
        const QString directory = settings.value(DirectorySettingKey).toString();
        // The picker runs an event loop of its own, in which the editor's main window may close and take this
        // dialog with it: the choice then goes nowhere.
        const QPointer<MjcfImportDialog> self(this);
        const QStringList chosen = QFileDialog::getOpenFileNames(nullptr, "打开", directory, "Mujoco (*.xml)");
        if (!self)
        {
            return;
        }
        m_filesEdit->setText(chosen.join(";"));
        if (!chosen.isEmpty())
        {
            settings.setValue(DirectorySettingKey, QFileInfo(chosen.first()).absoluteFilePath());
        }
    }

    ModalDialog::ModalDialog()
        : QDialog(nullptr)
    {
        setModal(true);
        setWindowFlags(windowFlags() & ~Qt::WindowCloseButtonHint);
        setFixedHeight(120);
        setFixedWidth(300);
        auto* layout = new QHBoxLayout(this);
        m_label = new QLabel(this);
        m_label->setAlignment(Qt::AlignCenter);
        layout->addWidget(m_label);
    }

    void ModalDialog::SetText(const QString& text)
    {
        m_label->setText(text);
    }
} // namespace Mujoco
