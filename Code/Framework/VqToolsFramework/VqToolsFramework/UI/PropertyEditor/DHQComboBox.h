#pragma once
// The combo box of the property controls: its list never elides item texts
// and opens as wide as its widest item; the mouse wheel changes the choice only
// while the box has keyboard focus, so that scrolling a property grid does not
// change values on the way. A header override replaces the shown item with an
// italic text (used for "- Multiple selected -"). GUI thread only.

#include <QComboBox>
#include <QString>

namespace VqToolsFramework
{
    class DHQComboBox : public QComboBox
    {
        Q_OBJECT
    public:
        explicit DHQComboBox(QWidget* parent = nullptr);

        //! While not empty, painted in italics in place of the current item.
        void SetHeaderOverride(const QString& overrideString);
        const QString& GetHeaderOverride() const { return m_headerOverride; }

        void showPopup() override;

    protected:
        void wheelEvent(QWheelEvent* event) override;
        void paintEvent(QPaintEvent* event) override;
        bool event(QEvent* event) override;

    private:
        QString m_headerOverride;
    };
} // namespace VqToolsFramework
