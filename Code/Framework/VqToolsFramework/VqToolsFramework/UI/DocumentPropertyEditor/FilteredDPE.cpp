/*
 * Builds a search box over a property editor and puts a string filter between the caller's adapter
 * and that editor. Text typed in the box goes to the filter, which is the adapter the editor
 * really shows. The widgets are made in the constructor, so SetAdapter can rely on them.
 */
#include <VqToolsFramework/UI/DocumentPropertyEditor/FilteredDPE.h>

#include <VqToolsFramework/UI/DocumentPropertyEditor/DocumentPropertyEditor.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QMetaObject>
#include <QVBoxLayout>

void Ui_FilteredDPE::setupUi(QWidget* FilteredDPE)
{
    if (FilteredDPE->objectName().isEmpty())
    {
        FilteredDPE->setObjectName(QString::fromUtf8("FilteredDPE"));
    }
    FilteredDPE->resize(528, 682);
    // Constructed on the widget, the layout becomes that widget's own; items stack in the order
    // added, so the search box comes out on top.
    verticalLayout = new QVBoxLayout(FilteredDPE);
    verticalLayout->setObjectName(QString::fromUtf8("verticalLayout"));
    m_searchBox = new QLineEdit(FilteredDPE);
    m_searchBox->setObjectName(QString::fromUtf8("m_searchBox"));
    m_searchBox->setClearButtonEnabled(true);
    verticalLayout->addWidget(m_searchBox);
    m_dpe = new VqToolsFramework::DocumentPropertyEditor(FilteredDPE);
    m_dpe->setObjectName(QString::fromUtf8("m_dpe"));
    m_dpe->setWidgetResizable(true);
    verticalLayout->addWidget(m_dpe);

    retranslateUi(FilteredDPE);
    // Matches slots to children by object name, so it has to follow the naming above.
    QMetaObject::connectSlotsByName(FilteredDPE);
}

void Ui_FilteredDPE::retranslateUi(QWidget* FilteredDPE)
{
    FilteredDPE->setWindowTitle(QCoreApplication::translate("FilteredDPE", "Form", nullptr));
    m_searchBox->setPlaceholderText(QCoreApplication::translate("FilteredDPE", "搜索...", nullptr));
}

namespace VqToolsFramework
{
    FilteredDPE::FilteredDPE(QWidget* parentWidget)
        : QWidget(parentWidget)
        , m_filter(VQStd::make_shared<VQ::DocumentPropertyEditor::ValueStringFilter>())
        , m_ui(std::make_unique<Ui::FilteredDPE>())
    {
        m_ui->setupUi(this);
        // Closing deletes the object, so it must be created on the heap.
        setAttribute(Qt::WA_DeleteOnClose);
        connect(m_ui->m_searchBox, &QLineEdit::textChanged,
            [this](const QString& text)
            {
                const QByteArray utf8 = text.toUtf8();
                // The length is passed in bytes, not characters: "é" is one character but two
                // bytes in UTF-8.
                m_filter->SetFilterString(VQStd::string(utf8.constData(), static_cast<size_t>(utf8.size())));
            });
    }

    FilteredDPE::~FilteredDPE()
    {
        // Frees only the struct of pointers; the widgets themselves are children of this one and
        // are deleted by Qt.
        m_ui.reset();
    }

    void FilteredDPE::SetAdapter(VQStd::shared_ptr<VQ::DocumentPropertyEditor::DocumentAdapter> sourceAdapter)
    {
        m_adapter = std::move(sourceAdapter);
        // The filter gets its source before the editor gets the filter, so the editor starts out
        // on the new contents.
        m_filter->SetSourceAdapter(m_adapter);
        m_ui->m_dpe->SetAdapter(m_filter);
    }

    DocumentPropertyEditor* FilteredDPE::GetDPE()
    {
        return m_ui->m_dpe;
    }
} // namespace VqToolsFramework
