#pragma once
// The modal dialog in which the user enters the key of a new element of an
// associative container. It shows one document property editor over the key
// adapter its caller supplies, with OK and Cancel; it neither reads nor returns
// the key. The caller runs it and decides from its result what to do with the
// key the adapter holds.

#include <VqFramework/DocumentPropertyEditor/DocumentAdapter.h>

#include <QDialog>

class QDialogButtonBox;
class QVBoxLayout;

namespace VqToolsFramework
{
    class DocumentPropertyEditor;
}

class Ui_KeyQueryDPE
{
public:
    QVBoxLayout* verticalLayout = nullptr;
    VqToolsFramework::DocumentPropertyEditor* dpe = nullptr;
    QDialogButtonBox* buttonBox = nullptr;

    void setupUi(QDialog* KeyQueryDPE);
    void retranslateUi(QDialog* KeyQueryDPE);
};

namespace Ui
{
    class KeyQueryDPE : public Ui_KeyQueryDPE
    {
    };
} // namespace Ui

namespace VqToolsFramework
{
    class KeyQueryDPE
        : public QDialog
        , public Ui::KeyQueryDPE
    {
        Q_OBJECT
    public:
        KeyQueryDPE(VQ::DocumentPropertyEditor::DocumentAdapterPtr adapter, QWidget* parentWidget = nullptr);
    };
} // namespace VqToolsFramework
