/*
 * Builds a fixed form, a word-wrapped label inside two nested layouts, and sets its translated
 * text once the widgets exist.
 */
#include <VqToolsFramework/AssetBrowser/Previewer/EmptyPreviewer.h>

#include <QCoreApplication>
#include <QLabel>
#include <QVBoxLayout>

namespace VqToolsFramework::AssetBrowser
{
    // PreviewerFrame compares names to tell whether the empty previewer is already shown, so a
    // factory with this name would be mistaken for it.
    const QString EmptyPreviewer::Name = QStringLiteral("EmptyPreviewer");

    // Every widget and layout made here belongs to the previewer through its Qt parent; the form
    // keeps plain pointers to them.
    void EmptyPreviewerClass::setupUi(QWidget* previewer)
    {
        if (previewer->objectName().isEmpty())
        {
            previewer->setObjectName(QStringLiteral("EmptyPreviewerClass"));
        }
        previewer->resize(207, 275);
        verticalLayout_3 = new QVBoxLayout(previewer);
        verticalLayout_3->setObjectName(QStringLiteral("verticalLayout_3"));
        verticalLayout_3->setSpacing(0);
        verticalLayout_3->setContentsMargins(0, 0, 0, 0);
        m_noPreviewWidget = new QWidget(previewer);
        m_noPreviewWidget->setObjectName(QStringLiteral("m_noPreviewWidget"));
        m_noPreviewWidget->setStyleSheet(QString());
        verticalLayout_2 = new QVBoxLayout(m_noPreviewWidget);
        verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
        verticalLayout_2->setSpacing(0);
        verticalLayout_2->setContentsMargins(0, 9, 5, 9);
        m_noPreviewText = new QLabel(m_noPreviewWidget);
        m_noPreviewText->setObjectName(QStringLiteral("m_noPreviewText"));
        QFont font;
        font.setFamily(QStringLiteral("Open Sans"));
        font.setPointSize(8);
        m_noPreviewText->setFont(font);
        m_noPreviewText->setAlignment(Qt::AlignCenter);
        m_noPreviewText->setWordWrap(true);
        verticalLayout_2->addWidget(m_noPreviewText);
        verticalLayout_3->addWidget(m_noPreviewWidget);
        retranslateUi(previewer);
        QMetaObject::connectSlotsByName(previewer);
    }

    // Needs the label from setupUi, and can be called again to set the texts anew after a language
    // change.
    void EmptyPreviewerClass::retranslateUi(QWidget* previewer)
    {
        previewer->setWindowTitle(QCoreApplication::translate("EmptyPreviewerClass", "Preview"));
        // The source text is also the key for the lookup, and is shown as it stands when no
        // translation is found.
        m_noPreviewText->setText(QCoreApplication::translate("EmptyPreviewerClass", "无可用预览"));
    }

    EmptyPreviewer::EmptyPreviewer(QWidget* parent)
        : Previewer(parent)
        , m_ui(new EmptyPreviewerClass())
    {
        m_ui->setupUi(this);
    }

    EmptyPreviewer::~EmptyPreviewer()
    {
        // Frees only the form object. The label and layouts are deleted afterwards by Qt, as
        // children of this widget.
        delete m_ui;
    }
} // namespace VqToolsFramework::AssetBrowser

#include "moc_EmptyPreviewer.cpp"
