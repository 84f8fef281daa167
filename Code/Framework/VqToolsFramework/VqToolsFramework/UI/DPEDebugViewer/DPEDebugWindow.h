#pragma once
// A diagnostic window for document adapters: one adapter at a time, chosen from
// a list of named adapters with a combo box, shown as a tree view over
// DPEDebugModel on one tab and as read-only text (DPEDebugTextView) on another. The document property editor opens one for its adapter when its
// debug switch (ed_DebugDPE) is on. Deleted when closed.
//
// GUI thread only.

#include <VqFramework/DocumentPropertyEditor/DocumentAdapter.h>

#include <VqToolsFramework/UI/DocumentPropertyEditor/DocumentPropertyEditor.h>

#include <QMainWindow>
#include <QString>

#include <vector>

class QAction;
class QComboBox;
class QMenu;
class QMenuBar;
class QStatusBar;
class QTabWidget;
class QTreeView;
class QVBoxLayout;

namespace VqToolsFramework
{
    class DPEDebugModel;
    class DPEDebugTextView;

    class DPEDebugWindow : public QMainWindow
    {
        Q_OBJECT
    public:
        explicit DPEDebugWindow(QWidget* parentWidget);

        //! Nothing happens for the adapter already shown.
        void SetAdapter(VQ::DocumentPropertyEditor::DocumentAdapterPtr theAdapter);
        VQ::DocumentPropertyEditor::DocumentAdapterPtr GetAdapter() const;
        //! The first adapter added to an empty list is shown at once.
        void AddAdapterToList(const QString& adapterName, VQ::DocumentPropertyEditor::DocumentAdapterPtr adapter);

        QComboBox* GetAdapterSelector() const { return m_adapterSelector; }
        QTreeView* GetTreeView() const { return m_treeView; }
        DPEDebugTextView* GetTextView() const { return m_textView; }
        DPEDebugModel* GetModel() const { return m_model; }

    signals:
        void AdapterChanged(VQ::DocumentPropertyEditor::DocumentAdapterPtr newAdapter);

    private:
        void SetupUi();

        QAction* m_quitAction = nullptr;
        QComboBox* m_adapterSelector = nullptr;
        QTabWidget* m_tabWidget = nullptr;
        QTreeView* m_treeView = nullptr;
        DPEDebugTextView* m_textView = nullptr;
        DPEDebugModel* m_model = nullptr;
        std::vector<VQ::DocumentPropertyEditor::DocumentAdapterPtr> m_adapters;
    };
} // namespace VqToolsFramework
