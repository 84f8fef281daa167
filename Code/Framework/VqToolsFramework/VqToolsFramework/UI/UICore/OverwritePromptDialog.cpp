/*
 * Asks whether an existing file may be overwritten and keeps the answer in m_result. Both buttons
 * close the dialog through accept, so the dialog code does not tell them apart; callers have to go
 * by the stored answer. Any rejection passes through done, which resets that answer to false.
 */
#include <VqToolsFramework/UI/UICore/OverwritePromptDialog.h>

#include <VqCore/Debug/Report.h>

#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace VqToolsFramework
{
    // Holds plain pointers only. The widgets and the layout are children of the dialog, which
    // deletes them.
    struct OverwritePromptDialog::Parts
    {
        VQ_CLASS_ALLOCATOR(Parts, VQ::SystemAllocator)

        QGridLayout* m_gridLayout = nullptr;
        QPushButton* m_cancelButton = nullptr;
        QPushButton* m_overwriteButton = nullptr;
        QLabel* m_label = nullptr;
    };

    OverwritePromptDialog::OverwritePromptDialog(QWidget* parent)
        : QDialog(parent)
        , m_parts(std::make_unique<Parts>())
    {
        VQ_Assert(parent, "There must be a parent.");
        if (objectName().isEmpty())
        {
            setObjectName("OverwritePromptDialog");
        }
        resize(553, 78);
        setModal(true);

        m_parts->m_gridLayout = new QGridLayout(this);
        m_parts->m_gridLayout->setObjectName("gridLayout");
        m_parts->m_cancelButton = new QPushButton(this);
        m_parts->m_cancelButton->setObjectName("CancelButton");
        m_parts->m_gridLayout->addWidget(m_parts->m_cancelButton, 1, 0);
        m_parts->m_overwriteButton = new QPushButton(this);
        m_parts->m_overwriteButton->setObjectName("OverwriteButton");
        m_parts->m_gridLayout->addWidget(m_parts->m_overwriteButton, 1, 1);
        m_parts->m_label = new QLabel(this);
        m_parts->m_label->setObjectName("label");
        // The label spans both columns of the top row, above the two buttons.
        m_parts->m_gridLayout->addWidget(m_parts->m_label, 0, 0, 1, 2);

        setWindowTitle(QCoreApplication::translate("OverwritePromptDialog", "Save Changes"));
        m_parts->m_cancelButton->setText(QCoreApplication::translate("OverwritePromptDialog", "Cancel"));
        m_parts->m_overwriteButton->setText(QCoreApplication::translate("OverwritePromptDialog", "Overwrite"));
        m_parts->m_label->setText(QCoreApplication::translate(
            "OverwritePromptDialog",
            "<html><head/><body><p align=\"center\"><span style=\" font-weight:600;\">The file you want to save as already exists. Are you sure "
            "you want to overwrite it?</span></p></body></html>"));
        // Connects by name: a child called OverwriteButton is tied to on_OverwriteButton_clicked.
        // The children and their object names must therefore exist by now, and renaming one
        // without its slot breaks the connection.
        QMetaObject::connectSlotsByName(this);
    }

    // Defined here, where Parts is a complete type, as unique_ptr needs that to delete it.
    OverwritePromptDialog::~OverwritePromptDialog() = default;

    // The label renders rich text, so the name is escaped; a file called a&b is then shown
    // literally.
    void OverwritePromptDialog::UpdateLabel(const QString& fileName)
    {
        m_parts->m_label->setText(tr("<html><head/><body><p align=\"center\"><span style=\" font-weight:600;\">The file you want to save as "
                                     "already exists.<br>  Are you sure you want to overwrite '%1'?</span></p></body></html>")
                                      .arg(fileName.toHtmlEscaped()));
    }

    void OverwritePromptDialog::done(int result)
    {
        // A dialog kept and run again still holds the last run's answer; being dismissed is never consent.
        if (result == QDialog::Rejected)
        {
            // Set before the base call, because QDialog::done emits the signals whose handlers may
            // read the answer.
            m_result = false;
        }
        QDialog::done(result);
    }

    void OverwritePromptDialog::on_OverwriteButton_clicked()
    {
        // Stored before accept, which runs done with Accepted and leaves the answer untouched.
        m_result = true;
        accept();
    }

    void OverwritePromptDialog::on_CancelButton_clicked()
    {
        m_result = false;
        accept();
    }
} // namespace VqToolsFramework
