#pragma once
// The title bar of one component editor card in the entity inspector: a card
// header that remembers its title and the inspector's search text, so the
// match can be highlighted whenever the title is drawn again, and that passes
// on the card header's context-menu and expander signals as its own. The
// filter takes effect at the next SetTitle or RefreshTitle. GUI thread only.

#include <VqQtComponents/Components/Widgets/CardHeader.h>

#include <VqCore/std/string/string.h>

#include <QIcon>
#include <QString>
#include <QVariant>

namespace VqToolsFramework
{
    class ComponentEditorHeader : public VqQtComponents::CardHeader
    {
        Q_OBJECT
    public:
        explicit ComponentEditorHeader(QWidget* parent = nullptr);

        void SetTitle(const QString& title);
        //! Draws the title again with the current filter highlighted.
        void RefreshTitle();
        void setTitleProperty(const char* name, const QVariant& value);

        void SetIcon(const QIcon& icon);
        void SetIconOverlay(const QIcon& icon);
        void SetComponentIconClickable(bool clickable);
        void SetWarningIcon(const QIcon& icon);

        void SetExpandable(bool expandable);
        bool IsExpandable() const;
        void SetExpanded(bool expanded);
        bool IsExpanded() const;
        void SetWarning(bool warning);
        bool IsWarning() const;
        void SetReadOnly(bool readOnly);
        bool IsReadOnly() const;
        void SetHasContextMenu(bool hasContextMenu);

        //! An empty url hides the help button.
        void SetHelpURL(const VQStd::string& url);
        void ClearHelpURL();

        //! UTF-8 text; stored only, shown at the next SetTitle or RefreshTitle.
        void SetFilterString(const VQStd::string& filter);
        //! True when the filter is empty or the shown title matches it.
        bool TitleMatchesFilter() const;

    signals:
        void OnContextMenuClicked(const QPoint& position);
        void OnExpanderChanged(bool expanded);

    private:
        QString m_title;
        QString m_filterText;
    };
} // namespace VqToolsFramework
