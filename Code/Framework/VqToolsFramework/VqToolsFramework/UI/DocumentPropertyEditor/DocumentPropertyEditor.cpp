/*
 * Keeps a tree of pooled row widgets in step with a document adapter. SetAdapter connects the
 * adapter's events and ends in HandleReset, which gives the old rows back and builds new ones
 * below a hidden root row; patches then pass through HandleDomChange to that root, one operation
 * at a time. A null m_rootNode means that there are no rows, and the methods that walk them do
 * nothing then. The expander settings belong to one adapter and key, and are dropped and made
 * again when either is set.
 */
#include <VqToolsFramework/UI/DocumentPropertyEditor/DocumentPropertyEditor.h>

#include <VqToolsFramework/UI/DPEDebugViewer/DPEDebugWindow.h>
#include <VqToolsFramework/UI/DocumentPropertyEditor/DPERowWidget.h>

#include <VqQtComponents/Components/Widgets/ElidingLabel.h>

#include <VqFramework/DocumentPropertyEditor/DocumentSchema.h>
#include <VqFramework/DocumentPropertyEditor/ExpanderSettings.h>
#include <VqFramework/DocumentPropertyEditor/PropertyEditorSystem.h>

#include <VqCore/Console/ConsoleDataWrapper.h>
#include <VqCore/Console/IConsole.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Debug/ITrace.h>
#include <VqCore/Debug/Profiler.h>
#include <VqFramework/VqFrameworkBudget.h>
#include <VqCore/Interface/Interface.h>

#include <QScrollBar>
#include <QVBoxLayout>

#include <cstdio>

// ShouldReplaceCVarEditor looks this variable up by its name as a string, so a rename has to be
// made in both places.
VQ_CVAR(bool, ed_enableCVarDPE, true, nullptr, static_cast<VQ::ConsoleFunctorFlags>(0x101),
    "If set, enables experimental DPE-based CVar Editor");

namespace VqToolsFramework
{
    namespace
    {
        namespace DPE = VQ::DocumentPropertyEditor;

        // Walks depth first through the widgets that exist at this moment. Null entries hold the
        // place of children without a widget and are passed over.
        void VisitRowsForFilter(DPERowWidget* row, const QString& filter)
        {
            for (QWidget* child : row->GetDomOrderedChildren())
            {
                if (!child)
                {
                    continue;
                }
                // Handler widgets are tested first, so one that happens to be a label too gets the
                // filter through its handler.
                if (DocumentPropertyEditor::HandlerInfo info = DocumentPropertyEditor::GetInfoFromWidget(child); info.handlerWidget)
                {
                    info.handlerWidget->SetFilter(filter);
                }
                else if (auto* label = qobject_cast<VqQtComponents::ElidingLabel*>(child))
                {
                    label->setFilter(filter);
                }
                else if (auto* childRow = qobject_cast<DPERowWidget*>(child))
                {
                    VisitRowsForFilter(childRow, filter);
                }
            }
        }

        // Goes from parent to child: a row has to be expanded before the child rows below it can
        // exist and be visited.
        void ApplyExpansionStatesBelow(DPERowWidget* row, const VQ::Dom::Path& rowPath, DocumentPropertyEditor* editor)
        {
            const auto& children = row->GetDomOrderedChildren();
            for (size_t index = 0; index < children.size(); ++index)
            {
                if (auto* childRow = qobject_cast<DPERowWidget*>(children[index]))
                {
                    // The index counts every entry, null ones and columns included, so it equals
                    // the DOM index: child 2 of the root is /2, and its child 0 is /2/0.
                    const VQ::Dom::Path childPath = rowPath / static_cast<VQ::u64>(index);
                    childRow->ApplyExpansionState(childPath, editor);
                    // The children may have changed with the expansion.
                    ApplyExpansionStatesBelow(childRow, childPath, editor);
                }
            }
        }
    } // namespace

    DocumentPropertyEditor::DocumentPropertyEditor(QWidget* parentWidget)
        : QScrollArea(parentWidget)
    {
        auto* scrollSurface = new QWidget(this);
        m_layout = new QVBoxLayout(scrollSurface);
        m_layout->setContentsMargins(0, 0, 0, 0);
        m_layout->setSpacing(2);
        setWidget(scrollSurface);
        // Lets the surface follow the size of the viewport; otherwise the scroll area would leave
        // it at its own size.
        setWidgetResizable(true);

        m_spawnDebugView = DPE::PropertyEditorSystem::DPEDebugEnabled();

        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

        // The pool is shared by name: the first editor registers it, later ones find it. Each
        // editor holds a reference for as long as it lives.
        m_rowPool = VQ::FindPool<DPERowWidget>(GetRowPoolName());
        if (!m_rowPool)
        {
            auto added = VQ::AddPool<DPERowWidget>(
                GetRowPoolName(),
                [](DPERowWidget& row)
                {
                    // Runs on a row that is given back. Clear comes first, while the row is still
                    // in its place in the widget tree.
                    row.Clear();
                    const bool blocked = row.blockSignals(true);
                    row.hide();
                    // A Qt parent deletes its children, so a pooled row that kept its parent would
                    // be destroyed together with the editor.
                    row.setParent(nullptr);
                    // Restores the earlier state instead of plain false, in case the signals were
                    // already blocked.
                    row.blockSignals(blocked);
                },
                []() { return new DPERowWidget(); });
            // AddPool returns either the pool or an error text; the text becomes the message of
            // the assert below.
            if (auto* pool = std::get_if<std::shared_ptr<VQ::InstancePool<DPERowWidget>>>(&added))
            {
                m_rowPool = *pool;
            }
            VQ_Assert(m_rowPool, "%s", std::get_if<VQStd::string>(&added) ? std::get<VQStd::string>(added).c_str() : "");
        }

        m_labelPool = VQ::FindPool<VqQtComponents::ElidingLabel>(GetLabelPoolName());
        if (!m_labelPool)
        {
            // Follows the same pattern as the row pool: signals are held back during the reset,
            // and the label is detached so that it outlives the editor it leaves.
            auto added = VQ::AddPool<VqQtComponents::ElidingLabel>(
                GetLabelPoolName(),
                [](VqQtComponents::ElidingLabel& label)
                {
                    const bool blocked = label.blockSignals(true);
                    // The pool serves every editor: a filter of the editor the label leaves is no filter of the
                    // next one, which would show its matches highlighted.
                    label.setFilter(QString());
                    label.hide();
                    label.setParent(nullptr);
                    label.blockSignals(blocked);
                },
                []() { return new VqQtComponents::ElidingLabel(); });
            if (auto* pool = std::get_if<std::shared_ptr<VQ::InstancePool<VqQtComponents::ElidingLabel>>>(&added))
            {
                m_labelPool = *pool;
            }
            VQ_Assert(m_labelPool, "%s", std::get_if<VQStd::string>(&added) ? std::get<VQStd::string>(added).c_str() : "");
        }
    }

    // The rows must go back to their pool here, before the base class destructor deletes the
    // remaining child widgets. The members, the pool among them, are still alive at this point.
    DocumentPropertyEditor::~DocumentPropertyEditor()
    {
        Clear();
    }

    // Accepts null, which drops the handlers, settings and rows. With an adapter, the handlers and
    // the settings are in place before HandleReset makes the first row.
    void DocumentPropertyEditor::SetAdapter(DPE::DocumentAdapterPtr theAdapter)
    {
        if (m_spawnDebugView)
        {
            // Owns itself: it is deleted when closed.
            auto* debugWindow = new DPEDebugWindow(nullptr);
            debugWindow->SetAdapter(theAdapter);
            debugWindow->show();
        }

        // The expander states are saved, and cleaned against the document, when their settings go:
        // they go while the adapter they were made for is still held.
        m_expanderSettings.reset();
        m_adapter = theAdapter;
        if (!m_adapter)
        {
            m_resetHandler = {};
            m_changedHandler = {};
            m_domMessageHandler = {};
            m_filterHandler = {};
            m_expanderSettings.reset();
            Clear();
            return;
        }

        // The handlers capture this and are members of the editor, so they do not outlast it.
        // Assigning a new one replaces the one made for the previous adapter.
        m_resetHandler = DPE::DocumentAdapter::ResetEvent::Handler([this]() { HandleReset(); });
        m_adapter->ConnectResetHandler(m_resetHandler);
        m_changedHandler = DPE::DocumentAdapter::ChangedEvent::Handler([this](const VQ::Dom::Patch& patch) { HandleDomChange(patch); });
        m_adapter->ConnectChangedHandler(m_changedHandler);
        m_domMessageHandler = DPE::DocumentAdapter::MessageEvent::Handler(
            [this](const DPE::AdapterMessage& message, VQ::Dom::Value& value) { HandleDomMessage(message, value); });
        m_adapter->ConnectMessageHandler(m_domMessageHandler);
        m_filterHandler = DPE::DocumentAdapter::FilterEvent::Handler([this](const VQStd::string& filter) { SetFilterString(filter); });
        m_adapter->ConnectFilterHandler(m_filterHandler);

        // Without a key and a name the settings neither load nor save.
        m_expanderSettings.reset();
        m_expanderSettings.reset(m_adapter->CreateExpanderSettings(m_adapter.get()));

        HandleReset();
    }

    // Does nothing without rows, so it can be called repeatedly, as from ClearInstances and then
    // the destructor.
    void DocumentPropertyEditor::Clear()
    {
        if (!m_rootNode)
        {
            return;
        }
        m_isBeingCleared = true;
        DPERowWidget* root = m_rootNode;
        // Nulled before the release: code that is reached from a widget signal meanwhile finds no
        // rows, and a nested Clear returns at once without touching the flag.
        m_rootNode = nullptr;
        m_rowPool->ReleaseInstance(root);
        m_isBeingCleared = false;
    }

    void DocumentPropertyEditor::HandleReset()
    {
        VQ_Assert(m_adapter, "DocumentPropertyEditor::HandleReset needs an adapter");
        if (!m_adapter)
        {
            return;
        }
        // Comes before the new root is acquired, so that the rows just given back can be used
        // again.
        Clear();

        // One stretch below the rows: the one an earlier reset left is taken out first.
        for (int index = m_layout->count() - 1; index >= 0; --index)
        {
            if (QLayoutItem* item = m_layout->itemAt(index); item && item->spacerItem())
            {
                // takeAt hands the item over to the caller, who has to delete it.
                delete m_layout->takeAt(index);
            }
        }

        m_rootNode = m_rowPool->AcquireInstance();
        m_rootNode->SetEnforceMinWidth(m_enforceMinWidth);
        m_rootNode->setParent(this);
        // The root is never put into the layout; it only holds the top-level rows. AddAfterWidget
        // has a case of its own for it for this reason.
        m_rootNode->hide();

        const VQ::Dom::Value contents = m_adapter->GetContents();
        // Only nodes and arrays are asked for a size; contents of another type give an empty
        // editor.
        const size_t childCount = contents.IsNode() || contents.IsArray() ? contents.ArraySize() : 0;
        for (size_t index = 0; index < childCount; ++index)
        {
            const VQ::Dom::Value& child = contents.ArrayAt(index);
            if (DPE::DocumentAdapter::IsRow(child))
            {
                m_rootNode->AddChildFromDomValue(child, index);
            }
            else
            {
                VQ_Assert(false, "adapters must only have rows as direct children!");
                // Holds the child's place, so that the later rows keep their DOM index and patch paths reach them.
                m_rootNode->AddDomChildWidget(index, nullptr);
            }
        }

        // Added after the rows, it takes up spare height at the bottom, so that a few rows stay at
        // the top. Rows placed later by AddAfterWidget go in before it.
        m_layout->addStretch(0);
        updateGeometry();
        emit RequestSizeUpdate();
    }

    void DocumentPropertyEditor::HandleDomChange(const VQ::Dom::Patch& patch)
    {
        VQ_PROFILE_SCOPE(VqFramework, "DocumentPropertyEditor::HandleDomChange");
        if (m_isBeingCleared)
        {
            VQ_Assert(false,
                "DocumentPropertyEditor::HandleDomChange called while being cleared.  check the callstack.  Suppress your signals "
                "during cleanup and destruction of widgets!");
            if (VQ::Debug::ITrace::Instance().GetTraceLogLevel() >= 3)
            {
                VQ_Printf("Document Property Editor", "DocumentPropertyEditor::HandleDomChange leaving early");
            }
            return;
        }
        // Without rows there is nothing to patch; the next reset reads the full contents anyway.
        if (!m_rootNode)
        {
            return;
        }
        // The order matters, since each index refers to the state the earlier operations left:
        // removing /0 twice takes away the first two rows.
        for (const VQ::Dom::PatchOperation& operation : patch)
        {
            // An empty path means the whole document. The reset builds from the adapter's current
            // contents, so the remaining operations must not be applied on top of it.
            if (operation.GetDestinationPath().IsEmpty())
            {
                HandleReset();
                return;
            }
            m_rootNode->HandleOperationAtPath(operation, 0);
        }
        updateGeometry();
    }

    // When scrolling is not allowed, the height is fixed to sizeHint, which then covers all rows,
    // so that a surrounding container can do the scrolling.
    void DocumentPropertyEditor::SetAllowVerticalScroll(bool allow)
    {
        m_allowVerticalScroll = allow;
        setVerticalScrollBarPolicy(allow ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        const QSizePolicy current = sizePolicy();
        setSizePolicy(QSizePolicy(current.horizontalPolicy(), allow ? current.verticalPolicy() : QSizePolicy::Fixed));
    }

    // The flag is handed to the root row when it is made, so a change needs a rebuild. The early
    // return spares that cost when nothing changes, and without rows the flag is only stored.
    void DocumentPropertyEditor::SetEnforceMinWidth(bool enforce)
    {
        if (m_enforceMinWidth == enforce)
        {
            return;
        }
        m_enforceMinWidth = enforce;
        if (m_rootNode)
        {
            HandleReset();
        }
    }

    QSize DocumentPropertyEditor::sizeHint() const
    {
        if (m_allowVerticalScroll)
        {
            return QScrollArea::sizeHint();
        }
        // The margins count in because the layout's hint covers the inner surface only: rows of
        // 300 with margins of 1 above and below ask for 302.
        const QMargins margins = contentsMargins();
        return QSize(QScrollArea::sizeHint().width(), m_layout->sizeHint().height() + margins.top() + margins.bottom());
    }

    // A precursor at layout index 4 puts the widget at 5 and moves the later ones down. A child
    // row placed after its parent therefore precedes the parent's next sibling.
    void DocumentPropertyEditor::AddAfterWidget(QWidget* precursor, QWidget* widget)
    {
        if (precursor == m_rootNode)
        {
            m_layout->insertWidget(0, widget);
        }
        else
        {
            const int foundIndex = m_layout->indexOf(precursor);
            if (foundIndex >= 0)
            {
                m_layout->insertWidget(foundIndex + 1, widget);
            }
            else
            {
                VQ_Assert(false, "AddAfterWidget: no existing widget found!");
            }
        }
        widget->show();
    }

    QWidget* DocumentPropertyEditor::GetWidgetAtPath(const VQ::Dom::Path& path)
    {
        QWidget* currentWidget = m_rootNode;
        DPERowWidget* currentRow = m_rootNode;
        for (const VQ::Dom::PathEntry& entry : path)
        {
            // Each entry needs a row to look into. For /2/1 where child 2 is a label, the cast
            // below gives null and the second entry fails here, while /2 alone returns the label.
            if (!currentRow || !entry.IsIndex() || entry.GetIndex() >= currentRow->GetDomOrderedChildren().size())
            {
                return nullptr;
            }
            currentWidget = currentRow->GetDomOrderedChildren()[static_cast<size_t>(entry.GetIndex())];
            currentRow = qobject_cast<DPERowWidget*>(currentWidget);
        }
        // Can be null for a valid path too, when the entry has no widget.
        return currentWidget;
    }

    // A row at /2/0 gives {0, 2}, so a caller that wants the DOM path reads it from the back. The
    // root row gives an empty list, and a child its parent does not know ends the walk with what
    // was gathered so far.
    VQStd::vector<size_t> DocumentPropertyEditor::GetPathToRoot(const DPERowWidget* row) const
    {
        VQStd::vector<size_t> pathToRoot;
        while (row && row->GetParentRow())
        {
            const DPERowWidget* parentRow = row->GetParentRow();
            const int index = parentRow->GetDomIndexOfChild(row);
            if (index < 0)
            {
                VQ_Assert(false, "these path indices should always be found!");
                break;
            }
            pathToRoot.push_back(static_cast<size_t>(index));
            row = parentRow;
        }
        return pathToRoot;
    }

    // Gives a null value for a null row and for a path the adapter does not have, so callers test
    // the type before they use it as an array, as MoveChild does.
    VQ::Dom::Value DocumentPropertyEditor::GetDomValueForRow(DPERowWidget* row) const
    {
        VQ_Assert(m_adapter, "DocumentPropertyEditor::GetDomValueForRow needs an adapter");
        if (!m_adapter)
        {
            return {};
        }
        const VQ::Dom::Value contents = m_adapter->GetContents();
        const VQ::Dom::Value* found = row ? contents.FindChild(row->BuildDomPath()) : nullptr;
        return found ? *found : VQ::Dom::Value();
    }

    // Needs the adapter, so it is called after SetAdapter, which would also replace these settings
    // with ones that have no key.
    void DocumentPropertyEditor::SetSavedStateKey(VQ::u32 key, VQStd::string propertyEditorName)
    {
        // The largest u32 has 10 digits, which with the terminator take 11 of the 16 characters;
        // with the prefix it is 15 of 32. Key 42 gives "uuid42".
        char keyNumber[16];
        std::snprintf(keyNumber, sizeof keyNumber, "%u", key);
        char keyText[32];
        std::snprintf(keyText, sizeof keyText, "uuid%s", keyNumber);

        // Destroys the old settings, which saves them, before the new ones are made. The
        // assignment below alone would create the new ones first, and they could load states that
        // are not yet saved.
        m_expanderSettings.reset();
        VQ_Assert(m_adapter, "DocumentPropertyEditor::SetSavedStateKey needs an adapter");
        if (!m_adapter)
        {
            return;
        }
        m_expanderSettings.reset(m_adapter->CreateExpanderSettings(m_adapter.get(), keyText, propertyEditorName));
        // The rows were already built by SetAdapter without these states, so loaded ones have to
        // be applied to them now.
        if (m_expanderSettings && m_expanderSettings->WereSavedStatesLoaded())
        {
            ApplyExpansionStates();
        }
    }

    void DocumentPropertyEditor::ApplyExpansionStates()
    {
        if (m_rootNode)
        {
            ApplyExpansionStatesBelow(m_rootNode, VQ::Dom::Path(), this);
        }
    }

    void DocumentPropertyEditor::ExpandAll()
    {
        if (!m_rootNode)
        {
            return;
        }
        // Starts at the top-level rows, as the root itself is hidden. The cast passes over null
        // entries.
        for (QWidget* child : m_rootNode->GetDomOrderedChildren())
        {
            if (auto* row = qobject_cast<DPERowWidget*>(child))
            {
                row->SetExpanded(true, true);
            }
        }
    }

    void DocumentPropertyEditor::CollapseAll()
    {
        if (!m_rootNode)
        {
            return;
        }
        for (QWidget* child : m_rootNode->GetDomOrderedChildren())
        {
            if (auto* row = qobject_cast<DPERowWidget*>(child))
            {
                row->SetExpanded(false, true);
            }
        }
    }

    bool DocumentPropertyEditor::HasSavedExpanderStateForRow(const VQ::Dom::Path& rowPath) const
    {
        return m_expanderSettings && m_expanderSettings->HasSavedExpanderStateForRow(rowPath);
    }

    // False means collapsed as well as no settings at all, so HasSavedExpanderStateForRow is what
    // tells whether a state exists.
    bool DocumentPropertyEditor::GetSavedExpanderStateForRow(const VQ::Dom::Path& rowPath) const
    {
        return m_expanderSettings && m_expanderSettings->GetExpanderStateForRow(rowPath);
    }

    void DocumentPropertyEditor::SetSavedExpanderStateForRow(const VQ::Dom::Path& rowPath, bool isExpanded)
    {
        // Without settings the state is dropped silently, so rows can report their changes at any
        // time.
        if (m_expanderSettings)
        {
            m_expanderSettings->SetExpanderStateForRow(rowPath, isExpanded);
        }
    }

    void DocumentPropertyEditor::RemoveExpanderStateForRow(const VQ::Dom::Path& rowPath)
    {
        if (m_expanderSettings)
        {
            m_expanderSettings->RemoveExpanderStateForRow(rowPath);
        }
    }

    bool DocumentPropertyEditor::ShouldEraseExpanderStateWhenRowRemoved() const
    {
        return m_expanderSettings && m_expanderSettings->ShouldEraseStateWhenRowRemoved();
    }

    void DocumentPropertyEditor::SetFilterString(VQStd::string filter)
    {
        VQ_PROFILE_SCOPE(VqFramework, "DocumentPropertyEditor::SetFilterString");
        // Converted once here, so the walk over the rows only passes the text on.
        const QString filterText = QString::fromUtf8(filter.data(), static_cast<int>(filter.size()));
        if (m_rootNode)
        {
            VisitRowsForFilter(m_rootNode, filterText);
        }
        update();
    }

    // The settings go while adapter and rows still exist. The adapter stays connected, so its next
    // reset builds rows again, without settings until SetAdapter or SetSavedStateKey makes new
    // ones.
    void DocumentPropertyEditor::ClearInstances()
    {
        m_expanderSettings.reset();
        Clear();
    }

    bool DocumentPropertyEditor::ShouldReplaceCVarEditor()
    {
        VQ::IConsole* console = VQ::Interface<VQ::IConsole>::Get();
        if (!console)
        {
            return false;
        }
        bool enabled = false;
        // A failed lookup, as for an unknown variable, gives false whatever enabled holds; the
        // value counts only after success.
        return console->GetValueAs("ed_enableCVarDPE", enabled) == VQ::GetValueResult::Success && enabled;
    }
} // namespace VqToolsFramework
