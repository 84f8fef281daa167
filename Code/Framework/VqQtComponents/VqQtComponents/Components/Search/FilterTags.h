#pragma once
// The small removable tags of a search bar: the count of selected entries, the
// typed text (in favourites mode) and one tag per active type filter, the last
// with an optional lock or visibility button. Their look comes from the style
// sheet, keyed on the object names "tagText", "tagIcon", "closeTag", "locked",
// "unlocked", "visible" and the property "iconButton".
//
// GUI thread only.

#include <QFrame>

class QLabel;
class QPushButton;

namespace VqQtComponents
{
    class SelectionCountButton : public QFrame
    {
        Q_OBJECT
    public:
        explicit SelectionCountButton(QWidget* parent = nullptr);
        void SetSelectionCount(int count);
        QString text() const;

    private:
        QLabel* m_label;
    };

    class FilterTextButton : public QFrame
    {
        Q_OBJECT
    public:
        FilterTextButton(const QString& text, QWidget* parent = nullptr, const QString& iconPath = QString());
        void SetText(const QString& text);
        QString text() const;

    Q_SIGNALS:
        void RequestClose();

    private:
        QLabel* m_label;
    };

    class FilterCriteriaButton : public QFrame
    {
        Q_OBJECT
    public:
        enum class ExtraButtonType
        {
            None = 0,
            Locked = 1,
            Unlocked = 2,
            Visible = 3,
        };
        Q_ENUM(ExtraButtonType)

        FilterCriteriaButton(const QString& text, QWidget* parent = nullptr, ExtraButtonType type = ExtraButtonType::None,
                             const QString& iconPath = QString());
        QString text() const;

    Q_SIGNALS:
        void RequestClose();
        void ExtraButtonClicked(FilterCriteriaButton::ExtraButtonType type);

    private:
        QLabel* m_label;
    };
} // namespace VqQtComponents
