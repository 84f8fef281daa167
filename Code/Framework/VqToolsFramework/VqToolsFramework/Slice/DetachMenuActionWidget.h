#pragma once
// One row of the slice-level menus (detach from a slice, move to another
// slice level): indented by the slice's depth, with the slice icon and name.
// The row of the slice the entities come from is disabled and marked "From";
// every other row shows a "To" hint and turns its name blue while the pointer
// is over it.

#include <QString>
#include <QWidget>

class QLabel;

namespace VqToolsFramework
{
    namespace SliceUtilities
    {
        class DetachMenuActionWidget : public QWidget
        {
            Q_OBJECT
        public:
            //! A level above 0 indents the row and draws the l-shape before the slice icon.
            DetachMenuActionWidget(QWidget* parent, const int& level, const QString& sliceName, const bool& isSourceRow);
            ~DetachMenuActionWidget() override;

            //! Sets the colour (a colour name) of the slice name.
            void setsliceLabelTextColor(const QString& colorName);

        protected:
            void enterEvent(QEvent* event) override;
            void leaveEvent(QEvent* event) override;

        private:
            QLabel* m_sliceLabel = nullptr;
            QLabel* m_toLabel = nullptr; //!< null on the source row
        };
    } // namespace SliceUtilities
} // namespace VqToolsFramework
