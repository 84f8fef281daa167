/*
 * The widget owns a separate form object that holds pointers to its parts, and showing or clearing
 * an entry leaves the text unchanged.
 */
#pragma once
// The previewer shown when nothing can preview the entry: a centred text.

#include <VqToolsFramework/AssetBrowser/Previewer/Previewer.h>

class QLabel;
class QVBoxLayout;

namespace VqToolsFramework::AssetBrowser
{
    //! The form of the empty previewer.
    class EmptyPreviewerClass
    {
    public:
        // Must run before retranslateUi, which uses the label created here.
        void setupUi(QWidget* previewer);
        void retranslateUi(QWidget* previewer);

        QVBoxLayout* verticalLayout_3 = nullptr;
        QWidget* m_noPreviewWidget = nullptr;
        QVBoxLayout* verticalLayout_2 = nullptr;
        QLabel* m_noPreviewText = nullptr;
    };

    class EmptyPreviewer : public Previewer
    {
        Q_OBJECT
    public:
        static const QString Name;

        explicit EmptyPreviewer(QWidget* parent = nullptr);
        ~EmptyPreviewer() override;

        void Clear() const override {}
        // The entry is ignored, so null is fine here.
        void Display(const AssetBrowserEntry*) override {}
        const QString& GetName() const override { return Name; }

        // Lets a caller change the text; the label still belongs to the previewer and goes with
        // it.
        QLabel* GetTextLabel() const { return m_ui->m_noPreviewText; }

    private:
        EmptyPreviewerClass* m_ui;
    };
} // namespace VqToolsFramework::AssetBrowser
