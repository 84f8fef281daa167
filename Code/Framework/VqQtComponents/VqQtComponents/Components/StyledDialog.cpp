#include <VqQtComponents/Components/StyledDialog.h>

#include <VqQtComponents/Components/Widgets/WindowDecorationWrapper.h>

namespace VqQtComponents
{
    StyledDialog::StyledDialog(QWidget* parent, Qt::WindowFlags flags)
        : QDialog(
              new WindowDecorationWrapper(
                  WindowDecorationWrapper::OptionAutoAttach | WindowDecorationWrapper::OptionAutoTitleBarButtons, parent),
              flags)
    {
    }

    WindowDecorationWrapper* StyledDialog::wrapper() const
    {
        return qobject_cast<WindowDecorationWrapper*>(parentWidget());
    }

    void StyledDialog::enableSaveRestoreGeometry(const QString& key)
    {
        if (WindowDecorationWrapper* decoration = wrapper())
        {
            decoration->enableSaveRestoreGeometry(key, false);
        }
    }

    bool StyledDialog::restoreGeometryFromSettings()
    {
        WindowDecorationWrapper* decoration = wrapper();
        return decoration && decoration->restoreGeometryFromSettings();
    }
} // namespace VqQtComponents
