#pragma once
// Asks what to do with a document's unsaved changes: save, go on without
// saving, or cancel. Every button accepts the dialog; the caller reads the
// choice with GetResult. Escape or closing leaves the choice at Cancel.

#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>

#include <QDialog>

#include <memory>

namespace VqToolsFramework
{
    class SaveChangesDialog : public QDialog
    {
        Q_OBJECT
    public:
        VQ_CLASS_ALLOCATOR(SaveChangesDialog, VQ::SystemAllocator)

        //! The choices, as GetResult gives them.
        enum Result : int
        {
            Save = 0,
            Continue = 1,
            Cancel = 2,
        };

        //! The parent is required.
        explicit SaveChangesDialog(QWidget* parent);
        ~SaveChangesDialog() override;

        int GetResult() const { return m_result; }
        //! A rejection (Escape, closing) leaves the choice at Cancel, also when the dialog is run again.
        void done(int result) override;

    public slots:
        void OnSaveButton();
        void OnCancelButton();
        void OnContinueButton();

    private:
        struct Parts;
        std::unique_ptr<Parts> m_parts;
        int m_result = Cancel;
    };
} // namespace VqToolsFramework
