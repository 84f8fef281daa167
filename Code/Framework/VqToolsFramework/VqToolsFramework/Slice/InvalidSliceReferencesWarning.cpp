/*
 * Builds a modal message box with the two counts, runs it and turns the button that was clicked
 * into one of three results. The buttons are added first and their pointers kept, because the
 * answer is found by comparing them with the clicked one afterwards. A box destroyed while it runs
 * counts as a cancel, and so does a dismissal by no known button.
 */
#include <VqToolsFramework/Slice/InvalidSliceReferencesWarning.h>

#include <VqToolsFramework/Resources/ToolsFrameworkResources.h>
#include <VqCore/Debug/Report.h>

#include <QCoreApplication>
#include <QIcon>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace VqToolsFramework
{
    namespace SliceUtilities
    {
        InvalidSliceReferencesWarningResult DisplayInvalidSliceReferencesWarning(
            QWidget* parent, int numSliceFiles, int numInvalidReferences, bool showDetailsButton)
        {
            const auto tr = [](const char* text) { return QCoreApplication::translate("SliceUtilities", text); };

            // The box is the window's child: should the window close while the box runs its event loop, the box goes
            // with it (a cancel) and is not deleted again here.
            const QPointer<QMessageBox> box = new QMessageBox(parent);
            box->setModal(true);
            box->setObjectName("SliceUtilities.warningMessageBox");
            box->setWindowTitle(tr("Remove invalid references"));
            // Each arg fills the lowest marker left, so the references come first: 3 references in
            // 2 files read "3 invalid reference(s) from 2 slice file(s)".
            box->setText(tr("This change will remove %1 invalid reference(s) from %2 slice file(s). You can't undo this change.")
                            .arg(numInvalidReferences)
                            .arg(numSliceFiles));
            box->setStandardButtons(QMessageBox::Cancel);
            QPushButton* confirmButton = box->addButton(tr("Confirm"), QMessageBox::AcceptRole);
            QPushButton* detailsButton = showDetailsButton ? box->addButton(tr("More details"), QMessageBox::ActionRole) : nullptr;

            // The icon has a Qt resource path, so the resources are set up before it is read.
            InitToolsFrameworkResources();
            const QIcon icon(":/PropertyEditor/Resources/error_link_state.png");
            const QList<QSize> sizes = icon.availableSizes(QIcon::Normal, QIcon::Off);
            // An icon that was not found has no sizes; the box is then shown without it, and
            // first() is not called on an empty list.
            if (!sizes.isEmpty())
            {
                box->setIconPixmap(icon.pixmap(sizes.first(), QIcon::Normal, QIcon::Off));
            }

            const int result = box->exec();
            if (!box)
            {
                return InvalidSliceReferencesWarningResult::Cancel;
            }
            // The buttons are children of the box, so their pointers are compared now and only the
            // two answers outlive the delete.
            const QAbstractButton* clicked = box->clickedButton();
            const bool details = detailsButton && clicked == detailsButton;
            const bool confirmed = clicked == confirmButton;
            delete box.data();
            if (details)
            {
                return InvalidSliceReferencesWarningResult::Details;
            }
            if (confirmed)
            {
                return InvalidSliceReferencesWarningResult::Confirm;
            }
            if (result == QMessageBox::Cancel)
            {
                return InvalidSliceReferencesWarningResult::Cancel;
            }
            VQ_Warning("InvalidSliceReferencesPopup", false,
                "Invalid slice references warning popup dismissed with result %d. This result will be treated as cancel, try again if you "
                "did not wish to cancel.",
                result);
            return InvalidSliceReferencesWarningResult::Cancel;
        }
    } // namespace SliceUtilities
} // namespace VqToolsFramework
