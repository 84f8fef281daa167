#pragma once
// A document property editor with a search box above it. The caller's adapter
// is shown through a ValueStringFilter fed by the search box, so typing narrows
// the editor to the rows whose values (or descriptions) contain the text.
// Deleted when closed.

#include <VqToolsFramework/UI/DocumentPropertyEditor/ValueStringFilter.h>

#include <VqFramework/DocumentPropertyEditor/DocumentAdapter.h>

#include <QWidget>

#include <memory>

class QLineEdit;
class QVBoxLayout;

namespace VqToolsFramework
{
    class DocumentPropertyEditor;
}

class Ui_FilteredDPE
{
public:
    QVBoxLayout* verticalLayout = nullptr;
    QLineEdit* m_searchBox = nullptr;
    VqToolsFramework::DocumentPropertyEditor* m_dpe = nullptr;

    void setupUi(QWidget* FilteredDPE);
    void retranslateUi(QWidget* FilteredDPE);
};

namespace Ui
{
    class FilteredDPE : public Ui_FilteredDPE
    {
    };
} // namespace Ui

namespace VqToolsFramework
{
    class FilteredDPE : public QWidget
    {
        Q_OBJECT
    public:
        explicit FilteredDPE(QWidget* parentWidget = nullptr);
        ~FilteredDPE() override;

        void SetAdapter(VQStd::shared_ptr<VQ::DocumentPropertyEditor::DocumentAdapter> sourceAdapter);
        DocumentPropertyEditor* GetDPE();
        QLineEdit* GetSearchBox() const { return m_ui->m_searchBox; }
        const VQStd::shared_ptr<VQ::DocumentPropertyEditor::ValueStringFilter>& GetFilter() const { return m_filter; }

    private:
        VQStd::shared_ptr<VQ::DocumentPropertyEditor::DocumentAdapter> m_adapter;
        VQStd::shared_ptr<VQ::DocumentPropertyEditor::ValueStringFilter> m_filter;
        std::unique_ptr<Ui::FilteredDPE> m_ui;
    };
} // namespace VqToolsFramework
