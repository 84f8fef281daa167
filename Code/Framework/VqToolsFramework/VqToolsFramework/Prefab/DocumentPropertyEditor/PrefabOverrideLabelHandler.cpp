#include <VqToolsFramework/Prefab/DocumentPropertyEditor/PrefabOverrideLabelHandler.h>

#include <VqToolsFramework/Prefab/DocumentPropertyEditor/PrefabOverrideLabelDefinition.h>
#include <VqToolsFramework/UI/Prefab/PrefabUiResources.h>

#include <VqQtComponents/Components/Widgets/ElidingLabel.h>

#include <QHBoxLayout>
#include <QMenu>
#include <QPointer>
#include <QToolButton>

namespace VqToolsFramework::Prefab
{
    std::weak_ptr<QIcon> PrefabOverrideLabelHandler::s_sharedOverrideIcon;
    std::weak_ptr<QIcon> PrefabOverrideLabelHandler::s_sharedEmptyIcon;

    namespace
    {
        constexpr const char* OverriddenProperty = "overridden";
        constexpr int IconSize = 6;

        std::shared_ptr<QIcon> SharedIcon(std::weak_ptr<QIcon>& shared, const QString& resource)
        {
            std::shared_ptr<QIcon> icon = shared.lock();
            if (!icon)
            {
                // The override mark is one of the prefab interface's images. A document property editor may show
                // labels before any other prefab widget exists, so the label does not count on one having registered them.
                InitPrefabUiResources();
                icon = std::make_shared<QIcon>(resource.isEmpty() ? QIcon() : QIcon(resource));
                shared = icon;
            }
            return icon;
        }
    } // namespace

    PrefabOverrideLabelHandler::PrefabOverrideLabelHandler(QWidget* parent)
        : PropertyHandlerWidget<QWidget>(parent)
        , m_iconButton(new QToolButton(this))
        , m_textLabel(new VqQtComponents::ElidingLabel(QString(), this))
        , m_overrideIcon(SharedIcon(s_sharedOverrideIcon, QStringLiteral(":/Entity/entity_modified_as_override.svg")))
        , m_emptyIcon(SharedIcon(s_sharedEmptyIcon, QString()))
    {
        m_textLabel->setProperty(OverriddenProperty, false);
        m_textLabel->setStyleSheet(QStringLiteral("[%1=\"true\"] { font-weight: bold }").arg(QLatin1String(OverriddenProperty)));

        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(m_iconButton);
        layout->addWidget(m_textLabel);

        setContextMenuPolicy(Qt::CustomContextMenu);
        connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& position) { ShowContextMenu(position); });
        ShowOverrideState(false);
    }

    void PrefabOverrideLabelHandler::ShowOverrideState(bool overridden)
    {
        m_overridden = overridden;
        m_textLabel->setProperty(OverriddenProperty, overridden);
        m_textLabel->refreshStyle();
        m_iconButton->setIcon(overridden ? *m_overrideIcon : *m_emptyIcon);
        m_iconButton->setIconSize(QSize(IconSize, IconSize));
    }

    void PrefabOverrideLabelHandler::SetValueFromDom(const VQ::Dom::Value& node)
    {
        const VQStd::string_view text = PrefabOverrideLabel::Value.ReadFromNode(node).value_or(VQStd::string_view());
        m_textLabel->setText(QString::fromUtf8(text.data(), static_cast<int>(text.size())));
        ShowOverrideState(PrefabOverrideLabel::IsOverridden.ReadFromNode(node).value_or(false));
        m_node = node;
        ++m_nodeGeneration;
    }

    bool PrefabOverrideLabelHandler::ResetToDefaults()
    {
        m_textLabel->setText(QString());
        ShowOverrideState(false);
        m_node = VQ::Dom::Value();
        ++m_nodeGeneration;
        return true;
    }

    void PrefabOverrideLabelHandler::SetFilter(const QString& filter)
    {
        m_textLabel->setFilter(filter);
    }

    void PrefabOverrideLabelHandler::ShowContextMenu(const QPoint& position)
    {
        if (!m_overridden)
        {
            return;
        }
        QMenu menu;
        QAction* revert = menu.addAction(QWidget::tr("Revert override"));
        // The menu runs an event loop of its own, in which the rows may be rebuilt: this handler may be destroyed,
        // put back in its pool or given another property meanwhile. The choice is then about a row that is gone.
        const QPointer<PrefabOverrideLabelHandler> alive(this);
        const VQ::u64 shown = m_nodeGeneration;
        if (menu.exec(mapToGlobal(position)) != revert || !alive || m_nodeGeneration != shown)
        {
            return;
        }
        // The revert rebuilds the rows, which may hand this handler back to its pool and release its node while the
        // callback still reads the path: both are taken from a copy that lives through the call.
        const VQ::Dom::Value node = m_node;
        const VQStd::string_view relativePath = PrefabOverrideLabel::RelativePath.ReadFromNode(node).value_or(VQStd::string_view());
        // A node without the callback has nothing to revert through; that is not an error worth showing.
        (void)PrefabOverrideLabel::RevertOverride.InvokeOnDomNode(node, relativePath);
    }
} // namespace VqToolsFramework::Prefab
