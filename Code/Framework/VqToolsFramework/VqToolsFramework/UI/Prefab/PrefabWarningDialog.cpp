#include <VqToolsFramework/UI/Prefab/PrefabWarningDialog.h>

#include <VqToolsFramework/API/EditorRequestBus.h>

#include <VqQtComponents/Components/Widgets/MessageBoxes.h>

#include <QApplication>
#include <QMessageBox>

namespace VqToolsFramework::Prefab
{
    QWidget* GetPrefabDialogParent()
    {
        if (QWidget* active = QApplication::activeWindow())
        {
            return active;
        }
        return GetEditorMainWindow();
    }

    void ShowPrefabWarningDialog(const char* title, const char* text)
    {
        // The text is an error that may name entities and files: shown as plain text.
        VqQtComponents::ShowPlainMessage(
            QMessageBox::Warning, GetPrefabDialogParent(), QString::fromUtf8(title), QString::fromUtf8(text), QMessageBox::Ok, QMessageBox::Ok);
    }
} // namespace VqToolsFramework::Prefab
