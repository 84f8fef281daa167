// The save and close dialogs of the prefab save handler, the card of unsaved
// prefabs they share, the toast view and the reaction to deleted prefab files.

#include <VqToolsFramework/UI/Prefab/PrefabSaveHandler.h>

#include <VqToolsFramework/API/EditorRequestBus.h>
#include <VqToolsFramework/Prefab/Instance/Instance.h>
#include <VqToolsFramework/Prefab/Instance/InstanceEntityMapperInterface.h>
#include <VqToolsFramework/Prefab/Instance/TemplateInstanceMapperInterface.h>
#include <VqToolsFramework/Prefab/PrefabLoader/PrefabLoaderInterface.h>
#include <VqToolsFramework/Prefab/PrefabSystemComponentInterface.h>
#include <VqToolsFramework/Prefab/Template/Template.h>
#include <VqToolsFramework/UI/Prefab/PrefabWarningDialog.h>

#include <VqQtComponents/Components/StyleManager.h>
#include <VqQtComponents/Components/Widgets/Card.h>
#include <VqQtComponents/Components/Widgets/CardHeader.h>
#include <VqQtComponents/Components/Widgets/FlowLayout.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/IO/Path/Path.h>

#include <QDialog>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace VqToolsFramework::Prefab
{
    namespace
    {
        // Ties the two ends of the save step together: ConstructUnsavedPrefabsCard puts this
        // object name on each path label and SavePrefabsInDialog searches for it. A label without
        // the name is shown but not saved.
        const char* const UnsavedPrefabLabelName = "UnsavedPrefabFileName";
        // The dynamic property that carries the plain path of a label. Its visible text is escaped
        // mark-up and can't be turned into a path directly.
        const char* const FilePathProperty = "FilePath";

        //! A frame with an icon and a message beside it, at the top of both dialogs.
        QFrame* MakeMessageFrame(const char* objectName, const QString& iconPath, const QString& message)
        {
            // Created without a parent. The caller adds it to a layout, and the dialog takes
            // ownership when that layout is set on it.
            auto* frame = new QFrame();
            frame->setObjectName(objectName);
            auto* layout = new QHBoxLayout(frame);
            auto* icon = new QLabel(frame);
            const QPixmap pixmap(iconPath);
            icon->setPixmap(pixmap);
            // The icon column stays exactly as wide as the image, so the message gets the
            // remaining width. If the image can't be loaded the pixmap is null, its width is 0,
            // and the message still shows.
            icon->setFixedWidth(pixmap.width());
            layout->addWidget(icon);
            // The label detects rich text by itself, so a message may contain tags such as <b>,
            // and callers must escape any file name they insert.
            layout->addWidget(new QLabel(message, frame));
            return frame;
        }

        //! Hosts without a style manager (tools, tests) keep Qt's own look instead of aborting.
        void ApplyEditorStyle(QWidget* widget)
        {
            if (widget && VqQtComponents::StyleManager::instance())
            {
                VqQtComponents::StyleManager::setStyleSheet(widget, QStringLiteral("style:Editor.qss"));
            }
        }
    } // namespace

    // Works in two stages: the template itself is saved without asking, then the templates still
    // dirty because of it are saved, skipped or offered, depending on the preference.
    void PrefabSaveHandler::ExecuteSavePrefabDialog(TemplateId templateId, bool useSaveAllPrefabsPreference)
    {
        if (templateId == InvalidTemplateId || !PrefabSystem() || !PrefabLoader())
        {
            return;
        }
        TemplateReference found = PrefabSystem()->FindTemplate(templateId);
        if (!found)
        {
            return;
        }
        // An owned copy of the path, so the error message below does not depend on the template
        // reference after the save attempt.
        const VQStd::string templatePath = found->get().GetFilePath().Native().c_str();

        // A clean template skips the save and goes straight on to its dependents. A failed save
        // ends here, because the dialog built further down tells the user that this prefab has
        // been saved.
        if (PrefabSystem()->IsTemplateDirty(templateId) && !PrefabLoader()->SaveTemplate(templateId))
        {
            VQ_Error("Prefab", false, "Template '%s' could not be saved successfully.", templatePath.c_str());
            return;
        }

        // The template itself is clean by now, so anything still reported dirty is a dependent.
        // With none left, no dialog appears.
        if (!PrefabSystem()->AreDirtyTemplatesPresent(templateId))
        {
            return;
        }
        if (useSaveAllPrefabsPreference)
        {
            // SaveNone leaves the dependents dirty in memory and SaveAll writes them without a
            // dialog; only AskEveryTime goes on to the question. A caller that passes false
            // bypasses the preference and gets the dialog whenever dependents are dirty.
            switch (PrefabLoader()->GetSaveAllPrefabsPreference())
            {
            case SaveAllPrefabsPreference::SaveNone:
                return;
            case SaveAllPrefabsPreference::SaveAll:
                PrefabSystem()->SaveAllDirtyTemplates(templateId);
                return;
            case SaveAllPrefabsPreference::AskEveryTime:
                break;
            }
        }

        std::unique_ptr<QDialog> dialog = ConstructSavePrefabDialog(templateId, useSaveAllPrefabsPreference);
        // The window the dialog belongs to may close while it waits and take the dialog along: no answer, nothing saved.
        const QPointer<QDialog> alive(dialog.get());
        const int answer = dialog->exec();
        // The QPointer turns null when the parent window deletes the dialog. The unique_ptr still
        // holds the old address then and has to release it, or leaving the function would delete
        // the dialog a second time.
        if (!alive)
        {
            (void)dialog.release();
            return;
        }
        // No, Escape and closing the window all end as Rejected, which leaves the dependents
        // dirty.
        if (answer == QDialog::Accepted)
        {
            SavePrefabsInDialog(dialog.get());
        }
    }

    void PrefabSaveHandler::ExecuteSavePrefabDialog(VQ::EntityId entityId)
    {
        if (!m_instanceEntityMapper)
        {
            return;
        }
        // An entity without an owning instance has no template to save, so the call quietly does
        // nothing.
        InstanceOptionalReference owner = m_instanceEntityMapper->FindOwningInstance(entityId);
        if (owner)
        {
            ExecuteSavePrefabDialog(owner->get().GetTemplateId(), true);
        }
    }

    std::unique_ptr<QDialog> PrefabSaveHandler::ConstructSavePrefabDialog(TemplateId templateId, bool useSaveAllPrefabsPreference)
    {
        QWidget* parent = GetPrefabDialogParent();
        auto dialog = std::make_unique<QDialog>(parent);
        dialog->setWindowTitle(QObject::tr("Unsaved files detected"));
        dialog->setObjectName("SavePrefabDialog");
        auto* layout = new QVBoxLayout();

        QString templatePath;
        if (PrefabSystem())
        {
            if (TemplateReference found = PrefabSystem()->FindTemplate(templateId))
            {
                templatePath = QString::fromUtf8(found->get().GetFilePath().Native().c_str());
            }
        }
        // The path is escaped because it sits inside mark-up: a file named "a&b.prefab" goes in as
        // "a&amp;b.prefab" and is displayed with its real name.
        QFrame* savedFrame = MakeMessageFrame("PrefabSavedMessageFrame", ":/Notifications/checkmark.svg",
            QObject::tr("Prefab '<b>%1</b>' has been saved. Do you want to save the below dependent prefabs too?").arg(templatePath.toHtmlEscaped()));
        savedFrame->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
        layout->addWidget(savedFrame);

        // Ownership passes from the unique_ptr to Qt: the layout only arranges the card, and
        // setLayout at the end makes it a child of the dialog, which deletes it.
        layout->addWidget(ConstructUnsavedPrefabsCard(templateId).release());
        layout->addStretch();

        auto* footer = new QHBoxLayout();
        // The hint is shown only when the preference is honoured. For callers that ignore it,
        // changing the preference would not stop the dialog.
        if (useSaveAllPrefabsPreference)
        {
            auto* separator = new QFrame();
            separator->setObjectName("FooterSeparatorLine");
            separator->setFrameShape(QFrame::HLine);
            layout->addWidget(separator);

            auto* hint = new QLabel(QObject::tr("You can prevent this from showing in the future by updating your preferences."));
            hint->setToolTip(QObject::tr(
                "Go to 'Edit > Editor Settings > Global Preferences... > Prefab Save Settings' to update your preference"));
            hint->setObjectName("PrefabSavePreferenceHint");
            footer->addWidget(hint);
        }

        // No has a role that makes the button box emit rejected, so the two connections below
        // cover both buttons.
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::No);
        footer->addWidget(buttons);
        QObject::connect(buttons, &QDialogButtonBox::accepted, dialog.get(), &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, dialog.get(), &QDialog::reject);
        layout->addLayout(footer);

        // The style goes to the window the dialog belongs to; a dialog without one is styled itself.
        ApplyEditorStyle(parent ? parent : dialog.get());
        dialog->setLayout(layout);
        return dialog;
    }

    // The dialog's result number is returned unchanged, so the values of ClosePrefabDialogResult
    // must stay equal to what Qt delivers: 0 from reject, 1 from accept and 2 from the role of the
    // Discard button.
    int PrefabSaveHandler::ExecuteClosePrefabDialog(TemplateId templateId)
    {
        if (!PrefabSystem() || !PrefabSystem()->AreDirtyTemplatesPresent(templateId))
        {
            return CloseDiscarded;
        }
        std::shared_ptr<QDialog> dialog = ConstructClosePrefabDialog(templateId);
        const QPointer<QDialog> alive(dialog.get());
        const int result = dialog->exec();
        // The dialog was destroyed while it waited, so there is no answer. Reporting a cancel
        // keeps the caller from treating unsaved work as discarded.
        if (!alive)
        {
            return CloseCancelled;
        }
        if (result == CloseSaved)
        {
            SavePrefabsInDialog(dialog.get());
        }
        return result;
    }

    std::shared_ptr<QDialog> PrefabSaveHandler::ConstructClosePrefabDialog(TemplateId templateId)
    {
        // The window the dialog belongs to may close while it runs and delete it; the last holder then has nothing to delete.
        auto* created = new QDialog(GetPrefabDialogParent());
        // The deleter ignores the pointer it is handed, which may already dangle, and deletes
        // through the guard, which is null once Qt has destroyed the dialog.
        std::shared_ptr<QDialog> dialog(created, [guard = QPointer<QDialog>(created)](QDialog*) { delete guard.data(); });
        dialog->setWindowTitle(QObject::tr("Unsaved files detected"));
        dialog->setObjectName("ClosePrefabDialog");
        auto* layout = new QVBoxLayout();

        layout->addWidget(MakeMessageFrame(
            "PrefabSaveWarningFrame", ":/Notifications/warning.svg", QObject::tr("Do you want to save the below unsaved prefabs?")));
        layout->addWidget(ConstructUnsavedPrefabsCard(templateId).release());
        layout->addStretch();

        auto* footer = new QHBoxLayout();
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Discard | QDialogButtonBox::Cancel);
        footer->addWidget(buttons);
        layout->addLayout(footer);

        QObject::connect(buttons, &QDialogButtonBox::accepted, dialog.get(), &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, dialog.get(), &QDialog::reject);
        // Clicked comes first: Discard, which has no accepted or rejected signal, ends with its role (2);
        // Save and Cancel are then overwritten with 1 and 0 by accepted and rejected.
        std::weak_ptr<QDialog> weakDialog = dialog;
        // The lambda holds a weak pointer because the connection lives as long as the dialog and
        // its buttons: a shared pointer would make the dialog keep itself alive. The locked copy
        // holds it through done().
        QObject::connect(buttons, &QDialogButtonBox::clicked, dialog.get(),
            [weakDialog, buttons](QAbstractButton* button)
            {
                if (std::shared_ptr<QDialog> alive = weakDialog.lock())
                {
                    alive->done(static_cast<int>(buttons->buttonRole(button)));
                }
            });

        ApplyEditorStyle(dialog.get());
        dialog->setLayout(layout);
        return dialog;
    }

    std::unique_ptr<VqQtComponents::Card> PrefabSaveHandler::ConstructUnsavedPrefabsCard(TemplateId templateId)
    {
        QWidget* parent = GetPrefabDialogParent();
        auto* flowLayout = new FlowLayout(-1, -1, -1);

        if (PrefabSystem())
        {
            for (const VQ::IO::PathView& path : PrefabSystem()->GetDirtyTemplatePaths(templateId))
            {
                // The view need not end in a null character, so its length is passed along.
                const QString pathText = QString::fromUtf8(path.Native().data(), int(path.Native().size()));
                // The underline is mark-up; the path is text, whatever characters its file names hold.
                auto* label = new QLabel(QStringLiteral("<u>%1</u>").arg(pathText.toHtmlEscaped()), parent);
                label->setTextFormat(Qt::RichText);
                label->setObjectName(UnsavedPrefabLabelName);
                label->setWordWrap(true);
                label->setToolTip(pathText);
                // SavePrefabsInDialog reads this unescaped path back to find the template.
                label->setProperty(FilePathProperty, pathText);
                flowLayout->addWidget(label);
            }
        }

        auto card = std::make_unique<VqQtComponents::Card>(parent);
        card->setObjectName("SaveDependentPrefabsCard");
        card->setTitle(QObject::tr("Unsaved Prefabs"));
        card->header()->setHasContextMenu(false);
        card->header()->setIcon(QIcon(QStringLiteral(":/Entity/prefab_edit.svg")));

        auto* frame = new QFrame(card.get());
        // Setting the layout moves the labels from their first parent into this frame, and the
        // scroll area then takes the frame. That places them below the card and, later, below the
        // dialog, where the search for labels finds them.
        frame->setLayout(flowLayout);
        auto* scrollArea = new QScrollArea(card.get());
        scrollArea->setWidget(frame);
        // Lets the frame follow the width of the scroll area, so the flow layout can rearrange the
        // labels when the dialog is resized.
        scrollArea->setWidgetResizable(true);
        card->setContentWidget(scrollArea);
        return card;
    }

    void PrefabSaveHandler::SavePrefabsInDialog(QDialog* dialog)
    {
        if (!dialog || !PrefabSystem() || !PrefabLoader())
        {
            return;
        }
        // The search has to be recursive, since the labels sit several levels down, inside the
        // card, its scroll area and the frame.
        const QList<QLabel*> labels = dialog->findChildren<QLabel*>(UnsavedPrefabLabelName, Qt::FindChildrenRecursively);
        for (QLabel* label : labels)
        {
            // The byte array must be a named local: the PathView below only refers to its
            // characters, and the error message uses them again.
            const QByteArray path = label->property(FilePathProperty).toString().toUtf8();
            const TemplateId templateId =
                PrefabSystem()->GetTemplateIdFromFilePath(VQ::IO::PathView(path.constData(), '/'));
            if (!PrefabLoader()->SaveTemplate(templateId))
            {
                VQ_Error("Prefab", false, "Prefab '%s' could not be saved successfully.", path.constData());
            }
        }
    }

    void PrefabSaveHandler::InitializePrefabToastNotificationsView()
    {
        QWidget* mainWindow = GetEditorMainWindow();
        VQ_Assert(mainWindow, "PrefabSaveHandler - Editor MainWindow is not available.");
        // The old view is destroyed first. Assigning directly would construct the new one while
        // the old still existed, with two views under the same ToastViewId.
        m_toastNotificationsView.reset();
        m_toastNotificationsView = std::make_unique<ToastNotificationsView>(mainWindow, ToastViewId);
        m_toastNotificationsView->SetRejectDuplicates(false);
        m_toastNotificationsView->SetAnchorPoint(QPointF(1.0, 1.0));
        m_toastNotificationsView->SetOffset(QPoint(10, 75));
        m_toastNotificationsView->OnShow();
    }

    void PrefabSaveHandler::SourceFileRemoved(VQStd::string relativePath, VQStd::string /*scanFolder*/, VQ::Uuid /*sourceUuid*/)
    {
        if (!PrefabSystem() || !m_templateInstanceMapper)
        {
            return;
        }
        const TemplateId templateId = PrefabSystem()->GetTemplateIdFromFilePath(VQ::IO::PathView(relativePath));
        // The removed file belongs to no known template, as with a source file that is not a
        // prefab, so there is nothing to clean up.
        if (templateId == InvalidTemplateId)
        {
            return;
        }

        TemplateInstanceMapperInterface::InstanceSetConstReference instances =
            m_templateInstanceMapper->FindInstancesOwnedByTemplate(templateId);
        // Instances still in use decide the outcome: with at least one, the template is kept in
        // memory as the source from which the file can be written again; with none, it is dropped
        // at the end.
        if (instances && !instances->get().empty())
        {
            // Before the first level loaded there is no toast view; the warning and the dirty flag still tell the user.
            if (m_toastNotificationsView)
            {
                VqQtComponents::ToastConfiguration toast(VqQtComponents::ToastType::Warning, QObject::tr("Missing prefab(s) detected"),
                    QObject::tr(" See Editor Console for details."));
                m_toastNotificationsView->ShowToastNotification(toast);
            }
            VQ_Warning("Prefab", false,
                "Missing Prefab '%s'. %u instance(s) exist in the level. Save the prefab to restore the file, or delete all instances "
                "to resolve this warning.",
                relativePath.c_str(), static_cast<unsigned>(instances->get().size()));
            // Marking the template dirty makes it count as unsaved, so ExecuteSavePrefabDialog
            // will write it even though its content has not changed.
            PrefabSystem()->SetTemplateDirtyFlag(templateId, true);
            return;
        }
        PrefabSystem()->RemoveTemplate(templateId);
    }
} // namespace VqToolsFramework::Prefab
