#pragma once
// The strip above an asset editor tab's properties: a small icon and the
// asset's location, elided when the tab is narrow. The icon label stays hidden
// until an icon is set.

#include <QFrame>
#include <QIcon>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace VqQtComponents
{
    class ElidingLabel;
}

namespace VqToolsFramework::AssetEditor::Ui
{
    class AssetEditorHeader : public QFrame
    {
    public:
        explicit AssetEditorHeader(QWidget* parent = nullptr);

        void setName(const QString& name);
        //! A null icon hides the icon label.
        void setIcon(const QIcon& icon);

    private:
        QIcon m_icon;
        QFrame* m_backgroundFrame = nullptr;
        QLabel* m_iconLabel = nullptr;
        VqQtComponents::ElidingLabel* m_nameLabel = nullptr;
        QVBoxLayout* m_mainLayout = nullptr;
        QHBoxLayout* m_backgroundLayout = nullptr;
    };
} // namespace VqToolsFramework::AssetEditor::Ui
