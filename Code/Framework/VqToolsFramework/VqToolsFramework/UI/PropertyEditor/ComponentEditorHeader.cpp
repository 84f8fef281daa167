/*
 * Wraps the card header's lower-case setters and getters in the inspector's naming and keeps its
 * own copies of the title and search text. SetFilterString changes just the stored copy, while
 * SetTitle stores and then redraws through RefreshTitle, which pushes both copies down to the
 * base. A caller changing both sets the filter first, so that one SetTitle shows the two together.
 */
#include <VqToolsFramework/UI/PropertyEditor/ComponentEditorHeader.h>

#include <VqQtComponents/Components/Widgets/ElidingLabel.h>

namespace VqToolsFramework
{
    namespace
    {
        // The text up to its first NUL, as the engine hands its texts on.
        QString FromUtf8UpToNul(const VQStd::string& text)
        {
            // Going through c_str() drops the length, so "ab\0cd" becomes "ab".
            return QString::fromUtf8(text.c_str());
        }
    } // namespace

    ComponentEditorHeader::ComponentEditorHeader(QWidget* parent)
        : VqQtComponents::CardHeader(parent)
    {
        // Both connections go from signal to signal, so the base's signals are re-emitted with
        // their arguments and no slot is needed.
        connect(this, &CardHeader::contextMenuRequested, this, &ComponentEditorHeader::OnContextMenuClicked);
        connect(this, &CardHeader::expanderChanged, this, &ComponentEditorHeader::OnExpanderChanged);
    }

    void ComponentEditorHeader::SetTitle(const QString& title)
    {
        m_title = title;
        RefreshTitle();
    }

    void ComponentEditorHeader::RefreshTitle()
    {
        // The title and filter are handed over before refreshTitle, so the redraw works on the
        // current pair.
        setTitle(m_title);
        setFilter(m_filterText);
        refreshTitle();
    }

    void ComponentEditorHeader::setTitleProperty(const char* name, const QVariant& value)
    {
        CardHeader::setTitleProperty(name, value);
    }

    void ComponentEditorHeader::SetIcon(const QIcon& icon) { setIcon(icon); }
    void ComponentEditorHeader::SetIconOverlay(const QIcon& icon) { setIconOverlay(icon); }
    void ComponentEditorHeader::SetComponentIconClickable(bool clickable) { setIconClickable(clickable); }
    void ComponentEditorHeader::SetWarningIcon(const QIcon& icon) { setWarningIcon(icon); }
    void ComponentEditorHeader::SetExpandable(bool expandable) { setExpandable(expandable); }
    bool ComponentEditorHeader::IsExpandable() const { return isExpandable(); }
    void ComponentEditorHeader::SetExpanded(bool expanded) { setExpanded(expanded); }
    bool ComponentEditorHeader::IsExpanded() const { return isExpanded(); }
    void ComponentEditorHeader::SetWarning(bool warning) { setWarning(warning); }
    bool ComponentEditorHeader::IsWarning() const { return isWarning(); }
    void ComponentEditorHeader::SetReadOnly(bool readOnly) { setReadOnly(readOnly); }
    bool ComponentEditorHeader::IsReadOnly() const { return isReadOnly(); }
    void ComponentEditorHeader::SetHasContextMenu(bool hasContextMenu) { setHasContextMenu(hasContextMenu); }

    void ComponentEditorHeader::SetHelpURL(const VQStd::string& url) { setHelpURL(FromUtf8UpToNul(url)); }
    void ComponentEditorHeader::ClearHelpURL() { clearHelpURL(); }

    void ComponentEditorHeader::SetFilterString(const VQStd::string& filter) { m_filterText = FromUtf8UpToNul(filter); }

    bool ComponentEditorHeader::TitleMatchesFilter() const
    {
        // The label is asked, not m_filterText, so after SetFilterString the answer still follows
        // the old filter until RefreshTitle runs.
        return titleLabel()->TextMatchesFilter();
    }
} // namespace VqToolsFramework
