#include <VqToolsFramework/UI/PropertyEditor/PropertyAssetCtrl.h>

#include <VqToolsFramework/API/ToolsApplicationAPI.h>
#include <VqToolsFramework/AssetSystem/AssetSystemRequestBus.h>

#include <VqQtComponents/Components/Widgets/BrowseEdit.h>
#include <VqQtComponents/Components/Widgets/LineEdit.h>

#include <VqCore/Asset/AssetCatalogBus.h>
#include <VqCore/Asset/AssetTypeInfoBus.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/StringFunc/StringFuncPath.h>

#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace VqToolsFramework
{
    PropertyAssetCtrl::PropertyAssetCtrl(QWidget* parent, QString validDropExtensions)
        : QWidget(parent)
        , m_validDropExtensions(std::move(validDropExtensions))
    {
        auto* layout = new QHBoxLayout();
        m_browseEdit = new VqQtComponents::BrowseEdit(this);
        m_browseEdit->lineEdit()->setFocusPolicy(Qt::StrongFocus);
        m_browseEdit->lineEdit()->installEventFilter(this);
        m_browseEdit->setClearButtonEnabled(true);
        m_browseEdit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        if (QToolButton* clear = VqQtComponents::LineEdit::getClearButton(m_browseEdit->lineEdit()))
        {
            connect(clear, &QToolButton::clicked, this, &PropertyAssetCtrl::OnClearButtonClicked);
        }
        connect(m_browseEdit->lineEdit(), &QLineEdit::textEdited, this, &PropertyAssetCtrl::OnTextChange);
        connect(m_browseEdit->lineEdit(), &QLineEdit::returnPressed, this, &PropertyAssetCtrl::OnReturnPressed);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(2);
        m_browseEdit->lineEdit()->setAcceptDrops(false);
        setAcceptDrops(true);

        m_thumbnail = new ThumbnailPropertyCtrl(this);
        m_thumbnail->setFixedSize(40, 24);
        m_thumbnail->hide();

        m_editButton = new QToolButton(this);
        m_editButton->setAutoRaise(true);
        m_editButton->setIcon(QIcon(QStringLiteral(":/stylesheet/img/UI20/open-in-internal-app.svg")));
        m_editButton->setToolTip(QStringLiteral("Edit asset"));
        m_editButton->hide();

        layout->addWidget(m_thumbnail);
        layout->addWidget(m_browseEdit);
        layout->addWidget(m_editButton);
        setLayout(layout);
        setFocusProxy(m_browseEdit->lineEdit());
        setFocusPolicy(m_browseEdit->lineEdit()->focusPolicy());
    }

    PropertyAssetCtrl::~PropertyAssetCtrl()
    {
        VqFramework::AssetCatalogEventBus::Handler::BusDisconnect();
        AssetSystem::AssetSystemNotificationBus::Handler::BusDisconnect();
    }

    const VQ::Data::AssetId& PropertyAssetCtrl::GetCurrentAssetID() const
    {
        return m_selectedAssetID.IsValid() ? m_selectedAssetID : m_defaultAssetID;
    }

    VQStd::vector<VQ::Data::AssetType> PropertyAssetCtrl::GetSelectableAssetTypes() const
    {
        VQStd::vector<VQ::Data::AssetType> types = m_supportedAssetTypes;
        if (!m_currentAssetType.IsNull())
        {
            types.push_back(m_currentAssetType);
        }
        return types;
    }

    void PropertyAssetCtrl::ConnectWatchers(bool connect)
    {
        VqFramework::AssetCatalogEventBus::Handler::BusDisconnect();
        AssetSystem::AssetSystemNotificationBus::Handler::BusDisconnect();
        if (connect)
        {
            VqFramework::AssetCatalogEventBus::Handler::BusConnect();
            AssetSystem::AssetSystemNotificationBus::Handler::BusConnect();
        }
    }

    void PropertyAssetCtrl::SetSelectedAssetID(const VQ::Data::AssetId& newID)
    {
        m_incompleteText = false;
        if (GetPickedFolderPath().empty() && newID == m_selectedAssetID)
        {
            UpdateAssetDisplay();
            return;
        }
        if (!newID.IsValid() && m_clearNotifyCallback)
        {
            if (!m_editNotifyTarget)
            {
                VQ_Error("Asset Property", false, "No notification target set for clear callback.");
            }
            m_clearNotifyCallback->Invoke(m_editNotifyTarget);
        }
        m_selectedAssetID = newID;
        ConnectWatchers(newID.IsValid());
        UpdateAssetDisplay();
        emit OnAssetIDChanged(newID);
    }

    void PropertyAssetCtrl::SetSelectedAssetID(const VQ::Data::AssetId& newID, const VQ::Data::AssetType& newType)
    {
        m_incompleteText = false;
        if (newID == m_selectedAssetID && newType == m_currentAssetType)
        {
            return;
        }
        m_currentAssetType = newType;
        const char* typeName = nullptr;
        VQ::AssetTypeInfoBus::EventResult(typeName, newType, &VQ::AssetTypeInfo::GetAssetTypeDisplayName);
        m_browseEdit->setLineEditReadOnly(!typeName || !*typeName);
        m_selectedAssetID = newID;
        ConnectWatchers(newID.IsValid());
        UpdateAssetDisplay();
        emit OnAssetIDChanged(newID);
    }

    void PropertyAssetCtrl::SetCurrentAssetType(const VQ::Data::AssetType& newType)
    {
        if (newType == m_currentAssetType)
        {
            return;
        }
        m_currentAssetType = newType;
        // Names can be typed only for asset types the editor knows by name.
        const char* typeName = nullptr;
        VQ::AssetTypeInfoBus::EventResult(typeName, newType, &VQ::AssetTypeInfo::GetAssetTypeDisplayName);
        m_browseEdit->setLineEditReadOnly(!typeName || !*typeName);
        UpdateAssetDisplay();
    }

    void PropertyAssetCtrl::SetDefaultAssetID(const VQ::Data::AssetId& defaultID)
    {
        m_defaultAssetID = defaultID;
        m_defaultAssetHint.clear();
        m_browseEdit->setPlaceholderText(QString());
        if (defaultID.IsValid())
        {
            VQStd::string path;
            if (m_showProductAssetName)
            {
                VQ::Data::AssetCatalogRequestBus::BroadcastResult(path, &VQ::Data::AssetCatalogRequests::GetAssetPathById, defaultID);
            }
            else
            {
                for (const VQ::Data::AssetType& type : GetSelectableAssetTypes())
                {
                    VQ::Data::AssetInfo info;
                    VQStd::string rootFolder;
                    bool found = false;
                    AssetSystem::AssetSystemRequestBus::BroadcastResult(
                        found, &AssetSystem::AssetSystemRequest::GetAssetInfoById, defaultID, type, VQStd::string(), info, rootFolder);
                    if (found)
                    {
                        path = info.m_relativePath;
                        break;
                    }
                }
            }
            if (!path.empty())
            {
                VQ::StringFunc::Path::GetFileName(path.c_str(), m_defaultAssetHint);
            }
            m_browseEdit->setPlaceholderText(QString::fromUtf8((m_defaultAssetHint + m_defaultSuffix).c_str()));
        }
        UpdateAssetDisplay();
    }

    void PropertyAssetCtrl::UpdateAssetDisplay()
    {
        m_thumbnail->setVisible(m_showThumbnail);
        UpdateEditButton();
        const VQStd::string folder = GetPickedFolderPath();
        if (!folder.empty())
        {
            m_currentAssetHint = folder;
        }
        VQStd::string displayText = m_currentAssetHint;
        if (!m_currentAssetHint.empty())
        {
            VQ::StringFunc::Path::GetFileName(m_currentAssetHint.c_str(), displayText);
        }
        setToolTip(QString::fromUtf8(m_currentAssetHint.c_str()));
        m_browseEdit->setText(m_selectedAssetID.IsValid() ? QString::fromUtf8(displayText.c_str()) : QString());
    }

    void PropertyAssetCtrl::UpdateEditButton()
    {
        if (m_editButtonVisible && m_disableEditButtonWhenNoAssetSelected)
        {
            m_editButton->setEnabled(m_selectedAssetID.IsValid());
        }
    }

    void PropertyAssetCtrl::ClearAssetInternal()
    {
        m_currentAssetHint.clear();
        SetSelectedAssetID(VQ::Data::AssetId());
        ToolsApplicationEventBus::Broadcast(&ToolsApplicationEvents::InvalidatePropertyDisplay, RefreshValues);
    }

    void PropertyAssetCtrl::HandleFieldClear()
    {
        if (m_allowEmptyValue)
        {
            SetSelectedAssetID(VQ::Data::AssetId());
        }
        else
        {
            const VQ::Data::AssetId current = GetCurrentAssetID();
            SetSelectedAssetID(current);
        }
    }

    void PropertyAssetCtrl::OnClearButtonClicked()
    {
        ClearAssetInternal();
        m_browseEdit->lineEdit()->clearFocus();
    }

    void PropertyAssetCtrl::OnTextChange(const QString& text)
    {
        m_savedCursorPosition = m_browseEdit->lineEdit()->cursorPosition();
        m_incompleteText = true;
        m_browseEdit->setText(text);
        m_browseEdit->lineEdit()->setCursorPosition(m_savedCursorPosition);
    }

    void PropertyAssetCtrl::OnReturnPressed()
    {
        HandleFieldClear();
        m_browseEdit->lineEdit()->clearFocus();
    }

    void PropertyAssetCtrl::OnLineEditFocus(bool focus)
    {
        if (!focus && m_incompleteText)
        {
            const VQ::Data::AssetId current = GetCurrentAssetID();
            SetSelectedAssetID(current);
        }
    }

    bool PropertyAssetCtrl::eventFilter(QObject* watched, QEvent* event)
    {
        if (isEnabled() && watched == m_browseEdit->lineEdit() && event->type() == QEvent::FocusOut)
        {
            OnLineEditFocus(false);
        }
        return false;
    }

    void PropertyAssetCtrl::SetEditButtonEnabled(bool enabled)
    {
        m_editButton->setEnabled(enabled);
    }

    void PropertyAssetCtrl::SetEditButtonVisible(bool visible)
    {
        m_editButtonVisible = visible;
        m_editButton->setVisible(visible);
        UpdateEditButton();
    }

    void PropertyAssetCtrl::SetEditButtonIcon(const QIcon& icon)
    {
        m_editButton->setIcon(icon);
    }

    void PropertyAssetCtrl::SetEditButtonTooltip(QString tooltip)
    {
        m_editButton->setToolTip(tooltip);
    }

    void PropertyAssetCtrl::SetBrowseButtonIcon(const QIcon& icon)
    {
        m_browseEdit->setAttachedButtonIcon(icon);
    }

    void PropertyAssetCtrl::SetBrowseButtonEnabled(bool enabled)
    {
        m_browseEdit->setEnabled(enabled);
    }

    void PropertyAssetCtrl::SetBrowseButtonVisible(bool visible)
    {
        m_browseEdit->setVisible(visible);
    }

    void PropertyAssetCtrl::SetClearButtonEnabled(bool enable)
    {
        m_browseEdit->setClearButtonEnabled(enable);
        m_allowEmptyValue = enable;
    }

    void PropertyAssetCtrl::SetClearButtonVisible(bool visible)
    {
        SetClearButtonEnabled(visible);
    }

    void PropertyAssetCtrl::SetDisableEditButtonWhenNoAssetSelected(bool disable)
    {
        m_disableEditButtonWhenNoAssetSelected = disable;
        UpdateEditButton();
    }

    void PropertyAssetCtrl::SetCustomThumbnailEnabled(bool enabled)
    {
        m_thumbnail->SetCustomThumbnailEnabled(enabled);
    }

    void PropertyAssetCtrl::SetCustomThumbnailPixmap(const QPixmap& pixmap)
    {
        m_thumbnail->SetCustomThumbnailPixmap(pixmap);
    }

    void PropertyAssetCtrl::OnCatalogAssetAdded(const VQ::Data::AssetId& assetId)
    {
        if (assetId == GetCurrentAssetID())
        {
            UpdateAssetDisplay();
        }
    }

    void PropertyAssetCtrl::OnCatalogAssetChanged(const VQ::Data::AssetId& assetId)
    {
        OnCatalogAssetAdded(assetId);
    }

    void PropertyAssetCtrl::OnCatalogAssetRemoved(const VQ::Data::AssetId& assetId, const VQ::Data::AssetInfo& /*assetInfo*/)
    {
        OnCatalogAssetAdded(assetId);
    }

    void PropertyAssetCtrl::SourceFileChanged(VQStd::string /*relativePath*/, VQStd::string /*scanFolder*/, VQ::Uuid sourceUuid)
    {
        if (sourceUuid == GetCurrentAssetID().m_guid)
        {
            UpdateAssetDisplay();
        }
    }

    void PropertyAssetCtrl::SourceFileFailed(VQStd::string relativePath, VQStd::string scanFolder, VQ::Uuid sourceUuid)
    {
        SourceFileChanged(std::move(relativePath), std::move(scanFolder), sourceUuid);
    }
} // namespace VqToolsFramework
