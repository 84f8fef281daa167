#pragma once
// The question asked before entities are reassigned to another slice level:
// the change cannot be undone, so the user sees both slice names and answers
// Ok (accept) or Cancel (reject).

#include <QDialog>
#include <QString>

namespace VqToolsFramework
{
    namespace SliceUtilities
    {
        class MoveToSliceLevelConfirmation : public QDialog
        {
            Q_OBJECT
        public:
            MoveToSliceLevelConfirmation(QWidget* parent, const QString& currentSliceName, const QString& destinationSliceName);
            ~MoveToSliceLevelConfirmation() override;
        };
    } // namespace SliceUtilities
} // namespace VqToolsFramework
