#pragma once
// One criterion of the search criteria widget as a small framed chip showing
// 'tag: text'. A click switches it off and on (RequestUpdate), its close
// button asks for its removal (CloseRequested). SplitTagAndText is the one
// rule for reading a typed 'tag: text', also used by code that turns a list
// of criteria into a pattern.

#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>

#include <QFrame>
#include <QString>

class QLabel;

namespace VqToolsFramework
{
    class SearchCriteriaButton : public QFrame
    {
        Q_OBJECT
    public:
        VQ_CLASS_ALLOCATOR(SearchCriteriaButton, VQ::SystemAllocator);

        //! The tag is lower-cased; the text is kept as typed.
        SearchCriteriaButton(QString tag, QString text, QWidget* parent = nullptr);

        void SetFilterEnabled(bool enabled);
        bool IsFilterEnabled() const { return m_filterEnabled; }
        //! 'tag: text', or the text alone without a tag.
        QString Criteria() const;
        QString LabelText() const;

        //! Splits at the first ':'; both parts trimmed. Without one the tag is null and the text the whole input, trimmed.
        static void SplitTagAndText(const QString& input, QString& tag, QString& text);

    Q_SIGNALS:
        void CloseRequested(SearchCriteriaButton* criteria);
        void RequestUpdate();

    public Q_SLOTS:
        void OnCloseClicked();

    protected:
        void mouseReleaseEvent(QMouseEvent* event) override;
        void enterEvent(QEvent* event) override;
        void leaveEvent(QEvent* event) override;

    private:
        QString m_tag;
        QString m_criteriaText;
        bool m_filterEnabled = true;
        bool m_mouseOver = false;
        QString m_baseStyleSheet;
        QLabel* m_tagLabel = nullptr;
    };
} // namespace VqToolsFramework
