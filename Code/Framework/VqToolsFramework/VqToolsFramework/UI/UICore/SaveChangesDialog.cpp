#include <VqToolsFramework/UI/UICore/SaveChangesDialog.h>

#include <VqCore/Debug/Report.h>

#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace VqToolsFramework
{
    struct SaveChangesDialog::Parts
    {
        VQ_CLASS_ALLOCATOR(Parts, VQ::SystemAllocator)

        QGridLayout* m_gridLayout = nullptr;
        QLabel* m_label = nullptr;
        QPushButton* m_continueButton = nullptr;
        QPushButton* m_cancelButton = nullptr;
        QPushButton* m_saveButton = nullptr;
    };

    SaveChangesDialog::SaveChangesDialog(QWidget* parent)
        : QDialog(parent)
        , m_parts(std::make_unique<Parts>())
    {
        VQ_Assert(parent, "There must be a parent.");
        if (objectName().isEmpty())
        {
            setObjectName("SaveChangesDialog");
        }
        resize(404, 89);

        auto button = [this](const char* name, int column)
        {
            auto* created = new QPushButton(this);
            created->setObjectName(name);
            m_parts->m_gridLayout->addWidget(created, 1, column);
            return created;
        };
        m_parts->m_gridLayout = new QGridLayout(this);
        m_parts->m_gridLayout->setObjectName("gridLayout");
        m_parts->m_label = new QLabel(this);
        m_parts->m_label->setObjectName("label");
        m_parts->m_label->setMargin(10);
        m_parts->m_gridLayout->addWidget(m_parts->m_label, 0, 0, 1, 3);
        m_parts->m_continueButton = button("ContinueButton", 0);
        m_parts->m_cancelButton = button("CancelButton", 1);
        m_parts->m_saveButton = button("SaveButton", 2);
        m_parts->m_label->raise();
        m_parts->m_saveButton->raise();
        m_parts->m_cancelButton->raise();
        m_parts->m_continueButton->raise();

        setWindowTitle(QCoreApplication::translate("SaveChangesDialog", "Save Changes"));
        m_parts->m_label->setText(QCoreApplication::translate(
            "SaveChangesDialog",
            "<html><head/><body><p align=\"center\"><span style=\" font-size:10pt; font-weight:600;\">You have unsaved changes for this "
            "document...</span></p></body></html>"));
        m_parts->m_continueButton->setText(QCoreApplication::translate("SaveChangesDialog", "Continue"));
        m_parts->m_cancelButton->setText(QCoreApplication::translate("SaveChangesDialog", "Cancel"));
        m_parts->m_saveButton->setText(QCoreApplication::translate("SaveChangesDialog", "Save"));

        connect(m_parts->m_cancelButton, &QPushButton::clicked, this, &SaveChangesDialog::OnCancelButton);
        connect(m_parts->m_continueButton, &QPushButton::clicked, this, &SaveChangesDialog::OnContinueButton);
        connect(m_parts->m_saveButton, &QPushButton::clicked, this, &SaveChangesDialog::OnSaveButton);
        m_parts->m_saveButton->setDefault(true);
    }

    SaveChangesDialog::~SaveChangesDialog() = default;

    void SaveChangesDialog::done(int result)
    {
        // A dialog kept and run again still holds the last run's answer; being dismissed means stop.
        if (result == QDialog::Rejected)
        {
            m_result = Cancel;
        }
        QDialog::done(result);
    }

    void SaveChangesDialog::OnSaveButton()
    {
        m_result = Save;
        accept();
    }

    void SaveChangesDialog::OnCancelButton()
    {
        m_result = Cancel;
        accept();
    }

    void SaveChangesDialog::OnContinueButton()
    {
        m_result = Continue;
        accept();
    }
} // namespace VqToolsFramework
