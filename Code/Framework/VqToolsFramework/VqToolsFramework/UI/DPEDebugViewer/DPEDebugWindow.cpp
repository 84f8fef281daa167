/*
 * Builds the window's widgets in code and keeps the tree and text views on the same adapter.
 * SetupUi creates the widgets first, then the constructor attaches the model and last the combo
 * box handler, so a selection can reach SetAdapter only once everything it touches exists.
 * AddAdapterToList stores adapters in the order of the combo box entries, which makes the selected
 * index the key into m_adapters. GetAdapter asks the model, so the window has no separate record
 * of which adapter is current.
 */
#include <VqToolsFramework/UI/DPEDebugViewer/DPEDebugWindow.h>

#include <VqToolsFramework/UI/DPEDebugViewer/DPEDebugModel.h>
#include <VqToolsFramework/UI/DocumentPropertyEditor/DPEDebugTextView.h>

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>

namespace VqToolsFramework
{
    namespace
    {
        // Looks the text up under one fixed context; with no translation installed the source text
        // comes back unchanged.
        QString Translated(const char* text)
        {
            return QCoreApplication::translate("DPEDebugWindow", text, nullptr);
        }
    } // namespace

    DPEDebugWindow::DPEDebugWindow(QWidget* parentWidget)
        : QMainWindow(parentWidget)
    {
        // Closing destroys the window, so it must be created with new, and plain pointers to it
        // dangle after a close.
        setAttribute(Qt::WA_DeleteOnClose);
        SetupUi();
        m_model = new DPEDebugModel(this);
        m_treeView->setModel(m_model);
        // Connected after the model is set because SetAdapter dereferences m_model. QOverload
        // names the int form of a signal that is overloaded in Qt 5.
        connect(m_adapterSelector, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int)
            {
                const int current = m_adapterSelector->currentIndex();
                // An empty combo box reports -1, which the first test stops before the cast would
                // turn it into a huge index.
                if (current >= 0 && static_cast<size_t>(current) < m_adapters.size())
                {
                    SetAdapter(m_adapters[static_cast<size_t>(current)]);
                }
            });
    }

    void DPEDebugWindow::SetupUi()
    {
        setObjectName(QStringLiteral("DPEDebugWindow"));
        resize(600, 400);
        m_quitAction = new QAction(this);
        m_quitAction->setObjectName(QStringLiteral("action_Quit"));

        auto* centralWidget = new QWidget(this);
        centralWidget->setObjectName(QStringLiteral("centralwidget"));
        auto* verticalLayout = new QVBoxLayout(centralWidget);
        verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
        m_adapterSelector = new QComboBox(centralWidget);
        m_adapterSelector->setObjectName(QStringLiteral("adapterSelector"));
        verticalLayout->addWidget(m_adapterSelector);

        m_tabWidget = new QTabWidget(centralWidget);
        m_tabWidget->setObjectName(QStringLiteral("tabWidget"));
        // Created without a parent: addTab hands the page to the tab widget, which then owns it.
        auto* treeTab = new QWidget();
        treeTab->setObjectName(QStringLiteral("tab"));
        auto* treeLayout = new QVBoxLayout(treeTab);
        treeLayout->setObjectName(QStringLiteral("verticalLayout_2"));
        m_treeView = new QTreeView(treeTab);
        m_treeView->setObjectName(QStringLiteral("m_treeView"));
        m_treeView->setAlternatingRowColors(true);
        m_treeView->setSelectionBehavior(QAbstractItemView::SelectItems);
        m_treeView->setRootIsDecorated(true);
        // Lets the view measure one row and use that height for the rest, so rows must not differ
        // in height.
        m_treeView->setUniformRowHeights(true);
        m_treeView->setAllColumnsShowFocus(true);
        m_treeView->setHeaderHidden(true);
        treeLayout->addWidget(m_treeView);
        m_tabWidget->addTab(treeTab, Translated("Tree View"));
        auto* textTab = new QWidget();
        textTab->setObjectName(QStringLiteral("tab_2"));
        auto* textLayout = new QVBoxLayout(textTab);
        textLayout->setObjectName(QStringLiteral("verticalLayout_3"));
        m_textView = new DPEDebugTextView(textTab);
        m_textView->setObjectName(QStringLiteral("m_textView"));
        m_textView->setReadOnly(true);
        textLayout->addWidget(m_textView);
        m_tabWidget->addTab(textTab, Translated("Text View"));
        verticalLayout->addWidget(m_tabWidget);
        setCentralWidget(centralWidget);

        auto* menuBar = new QMenuBar(this);
        menuBar->setObjectName(QStringLiteral("menubar"));
        menuBar->setGeometry(QRect(0, 0, 600, 22));
        auto* fileMenu = new QMenu(menuBar);
        fileMenu->setObjectName(QStringLiteral("menu_File"));
        setMenuBar(menuBar);
        auto* statusBar = new QStatusBar(this);
        statusBar->setObjectName(QStringLiteral("statusbar"));
        setStatusBar(statusBar);
        menuBar->addAction(fileMenu->menuAction());
        fileMenu->addAction(m_quitAction);

        setWindowTitle(Translated("DPE Debug Viewer"));
        m_quitAction->setText(Translated("&Quit"));
        fileMenu->setTitle(Translated("&File"));
        // Quit goes through close, so it also deletes the window.
        connect(m_quitAction, &QAction::triggered, this, &QWidget::close);
        m_tabWidget->setCurrentIndex(0);
    }

    // The combo box is not moved here: a direct call can show an adapter other than the selected
    // one.
    void DPEDebugWindow::SetAdapter(VQ::DocumentPropertyEditor::DocumentAdapterPtr theAdapter)
    {
        if (theAdapter == m_model->GetAdapter())
        {
            return;
        }
        m_model->SetAdapter(theAdapter);
        m_textView->SetAdapter(theAdapter);
        // Widths depend on the contents, so this has to follow the model's change of adapter.
        for (int column = 0; column < m_model->columnCount(); ++column)
        {
            m_treeView->resizeColumnToContents(column);
        }
        // Emitted last, so listeners find both views already on the new adapter.
        emit AdapterChanged(theAdapter);
    }

    VQ::DocumentPropertyEditor::DocumentAdapterPtr DPEDebugWindow::GetAdapter() const
    {
        return m_model->GetAdapter();
    }

    void DPEDebugWindow::AddAdapterToList(const QString& adapterName, VQ::DocumentPropertyEditor::DocumentAdapterPtr adapter)
    {
        // The adapter must be stored before its name is added. The first addItem moves the index
        // from -1 to 0 and runs the handler at once; in the reverse order it would find m_adapters
        // empty and show nothing.
        m_adapters.push_back(std::move(adapter));
        m_adapterSelector->addItem(adapterName);
    }
} // namespace VqToolsFramework
