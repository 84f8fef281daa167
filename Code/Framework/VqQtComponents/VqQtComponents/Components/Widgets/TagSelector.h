#pragma once
// Choosing a set of text tags: a tag is a button with a close icon; the
// container lays tags out in rows that wrap at a width and removes a tag when
// its close icon is clicked; the selector pairs a container of the selected
// tags with an editable combo box offering the available tags not selected
// yet. Names that are not available are never selected. GUI thread only.

#include <VqQtComponents/Components/Utilities/ClosedInCall.h>
#include <QPushButton>
#include <QVector>
#include <QWidget>

class QComboBox;
class QVBoxLayout;

namespace VqQtComponents
{
    class TagWidget : public QPushButton
    {
        Q_OBJECT
    public:
        TagWidget(const QString& text, QWidget* parent = nullptr);

        //! Whether the x position lies on the close icon at the right.
        bool IsOverCloseButton(int x, int y) const;

    Q_SIGNALS:
        void DeleteClicked();

    protected:
        void mouseMoveEvent(QMouseEvent* event) override;
        void mouseReleaseEvent(QMouseEvent* event) override;

    private Q_SLOTS:
        void OnClicked();

    private:
        int m_lastMouseX = 0;
        int m_lastMouseY = 0;
        bool m_releasing = false;
    };

    class TagWidgetContainer : public QWidget
    {
        Q_OBJECT
    public:
        explicit TagWidgetContainer(QWidget* parent = nullptr);

        void SetWrapWidth(int width);
        //! Replaces the tags and rebuilds the rows without a signal.
        void Reinit(const QVector<QString>& tags);
        int GetNumTags() const;
        QString GetTag(int index) const;
        const QVector<QString>& GetTags() const;
        bool Contains(const QString& tag) const;
        void AddTag(const QString& tag);
        void AddTags(const QVector<QString>& tags);
        //! Removes every occurrence; emits TagsChanged also when there was none.
        void RemoveTag(const QString& tag);

    Q_SIGNALS:
        void TagsChanged();

    private:
        QVector<QString> m_tags;
        QWidget* m_widget = nullptr;
        QVBoxLayout* m_mainLayout;
        int m_width = 250;
    };

    class TagSelector : public QWidget
    {
        Q_OBJECT
    public:
        explicit TagSelector(QWidget* parent = nullptr);
        TagSelector(const QVector<QString>& availableTags, QWidget* parent = nullptr);
        ~TagSelector() override;

        void Reinit(const QVector<QString>& availableTags);
        void Reinit();
        bool IsTagSelected(const QString& tag) const;
        void SelectTag(const QString& tag);
        //! Replaces the selection with the given tags that are available.
        void SelectTags(const QVector<QString>& tags);
        void GetSelectedTagStrings(QVector<QString>& outTags) const;

    Q_SIGNALS:
        void TagsChanged();

    protected:
        bool event(QEvent* event) override;

    private Q_SLOTS:
        void OnComboActivated(int index);

    private:
        void build();

        QVector<QString> m_availableTags;
        TagWidgetContainer* m_selectedTagsContainer = nullptr;
        QComboBox* m_combo = nullptr;
    };
} // namespace VqQtComponents
