/*
 * Lays out a dialog with a property editor above an OK and Cancel row, and hands the caller's key
 * adapter to that editor. Edits go through the editor to the adapter, while the buttons only end
 * the dialog with a result.
 */
#include <VqToolsFramework/UI/DocumentPropertyEditor/KeyQueryDPE.h>

#include <VqToolsFramework/UI/DocumentPropertyEditor/DocumentPropertyEditor.h>

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QMetaObject>
#include <QVBoxLayout>

void Ui_KeyQueryDPE::setupUi(QDialog* KeyQueryDPE)
{
    if (KeyQueryDPE->objectName().isEmpty())
    {
        KeyQueryDPE->setObjectName(QString::fromUtf8("KeyQueryDPE"));
    }
    KeyQueryDPE->resize(418, 147);
    verticalLayout = new QVBoxLayout(KeyQueryDPE);
    verticalLayout->setObjectName(QString::fromUtf8("verticalLayout"));
    dpe = new VqToolsFramework::DocumentPropertyEditor(KeyQueryDPE);
    dpe->setObjectName(QString::fromUtf8("dpe"));
    dpe->setWidgetResizable(true);
    verticalLayout->addWidget(dpe);
    buttonBox = new QDialogButtonBox(KeyQueryDPE);
    buttonBox->setObjectName(QString::fromUtf8("buttonBox"));
    buttonBox->setOrientation(Qt::Horizontal);
    buttonBox->setStandardButtons(QDialogButtonBox::Cancel | QDialogButtonBox::Ok);
    verticalLayout->addWidget(buttonBox);

    retranslateUi(KeyQueryDPE);
    // accept() and reject() close the dialog and set what exec() returns, which is how the caller
    // tells OK from Cancel.
    QObject::connect(buttonBox, SIGNAL(accepted()), KeyQueryDPE, SLOT(accept()));
    QObject::connect(buttonBox, SIGNAL(rejected()), KeyQueryDPE, SLOT(reject()));
    QMetaObject::connectSlotsByName(KeyQueryDPE);
}

void Ui_KeyQueryDPE::retranslateUi(QDialog* KeyQueryDPE)
{
    KeyQueryDPE->setWindowTitle(QCoreApplication::translate("KeyQueryDPE", "Enter key", nullptr));
}

namespace VqToolsFramework
{
    KeyQueryDPE::KeyQueryDPE(VQ::DocumentPropertyEditor::DocumentAdapterPtr adapter, QWidget* parentWidget)
        : QDialog(parentWidget)
    {
        setupUi(this);
        // The editor exists only once setupUi has run, so the adapter is set after it. The dialog
        // keeps no adapter pointer of its own.
        dpe->SetAdapter(adapter);
    }
} // namespace VqToolsFramework
