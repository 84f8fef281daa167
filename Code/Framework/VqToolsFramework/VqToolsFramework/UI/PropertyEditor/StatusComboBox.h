#pragma once
// The start-status box of the entity inspector. It can show a header text in
// place of its current item (the inspector uses this when the selected
// entities disagree), optionally in italics, and it ignores the mouse wheel
// unless it has keyboard focus, so scrolling the inspector over it never
// changes an entity's status. GUI thread only.

#include <QComboBox>
#include <QString>

namespace VqToolsFramework
{
    class StatusComboBox : public QComboBox
    {
        Q_OBJECT
    public:
        explicit StatusComboBox(QWidget* parent = nullptr);

        void setItalic(bool italic);
        //! While not empty, shown instead of the current item's text; no repaint by itself.
        void setHeaderOverride(const QString& overrideString);
        const QString& headerOverride() const { return m_headerOverride; }

    protected:
        void wheelEvent(QWheelEvent* event) override;
        void paintEvent(QPaintEvent* event) override;
        void showPopup() override;

    private:
        QString m_headerOverride;
        bool m_italic = false;
    };
} // namespace VqToolsFramework
