#include <VqToolsFramework/UI/Prefab/PrefabWarningDialog.h>

#include <VqToolsFramework/API/EditorRequestBus.h>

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
        QMessageBox::warning(GetPrefabDialogParent(), QString::fromUtf8(title), QString::fromUtf8(text), QMessageBox::Ok, QMessageBox::Ok);
    }
} // namespace VqToolsFramework::Prefab
