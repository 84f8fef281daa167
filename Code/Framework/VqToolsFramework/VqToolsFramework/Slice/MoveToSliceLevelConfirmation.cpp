/*
 * Lays out a dialog in three rows: a warning with its icon, a dark panel that pairs the two slice
 * names with captions, and the Ok and Cancel buttons. The constructor does all the work, and the
 * answer reaches the caller through the accept and reject slots of QDialog.
 */
#include <VqToolsFramework/Slice/MoveToSliceLevelConfirmation.h>
#include <VqToolsFramework/Slice/SliceItemStyle.h>

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

namespace VqToolsFramework
{
    namespace SliceUtilities
    {
        MoveToSliceLevelConfirmation::MoveToSliceLevelConfirmation(
            QWidget* parent, const QString& currentSliceName, const QString& destinationSliceName)
            : QDialog(parent)
        {
            QVBoxLayout* layout = new QVBoxLayout(this);

            QWidget* messageRow = new QWidget(this);
            QHBoxLayout* messageLayout = new QHBoxLayout(messageRow);
            QLabel* icon = new QLabel(messageRow);
            icon->setPixmap(QPixmap(GetWarningIconPath()));
            icon->setFixedSize(GetWarningIconSize());
            messageLayout->addWidget(icon);
            QLabel* message = new QLabel(
                tr("You are about to reassign entities. This operation cannot be undone. Do you want to continue?"), messageRow);
            message->setWordWrap(true);
            // A wrapping label can shrink to a narrow column, so a minimum width keeps the lines
            // readable.
            message->setMinimumWidth(GetWarningLabelMinimumWidth());
            messageLayout->addWidget(message);
            layout->addWidget(messageRow);

            QWidget* panel = new QWidget(this);
            // The style sheet also reaches the labels inside the panel, which share its
            // background.
            panel->setStyleSheet(QString("background-color:%1;").arg("#303030"));
            QGridLayout* grid = new QGridLayout(panel);
            // The caption column keeps its own width and the name column takes the rest.
            grid->setColumnStretch(0, 0);
            grid->setColumnStretch(1, 1);
            // Both arrays are indexed by row: row 0 is the current slice, row 1 the destination,
            // so their order must match.
            const QString names[2] = { currentSliceName, destinationSliceName };
            const QString captions[2] = { tr("From: "), tr("To: ") };
            for (int row = 0; row < 2; ++row)
            {
                QLabel* caption = new QLabel(captions[row], panel);
                caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
                grid->addWidget(caption, row, 0);
                QLabel* name = new QLabel(names[row], panel);
                name->setTextFormat(Qt::PlainText); // a slice's name, whatever characters it holds
                name->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
                grid->addWidget(name, row, 1);
            }
            layout->addWidget(panel);

            QDialogButtonBox* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
            connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
            connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
            layout->addWidget(buttons);
        }

        // The widgets all hang below the dialog as its children, so Qt frees them with it.
        MoveToSliceLevelConfirmation::~MoveToSliceLevelConfirmation() = default;
    } // namespace SliceUtilities
} // namespace VqToolsFramework
