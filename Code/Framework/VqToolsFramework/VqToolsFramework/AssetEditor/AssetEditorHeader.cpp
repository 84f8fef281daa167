/*
 * Builds a one-row header bar and lets its name and icon be changed later. The outer vertical
 * layout holds a background frame, and that frame's horizontal layout places the icon before the
 * name. Qt's parent-child ownership deletes the widgets and layouts along with the header.
 */
#include <VqToolsFramework/AssetEditor/AssetEditorHeader.h>

#include <VqQtComponents/Components/Style.h>
#include <VqQtComponents/Components/Widgets/ElidingLabel.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace VqToolsFramework::AssetEditor::Ui
{
    AssetEditorHeader::AssetEditorHeader(QWidget* parent)
        : QFrame(parent)
    {
        // The vertical Maximum policy makes the size hint the upper limit, so spare height goes to
        // other widgets while the width stretches.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);

        m_mainLayout = new QVBoxLayout(this);
        m_mainLayout->setSizeConstraint(QLayout::SetMinimumSize);
        m_mainLayout->setSpacing(0);
        m_mainLayout->setContentsMargins(0, 0, 0, 0);

        m_backgroundFrame = new QFrame(this);
        m_backgroundFrame->setObjectName(QStringLiteral("Background"));
        m_backgroundFrame->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
        m_backgroundFrame->setAutoFillBackground(true);
        m_mainLayout->addWidget(m_backgroundFrame);

        m_backgroundLayout = new QHBoxLayout(m_backgroundFrame);
        m_backgroundLayout->setSizeConstraint(QLayout::SetMinimumSize);
        m_backgroundLayout->setSpacing(0);
        m_backgroundLayout->setContentsMargins(0, 0, 0, 0);

        m_iconLabel = new QLabel(m_backgroundFrame);
        m_iconLabel->setObjectName(QStringLiteral("Icon"));
        m_iconLabel->setFixedSize(QSize(16, 16));
        VqQtComponents::Style::addClass(m_iconLabel, QStringLiteral("AssetEditorHeaderIcon"));
        // Hidden until setIcon receives a usable icon; a hidden widget takes no room in the
        // layout, so the name starts at the left edge.
        m_iconLabel->hide();
        m_backgroundLayout->addWidget(m_iconLabel);

        m_nameLabel = new VqQtComponents::ElidingLabel(QString(), m_backgroundFrame);
        m_nameLabel->setObjectName(QStringLiteral("Name"));
        // The tab builds the header as mark-up of its own, the asset's folder escaped into it.
        m_nameLabel->setTextFormat(Qt::RichText);
        m_nameLabel->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
        m_backgroundLayout->addWidget(m_nameLabel);
    }

    // The label reads this as rich text, so callers must escape literal characters such as '<'
    // beforehand.
    void AssetEditorHeader::setName(const QString& name)
    {
        m_nameLabel->setText(name);
    }

    void AssetEditorHeader::setIcon(const QIcon& icon)
    {
        m_icon = icon;
        if (!m_icon.isNull())
        {
            m_iconLabel->setPixmap(m_icon.pixmap(QSize(16, 16), QIcon::Normal, QIcon::Off));
        }
        // A null icon leaves the previous pixmap in the label, and hiding the label is what
        // removes it from view.
        m_iconLabel->setVisible(!m_icon.isNull());
    }
} // namespace VqToolsFramework::AssetEditor::Ui
