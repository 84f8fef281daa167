#pragma once
// The shared event filter of styled combo boxes and the item delegate that gives
// their single-selection popups check marks. Private to the combo-box module.

#include <VqQtComponents/Components/Widgets/ComboBox.h>

#include <QComboBox>
#include <QObject>
#include <QPointer>
#include <QStyledItemDelegate>

namespace VqQtComponents
{
    class ComboBoxWatcher : public QObject
    {
    public:
        bool eventFilter(QObject* watched, QEvent* event) override;

        void updateErrorState(QComboBox* comboBox);
        void placeErrorButton(QComboBox* comboBox);

        ComboBox::Config m_config{};
    };

    class ComboBoxItemDelegate : public QStyledItemDelegate
    {
    public:
        ComboBoxItemDelegate(QObject* parent, QComboBox* comboBox);

    protected:
        void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

    private:
        QPointer<QComboBox> m_comboBox;
    };
} // namespace VqQtComponents
