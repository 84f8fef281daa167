#pragma once
// Shows an override label node: an icon button and a label that is bold while
// the property is overridden, with "Revert override" in the context menu of an
// overridden label. All live handlers share one icon of each kind. GUI thread only.

#include <VqToolsFramework/UI/DocumentPropertyEditor/PropertyHandlerWidget.h>

#include <VqCore/DOM/DomValue.h>

#include <QIcon>
#include <QPoint>
#include <QWidget>

#include <memory>

class QToolButton;

namespace VqQtComponents
{
    class ElidingLabel;
}

namespace VqToolsFramework::Prefab
{
    class PrefabOverrideLabelHandler : public PropertyHandlerWidget<QWidget>
    {
    public:
        explicit PrefabOverrideLabelHandler(QWidget* parent = nullptr);

        void SetValueFromDom(const VQ::Dom::Value& node) override;
        bool ResetToDefaults() override;
        void SetFilter(const QString& filter) override;

        //! Offers "Revert override" at the point, in widget coordinates, when the property is overridden.
        void ShowContextMenu(const QPoint& position);

        QToolButton* GetIconButton() const { return m_iconButton; }
        VqQtComponents::ElidingLabel* GetTextLabel() const { return m_textLabel; }

    private:
        void ShowOverrideState(bool overridden);

        bool m_overridden = false;
        VQ::Dom::Value m_node;
        //! Counts the nodes shown, so that a choice made in the menu is known to be about the node it was shown for.
        VQ::u64 m_nodeGeneration = 0;
        QToolButton* m_iconButton = nullptr;
        VqQtComponents::ElidingLabel* m_textLabel = nullptr;
        std::shared_ptr<QIcon> m_overrideIcon;
        std::shared_ptr<QIcon> m_emptyIcon;

        static std::weak_ptr<QIcon> s_sharedOverrideIcon;
        static std::weak_ptr<QIcon> s_sharedEmptyIcon;
    };
} // namespace VqToolsFramework::Prefab
