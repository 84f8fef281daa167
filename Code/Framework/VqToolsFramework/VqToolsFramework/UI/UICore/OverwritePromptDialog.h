#pragma once
// Asks whether an existing file may be overwritten. Both buttons accept the
// dialog; the caller reads the choice with GetResult after running it.
// Escape rejects and leaves the choice at false.

#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>

#include <QDialog>

#include <memory>

class QGridLayout;
class QLabel;
class QPushButton;

namespace VqToolsFramework
{
    class OverwritePromptDialog : public QDialog
    {
        Q_OBJECT
    public:
        VQ_CLASS_ALLOCATOR(OverwritePromptDialog, VQ::SystemAllocator)

        //! The parent is required.
        explicit OverwritePromptDialog(QWidget* parent);
        ~OverwritePromptDialog() override;

        //! Names the file in the question.
        void UpdateLabel(const QString& fileName);
        //! True when Overwrite was pressed.
        bool GetResult() const { return m_result; }

        //! A rejection (Escape, closing) leaves the choice at false, also when the dialog is run again.
        void done(int result) override;

    public slots:
        void on_OverwriteButton_clicked();
        void on_CancelButton_clicked();

    private:
        struct Parts;
        std::unique_ptr<Parts> m_parts;
        bool m_result = false;
    };
} // namespace VqToolsFramework
